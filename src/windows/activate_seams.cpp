/*
 * Passes the window code's requests on to modules that install themselves as function pointers:
 * the library part editor, the shared palette, the plan and 3D editor hooks and the shared
 * project. The library editor's hook table is fetched anew at each call, so hooks installed later
 * take effect at once. Some requests that no hook takes are noted with RecordStandInCall; others
 * do nothing or give a neutral answer. Two flags about 3D windows are kept here and handed out by
 * reference.
 */
#include "windows/activate_seams.h"

#include "dialogs/save_questions.h"

#include "base/standin_calls.h"
#include "platform/toolbox/misc.h"
#include "shell/editor_hooks.h"
#include "windows/window_updates.h"
#include "windows/window_list.h"
#include "windows/palette_dispatch.h"
#include "windows/pic_viewer.h"
#include "windows/window_records.h"
#include "windows/window_create.h"
#include "windows/window_seams.h"

namespace {

bool g3DRedrawRequested = false;

int32_t KindOf(tb::WindowPtr window) { return GetWinKind(window); }

}  // namespace

void UpdDisplayOptionMark() {
  RecordStandInCall("UpdDisplayOptionMark");
}
void DoPlanPendingWork(bool pendingA, bool pendingB) {
  // Packs both flags into one number so that the note tells them apart: A alone gives 1, B alone
  // 2, both 3.
  RecordStandInCall("DoPlanPendingWork", (pendingA ? 1 : 0) + (pendingB ? 2 : 0));
  // Called without a null test, so planPendingWork has to be callable by the time this runs.
  GetEditorHooks().planPendingWork(CurWin(), pendingA, pendingB);
}
void RemoveNotification() {
  RecordStandInCall("RemoveNotification");
}
void EnableTextMenus() {
  RecordStandInCall("EnableTextMenus");
}
// The call is noted only when no hook took it, so an entry in the record means that no activate
// hook was set.
void ActivateLibPartWin(tb::WindowPtr window) {
  if (GetLibEditorWinHooks().activate != nullptr) GetLibEditorWinHooks().activate(window);
  else RecordStandInCall("ActivateLibPartWin", KindOf(window));
}
void SetLibPartWinLook(tb::WindowPtr window, bool active) {
  if (GetLibEditorWinHooks().look != nullptr) GetLibEditorWinHooks().look(window, active);
}
void UpdateLibPartWin(tb::WindowPtr window) {
  if (GetLibEditorWinHooks().update != nullptr) GetLibEditorWinHooks().update(window);
  else RecordStandInCall("UpdateLibPartWin", KindOf(window));
}
int16_t AdjustLibPartWinHeight(tb::WindowPtr window, int16_t height) {
  const LibEditorWinHooks& hooks = GetLibEditorWinHooks();
  // Without a hook the proposed height comes back unchanged, so the caller can use the answer
  // either way.
  return hooks.adjustHeight != nullptr ? hooks.adjustHeight(window, height) : height;
}
void LayoutLibPartWin(tb::WindowPtr window) {
  if (GetLibEditorWinHooks().layout != nullptr) GetLibEditorWinHooks().layout(window);
}
void ShowLibPartDrawWin(tb::WindowPtr window) {
  // A drag in the 2D view: the view is run again when the editor changed since.
  if (GetLibEditorWinHooks().refresh2DView != nullptr) GetLibEditorWinHooks().refresh2DView(window, false);
}
void CheckLibPartScript(tb::WindowPtr window, int16_t scriptKind) {
  if (GetLibEditorWinHooks().checkScript != nullptr) GetLibEditorWinHooks().checkScript(window, scriptKind);
  else tb::SysBeep(1);
}
void LayoutSharedPalette(tb::WindowPtr window, bool thisPage, bool otherPages) {
  if (PaletteSeamTable().sharedGrow != nullptr) PaletteSeamTable().sharedGrow(window, thisPage, otherPages);
}
void ShowSectionWin(tb::WindowPtr window) {
  RecordStandInCall("ShowSectionWin", KindOf(window));
}
void Refresh3DWin(tb::WindowPtr window) { GetEditorHooks().update3DWin(window); }
// Callers read and write the flag itself through the reference; nothing here clears it.
bool& View3DRedrawRequested() { return g3DRedrawRequested; }

namespace {

bool gPlan3DWanted = false;
// The shared project's reset of its state, installed at start-up.
void (*gCohortixReset)() = nullptr;

}  // namespace

SharedLeaveHooks gLeaveHooks;
int16_t AskLeaveSharedDlg() { return AskSaveMarkedPlanDlg(IsPlanWinMarked()); }
// Copies the whole struct: a member left null replaces a hook set earlier, and its function
// answers 0 again.
void SetSharedLeaveHooks(const SharedLeaveHooks& hooks) { gLeaveHooks = hooks; }
int16_t DoNewReserve() { return gLeaveHooks.sendAndSignOut != nullptr ? gLeaveHooks.sendAndSignOut() : 0; }
int16_t SignOutShared() { return gLeaveHooks.signOut != nullptr ? gLeaveHooks.signOut() : 0; }
void SetCohortixResetHook(void (*reset)()) { gCohortixReset = reset; }
void ResetCohortixInfo() {
  if (gCohortixReset != nullptr) gCohortixReset();
}
void PlanWinClosed(tb::WindowPtr window) { RecordStandInCall("PlanWinClosed", KindOf(window)); }
void LibPartWinClosed(tb::WindowPtr window, int16_t kind) {
  if (GetLibEditorWinHooks().subWinClosed != nullptr) GetLibEditorWinHooks().subWinClosed(window, kind);
}
void Close3DWin(tb::WindowPtr, int16_t kind) { RecordStandInCall("Close3DWin", kind); }
// Chooses the closing routine by kind. A kind outside 50 and 52 to 57, such as 51, is only noted,
// and its window is not disposed of here.
void CloseOwnedWin(tb::WindowPtr window, int16_t kind) {
  if (kind >= 52 && kind <= 56) {
    CloseCritWin(window);
    return;
  }
  if (kind == 57) {
    ClosePicViewer(window);
    return;
  }
  // Either the editor's hook or DisposeWin runs, not both, since the hook already disposes of the
  // window.
  if (kind == 50) {
    // The editor disposes of its record and of the window.
    if (GetLibEditorWinHooks().closeEditor != nullptr) GetLibEditorWinHooks().closeEditor(window);
    else DisposeWin(window);
    return;
  }
  RecordStandInCall("CloseOwnedWin", kind);
}
bool& Plan3DWinWanted() { return gPlan3DWanted; }
void WriteRecentDocsReg() { RecordStandInCall("WriteRecentDocsReg"); }
