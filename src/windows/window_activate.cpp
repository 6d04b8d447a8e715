/*
 * Makes a window current and brings the palettes, menus, drawing context and window looks into
 * line with it. ActivateWin is the centre: kinds up to 15 go on to BringPaletteForward, while
 * document kinds run through a fixed sequence in which the old context is stored before the new
 * one is loaded. ShowPalettesForKind can lead back into ActivateWin when a palette turns up in
 * front. ReactivateCurWin and ResumeApp wrap the same sequence, using the quiet flag to hold back
 * changes of the 3D mode. The current window, the context window, the background flag and the main
 * loop state are shared with the rest of the program.
 */
#include "windows/window_activate.h"
#include "windows/quick_views_palette.h"

#include "windows/color_palettes.h"
#include "windows/pic_viewer.h"
#include "windows/view_lists.h"

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/balloons.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "database/shell_services.h"
#include "windows/activate_seams.h"
#include "windows/view_contexts.h"
#include "windows/palettes.h"
#include "windows/window_close.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_menu.h"
#include "windows/window_seams.h"
#include "database/window_services.h"
#include "windows/model_windows.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {

constexpr WinKind kPaletteRank = 13;   // kinds up to here are floating palettes
constexpr WinKind kDocumentRank = 15;  // kinds up to here are not documents
constexpr int16_t kAutosaveByTime = 2;
// SuspendApp picks this shorter sleep while a long operation is under way, and otherwise the next
// one, the largest int16_t.
constexpr int16_t kBusySleep = 300;
constexpr int16_t kIdleSleep = 32767;

// Restarted only when a plan window becomes current after a window of another kind and autosave
// goes by time; AutosaveTimerStart hands it out by reference, so callers can set it too.
uint32_t gAutosaveStart = 0;

// A Toolbox window record begins with its port, which is what makes this cast work. It holds only
// for windows of the Window Manager, so a listed port has to be ruled out before the result is
// read.
tb::WindowPeek Peek(tb::WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w); }

bool IsPlanWin(WinKind kind) { return kind >= 20 && kind <= 24; }
bool IsTextKind(WinKind kind) { return (kind >= 35 && kind <= 49) || kind == 51; }
// The same kinds for which LoadKind loads a context; ActivateWin and ReactivateCurWin rely on the
// two agreeing.
bool IsContextKind(WinKind kind) { return IsPlanWin(kind) || kind == 27 || kind == 28 || kind == 30 || kind == 31; }
bool IsListed(tb::WindowPtr w) { return GetWinListIndex(w) >= 0; }
// A listed window of the Window Manager (a port the drawing code entered in the list is none).
bool IsOwnWindow(tb::WindowPtr w) { return IsListed(w) && IsManagerWindow(w); }

bool PointInputRuns() {
  const MainLoopState& loop = LoopState();
  return loop.firstPointInput != 0 || loop.furtherPointInput != 0;
}

// The set holds 64 bits, highest bit of each byte first: kind 20 is byte 2, mask 0x80 >> 4 = 0x08.
// A kind outside 0 to 63 is in no set, which also keeps the index inside the eight bytes.
bool KindInSet(const uint8_t set[8], int16_t kind) {
  if (kind < 0 || kind > 63) return false;
  return (set[kind / 8] & (0x80 >> (kind % 8))) != 0;
}

// The window goes directly in front of front (to the very front when nothing is in front of it).
void MoveInFrontOf(tb::WindowPtr window, tb::WindowPtr front) {
  tb::WindowPtr before = GetWinInFront(front);
  if (before == nullptr) {
    // Two orders have to stay in step, the Window Manager's own and the program's window list, so
    // both are changed.
    tb::BringToFront(window);
    MoveInWinList(window, tb::kFrontmost);
    return;
  }
  SendWinBehind(window, before, front);
}

// The live context is stored into the window it belongs to (the context window).
void StoreLiveContext() {
  tb::WindowPtr ctx = DbWinRef();
  if (ctx != nullptr && IsListed(ctx)) StoreWinContext(ctx);
}

// The nested loop ends with result 0, and the remembered window together with the reposted state
// is all the outer loop gets to carry on with.
void DeferToOuterLoop(tb::WindowPtr window) {
  MainLoopState& loop = LoopState();
  loop.rememberedWin = window;
  RepostState(kStateReactivate);
  loop.result = 0;
  loop.leave = 1;
}

