/*
 * Keeps the few window flags the event loop reads and gives the loop one layer of services over
 * the window modules. Clicks, keys and idle time come in from the loop and go on to the module
 * that owns the current window, often with the loop's own event record. Questions about palettes
 * are answered from the window list at the moment of the call, so no copy of the order can go
 * stale here. Several services only record their call by name. A palette's finishing click travels
 * through one shared value: the palette reports it, and the loop takes it after the dispatch.
 */
#include "windows/model_windows.h"
#include "windows/crit_win.h"
#include "windows/loop_windows.h"

#include "windows/window_seams.h"
#include "windows/palette_dispatch.h"

#include <string>

#include "base/cursors.h"
#include "base/standin_calls.h"
#include "dialogs/error_alerts.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "windows/activate_seams.h"
#include "windows/control_box.h"
#include "windows/elem_list_palette.h"
#include "windows/info_box.h"
#include "windows/open_windows.h"
#include "windows/palettes.h"
#include "windows/pic_viewer.h"
#include "windows/quick_views_palette.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/toolbox_pal.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "database/window_services.h"
#include "windows/zoom_history.h"

namespace {
LoopWinState gWin;
PaletteFinish gPaletteFinish = PaletteFinish::kNone;
}  // namespace

LoopWinState& LoopWin() { return gWin; }

void ReportPaletteFinish(PaletteFinish finish) { gPaletteFinish = finish; }

// Reading clears the value, so one click finishes the input once. A second report before the take
// replaces the first.
PaletteFinish TakePaletteFinish() {
  const PaletteFinish finish = gPaletteFinish;
  gPaletteFinish = PaletteFinish::kNone;
  return finish;
}

bool CurWinNeedsRebuild() { return CurWin() != nullptr && GetWinRebuild(CurWin()) != 0; }
void ResetLoopWin() {
  gWin = LoopWinState{};
  gPaletteFinish = PaletteFinish::kNone;
}

// Only the topmost window is looked at: a palette lying below a plan window does not count. A top
// window of kind 10 is returned, one of kind 27 gives nil.
tb::WindowPtr FrontPalette() {
  tb::WindowPtr top = GetTopWin();
  const int16_t kind = GetWinKind(top);
  return kind >= 3 && kind <= 13 ? top : nullptr;
}

bool FrontPaletteIsDlg() { return FrontPalette() != nullptr && IsTopPaletteDialog(); }

int16_t FrontPaletteDlgId() {
  tb::WindowPtr palette = FrontPalette();
  return palette != nullptr ? GetPaletteDlgId(palette) : 0;
}

bool PaletteHoldsKeys() { return IsPaletteEditing(); }

// The window number counts as a palette number only for the palette dialog kind, so the number of
// any other window is answered as 0.
int16_t PaletteNumberOf(tb::WindowPtr window) {
  return GetWinKind(window) == kPaletteWinKind ? GetWinNumber(window) : 0;
}

int16_t LoopRawFrontKind() { return GetWinKind(tb::FrontWindow()); }

bool LoopHasPlanWin() { return FindWin(kWinKindPlan) != nullptr; }

void StoredViewsClick() { QuickViewsClick(); }
void ListWinClick() { PicViewerClick(CurWin(), LoopState().event); }
void TextWinClick(bool shift) { ClickTextWin(LoopState().event.where, shift); }
bool DialogWinClick(int16_t kind, bool shift) {
  if (kind == 50) {
    // The library part editor handles its own clicks (through its hook).
    if (GetLibEditorWinHooks().click != nullptr) GetLibEditorWinHooks().click(LoopState().event);
    return false;
  }
  // SetCurrCritWin has to accept the current window before CritWinClick runs, because the click is
  // handed over without a window. Kinds outside 52 to 56 stop before that call.
  if (kind < 52 || kind > 56 || !SetCurrCritWin(CurWin())) return false;
  CritWinClick(LoopState().event, shift);
  return false;
}
void DialogWinKey(int16_t kind, uint8_t ch) {
  if (kind == 50) {
    if (GetLibEditorWinHooks().key != nullptr) GetLibEditorWinHooks().key(LoopState().event);
    return;
  }
  if (kind >= 52 && kind <= 56 && SetCurrCritWin(CurWin())) CritWinKey(LoopState().event, ch);
  else if (kind == 57) PicViewerKey(CurWin(), ch);
}
void DialogWinIdle() {
  if (GetLibEditorWinHooks().idle != nullptr) GetLibEditorWinHooks().idle();
}
void UpdToolBox() { RedrawToolBoxItem(); }
void LayerRepaint() { RecordStandInCall("LayerRepaint"); }
void StartPromptInput() { RecordStandInCall("StartPromptInput"); }
void EndPromptInput() { RecordStandInCall("EndPromptInput"); }
void Switch3DMode(tb::WindowPtr window) { Set3DModeForKind(window, GetWinKind(window)); }
void RefreshWinOfKind(int16_t kind) {
  // The 3D window just made current is brought up to date: its model built again when the plan
  // changed since, else projected or drawn again as its view asks. A rebuild works in the plan
  // window's context: the 3D window is made current again after it.
  tb::WindowPtr window = CurWin();
  // The current window must really have the kind asked for. When it has not, the request is only
  // recorded and no 3D window is touched.
  if ((kind == 27 || kind == 28) && GetWinKind(window) == kind) {
    Refresh3DWin(window);
    // The list is asked again because the window may have left it during the refresh; only a
    // listed window is activated.
    if (CurWin() != window && GetWinListIndex(window) >= 0) ActivateWin(window, true);
    return;
  }
  RecordStandInCall("RefreshWinOfKind", kind);
}
void UpdateTextCaret() { IdleTextWin(CurWin()); }
bool Select3DOn() { return false; }
bool PictureGuidesOpen() { return PicSeriesFileOpen(); }

