#include "shell/editor_hooks.h"

#include "shell/run_state.h"

namespace {

// Serves the menu hooks and also others that take one int16_t, such as calcWinClosed and
// disposeSectionModel, so anything added to this body would run for all of them.
void NoCommand(int16_t) {}
void NoEditCommand(int16_t, bool) {}
void NoListCommand(int16_t, int16_t) {}
bool No3DWin(tb::WindowPtr) { return false; }
void NoPendingWork(tb::WindowPtr, bool, bool) {}
bool No() { return false; }
// Needed for noLinkedViews, whose question is put in the negative: true is the answer that reports
// nothing there. With No in its place the shell would be told of linked views while no editor is
// attached.
bool Yes() { return true; }
bool NoLockedStory(int16_t) { return false; }
int16_t NoFlags() { return 0; }
int16_t NoPass(int16_t, int16_t, int32_t) { return 0; }
void Nothing() {}
// Leaves both coordinates unwritten, so a caller may use them only after a true result.
bool NoDigitizerPoint(double*, double*) { return false; }
// Zero steps come with a title of 0, so a caller that reads the title without looking at the count
// doesn't pick up an uninitialised value. The title pointer may be null.
int32_t NoSteps(int16_t* title) {
  if (title != nullptr) *title = 0;
  return 0;
}
void NoStartDocument(int16_t, int16_t, const tb::FSSpec*) {}
void EndStart() { SetStartupRunning(false); }
// Without an editor to judge, a plan counts as recoverable, so the default answer doesn't exclude
// one from recovery.
bool KeepPlan(int16_t) { return true; }
int32_t NoParts() { return 0; }
void NoFlag(bool) {}
// Ends the text at its first byte, so the buffer is a valid empty string even for a caller that
// ignores the false result.
bool NoPartTitle(int32_t, char* out) {
  if (out != nullptr) out[0] = '\0';
  return false;
}
// There is no result to report a missing name, so the empty string has to say it. The notes on
// refused edit rights then show their text without a name.
void NoMemberName(int16_t, char* out) {
  if (out != nullptr) out[0] = '\0';
}
// A size of 0 goes together with the two functions below: there is no section to read or write.
// The read returns false and leaves its buffer as it was.
int32_t NoSect(int16_t) { return 0; }
bool NoSectRead(int16_t, uint8_t*) { return false; }
bool NoSectWrite(int16_t, const uint8_t*) { return false; }
void NoChangeNote(int32_t, int16_t, int16_t, int16_t, int64_t) {}
void NoMarks() {}
void NoNavText(int16_t) {}
// Reports the missing picture twice, as a null handle and as a false flag, so a caller may test
// either one.
tb::Handle NoView3DPicture(tb::WindowPtr, bool* made) {
  if (made != nullptr) *made = false;
  return nullptr;
}

constexpr EditorHooks kDefaults = {
    .fileMenu = NoCommand,
    .editMenu = NoEditCommand,
    .optionsMenu = NoCommand,
    .menu3D = NoCommand,
    .viewMenu = NoCommand,
    .windowListMenu = NoListCommand,
    .update3DWin = No3DWin,
    .mark3DMethodItems = NoMarks,
    .init3DViewSettings = NoMarks,
    .navPaletteMenuText = NoNavText,
    .planPendingWork = NoPendingWork,
    .paletteMenu = NoCommand,
    .elemDataMenu = NoCommand,
    .preferencesMenu = NoCommand,
    .storyMenu = NoCommand,
    .sharedProjectMenu = NoCommand,
    .layerCombMenu = NoCommand,
    .renderingSettingsMenu = NoCommand,
    .specialMenu = NoCommand,
    .addOnMenu = NoCommand,
    .polyEditMenu = NoCommand,
    .elemFitMenu = NoCommand,
    .lineTransformMenu = NoCommand,
    .calcMenu = NoCommand,
    .saveSpecialMenu = NoCommand,
    .membersMenu = NoCommand,
    .arrangeMenu = NoCommand,
    .helpMenu = NoCommand,
    .recentFileItem = NoCommand,
    .pictureGuideItem = NoCommand,
    .toolSettings = NoCommand,
    .selSettings = NoCommand,
    .periodicSaveTick = No,
    .digitizerPoll = Nothing,
    .digitizerPoint = NoDigitizerPoint,
    .planEditCmd = NoCommand,
    .updListing = NoCommand,
    .calcWinClosed = NoCommand,
    .isProjectDone = No,
    .isCurMemberAdmin = No,
    .isShareReadOnly = No,
    .noLinkedViews = Yes,
    .isStoryLockedForMe = NoLockedStory,
    .sharedLayersChanged = Nothing,
    .has3DViewHistory = No,
    .sectionFlags = NoFlags,
    .zoom3DView = [](bool, const tb::Rect*) {},
    .pan3DView = [](double, double) {},
    .draw3DPass = NoPass,
    .setup3DView = Nothing,
    .get3DProgressSteps = NoSteps,
    .disposeSectionModel = NoCommand,
    .refreshPlacedLibParts = Nothing,
    .syncSectionWins = Nothing,
    .libPartCount = NoParts,
    .libPartTitle = NoPartTitle,
    .flushLibPartData = Nothing,
    .flushLibEvalCache = Nothing,
    .setLibRedrawAll = NoFlag,
    .checkRoomStampPart = Nothing,
    .memberName = NoMemberName,
    .settingSectSize = NoSect,
    .getSettingSect = NoSectRead,
    .putSettingSect = NoSectWrite,
    .noteElemChange = NoChangeNote,
    .openStartDocument = NoStartDocument,
    .updMenusAtStart = EndStart,
    .noteLastPlan = [] {},
    .saveForRecovery = [] {},
    .isRecoverablePlan = KeepPlan,
    .newPlanDoc = [](bool) {},
    .savePlanFile = [](tb::WindowPtr, int16_t, int32_t, const unsigned char*, int16_t) { return false; },
    .winPicture = [](tb::WindowPtr) -> tb::PicHandle { return nullptr; },
    .view3DPicture = NoView3DPicture,
    .elemOptionClick = [](int16_t, const SelItem&) {},
    .commandClick = [](double, double, bool) {},
    .linkMaterialList = [](bool, tb::Handle, int32_t*, char*) { return false; },
    .linkLineTypeList = [](int16_t, int16_t, uint8_t, tb::Handle*, int16_t*, tb::PicHandle*) -> int16_t { return -1; },
    .reloadLibPart = [](const tb::FSSpec&, int16_t*, bool*) -> int32_t { return 0; },
};
// Initialised from a constant, so the slots can be called before any set-up code has run.
EditorHooks gHooks = kDefaults;

// Keeps a slot from becoming null. All three arguments must have the same function pointer type,
// so pairing a hook with the fallback of a differently typed slot doesn't compile; a mix-up
// between two slots of the same type does, and goes unnoticed.
template <typename F>
void Take(F& to, F from, F fallback) {
  to = from != nullptr ? from : fallback;
}

}  // namespace

