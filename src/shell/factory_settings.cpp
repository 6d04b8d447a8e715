/*
 * Turns the program's settings into three texts of zero-ended values and back. A roster lists each
 * text's values in order, with their kind and their place in a working record; ParseRoster and
 * RenderRoster walk it in step with the text. The record is first loaded from the settings'
 * owners, and after a parse it is stored back when no value failed. The text, its length, the
 * value count and the error flag are module state, so a caller sets the handle and clears the
 * error before a parse. LoadDefaultParamRes runs that path for the three texts in the program's
 * resources.
 */
#include "shell/factory_settings.h"

#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "database/elem_head.h"
#include "dialogs/alerts.h"
#include "settings/lib_default_recs.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "shell/run_state.h"
#include "database/shell_services.h"
#include "settings/work_prefs.h"
#include "shell/run_settings.h"

namespace {

constexpr int16_t kParamErrorAlert = 820;
// Spare bytes added when the text's handle has to grow, so that short values do not resize it one
// by one. Appending 3 bytes at position 100 of a full 100-byte handle makes it 1127 bytes.
constexpr int32_t kParamGrowth = 1024;
// Millimetres in a point of 1/72 inch: 25.4 / 72. The next constant is its reciprocal, so a size
// written in points comes back as the same length but for rounding.
constexpr double kPointToMM = 0.3527777777777;
constexpr double kMMToPoint = 2.8346456692913;
constexpr double kDegPerRad = 57.29577951308232;

// The working record of each text: the parser fills it and stores it into the settings' owners; the
// renderer loads it from them first.
struct ParamText0 {
  // The members may stand in any order, since the roster finds them by offset. Their widths must
  // match the roster's kinds: kInt8 and kSwitch write one byte, kInt16 two, kLength and kSize a
  // double.
  int16_t lengthUnit;
  int16_t fracDenom;
  int16_t lengthDecimals;
  int16_t numDecimals;
  uint8_t alwaysFeet;
  uint8_t alwaysInches;
  uint8_t angleKind;
  uint8_t camSetState;
  int16_t angleDecimals;
  int16_t dmsPrecision;
  int16_t undoStepLimit;
  int16_t autosaveMode;
  uint8_t assocDims;
  uint8_t storyLengthSwitch;
  int16_t detailScale;
  int16_t calcScale;
  int16_t planScale;
  double storyLength1;
  double storyLength2;
  int16_t camSetValue80;
  uint8_t camSetByte97;
  int16_t camSetValue98;
  int16_t windowLayer;
  int16_t doorLayer;
  int16_t modelOptionBits;
  // This and the other whole records are copied in and out complete, so a member that the roster
  // does not name goes back with the value it was loaded with.
  WorkPrefsRec work;
  SnapDirSettings snap;
  PolyEditOptionsRec poly;
  double polyAngleDeg;  // the polygon editing angle, written in degrees
  PlanDisplayExtras display;
  ContourSettings contour;
};

struct ParamText1 {
  int16_t fonts[kTextFontSettings];
  double sizes[kTextFontSettings];
  int16_t objectLayer;
  int16_t lampLayer;
};

// One byte for each switch, 0 or 1; in the text a whole row is one value with a character for each
// switch.
struct ParamText2 {
  uint8_t row1[80];
  uint8_t row2[32];
  uint8_t row3[32];
};

// The 0 between offset and flags is the entry's limit, which the parser and the renderer read for
// kText and kSwitchRow alone.
#define P0(label, kind, field, flags) {label, ParamKind::kind, offsetof(ParamText0, field), 0, flags}
#define P1(label, kind, field, flags) {label, ParamKind::kind, offsetof(ParamText1, field), 0, flags}

// The order here is the format of the text: values carry no label, so entry i takes value i. An
// entry put in the middle would shift the later values of texts already written; one added at the
// end leaves an older preferences text readable. kParamPlain marks lengths that are written as a
// bare number even in the imperial set, the angles among them.
const ParamRosterEntry kRoster0[] = {
    P0("Length unit", kInt16, lengthUnit, 0),
    P0("Inch fraction denominator", kInt16, fracDenom, 0),
    P0("Length decimals", kInt16, lengthDecimals, 0),
    P0("Number decimals", kInt16, numDecimals, 0),
    P0("Always show feet", kSwitch, alwaysFeet, 0),
    P0("Always show inches", kSwitch, alwaysInches, 0),
    P0("Angle unit", kInt8, angleKind, 0),
    P0("Angle decimals", kInt16, angleDecimals, 0),
    P0("Degree-minute-second precision", kInt16, dmsPrecision, 0),
    P0("Undo steps", kInt16, undoStepLimit, 0),
    P0("Autosave mode", kInt16, autosaveMode, 0),
    P0("Associative dimensions", kSwitch, assocDims, 0),
    P0("Detail drawing scale", kInt16, detailScale, 0),
    P0("Calculation scale", kInt16, calcScale, 0),
    P0("Plan scale", kInt16, planScale, 0),
    P0("First story height", kLength, storyLength1, 0),
    P0("First story offset", kLength, storyLength2, kParamPlain),
    P0("Story lengths in use", kSwitch, storyLengthSwitch, 0),
    P0("Camera set state", kInt8, camSetState, 0),
    P0("Camera set frames", kInt16, camSetValue80, 0),
    P0("Camera set flag", kInt8, camSetByte97, 0),
    P0("Camera set path", kInt16, camSetValue98, 0),
    P0("Window tool layer", kInt16, windowLayer, 0),
    P0("Door tool layer", kInt16, doorLayer, 0),
    P0("Dialog angle decimals", kInt16, work.dlgAngleDecimals, 0),
    P0("Story below drawn", kInt16, work.belowStoryValue, 0),
    P0("Story above drawn", kInt16, work.aboveStoryValue, 0),
    P0("3D rebuild by itself", kSwitch, work.auto3DRebuild, 0),
    P0("3D window opened by commands", kSwitch, work.auto3DWindow, 0),
    P0("Progress window", kSwitch, work.progressFlag, 0),
    P0("3D view kept on rebuild", kSwitch, work.keep3DViewOnRebuild, 0),
    P0("Report mode", kInt16, work.reportMode, 0),
    P0("3D environment option", kInt16, work.envOption, 0),
    P0("Periodic save", kInt16, work.periodicSave, 0),
    P0("Periodic save by count", kInt16, work.saveByCount, 0),
    P0("Periodic save interval", kInt16, work.saveInterval, 0),
    P0("Periodic save count", kInt16, work.saveCount, 0),
    P0("Backup on save", kSwitch, work.keepBackupOnSave, 0),
    P0("Element check", kSwitch, work.elemCheckOn, 0),
    P0("Cursor snap range", kInt16, work.cursorSnapValue, 0),
    P0("Point input mode", kInt16, work.pointInputMode, 0),
    P0("Plan redraw flag", kSwitch, work.planRedrawFlag, 0),
    P0("Fill drawing mode", kSwitch, work.fillDrawMode, 0),
    P0("Skip start-up dialog", kSwitch, work.skipStartDialog, 0),
    P0("Current dimension standard", kInt16, work.currentDimStd, 0),
    P0("Orthogonal snap", kSwitch, snap.orthoOn, 0),
    P0("First snap angle on", kSwitch, snap.user1On, 0),
    P0("First snap angle", kLength, snap.user1Deg, kParamPlain),
    P0("Second snap angle on", kSwitch, snap.user2On, 0),
    P0("Second snap angle", kLength, snap.user2Deg, kParamPlain),
    P0("Polygon edit: keep edges straight", kSwitch, poly.flags[0], 0),
    P0("Polygon edit: keep arcs", kSwitch, poly.flags[1], 0),
    P0("Polygon edit: update openings", kSwitch, poly.flags[2], 0),
    P0("Polygon edit: update labels", kSwitch, poly.flags[3], 0),
    P0("Polygon edit: update dimensions", kSwitch, poly.flags[4], 0),
    P0("Polygon edit: join touching edges", kSwitch, poly.flags[5], 0),
    P0("Polygon edit mode", kInt16, poly.polyEditMode, 0),
    P0("Polygon edit angle mode", kInt16, poly.polyAngleMode, 0),
    P0("Polygon edit angle", kLength, polyAngleDeg, kParamPlain),
    P0("Display: redraw flag copy", kSwitch, display.redrawFlag2, 0),
    P0("Display: roof outlines", kSwitch, display.roofOutlines, 0),
    P0("Display: picture frames", kSwitch, display.pictFrames, 0),
    P0("Display: section markers", kSwitch, display.cutPlaneMarkers, 0),
    P0("Display: selection feedback", kSwitch, display.selFeedback, 0),
    P0("Display: rooms", kInt8, display.roomDisplay, 0),
    P0("Display: line mode", kInt16, display.lineDisplayMode, 0),
    P0("Display: line level", kInt16, display.lineDisplayLevel, 0),
    P0("Fitting: arc division", kInt8, contour.arcSegMode, 0),
    P0("Fitting: arcs to segments", kSwitch, contour.arcsToSegs, 0),
    P0("Fitting: segment count", kInt16, contour.segCount, 0),
    P0("Fitting: chord tolerance", kLength, contour.chordTol, 0),
    P0("Fitting: segment length", kLength, contour.segLength, 0),
    P0("3D model options", kInt16, modelOptionBits, 0),
};

const ParamRosterEntry kRoster1[] = {
    P1("Dimension font", kFont, fonts[0], 0),
    P1("Text font", kFont, fonts[1], 0),
    P1("Label font", kFont, fonts[2], 0),
    P1("Dimension text size", kSize, sizes[0], 0),
    P1("Text size", kSize, sizes[1], 0),
    P1("Label text size", kSize, sizes[2], 0),
    P1("Object tool layer", kInt16, objectLayer, 0),
    P1("Lamp tool layer", kInt16, lampLayer, 0),
};

// The limits must equal the array sizes in ParamText2 and the byte counts copied in LoadText2 and
// StoreText2, or a parse would write past its row.
const ParamRosterEntry kRoster2[] = {
    {"Display options", ParamKind::kSwitchRow, offsetof(ParamText2, row1), 80, 0},
    {"Model options", ParamKind::kSwitchRow, offsetof(ParamText2, row2), 32, 0},
    {"Output options", ParamKind::kSwitchRow, offsetof(ParamText2, row3), 32, 0},
};

#undef P0
#undef P1

constexpr int32_t kRosterCounts[3] = {static_cast<int32_t>(sizeof kRoster0 / sizeof kRoster0[0]),
                                      static_cast<int32_t>(sizeof kRoster1 / sizeof kRoster1[0]),
                                      static_cast<int32_t>(sizeof kRoster2 / sizeof kRoster2[0])};

// The settings this module owns until their subsystems take them.
int16_t gTextFonts[kTextFontSettings];
// In millimetres, as ParseParamLength returns them.
double gTextSizes[kTextFontSettings];
// The second and third rows use their first 32 bytes; LoadText2 and StoreText2 leave the rest
// alone.
uint8_t gRows[3][80];

// The parameter state.
tb::Handle gText = nullptr;
// The bytes of gText in use, which can be fewer than the handle's size because of the growth
// reserve. A failed append sets it to -1.
int32_t gLength = 0;
int32_t gCount = 0;
// Stays set until it is cleared: after the first failure the parsers return at once and nothing
// more is read or appended, so a caller can run a whole roster and test once at the end.
bool gError = false;
// On while a preferences text is handled instead of a factory text: the text may end early, an
// unknown font gives 0, and lengths and sizes are written without imperial units.
bool gPrefsMode = false;
int16_t gResId = 128;

// Set 129 is the one written in feet, inches and points. It affects rendering; the parser
// recognises the units from the text itself.
bool ImperialSet() { return gResId == 129 && !gPrefsMode; }

// Needed before a parse as well as before rendering: a preferences text that ends early leaves the
// remaining members as loaded here, and StoreText0 then writes them back unchanged.
void LoadText0(ParamText0* r) {
  const UnitPrefs& u = GetWorkingUnits();
  r->lengthUnit = u.lengthUnit;
  r->fracDenom = u.fracDenom;
  r->lengthDecimals = u.lengthDecimals;
  r->numDecimals = u.numDecimals;
  r->alwaysFeet = u.alwaysFeet;
  r->alwaysInches = u.alwaysInches;
  r->angleKind = u.angleKind;
  r->angleDecimals = u.angleDecimals;
  r->dmsPrecision = u.dmsPrecision;
  const ParamSettingsRec& p = ParamSettings();
  r->undoStepLimit = p.undoStepLimit;
  r->autosaveMode = p.autosaveMode;
  r->assocDims = p.assocDims;
  r->detailScale = p.detailScale;
  r->calcScale = p.calcScale;
  r->planScale = p.planScale;
  r->storyLength1 = p.storyLength1;
  r->storyLength2 = p.storyLength2;
  r->storyLengthSwitch = p.storyLengthSwitch;
  r->camSetState = p.camSetState;
  r->camSetValue80 = p.camSetValue80;
  r->camSetByte97 = p.camSetByte97;
  r->camSetValue98 = p.camSetValue98;
  r->modelOptionBits = ModelOptionBits();
  r->windowLayer = LibDefaultLayer(kLibDefaultWindow);
  r->doorLayer = LibDefaultLayer(kLibDefaultDoor);
  r->work = WorkPrefs();
  r->snap = SnapDirPrefs();
  r->poly = PolyEditOptions();
  // The owner keeps the angle in radians and the text holds degrees, so pi/2 is loaded as 90.
  r->polyAngleDeg = r->poly.polyAngle * kDegPerRad;
  r->display = PlanDisplaySettings();
  r->contour = ContourSets();
}

void StoreText0(const ParamText0& r) {
  // Starts from the units in force, so that a member without a roster entry is not lost when the
  // whole record is set.
  UnitPrefs u = GetWorkingUnits();
  u.lengthUnit = r.lengthUnit;
  u.fracDenom = r.fracDenom;
  u.lengthDecimals = r.lengthDecimals;
  u.numDecimals = r.numDecimals;
  u.alwaysFeet = r.alwaysFeet;
  u.alwaysInches = r.alwaysInches;
  u.angleKind = r.angleKind;
  u.angleDecimals = r.angleDecimals;
  u.dmsPrecision = r.dmsPrecision;
  SetWorkingUnits(u);
  ParamSettingsRec& p = ParamSettings();
  p.undoStepLimit = r.undoStepLimit;
  p.autosaveMode = r.autosaveMode;
  p.assocDims = r.assocDims;
  p.detailScale = r.detailScale;
  p.calcScale = r.calcScale;
  p.planScale = r.planScale;
  p.storyLength1 = r.storyLength1;
  p.storyLength2 = r.storyLength2;
  p.storyLengthSwitch = r.storyLengthSwitch;
  p.camSetState = r.camSetState;
  p.camSetValue80 = r.camSetValue80;
  p.camSetByte97 = r.camSetByte97;
  p.camSetValue98 = r.camSetValue98;
  SetModelOptionBits(r.modelOptionBits);
  SetLibDefaultLayer(kLibDefaultWindow, r.windowLayer);
  SetLibDefaultLayer(kLibDefaultDoor, r.doorLayer);
  WorkPrefs() = r.work;
  SnapDirPrefs() = r.snap;
  // The file may hold anything: the dialogs and the drawing read only values in their ranges.
  PolyEditOptionsRec poly = r.poly;
  // r.poly still holds the angle from the load; the parsed one is in polyAngleDeg. It is turned
  // back into radians before the check, so that the check sees the value that will be kept: 90
  // becomes about 1.5708.
  poly.polyAngle = r.polyAngleDeg / kDegPerRad;
  CheckPolyEditOptions(&poly);
  PolyEditOptions() = poly;
  PlanDisplayExtras display = r.display;
  CheckPlanDisplayExtras(&display);
  PlanDisplaySettings() = display;
  ContourSettings contour = r.contour;
  CheckContourSettings(&contour);
  ContourSets() = contour;
}

void LoadText1(ParamText1* r) {
  for (int16_t i = 0; i < kTextFontSettings; ++i) {
    r->fonts[i] = gTextFonts[i];
    r->sizes[i] = gTextSizes[i];
  }
  r->objectLayer = LibDefaultLayer(kLibDefaultObject);
  r->lampLayer = LibDefaultLayer(kLibDefaultLamp);
}

void StoreText1(const ParamText1& r) {
  for (int16_t i = 0; i < kTextFontSettings; ++i) {
    gTextFonts[i] = r.fonts[i];
    gTextSizes[i] = r.sizes[i];
  }
  SetLibDefaultLayer(kLibDefaultObject, r.objectLayer);
  SetLibDefaultLayer(kLibDefaultLamp, r.lampLayer);
}

void LoadText2(ParamText2* r) {
  std::memcpy(r->row1, gRows[0], 80);
  std::memcpy(r->row2, gRows[1], 32);
  std::memcpy(r->row3, gRows[2], 32);
}

void StoreText2(const ParamText2& r) {
  std::memcpy(gRows[0], r.row1, 80);
  std::memcpy(gRows[1], r.row2, 32);
  std::memcpy(gRows[2], r.row3, 32);
}

// An integer of the field's width; out of range is a bad value.
void ParseInteger(const char* text, ParamKind kind, unsigned char* field) {
  // A failed conversion returns 0 with the error set, so the flag has to be tested before the
  // value is used.
  const int32_t v = ParseParamLong(text);
  if (gError) return;
  if (kind == ParamKind::kInt8) {
    // The field is one unsigned byte: 255 is taken, while 256 or -1 is an error and does not wrap
    // round.
    if (v < 0 || v > 255) {
      gError = true;
      return;
    }
    *field = static_cast<uint8_t>(v);
  } else if (kind == ParamKind::kInt16) {
    if (v < INT16_MIN || v > INT16_MAX) {
      gError = true;
      return;
    }
    const int16_t s = static_cast<int16_t>(v);
    // The field is a byte pointer made from an offset, so the value is copied as bytes and not
    // written through a cast pointer.
    std::memcpy(field, &s, sizeof s);
  } else {
    std::memcpy(field, &v, sizeof v);
  }
}

// Whether the text ends exactly at pos, after a whole value.
bool TextEndsAt(int32_t pos) {
  // The same end as in NextParamValue, the smaller of the stated length and the handle's size; the
  // two must agree, or a short preferences text would end in an error instead of a clean stop.
  const int32_t size = gText != nullptr ? tb::GetHandleSize(gText) : 0;
  const int32_t end = gLength < size ? gLength : size;
  return pos == end;
}

// Does not clear the error flag: if it is already set, no value is read. An empty text is an error
// in preferences mode too, because the early end is tested from the second entry on.
void ParseRoster(int16_t which, unsigned char* record) {
  int32_t count = 0;
  const ParamRosterEntry* roster = ParamRoster(which, &count);
  int32_t pos = 0;
  for (int32_t i = 0; i < count && !gError; ++i) {
    const ParamRosterEntry& e = roster[i];
    // A preferences file of an earlier version ends before the values added since: the values it
    // has are taken and the others keep what they are. A factory text must hold every value.
    if (gPrefsMode && i > 0 && TextEndsAt(pos)) break;
    const char* text = NextParamValue(&pos);
    // NextParamValue has already set the error when it returns null.
    if (text == nullptr) break;
    unsigned char* field = record + e.offset;
    switch (e.kind) {
      case ParamKind::kInt8:
      case ParamKind::kInt16:
      case ParamKind::kInt32:
        ParseInteger(text, e.kind, field);
        break;
      case ParamKind::kSwitch: {
        const bool on = ParseParamSwitch(text);
        if (!gError) *field = on ? 1 : 0;
        break;
      }
      case ParamKind::kLength:
      case ParamKind::kSize: {
        const double v = ParseParamLength(text);
        if (!gError) std::memcpy(field, &v, sizeof v);
        break;
      }
      case ParamKind::kText:
        ParseParamText(reinterpret_cast<char*>(field), text, e.limit);
        break;
      case ParamKind::kSwitchRow:
        ParseSwitchRow(field, e.limit, text);
        break;
      case ParamKind::kFont: {
        const int16_t f = ParseParamFont(text);
        if (!gError) std::memcpy(field, &f, sizeof f);
        break;
      }
    }
  }
}

// Writes from the start of the handle given to SetParamHandle, over what it held, and starts
// length, count and error afresh. It stops at the first value that cannot be appended.
void RenderRoster(int16_t which, const unsigned char* record) {
  int32_t count = 0;
  const ParamRosterEntry* roster = ParamRoster(which, &count);
  int32_t pos = 0;
  gLength = 0;
  gCount = 0;
  gError = false;
  for (int32_t i = 0; i < count && !gError; ++i) {
    const ParamRosterEntry& e = roster[i];
    const unsigned char* field = record + e.offset;
    char text[kNumTextSize];
    text[0] = '\0';
    switch (e.kind) {
      case ParamKind::kInt8:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(*field));
        break;
      case ParamKind::kInt16: {
        int16_t v;
        std::memcpy(&v, field, sizeof v);
        std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
        break;
      }
      case ParamKind::kInt32: {
        int32_t v;
        std::memcpy(&v, field, sizeof v);
        std::snprintf(text, sizeof text, "%" PRId32, v);
        break;
      }
      case ParamKind::kSwitch:
        std::snprintf(text, sizeof text, "%s", *field != 0 ? "1" : "0");
        break;
      case ParamKind::kLength: {
        double v;
        std::memcpy(&v, field, sizeof v);
        const UnitPrefs& units = GetWorkingUnits();
        // Feet and inches are used when the set is imperial, the working length unit is 5 or more
        // and the entry is not plain. The quote marks in such a text tell ParseParamLength how to
        // read it back.
        if (ImperialSet() && units.lengthUnit >= 5 && (e.flags & kParamPlain) == 0) {
          ImperialLenToStr(false, &units, v, text, nullptr);
        } else {
          std::snprintf(text, sizeof text, "%g", v);
        }
        break;
      }
      case ParamKind::kSize: {
        double v;
        std::memcpy(&v, field, sizeof v);
        // The suffix makes ParseParamLength convert the size back to millimetres: 2.5 mm is
        // written as 7.08661 Pt.
        if (ImperialSet()) {
          std::snprintf(text, sizeof text, "%g Pt", v * kMMToPoint);
        } else {
          std::snprintf(text, sizeof text, "%g", v);
        }
        break;
      }
      case ParamKind::kText:
        std::snprintf(text, sizeof text, "%s", reinterpret_cast<const char*>(field));
        break;
      case ParamKind::kSwitchRow: {
        // Keeps one byte of the buffer for the closing zero, should a row be as long as the
        // buffer.
        const int16_t n = e.limit < static_cast<int16_t>(sizeof text) ? e.limit : static_cast<int16_t>(sizeof text - 1);
        for (int16_t k = 0; k < n; ++k) text[k] = field[k] != 0 ? '1' : '0';
        text[n] = '\0';
        break;
      }
      case ParamKind::kFont: {
        int16_t f;
        std::memcpy(&f, field, sizeof f);
        tb::Str255 name;
        // A font is written by its name; ParseParamFont looks the number up again when the text is
        // read.
        tb::GetFontName(f, name);
        std::memcpy(text, name + 1, name[0]);
        text[name[0]] = '\0';
        break;
      }
    }
    AppendParamValue(&pos, text);
  }
}

}  // namespace