bool PaletteContextClick(tb::WindowPtr) {
  RecordStandInCall("PaletteContextClick");
  return false;
}
void EnablePalettes(bool on) {
  gWin.palettesEnabled = on;
  EnableCtlBoxCmds(on);
  EnablePaletteCmds(on);
}
void EnableInfoBoxEdit(bool on) { gWin.infoBoxEditEnabled = on; }
bool Set3DProjForWin(tb::WindowPtr) { return gWin.projForWin; }
// Passing 0 lets Get3DWinFor read the kind from the window. A drawing window of kind 21 gives 28
// while its library part has a 3D window open, else 0.
int16_t Get3DWinKindFor(tb::WindowPtr window) {
  tb::WindowPtr threeD = Get3DWinFor(window, 0);
  return threeD != nullptr ? GetWinKind(threeD) : 0;
}
bool TextWinCanUndo() { return CanUndoText(CurWin()); }
int32_t ZoomHistoryCount(tb::WindowPtr window) {
  // The live history is the context window's.
  return window != nullptr && window == DbWinRef() ? ZoomHistoryLength() : 0;
}
void RedrawToolButton() { RedrawToolBoxItem(); }
void RedrawToolPalettes() {
  RedrawToolBoxItem();
  DrawCtlBoxItem();
  UpdElemListPalette();
}
bool IsWinListMenu(int16_t menuId) { return IsWinMenuId(menuId); }
void OpenElemDataWin(int16_t tool, int16_t volume, int16_t, int16_t) {
  // The menu asks for the tool's remembered or default file; an opened document names none here.
  (void)volume;
  OpenCritWin(tool, kNoCritVolume, 0, nullptr);
}
// While the series file is closed the answer is -1 without a search, which callers read as no
// guide.
int16_t FindPictureGuide(int16_t item) { return PictureGuidesOpen() ? FindPicSeries(item) : -1; }
void ShowPictureGuide(int16_t item) { OpenPicViewer(item); }
// A hidden control box stays hidden, and one already in front is not activated a second time.
void ActivateInfoBox(uint8_t ch) {
  (void)ch;
  tb::WindowPtr target = PaletteWin(kControlBoxPalette);
  if (target == nullptr || reinterpret_cast<tb::WindowPeek>(target)->visible == 0) return;
  if (FrontPalette() != target) ActivateWin(target, false);
}
void ActivatePaletteDlg(tb::WindowPtr palette) { AcceptPaletteEdits(palette); }
// The nil test matters: with no front palette and no coordinate box both sides would be nil and
// compare equal.
bool CoordBoxInFront() {
  tb::WindowPtr front = FrontPalette();
  return front != nullptr && front == PaletteWin(kCoordBoxPalette);
}
// Palettes that are not open come back nil and are passed over. The menus are updated once, after
// the last field has been accepted, even when no palette was open.
void EndPaletteTyping() {
  for (tb::WindowPtr palette : {PaletteWin(kCoordBoxPalette), PaletteWin(kControlBoxPalette), NavTypingWin()}) {
    if (palette != nullptr) AcceptPaletteEdits(palette);
  }
  UpdMenusForWindow(false);
}
