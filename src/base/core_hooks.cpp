#include "base/core_hooks.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/code_pages.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

bool NoBreak() { return false; }
int16_t OnlyMember() { return 0; }
bool EveryAreaMine(int16_t) { return true; }
uint8_t NotShared() { return 0; }
bool NoLockSet(int16_t) { return false; }
void NoNote(int16_t, int16_t, int16_t, int16_t, bool) {}
// Zero is the "off" answer for two entries, the member override and the view owner.
uint8_t Off() { return 0; }

// No font module: no font is installed or listed, and no font gives a capital height.
bool NoFontInfo(int16_t, uint8_t*, char* faceName) {
  // The face name is emptied even though the call fails, so a caller that reads the buffer anyway
  // finds a terminated string.
  if (faceName != nullptr) faceName[0] = 0;
  return false;
}
// The answer has to be -1 and not 0, because 0 is a real script number (Roman).
int16_t NoVectorFont(int16_t) { return -1; }
bool NoFontByName(bool, const char*, int16_t*) { return false; }
bool NoFontName(bool, int16_t, char*) { return false; }
bool NoSysFontName(int16_t, char*) { return false; }
// 36 is three quarters of the 48-point size, the same value PortCapHeight48 falls back to.
double DefaultCapHeight48(int16_t) { return 36.0; }
// Without the font module sizes and widths take the cap height the hooks give (36 by default).
double PortCapHeight48(int16_t font);
// Inverts the cap height at 48 points to find the text size. With h = 12 and a cap height of 36
// the size is 12 * 48 / 36 = 16. It works on the current port and its current font, so the font
// must be set before this call; without a port nothing happens.
void DefaultTextSizeByCap(double h) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  double size = h * 48.0 / PortCapHeight48(port->txFont);
  // The test is negated because a comparison with NaN is false, so NaN, zero and negative heights
  // all end up at size 1.
  if (!(size >= 1.0)) size = 1.0;  // also NaN
  // The upper limit is the largest int16_t. Both limits must come before the rounding and the
  // narrowing cast below, which would otherwise get values they cannot represent.
  if (size > 32767.0) size = 32767.0;
  tb::TextSize(static_cast<int16_t>(std::lround(size)));
}
// Measures once at 48 points and scales the result, so h need not correspond to a whole text size.
// A text 72 wide at 48 points, in a font with cap height 36, gives 72 / 36 * 12 = 24 for h = 12.
// The current port serves as the measuring tool and gets its font, face, size and space extra back
// before the return. A null text or a missing port gives 0.
double DefaultMeasureTextAtCap(const char* text, int16_t font, uint8_t face, double h) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr || text == nullptr) return 0.0;
  // These values must be read before the first setter below, since the setters overwrite the same
  // port fields.
  const int16_t savedFont = port->txFont, savedSize = port->txSize;
  const tb::Style savedFace = port->txFace;
  const tb::Fixed savedExtra = port->spExtra;
  // SetFractFonts is called only when PlanFractFonts is false, and its result is kept so that the
  // setting is switched off again only if this call turned it on.
  const bool changed = !PlanFractFonts() && SetFractFonts(true);
  tb::TextFont(font);
  tb::TextFace(face);
  // The size must stay 48, because the division at the end uses a cap height that is also given
  // for 48 points.
  tb::TextSize(48);
  // Extra space set in the port would be added at each blank and then scaled with the text, so it
  // is taken out for the measurement.
  tb::SpaceExtra(0);
  const size_t len = std::strlen(text);
  // The count is passed as an int16_t, so it is cut at 32767 to keep it from wrapping to a
  // negative number. Of a longer text only the first 32767 bytes are measured.
  const double w = tb::TextWidth(text, 0, static_cast<int16_t>(len > 32767 ? 32767 : len));
  if (changed) SetFractFonts(false);
  tb::TextFont(savedFont);
  tb::TextFace(savedFace);
  tb::TextSize(savedSize);
  tb::SpaceExtra(savedExtra);
  // The divisor is always positive, because PortCapHeight48 replaces zero, negative and NaN
  // heights by 36.
  return w / PortCapHeight48(font) * h;
}
// False means the stored id stays in use. The new id is not written, so a caller may read it only
// after a true result.
bool NoStoredFontMap(int16_t, const char*, bool, int16_t*) { return false; }
bool NoStoredFaceMap(int16_t, int16_t, const char*, const char*, int16_t*) { return false; }
void NoOutlinePoint(int16_t, int16_t) {}
void NoOutlineSpline(int16_t, int16_t, int16_t, int16_t) {}
void NoOutlineCommand() {}