// For a number outside 0 to 2 the count is set to 0 along with the null result, so the loops over
// a roster do not run and the null is not read.
const ParamRosterEntry* ParamRoster(int16_t which, int32_t* count) {
  static const ParamRosterEntry* const kRosters[3] = {kRoster0, kRoster1, kRoster2};
  if (which < 0 || which > 2) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  if (count != nullptr) *count = kRosterCounts[which];
  return kRosters[which];
}

int16_t GetTextFontSetting(int16_t index) { return index >= 0 && index < kTextFontSettings ? gTextFonts[index] : 0; }
void SetTextFontSetting(int16_t index, int16_t font) {
  if (index >= 0 && index < kTextFontSettings) gTextFonts[index] = font;
}
double GetTextSizeSetting(int16_t index) { return index >= 0 && index < kTextFontSettings ? gTextSizes[index] : 0.0; }
void SetTextSizeSetting(int16_t index, double size) {
  // A size that is zero, negative or not finite is ignored and the old one stays, as it does for
  // an index out of range.
  if (index >= 0 && index < kTextFontSettings && std::isfinite(size) && size > 0.0) gTextSizes[index] = size;
}

bool GetProgramSwitch(int16_t row, int16_t index) {
  return row >= 0 && row < 3 && index >= 0 && index < kSwitchRowLengths[row] && gRows[row][index] != 0;
}
void SetProgramSwitch(int16_t row, int16_t index, bool on) {
  if (row >= 0 && row < 3 && index >= 0 && index < kSwitchRowLengths[row]) gRows[row][index] = on ? 1 : 0;
}