// ReactivateCurWin and ResumeApp raise the quiet flag while they activate, so a passing change of
// context does not switch the 3D mode.
void Set3DModeUnlessQuiet(tb::WindowPtr window, WinKind kind) {
  if (QuietActivation() == 0) Set3DModeForKind(window, kind);
}

// Step 13 of an activation: what each kind loads or brings up to date.
void LoadKind(tb::WindowPtr window, WinKind kind) {
  // A kind that matches none of these branches, such as 29, loads nothing here; the rest of its
  // activation still runs.
  if (IsPlanWin(kind)) {
    LoadWinContext(window, false);
    UpdScaleControl(window, GetWorkingUnits().lengthUnit);
    if (kind == 20 || kind == 22) SelectViewList(window);
    Set3DModeUnlessQuiet(window, kind);
  } else if (kind == 27 || kind == 28) {
    Set3DModeUnlessQuiet(window, kind);
    LoadWinContext(window, false);
  } else if (kind == 30 || kind == 31) {
    LoadWinContext(window, false);
  } else if (IsTextKind(kind)) {
    EnableTextMenus();
    UpdTextWinScrollBars(window, true);
    Set3DModeUnlessQuiet(window, kind);
  } else if (kind == 50 || (kind >= 52 && kind <= 56)) {
    tb::HiliteWindow(window, tb::kTrue);
    tb::DrawControls(window);
    if (kind == 50) ActivateLibPartWin(window);
    else SetCurrCritWin(window);
    Set3DModeUnlessQuiet(window, kind);
  } else if (kind == 57) {
    tb::HiliteWindow(window, tb::kTrue);
    UpdPicViewerButtons(window);
  }
}

}  // namespace

int16_t PaletteOfKind(int16_t kind) {
  if (kind == 27 || kind == 28) return 2;
  if (kind == 30 || kind == 31) return 3;
  return 1;
}

uint32_t& AutosaveTimerStart() { return gAutosaveStart; }

void ActivateWin(tb::WindowPtr window, [[maybe_unused]] bool strict) {
  const WinKind kind = GetWinKind(window);
  // Also the way out when no document is left to activate. The live context is neither stored nor
  // replaced on this path.
  if (kind == 0) {
    SetArrowCursor();
    SetCurWin(nullptr);
    ShowPalettesForKind(0);
    UpdMenusForWindow(false);
    return;
  }
  // The layers are sorted before the steps below ask which document is in front; kinds 8 and 9 go
  // on without this.
  if (kind != 8 && kind != 9 && !AreWinsOrdered()) SortWinLayers();
  // Kinds 1 and 2 take no part in activation; SetWinActiveLook and CloseOneWin pass over them as
  // well.
  if (kind == 1 || kind == 2) return;
  if (!IsOwnWindow(window)) {
    // A port in the list without a window: only its drawing context becomes the live one.
    StoreLiveContext();
    SetCurWin(window);
    if (IsContextKind(kind)) LoadWinContext(window, false);
    return;
  }
  if (kind <= kDocumentRank) {
    BringPaletteForward(window, true);
    return;
  }
  // A document window.
  tb::ShowWindow(window);
  // These values are taken before the reordering and SetCurWin below can change the answers, since
  // later steps compare the window being left with the new one.
  tb::WindowPtr front = GetFrontDocWin(false);
  const bool notFront = window != front;
  const WinKind oldKind = CurWinKind();
  const int16_t oldClass = FrontClass();
  if (notFront) {
    // So far the window has only been shown. Returning here leaves the current window and the live
    // context as the running input knows them.
    if (PointInputRuns()) {
      DeferToOuterLoop(window);
      return;
    }
    if (front != nullptr) MoveInFrontOf(window, front);
    if (oldClass == 1) ResetPromptStack();
  }
  // Counterpart of the PushDlgHelpId further down: the old help id comes off before the new window
  // may put its own on.
  if (oldClass == 5) PopDlgHelpId();
  if (kind == kWinKindPlan && oldKind != kWinKindPlan && ParamSettings().autosaveMode == kAutosaveByTime) {
    gAutosaveStart = tb::TickCount();
  }
  // Has to come before LoadKind, because loading replaces the live context and whatever was not
  // stored by then would be lost.
  StoreLiveContext();
  if (oldKind == 21 || oldKind == 24) UseMainLayerSet();
  if (notFront && front != nullptr) SetWinActiveLook(front, GetWinKind(front), false);
  tb::SetPort(window);
  SetCurWin(window);
  // In the background the window becomes current but keeps its inactive look, and its context is
  // not loaded. ResumeApp with restore set runs the activation again and does the remaining steps.
  if (AppInBackground()) {
    SetWinActiveLook(window, kind, false);
    return;
  }
  if (kind == 20 || kind == 22) KeepQuickViewsInFront(window);
  ShowPalettesForKind(kind);
  LoadKind(window, kind);
  ActivateWinPalette(window, false);
  MarkWinMenu(window);
  SetWinActiveLook(window, kind, true);
  if (GetWinClass(kind) == 5) {
    const WinRec* rec = GetWinRec(window);
    PushDlgHelpId(rec != nullptr ? rec->templateId : 0);
  }
  if (notFront) UpdMenusForWindow(false);
  if (kind == kWinKindPlan) {
    if (WinRec* rec = GetWinRec(window); rec != nullptr && (rec->pendingA != 0 || rec->pendingB != 0)) {
      // The flags are copied and cleared before the work starts, so an activation of the plan
      // during that work finds nothing pending and does not start it twice.
      const bool a = rec->pendingA != 0;
      const bool b = rec->pendingB != 0;
      rec->pendingA = 0;
      rec->pendingB = 0;
      DoPlanPendingWork(a, b);
    }
  }
  if (IsPlanWin(kind)) {
    UpdDisplayOptionMark();
    if (GetWinRebuild(window) != 0) RedrawWindow(6, window);
  }
}