// No plan-file reader: a plan's font table is never read, and every plan font has the system script.
int16_t NoPlanFontList(int16_t, int32_t* count, tb::Handle* fontIds, tb::Handle* names) {
  // The outputs are cleared although the call reports failure (-1, not 0), so the caller is left
  // with a zero count and null handles, not with uninitialised values.
  if (count != nullptr) *count = 0;
  if (fontIds != nullptr) *fontIds = nullptr;
  if (names != nullptr) *names = nullptr;
  return -1;
}
// The script goes out both ways, as the result and through the pointer, and a caller that needs
// only the result may pass null.
int16_t SystemPlanFontScript(int16_t, int16_t* script) {
  const int16_t s = GetSystemScript();
  if (script != nullptr) *script = s;
  return s;
}
// Without the plan-file layer a symbol image of the other byte order cannot be converted.
// No progress window.
void NoProgressStart(int16_t, int16_t, int32_t) {}
void NoProgressText(int16_t, int32_t) {}
void NoProgressStep(int32_t) {}
void NoProgressSkip(int16_t) {}
void NoProgressCall() {}
bool NoProgressShown() { return false; }
// True here means that nothing was redrawn, not that an update took place.
bool NothingRedrawn() { return true; }

// No library loaded: every part takes the default tool of its kind.
void DefaultPartKind(int32_t, int16_t partKind, int16_t* kindOut, int16_t* toolOut) {
  // The part index is dropped, since without a library only the kind asked for can decide the
  // tool.
  DefaultLibPartKind(partKind, kindOut, toolOut);
}

// The database alone: no alerts, titles are the files' names, no listeners, no marks, no dimensions
// or library parts.
void NoStopAlert(int16_t, int16_t, const char*, int16_t, bool) {}
// Copies a Pascal string, whose first byte is the length. For a name of three characters out[0]
// becomes 3 and three bytes follow, so at most 256 bytes are written. A null name gives an empty
// title.
void NameAsTitle(int16_t, int16_t, int32_t, const unsigned char* name, unsigned char* out) {
  if (out == nullptr) return;
  const size_t n = name != nullptr ? name[0] : 0;
  out[0] = static_cast<unsigned char>(n);
  // The length is 0 for a null name, so this test also keeps the copy from touching a null
  // pointer.
  if (n > 0) std::memcpy(out + 1, name + 1, n);
}
void NoWallChange(int32_t) {}
void NoElemChange(int32_t, int16_t) {}
void NoCall() {}
void NoSnapForget(int16_t, int32_t) {}
void NoMarks(bool) {}
void NoItemMarks(int32_t) {}
void NoRangeMarks(int32_t, int32_t) {}
void NoFlagMarks(tb::Handle) {}
// Answers true although no maps are made, because false would tell the edit command that making
// them had failed.
bool NoIndexMaps() { return true; }
void NoBind(int16_t, uint8_t*) {}
void NoPolyProblem(tb::Handle, tb::Handle, tb::Handle, int32_t, int32_t, int16_t* code) {
  if (code != nullptr) *code = 0;
}

// No redraw loads a pen table; no window shows anything.
bool NoPenTable(int16_t, bool*, tb::RGBColor*) { return false; }
// The box is not written, so the caller must give it a meaningful value before asking.
void NoShownRect(Box*) {}
void NoRebuildMarks(bool, bool, bool) {}
void NoWindowCall() {}
void NoDocStamp(bool) {}
int16_t StandardDisplay() { return 1; }

// No user interface: an alert is not shown, a layer dialog answers cancel (2), no member has a name.
void NoAlert(int16_t, int16_t, const char*) {}
int16_t CancelLayerDialog(const char*, int16_t) { return 2; }
void NoMemberName(int16_t, char* out) {
  if (out != nullptr) out[0] = 0;
}