// Keeps the handle without taking it over: nothing here disposes of it. The value count starts
// again, but the error flag is left as it is.
void SetParamHandle(tb::Handle text, int32_t length) {
  gText = text;
  gLength = length;
  gCount = 0;
}
tb::Handle GetParamHandle() { return gText; }
int32_t GetParamLength() { return gLength; }
bool ParamError() { return gError; }
void SetParamError() { gError = true; }
void ClearParamError() { gError = false; }
int32_t ParamValueCount() { return gCount; }
void SetParamPrefsMode(bool on) { gPrefsMode = on; }
bool ParamPrefsMode() { return gPrefsMode; }
void SetParamResId(int16_t id) { gResId = id; }

// Returns the value at *pos and moves *pos past its zero. With the five bytes of 12, zero, 5,
// zero, the first call gives 12 and position 3, the second 5 and position 5, and a third is an
// error. The result points into the handle's block, so it holds only until that block moves or is
// resized.
const char* NextParamValue(int32_t* pos) {
  if (gError || pos == nullptr) return nullptr;
  // The length is checked against the handle's real size, so a wrong length never reads past it.
  const int32_t size = gText != nullptr ? tb::GetHandleSize(gText) : 0;
  const int32_t end = gLength < size ? gLength : size;
  if (*pos < 0 || *pos >= end) {
    gError = true;
    return nullptr;
  }
  const char* base = *gText;
  // The search stops at the end of the text, so an unfinished last value is found out without
  // reading beyond it.
  const void* zero = std::memchr(base + *pos, 0, static_cast<size_t>(end - *pos));
  if (zero == nullptr) {
    gError = true;  // a value without its zero: the text ends inside it
    return nullptr;
  }
  const char* value = base + *pos;
  *pos = static_cast<int32_t>(static_cast<const char*>(zero) - base) + 1;
  // Counted when handed out, before it is converted: if the third value is no number the count is
  // 3, if it is missing the count is 2.
  ++gCount;
  return value;
}