void ActivateWithLinked(tb::WindowPtr window, bool strict) {
  ActivateWin(window, strict);
  // The activation may have been put off to the outer loop; the window is then not current and its
  // linked windows stay where they are.
  if (GetWinKind(window) != 50 || CurWin() != window) return;
  // The linked windows are gathered right behind the editor in their present order.
  tb::WindowPtr prev = window;
  // With the list E, A, L1, B, L2 and both L windows linked to E, L1 is moved behind E and then L2
  // behind L1, giving E, L1, L2, A, B. After a hit the scan goes on from the new place of the
  // moved window, so A and B are looked at again but nothing is skipped.
  for (int32_t i = GetWinListIndex(window) + 1; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetLinkedWin(w) != window) continue;
    if (GetWinListWindow(GetWinListIndex(prev) + 1) != w) SendWinBehind(w, prev, tb::GetNextWindow(prev));
    prev = w;
    i = GetWinListIndex(w);
  }
}

void BringPaletteForward(tb::WindowPtr window, bool refresh) {
  const WinKind kind = GetWinKind(window);
  if (!IsOwnWindow(window)) return;
  if (kind >= 3 && kind <= kPaletteRank) {
    // A palette that is already the top one and first in the list is not moved again.
    if (!(window == GetTopWin() && GetWinListWindow(0) == window)) {
      tb::BringToFront(window);
      MoveInWinList(window, tb::kFrontmost);
    }
    SetTopWin(window);
    // The visible regions of this window and those behind it are worked out again for the area it
    // covers.
    tb::CalcVisBehind(window, Peek(window)->strucRgn);
    if (refresh && kind != 8 && kind != 9) ShowPalettesForKind(CurWinKind());
  } else if (kind == 14 || kind == 15) {
    if (refresh) tb::ShowWindow(window);
    tb::WindowPtr cur = CurWin();
    if (cur != nullptr && cur != window && IsOwnWindow(cur)) {
      tb::GrafPtr old = nullptr;
      tb::GetPort(&old);
      MoveInFrontOf(window, cur);
      tb::SetPort(old);
    }
    if (refresh) ShowPalettesForKind(CurWinKind());
  }
}