// No library and no symbol window; no change log.
int16_t NoLibDefaultLayer(int16_t) { return 1; }
void NoLayerMask(int16_t, bool, bool) {}

// No library parts and no wall outlines.
bool NoPartBox(int32_t, int32_t, const void*, int16_t, Box*) { return false; }
bool NotRealSize(int32_t) { return false; }
void ZeroHdrValue(int32_t, const void*, double* out) {
  if (out != nullptr) *out = 0.0;
}
void ZeroSizes(int32_t, const void*, double* a, double* b, double* c, double* d) {
  // Each output is tested separately, so a caller may pass null for the sizes it does not need.
  for (double* out : {a, b, c, d}) {
    if (out != nullptr) *out = 0.0;
  }
}
// Only the count is set and the handle is left untouched, so callers must go by the count and not
// by the handle's contents.
void NoHotspots(int16_t, int32_t, int32_t, int32_t* countOut, tb::Handle) {
  if (countOut != nullptr) *countOut = 0;
}
// Serves both wall kinds. The point keeps the value it had, so the caller must fill it in
// beforehand.
void NoCorner(int32_t, int16_t, Coord*) {}

void NoToolSettings(int16_t) {}
int16_t FirstLayer(int16_t) { return 1; }

// Designated initializers must follow the order of the members in CoreHooks. A member left out
// here would be null without any error, and Take would then have only null to fall back on, so
// every new hook needs a line in this table.
constexpr CoreHooks kDefaults = {
    .pollUserBreak = NoBreak,
    .curMemberId = OnlyMember,
    .isAreaMine = EveryAreaMine,
    .shareMode = NotShared,
    .inLockSet = NoLockSet,
    .noteEditRight = NoNote,
    .memberOverride = Off,
    .viewOwner = Off,
    .getFontLogInfo = NoFontInfo,
    .getVectorFontScript = NoVectorFont,
    .findFontByName = NoFontByName,
    .getFontNameById = NoFontName,
    .getSysFontNameById = NoSysFontName,
    .getFontCapHeight48 = DefaultCapHeight48,
    .setTextSizeByCap = DefaultTextSizeByCap,
    .measureTextAtCap = DefaultMeasureTextAtCap,
    .mapStoredFontName = NoStoredFontMap,
    .mapStoredFont = NoStoredFaceMap,
    .outlineMoveTo = NoOutlinePoint,
    .outlineLineTo = NoOutlinePoint,
    .outlineQSpline = NoOutlineSpline,
    .outlineClose = NoOutlineCommand,
    .outlineDone = NoOutlineCommand,
    .readPlanFontList = NoPlanFontList,
    .getPlanFontScript = SystemPlanFontScript,
    .startProgress = NoProgressStart,
    .beginProgressSub = NoProgressText,
    .endProgressSub = NoProgressCall,
    .nextProgressPhase = NoProgressText,
    .stepProgress = NoProgressStep,
    .stepProgressBy = NoProgressStep,
    .skipProgressPhases = NoProgressSkip,
    .isProgressRunning = NoProgressShown,
    .stopProgress = NoProgressCall,
    .updateRemainingTime = NothingRedrawn,
    .getLibPartKind = DefaultPartKind,
    .penTableColor = NoPenTable,
    .getShownRect = NoShownRect,
    .markWinsRebuild = NoRebuildMarks,
    .resetPlanViewFlags = NoWindowCall,
    .drawCtlBoxItem = NoWindowCall,
    .markDocChanged = NoWindowCall,
    .stampDocModDate = NoDocStamp,
    .redrawCurWin = NoWindowCall,
    .planDisplayMode = StandardDisplay,
    .noteAlertIndPlain = NoAlert,
    .layerProblemDialog = CancelLayerDialog,
    .getMemberName = NoMemberName,
    .libDefaultLayer = NoLibDefaultLayer,
    .setCurWinLayerMask = NoLayerMask,
    .stopChangeLog = NoWindowCall,

    .stopAlert = NoStopAlert,
    .docTitle = NameAsTitle,
    .wallChanged = NoWallChange,
    .elemChanged = NoElemChange,
    .wall2Changed = NoCall,
    .forgetSnapElem = NoSnapForget,
    .suspendSelMarks = NoCall,
    .resumeSelMarks = NoCall,
    .clearSelMarks = NoMarks,
    .updSelMarks = NoMarks,
    .hideSelMarks = NoMarks,
    .flushSelMarks = NoMarks,
    .showItemMarks = NoItemMarks,
    .showItemRangeMarks = NoRangeMarks,
    .unmarkItem = NoItemMarks,
    .hideItemsMarks = NoFlagMarks,
    .dropHiddenSelItems = NoCall,
    .newElemIndexMaps = NoIndexMaps,
    .disposeElemIndexMaps = NoCall,
    .updAssocDims = NoCall,
    .bindPlanLibParts = NoBind,
    .checkStoredPoly = NoPolyProblem,

    .libPart2DBox = NoPartBox,
    .isLibPartBoxRealSize = NotRealSize,
    .libPartHdrValue = ZeroHdrValue,
    .libPartSizes = ZeroSizes,
    .collectSymbolHotspots = NoHotspots,
    .wallPolyCorner = NoCorner,
    .wall2PolyCorner = NoCorner,
    .toolSettings = NoToolSettings,
    .toolDefaultLayer = FirstLayer,
};
// The copy is made from a constant, so the table is filled before any start-up code runs and hooks
// can be called even from the constructors of global objects.
CoreHooks gHooks = kDefaults;