// Reads the number at the start and ignores what follows it, so "12 x" gives 12; a text that does
// not start with a number is an error.
int32_t ParseParamLong(const char* text) {
  if (gError) return 0;
  int32_t v = 0;
  if (text == nullptr || std::sscanf(text, "%" SCNd32, &v) != 1) {
    gError = true;
    return 0;
  }
  return v;
}

// Any number but 0 is on. A bad text gives false with the error set, which the caller has to tell
// from a real off.
bool ParseParamSwitch(const char* text) { return ParseParamLong(text) != 0; }

// Takes three forms: with a quote mark, feet and inches; with Pt, points; otherwise a bare number
// returned as it stands, which is how the plain angles pass through.
double ParseParamLength(const char* text) {
  if (gError) return 0.0;
  if (text == nullptr) {
    gError = true;
    return 0.0;
  }
  double v = 0.0;
  if (std::strchr(text, '\'') != nullptr || std::strchr(text, '"') != nullptr) {
    if (!StrToLength(text, &v)) {
      gError = true;
      return 0.0;
    }
    return v;
  }
  if (std::sscanf(text, "%lf", &v) != 1 || !std::isfinite(v)) {
    gError = true;
    return 0.0;
  }
  // "12 Pt" becomes about 4.233 mm.
  if (std::strstr(text, "Pt") != nullptr) v *= kPointToMM;
  return v;
}