void ShowHideWin(tb::WindowPtr window, bool show) {
  if (window == nullptr || GetWinListIndex(window) < 0) return;
  const WinKind kind = GetWinKind(window);
  const int16_t number = GetWinNumber(window);
  if (kind == kQuickViewsKind || (kind == kPaletteWinKind && number >= kCoordBoxPalette && number <= kToolboxPalette)) {
    ShowHidePalette(kind, kind == kQuickViewsKind ? 0 : number, false, show, false);
    return;
  }
  if (kind > 2 && kind <= kDocumentRank) {
    if (!show) {
      ClosePaletteWin(window, false);
      return;
    }
    // Without the open flag the next ShowPalettesForKind would hide the palette again.
    if (WinRec* rec = GetWinRec(window); rec != nullptr) rec->open = 1;
    tb::ShowWindow(window);
    return;
  }
  if (show) {
    tb::ShowWindow(window);
    return;
  }
  const bool wasCurrent = window == CurWin();
  // The window is hidden before the search for the next document, so that the search does not come
  // back with the same window.
  tb::HideWindow(window);
  if (wasCurrent && kind > kDocumentRank) ActivateWin(GetFrontDocWin(true), false);
}

void ShowPalettesForKind(int16_t frontKind) {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinKind k = GetWinKind(w);
    const WinRec* rec = GetWinRec(w);
    if (k > kDocumentRank || k == 8 || k == 9 || !IsManagerWindow(w)) continue;
    const bool show = rec != nullptr && rec->open != 0 && KindInSet(rec->shownWith, frontKind);
    if (show) {
      // ShowHide changes visibility only, not the highlighting or the front-to-back order, so a
      // shown palette is highlighted separately.
      tb::ShowHide(w, tb::kTrue);
      if (Peek(w)->visible) tb::HiliteWindow(w, tb::kTrue);
    } else {
      tb::ShowHide(w, tb::kFalse);
    }
  }
  // A palette that ended up in front on the screen becomes the top palette.
  tb::WindowPtr screenFront = tb::FrontWindow();
  const WinKind fk = GetWinKind(screenFront);
  // For kinds other than 8 and 9 ActivateWin comes back here through BringPaletteForward, which
  // has made this window the top one by then; the comparison with GetTopWin ends the recursion.
  if (IsOwnWindow(screenFront) && fk >= 3 && fk <= kPaletteRank && screenFront != GetTopWin()) {
    tb::GrafPtr old = nullptr;
    tb::GetPort(&old);
    ActivateWin(screenFront, false);
    tb::SetPort(old);
  }
}

void ReactivateCurWin() {
  tb::WindowPtr cur = CurWin();
  tb::WindowPtr ctx = DbWinRef();
  // Without a separate, listed context window to preserve, a plain activation is enough.
  if (cur == nullptr || cur == ctx || !IsContextKind(CurWinKind()) || ctx == nullptr || !IsListed(ctx)) {
    ActivateWin(cur, true);
    return;
  }
  const uint8_t oldQuiet = QuietActivation();
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  // The old value is kept because ResumeApp may have raised the flag already.
  QuietActivation() = 1;
  // The two contexts are swapped and swapped back. Each store must precede the load after it,
  // since there is only one live context; at the end that of ctx is live again.
  StoreWinContext(ctx);
  LoadWinContext(cur, true);
  ActivateWin(cur, true);
  StoreWinContext(cur);
  LoadWinContext(ctx, true);
  QuietActivation() = oldQuiet;
  tb::SetPort(oldPort);
}