// Reads the height through the live table, not from the default function, so the default sizing
// and measuring follow an installed font module. The comparison is false for NaN too, which
// therefore also gives 36.
double PortCapHeight48(int16_t font) {
  const double c = gHooks.getFontCapHeight48(font);
  return c > 0.0 ? c : 36.0;
}

// All three arguments share the type F, so pairing a hook with a default of another signature does
// not compile.
template <typename F>
void Take(F& to, F from, F fallback) {
  to = from != nullptr ? from : fallback;
}

}  // namespace

// Hands out the live table itself, so a reference kept by a caller shows later installs and
// resets, while a copy stays as it was.
const CoreHooks& GetCoreHooks() { return gHooks; }

// Replaces the whole table and does not add to it: a null entry goes back to its default, even if
// an earlier call had installed something there. To change one hook and keep the others, copy the
// table from GetCoreHooks, alter the copy and pass it in. Each member of CoreHooks needs its own
// line here, or an installed function would be ignored.
void SetCoreHooks(const CoreHooks& hooks) {
  Take(gHooks.pollUserBreak, hooks.pollUserBreak, kDefaults.pollUserBreak);
  Take(gHooks.curMemberId, hooks.curMemberId, kDefaults.curMemberId);
  Take(gHooks.isAreaMine, hooks.isAreaMine, kDefaults.isAreaMine);
  Take(gHooks.shareMode, hooks.shareMode, kDefaults.shareMode);
  Take(gHooks.inLockSet, hooks.inLockSet, kDefaults.inLockSet);
  Take(gHooks.noteEditRight, hooks.noteEditRight, kDefaults.noteEditRight);
  Take(gHooks.memberOverride, hooks.memberOverride, kDefaults.memberOverride);
  Take(gHooks.viewOwner, hooks.viewOwner, kDefaults.viewOwner);

  Take(gHooks.getFontLogInfo, hooks.getFontLogInfo, kDefaults.getFontLogInfo);
  Take(gHooks.getVectorFontScript, hooks.getVectorFontScript, kDefaults.getVectorFontScript);
  Take(gHooks.findFontByName, hooks.findFontByName, kDefaults.findFontByName);
  Take(gHooks.getFontNameById, hooks.getFontNameById, kDefaults.getFontNameById);
  Take(gHooks.getSysFontNameById, hooks.getSysFontNameById, kDefaults.getSysFontNameById);
  // Installing this entry alone is enough to change text sizes and widths, because the default
  // versions of the next two hooks ask it for the cap height.
  Take(gHooks.getFontCapHeight48, hooks.getFontCapHeight48, kDefaults.getFontCapHeight48);
  Take(gHooks.setTextSizeByCap, hooks.setTextSizeByCap, kDefaults.setTextSizeByCap);
  Take(gHooks.measureTextAtCap, hooks.measureTextAtCap, kDefaults.measureTextAtCap);
  Take(gHooks.mapStoredFontName, hooks.mapStoredFontName, kDefaults.mapStoredFontName);
  Take(gHooks.mapStoredFont, hooks.mapStoredFont, kDefaults.mapStoredFont);
  Take(gHooks.outlineMoveTo, hooks.outlineMoveTo, kDefaults.outlineMoveTo);
  Take(gHooks.outlineLineTo, hooks.outlineLineTo, kDefaults.outlineLineTo);
  Take(gHooks.outlineQSpline, hooks.outlineQSpline, kDefaults.outlineQSpline);
  Take(gHooks.outlineClose, hooks.outlineClose, kDefaults.outlineClose);
  Take(gHooks.outlineDone, hooks.outlineDone, kDefaults.outlineDone);

  Take(gHooks.readPlanFontList, hooks.readPlanFontList, kDefaults.readPlanFontList);
  Take(gHooks.getPlanFontScript, hooks.getPlanFontScript, kDefaults.getPlanFontScript);

  // The progress entries work as a set but fall back one by one. If a progress window were
  // installed without isProgressRunning, that query would still answer false.
  Take(gHooks.startProgress, hooks.startProgress, kDefaults.startProgress);
  Take(gHooks.beginProgressSub, hooks.beginProgressSub, kDefaults.beginProgressSub);
  Take(gHooks.endProgressSub, hooks.endProgressSub, kDefaults.endProgressSub);
  Take(gHooks.nextProgressPhase, hooks.nextProgressPhase, kDefaults.nextProgressPhase);
  Take(gHooks.stepProgress, hooks.stepProgress, kDefaults.stepProgress);
  Take(gHooks.stepProgressBy, hooks.stepProgressBy, kDefaults.stepProgressBy);
  Take(gHooks.skipProgressPhases, hooks.skipProgressPhases, kDefaults.skipProgressPhases);
  Take(gHooks.isProgressRunning, hooks.isProgressRunning, kDefaults.isProgressRunning);
  Take(gHooks.stopProgress, hooks.stopProgress, kDefaults.stopProgress);
  Take(gHooks.updateRemainingTime, hooks.updateRemainingTime, kDefaults.updateRemainingTime);

  Take(gHooks.getLibPartKind, hooks.getLibPartKind, kDefaults.getLibPartKind);

  Take(gHooks.penTableColor, hooks.penTableColor, kDefaults.penTableColor);
  Take(gHooks.getShownRect, hooks.getShownRect, kDefaults.getShownRect);
  Take(gHooks.markWinsRebuild, hooks.markWinsRebuild, kDefaults.markWinsRebuild);
  Take(gHooks.resetPlanViewFlags, hooks.resetPlanViewFlags, kDefaults.resetPlanViewFlags);
  Take(gHooks.drawCtlBoxItem, hooks.drawCtlBoxItem, kDefaults.drawCtlBoxItem);
  Take(gHooks.markDocChanged, hooks.markDocChanged, kDefaults.markDocChanged);
  Take(gHooks.stampDocModDate, hooks.stampDocModDate, kDefaults.stampDocModDate);

  Take(gHooks.redrawCurWin, hooks.redrawCurWin, kDefaults.redrawCurWin);
  Take(gHooks.planDisplayMode, hooks.planDisplayMode, kDefaults.planDisplayMode);

  Take(gHooks.noteAlertIndPlain, hooks.noteAlertIndPlain, kDefaults.noteAlertIndPlain);
  Take(gHooks.layerProblemDialog, hooks.layerProblemDialog, kDefaults.layerProblemDialog);

  Take(gHooks.getMemberName, hooks.getMemberName, kDefaults.getMemberName);

  Take(gHooks.libDefaultLayer, hooks.libDefaultLayer, kDefaults.libDefaultLayer);
  Take(gHooks.setCurWinLayerMask, hooks.setCurWinLayerMask, kDefaults.setCurWinLayerMask);

  Take(gHooks.stopChangeLog, hooks.stopChangeLog, kDefaults.stopChangeLog);

  Take(gHooks.stopAlert, hooks.stopAlert, kDefaults.stopAlert);
  Take(gHooks.docTitle, hooks.docTitle, kDefaults.docTitle);
  Take(gHooks.wallChanged, hooks.wallChanged, kDefaults.wallChanged);
  Take(gHooks.elemChanged, hooks.elemChanged, kDefaults.elemChanged);
  Take(gHooks.wall2Changed, hooks.wall2Changed, kDefaults.wall2Changed);
  Take(gHooks.forgetSnapElem, hooks.forgetSnapElem, kDefaults.forgetSnapElem);
  // Suspend and resume form a pair, so they should be installed together; with only one of them
  // the other half of the bracket does nothing.
  Take(gHooks.suspendSelMarks, hooks.suspendSelMarks, kDefaults.suspendSelMarks);
  Take(gHooks.resumeSelMarks, hooks.resumeSelMarks, kDefaults.resumeSelMarks);
  Take(gHooks.clearSelMarks, hooks.clearSelMarks, kDefaults.clearSelMarks);
  Take(gHooks.updSelMarks, hooks.updSelMarks, kDefaults.updSelMarks);
  Take(gHooks.hideSelMarks, hooks.hideSelMarks, kDefaults.hideSelMarks);
  Take(gHooks.flushSelMarks, hooks.flushSelMarks, kDefaults.flushSelMarks);
  Take(gHooks.showItemMarks, hooks.showItemMarks, kDefaults.showItemMarks);
  Take(gHooks.showItemRangeMarks, hooks.showItemRangeMarks, kDefaults.showItemRangeMarks);
  Take(gHooks.unmarkItem, hooks.unmarkItem, kDefaults.unmarkItem);
  Take(gHooks.hideItemsMarks, hooks.hideItemsMarks, kDefaults.hideItemsMarks);
  Take(gHooks.dropHiddenSelItems, hooks.dropHiddenSelItems, kDefaults.dropHiddenSelItems);
  // Whoever installs this must install disposeElemIndexMaps too, because the default for that one
  // frees nothing.
  Take(gHooks.newElemIndexMaps, hooks.newElemIndexMaps, kDefaults.newElemIndexMaps);
  Take(gHooks.disposeElemIndexMaps, hooks.disposeElemIndexMaps, kDefaults.disposeElemIndexMaps);
  Take(gHooks.updAssocDims, hooks.updAssocDims, kDefaults.updAssocDims);
  Take(gHooks.bindPlanLibParts, hooks.bindPlanLibParts, kDefaults.bindPlanLibParts);
  Take(gHooks.checkStoredPoly, hooks.checkStoredPoly, kDefaults.checkStoredPoly);

  Take(gHooks.libPart2DBox, hooks.libPart2DBox, kDefaults.libPart2DBox);
  Take(gHooks.isLibPartBoxRealSize, hooks.isLibPartBoxRealSize, kDefaults.isLibPartBoxRealSize);
  Take(gHooks.libPartHdrValue, hooks.libPartHdrValue, kDefaults.libPartHdrValue);
  Take(gHooks.libPartSizes, hooks.libPartSizes, kDefaults.libPartSizes);
  Take(gHooks.collectSymbolHotspots, hooks.collectSymbolHotspots, kDefaults.collectSymbolHotspots);
  Take(gHooks.wallPolyCorner, hooks.wallPolyCorner, kDefaults.wallPolyCorner);
  Take(gHooks.wall2PolyCorner, hooks.wall2PolyCorner, kDefaults.wall2PolyCorner);
  Take(gHooks.toolSettings, hooks.toolSettings, kDefaults.toolSettings);
  Take(gHooks.toolDefaultLayer, hooks.toolDefaultLayer, kDefaults.toolDefaultLayer);
}

// Drops every installed function at once. References obtained from GetCoreHooks stay valid and
// show the defaults from then on.
void ResetCoreHooks() { gHooks = kDefaults; }