// The limit includes the closing zero: a limit of 8 takes up to 7 characters. A longer text is an
// error and is not cut.
void ParseParamText(char* dest, const char* text, int16_t limit) {
  if (gError) return;
  if (dest == nullptr || text == nullptr || limit <= 0 || std::strlen(text) >= static_cast<size_t>(limit)) {
    gError = true;
    return;
  }
  std::memcpy(dest, text, std::strlen(text) + 1);
}

// A character other than 0 switches on. A text shorter than the row leaves the rest as it was:
// "101" for a row of 32 sets three switches and keeps 29.
void ParseSwitchRow(uint8_t* row, int16_t count, const char* text) {
  if (gError) return;
  if (row == nullptr || text == nullptr) {
    gError = true;
    return;
  }
  for (int16_t i = 0; i < count && text[i] != '\0'; ++i) row[i] = text[i] != '0' ? 1 : 0;
}

// Accepts a font number or a font name. An unknown name is not an error, so a font missing from
// this system does not stop the settings from loading.
int16_t ParseParamFont(const char* text) {
  if (gError) return 0;
  if (text == nullptr) {
    gError = true;
    return 0;
  }
  // Digits and minus signs alone make it a number; an empty text or one with any other character
  // is looked up as a name.
  const bool number = text[0] != '\0' && std::strspn(text, "0123456789-") == std::strlen(text);
  if (number) {
    const int32_t v = ParseParamLong(text);
    if (gError) return 0;
    if (v < INT16_MIN || v > INT16_MAX) {
      gError = true;
      return 0;
    }
    return static_cast<int16_t>(v);
  }
  tb::Str255 name;
  // A length-prefixed name has one byte for its length, so it is cut at 255 characters.
  const size_t n = std::strlen(text) > 255 ? 255 : std::strlen(text);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, text, n);
  int16_t font = 0;
  tb::GetFNum(name, &font);
  tb::Str255 check;
  tb::GetFontName(font, check);
  // GetFNum gives 0 both for an unknown name and for the font whose number is 0. So 0 counts as
  // found when that font's own name equals the text; another number counts as soon as it has a
  // name.
  const bool known = check[0] != 0 && (font != 0 || (check[0] == n && std::memcmp(check + 1, text, n) == 0));
  if (known || gPrefsMode) return known ? font : 0;
  // An unknown name in the program's own texts: the system's default font, else the first one.
  const char* fallback = DefaultFontName();
  if (fallback != nullptr && fallback[0] != '\0') {
    const size_t m = std::strlen(fallback) > 255 ? 255 : std::strlen(fallback);
    name[0] = static_cast<unsigned char>(m);
    std::memcpy(name + 1, fallback, m);
    tb::GetFNum(name, &font);
    tb::GetFontName(font, check);
    if (check[0] != 0) return font;
  }
  return tb::applFont;
}