// Returns the live table, not a copy: a reference that is kept sees later calls of SetEditorHooks
// and ResetEditorHooks, while a function pointer copied out of it does not.
const EditorHooks& GetEditorHooks() { return gHooks; }

void SetEditorHooks(const EditorHooks& hooks) {
  Take(gHooks.fileMenu, hooks.fileMenu, kDefaults.fileMenu);
  Take(gHooks.editMenu, hooks.editMenu, kDefaults.editMenu);
  Take(gHooks.optionsMenu, hooks.optionsMenu, kDefaults.optionsMenu);
  Take(gHooks.menu3D, hooks.menu3D, kDefaults.menu3D);
  Take(gHooks.viewMenu, hooks.viewMenu, kDefaults.viewMenu);
  Take(gHooks.windowListMenu, hooks.windowListMenu, kDefaults.windowListMenu);
  Take(gHooks.update3DWin, hooks.update3DWin, kDefaults.update3DWin);
  Take(gHooks.mark3DMethodItems, hooks.mark3DMethodItems, kDefaults.mark3DMethodItems);
  Take(gHooks.init3DViewSettings, hooks.init3DViewSettings, kDefaults.init3DViewSettings);
  Take(gHooks.navPaletteMenuText, hooks.navPaletteMenuText, kDefaults.navPaletteMenuText);
  Take(gHooks.planPendingWork, hooks.planPendingWork, kDefaults.planPendingWork);
  Take(gHooks.paletteMenu, hooks.paletteMenu, kDefaults.paletteMenu);
  Take(gHooks.elemDataMenu, hooks.elemDataMenu, kDefaults.elemDataMenu);
  Take(gHooks.preferencesMenu, hooks.preferencesMenu, kDefaults.preferencesMenu);
  Take(gHooks.storyMenu, hooks.storyMenu, kDefaults.storyMenu);
  Take(gHooks.sharedProjectMenu, hooks.sharedProjectMenu, kDefaults.sharedProjectMenu);
  Take(gHooks.layerCombMenu, hooks.layerCombMenu, kDefaults.layerCombMenu);
  Take(gHooks.renderingSettingsMenu, hooks.renderingSettingsMenu, kDefaults.renderingSettingsMenu);
  Take(gHooks.specialMenu, hooks.specialMenu, kDefaults.specialMenu);
  Take(gHooks.addOnMenu, hooks.addOnMenu, kDefaults.addOnMenu);
  Take(gHooks.polyEditMenu, hooks.polyEditMenu, kDefaults.polyEditMenu);
  Take(gHooks.elemFitMenu, hooks.elemFitMenu, kDefaults.elemFitMenu);
  Take(gHooks.lineTransformMenu, hooks.lineTransformMenu, kDefaults.lineTransformMenu);
  Take(gHooks.calcMenu, hooks.calcMenu, kDefaults.calcMenu);
  Take(gHooks.saveSpecialMenu, hooks.saveSpecialMenu, kDefaults.saveSpecialMenu);
  Take(gHooks.membersMenu, hooks.membersMenu, kDefaults.membersMenu);
  Take(gHooks.arrangeMenu, hooks.arrangeMenu, kDefaults.arrangeMenu);
  Take(gHooks.helpMenu, hooks.helpMenu, kDefaults.helpMenu);
  Take(gHooks.recentFileItem, hooks.recentFileItem, kDefaults.recentFileItem);
  Take(gHooks.pictureGuideItem, hooks.pictureGuideItem, kDefaults.pictureGuideItem);
  Take(gHooks.toolSettings, hooks.toolSettings, kDefaults.toolSettings);
  Take(gHooks.selSettings, hooks.selSettings, kDefaults.selSettings);
  Take(gHooks.periodicSaveTick, hooks.periodicSaveTick, kDefaults.periodicSaveTick);
  Take(gHooks.digitizerPoll, hooks.digitizerPoll, kDefaults.digitizerPoll);
  Take(gHooks.digitizerPoint, hooks.digitizerPoint, kDefaults.digitizerPoint);
  Take(gHooks.planEditCmd, hooks.planEditCmd, kDefaults.planEditCmd);
  Take(gHooks.updListing, hooks.updListing, kDefaults.updListing);
  Take(gHooks.calcWinClosed, hooks.calcWinClosed, kDefaults.calcWinClosed);
  Take(gHooks.isProjectDone, hooks.isProjectDone, kDefaults.isProjectDone);
  Take(gHooks.isCurMemberAdmin, hooks.isCurMemberAdmin, kDefaults.isCurMemberAdmin);
  Take(gHooks.isShareReadOnly, hooks.isShareReadOnly, kDefaults.isShareReadOnly);
  Take(gHooks.noLinkedViews, hooks.noLinkedViews, kDefaults.noLinkedViews);
  Take(gHooks.isStoryLockedForMe, hooks.isStoryLockedForMe, kDefaults.isStoryLockedForMe);
  Take(gHooks.sharedLayersChanged, hooks.sharedLayersChanged, kDefaults.sharedLayersChanged);
  Take(gHooks.has3DViewHistory, hooks.has3DViewHistory, kDefaults.has3DViewHistory);
  Take(gHooks.sectionFlags, hooks.sectionFlags, kDefaults.sectionFlags);
  Take(gHooks.zoom3DView, hooks.zoom3DView, kDefaults.zoom3DView);
  Take(gHooks.pan3DView, hooks.pan3DView, kDefaults.pan3DView);
  Take(gHooks.draw3DPass, hooks.draw3DPass, kDefaults.draw3DPass);
  Take(gHooks.setup3DView, hooks.setup3DView, kDefaults.setup3DView);
  Take(gHooks.get3DProgressSteps, hooks.get3DProgressSteps, kDefaults.get3DProgressSteps);
  Take(gHooks.disposeSectionModel, hooks.disposeSectionModel, kDefaults.disposeSectionModel);
  // This pair stands in the other order in kDefaults, which doesn't matter here because each slot
  // is set by name and none depends on another.
  Take(gHooks.syncSectionWins, hooks.syncSectionWins, kDefaults.syncSectionWins);
  Take(gHooks.refreshPlacedLibParts, hooks.refreshPlacedLibParts, kDefaults.refreshPlacedLibParts);
  Take(gHooks.libPartCount, hooks.libPartCount, kDefaults.libPartCount);
  Take(gHooks.libPartTitle, hooks.libPartTitle, kDefaults.libPartTitle);
  Take(gHooks.flushLibPartData, hooks.flushLibPartData, kDefaults.flushLibPartData);
  Take(gHooks.flushLibEvalCache, hooks.flushLibEvalCache, kDefaults.flushLibEvalCache);
  Take(gHooks.setLibRedrawAll, hooks.setLibRedrawAll, kDefaults.setLibRedrawAll);
  Take(gHooks.checkRoomStampPart, hooks.checkRoomStampPart, kDefaults.checkRoomStampPart);
  Take(gHooks.memberName, hooks.memberName, kDefaults.memberName);
  Take(gHooks.settingSectSize, hooks.settingSectSize, kDefaults.settingSectSize);
  Take(gHooks.getSettingSect, hooks.getSettingSect, kDefaults.getSettingSect);
  Take(gHooks.putSettingSect, hooks.putSettingSect, kDefaults.putSettingSect);
  Take(gHooks.noteElemChange, hooks.noteElemChange, kDefaults.noteElemChange);
  Take(gHooks.openStartDocument, hooks.openStartDocument, kDefaults.openStartDocument);
  Take(gHooks.updMenusAtStart, hooks.updMenusAtStart, kDefaults.updMenusAtStart);
  Take(gHooks.noteLastPlan, hooks.noteLastPlan, kDefaults.noteLastPlan);
  Take(gHooks.saveForRecovery, hooks.saveForRecovery, kDefaults.saveForRecovery);
  Take(gHooks.isRecoverablePlan, hooks.isRecoverablePlan, kDefaults.isRecoverablePlan);
  Take(gHooks.newPlanDoc, hooks.newPlanDoc, kDefaults.newPlanDoc);
  Take(gHooks.savePlanFile, hooks.savePlanFile, kDefaults.savePlanFile);
  Take(gHooks.winPicture, hooks.winPicture, kDefaults.winPicture);
  Take(gHooks.view3DPicture, hooks.view3DPicture, kDefaults.view3DPicture);
  Take(gHooks.elemOptionClick, hooks.elemOptionClick, kDefaults.elemOptionClick);
  Take(gHooks.commandClick, hooks.commandClick, kDefaults.commandClick);
  Take(gHooks.linkMaterialList, hooks.linkMaterialList, kDefaults.linkMaterialList);
  Take(gHooks.linkLineTypeList, hooks.linkLineTypeList, kDefaults.linkLineTypeList);
  Take(gHooks.reloadLibPart, hooks.reloadLibPart, kDefaults.reloadLibPart);
}

void ResetEditorHooks() { gHooks = kDefaults; }