void SetWinActiveLook(tb::WindowPtr window, int16_t kind, bool active) {
  if (window == nullptr || kind <= 2 || !IsManagerWindow(window)) return;
  const WinClass cls = GetWinClass(kind);
  const tb::Boolean on = active ? tb::kTrue : tb::kFalse;
  if (Peek(window)->windowKind == tb::dialogKind) {
    // Dialogs outside class 5 keep their look here, which is why SuspendApp takes the highlight
    // off a dialog itself.
    if (cls != 5) return;
    tb::HiliteWindow(window, on);
    if (kind == 50) {
      SetLibPartWinLook(window, active);
    } else if (kind >= 52 && kind <= 56) {
      ActivateCritWin(window, active);
    } else if (kind == 57) {
      for (auto c = reinterpret_cast<tb::ControlHandle>(Peek(window)->controlList); c != nullptr; c = (*c)->nextControl) {
        tb::HiliteControl(c, active ? 0 : 255);
      }
      // The loop has just enabled every control, so the viewer's buttons are set to their proper
      // state afterwards.
      if (active) UpdPicViewerButtons(window);
    }
    return;
  }
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(window);
  tb::RGBColor fore{}, back{};
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  const tb::RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  // Frame and controls are drawn in black on white whatever colours the drawing has left in the
  // port; the saved colours return at the end.
  tb::RGBForeColor(&black);
  tb::RGBBackColor(&white);
  tb::HiliteWindow(window, on);
  if (cls == 3) ActivateTextWin(window, active);
  tb::RgnHandle clip = tb::NewRgn();
  if (clip != nullptr) tb::GetClip(clip);
  // The whole port is opened so that controls and grow box are drawn even where the window's own
  // clip would cut them off.
  tb::ClipRect(&window->portRect);
  for (auto c = reinterpret_cast<tb::ControlHandle>(Peek(window)->controlList); c != nullptr; c = (*c)->nextControl) {
    // For the Control Manager 0 is the normal state and 255 the inactive one.
    tb::HiliteControl(c, active ? 0 : 255);
  }
  DrawWinGrowIcon(window, active);
  if (cls == 1 || cls == 2 || cls == 4) {
    if (active) ShowMarquee();
    else HideMarquee();
  }
  // Each group is drawn here in one state only: class 2 when it becomes active, class 1 when it
  // becomes inactive. The other two combinations draw no controls at this point.
  const bool framedClass = cls == 1 || cls == 3 || cls == 4;
  if (!framedClass && active) tb::DrawControls(window);
  if (framedClass && !active) DrawWinControls(window);
  if (clip != nullptr) {
    tb::SetClip(clip);
    tb::DisposeRgn(clip);
  }
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  tb::SetPort(oldPort);
}

void SuspendApp() {
  tb::WindowPtr cur = CurWin();
  if (IsOwnWindow(cur) && Peek(cur)->windowKind == tb::dialogKind) tb::HiliteWindow(cur, tb::kFalse);
  SetWinActiveLook(cur, CurWinKind(), false);
  AppInBackground() = true;
  SetAppInBackground(true);
  MainLoopState& loop = LoopState();
  loop.sleepTime = loop.longOperation != 0 ? kBusySleep : kIdleSleep;
}

void ResumeApp(bool restore, bool quiet) {
  MainLoopState& loop = LoopState();
  if (IsWinBeingDrawn()) {
    // The window is being drawn by an outer level: it is activated again when that is done.
    loop.rememberedWin = CurWin();
    RepostState(kStateReactivate);
    return;
  }
  AppInBackground() = false;
  SetAppInBackground(false);
  loop.sleepTime = 0;
  // Drops the events still queued, so that clicks and keys from before the resume do not act on
  // the windows.
  tb::FlushEvents(tb::everyEvent, 0);
  RemoveNotification();
  if (restore) RestoreCursor();
  else SetArrowCursor();
  if (!restore) return;
  QuietActivation() = quiet ? 1 : 0;
  tb::WindowPtr cur = CurWin();
  // When the context belongs to another window, ReactivateCurWin activates the current one and
  // then gives that context back.
  if (cur == DbWinRef()) ActivateWin(cur, true);
  else ReactivateCurWin();
  QuietActivation() = 0;
}

tb::WindowPtr GetCurDocWin() {
  tb::WindowPtr cur = CurWin();
  switch (CurWinKind()) {
    case 21: case 24: case 28: case 45: case 46: case 47: case 48: case 49: case 51: {
      tb::WindowPtr owner = GetLinkedWin(cur);
      return owner != nullptr ? owner : cur;
    }
    default:
      return cur;
  }
}

bool IsFrontPictureWin() { return FrontClass() == 4; }

void RestoreFrontPalette(bool useSystemPalette) {
  tb::WindowPtr w = GetFrontDocWin(false);
  // Falls back from the front document to any window on the screen and then to the first in the
  // list; with none of them there is nothing to do.
  if (w == nullptr) w = tb::FrontWindow();
  if (w == nullptr) w = GetWinListWindow(0);
  if (w == nullptr) return;
  if (useSystemPalette) SetWinSysPalette(w);
  else SetWinPaletteOf(w, GetWinClass(GetWinKind(w)));
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(w);
  ActivateWinPalette(w, true);
  if (old != nullptr) tb::SetPort(old);
}

bool TurnBalloonsOff() {
  if (!tb::HMGetBalloons()) return false;
  if (tb::HMIsBalloon()) tb::HMRemoveBalloon();
  tb::HMSetBalloons(tb::kFalse);
  return true;
}