// Writes the text with its zero at *pos and moves *pos behind it. The length follows *pos, so
// anything left in the handle from a longer text no longer counts.
void AppendParamValue(int32_t* pos, const char* text) {
  if (gError || pos == nullptr || text == nullptr) return;
  const int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
  // Compared by subtraction, so that the sum of position, value and reserve below cannot overflow
  // 32 bits.
  if (gText == nullptr || *pos < 0 || *pos > INT32_MAX - n - kParamGrowth) {
    gError = true;
    gLength = -1;
    return;
  }
  int32_t size = tb::GetHandleSize(gText);
  if (*pos + n > size) {
    const int32_t grown = *pos + n + kParamGrowth;
    tb::SetHandleSize(gText, grown);
    if (tb::MemError() != tb::noErr || tb::GetHandleSize(gText) != grown) {
      gError = true;
      gLength = -1;
      return;
    }
  }
  // The handle is dereferenced here, after the resize, because growing it may have moved the
  // block.
  std::memcpy(*gText + *pos, text, static_cast<size_t>(n));
  *pos += n;
  gLength = *pos;
  ++gCount;
}

void ParseParamRes0() {
  ParamText0 r{};
  LoadText0(&r);
  gCount = 0;
  ParseRoster(0, reinterpret_cast<unsigned char*>(&r));
  // All or nothing: the owners are touched after the whole text was read, so a bad value in the
  // middle leaves every setting of this text as it was.
  if (!gError) StoreText0(r);
}

void ParseParamRes1() {
  ParamText1 r{};
  LoadText1(&r);
  gCount = 0;
  ParseRoster(1, reinterpret_cast<unsigned char*>(&r));
  if (!gError) StoreText1(r);
}

void ParseParamRes2() {
  ParamText2 r{};
  LoadText2(&r);
  gCount = 0;
  ParseRoster(2, reinterpret_cast<unsigned char*>(&r));
  if (!gError) StoreText2(r);
}

void RenderParamRes0() {
  ParamText0 r{};
  LoadText0(&r);
  RenderRoster(0, reinterpret_cast<const unsigned char*>(&r));
}

void RenderParamRes1() {
  ParamText1 r{};
  LoadText1(&r);
  RenderRoster(1, reinterpret_cast<const unsigned char*>(&r));
}

void RenderParamRes2() {
  ParamText2 r{};
  LoadText2(&r);
  RenderRoster(2, reinterpret_cast<const unsigned char*>(&r));
}

// A number other than 0 to 2 does nothing and sets no error.
void ParseParamRes(int16_t which) {
  if (which == 0) ParseParamRes0();
  if (which == 1) ParseParamRes1();
  if (which == 2) ParseParamRes2();
}

void RenderParamRes(int16_t which) {
  if (which == 0) RenderParamRes0();
  if (which == 1) RenderParamRes1();
  if (which == 2) RenderParamRes2();
}

void ParamResError(tb::ResType type, int32_t number) {
  // The type's four characters are packed with the first in the high byte, so they are unpacked
  // from the top to show as MXP0 and the like.
  char typeText[5] = {static_cast<char>(type >> 24), static_cast<char>(type >> 16), static_cast<char>(type >> 8),
                      static_cast<char>(type), '\0'};
  char numberText[16];
  std::snprintf(numberText, sizeof numberText, "%d", static_cast<int>(number));
  DoAlertText(kParamErrorAlert, kStopAlertKind, typeText, numberText, nullptr, true);
  EndProgram(3);
}

// Each text is stored as soon as it is read, so when a later one fails the earlier ones are
// already in force. A failure ends in the alert and the end of the program.
void LoadDefaultParamRes(int16_t kindSet) {
  const tb::ResType kTypes[3] = {tb::FourCC("MXP0"), tb::FourCC("MXP1"), tb::FourCC("MXP2")};
  gError = false;
  gPrefsMode = false;
  gResId = kindSet == 129 ? 129 : 128;
  const int16_t saved = tb::CurResFile();
  // Get1Resource looks in the current resource file alone, so the program's own file is made
  // current first. The caller's file is put back on each way out, before an error is shown as
  // well.
  if (ProgramResFile() != 0) tb::UseResFile(ProgramResFile());
  for (int16_t which = 0; which < 3; ++which) {
    const tb::ResType type = kTypes[which];
    tb::Handle res = tb::Get1Resource(type, gResId);
    if (res == nullptr) {
      tb::UseResFile(saved);
      ParamResError(type, 0);
      return;
    }
    const int8_t state = tb::HGetState(res);
    // Locked because the parser holds pointers into the block while it calls font and length
    // routines. The saved state is put back afterwards, so a handle that was already locked stays
    // so.
    tb::HLock(res);
    SetParamHandle(res, tb::GetHandleSize(res));
    ParseParamRes(which);
    tb::HSetState(res, state);
    // The resource belongs to its file, so the module lets go of it and no later call reads
    // through it.
    SetParamHandle(nullptr, 0);
    if (gError) {
      tb::UseResFile(saved);
      ParamResError(type, gCount);
      return;
    }
  }
  tb::UseResFile(saved);
}

// Describes a text for a resource editor: for each value its label, length byte first, then the
// type CSTR, a zero-ended string. The new handle is the caller's; null means a bad number or no
// memory.
tb::Handle BuildParamTemplate(int16_t which) {
  int32_t count = 0;
  const ParamRosterEntry* roster = ParamRoster(which, &count);
  if (roster == nullptr) return nullptr;
  int32_t size = 0;
  // Must match what the loop below writes: "Undo steps" takes 1 + 10 + 4 = 15 bytes.
  for (int32_t i = 0; i < count; ++i) size += 1 + static_cast<int32_t>(std::strlen(roster[i].label)) + 4;
  tb::Handle h = tb::NewHandle(size);
  if (h == nullptr) return nullptr;
  // A bare pointer into the block will do here, as the loop allocates nothing that could move it.
  char* p = *h;
  const tb::ResType cstr = tb::FourCC("CSTR");
  for (int32_t i = 0; i < count; ++i) {
    const size_t n = std::strlen(roster[i].label);
    *p++ = static_cast<char>(n);
    std::memcpy(p, roster[i].label, n);
    p += n;
    // Written from the high byte down, so the letters stand in reading order whatever the
    // machine's byte order.
    for (int b = 3; b >= 0; --b) *p++ = static_cast<char>(cstr >> (8 * b));
  }
  return h;
}

// Resets what this module owns; settings kept by other owners, such as the units and the work
// preferences, are not touched. The text handle is forgotten, not disposed of.
void ResetFactorySettings() {
  for (int16_t i = 0; i < kTextFontSettings; ++i) {
    gTextFonts[i] = tb::applFont;
    gTextSizes[i] = 2.5;
  }
  std::memset(gRows, 0, sizeof gRows);
  gText = nullptr;
  gLength = 0;
  gCount = 0;
  gError = false;
  gPrefsMode = false;
  gResId = 128;
}
