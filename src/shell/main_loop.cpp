#include "shell/main_loop.h"

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "base/user_break.h"
#include "database/change_notify.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "dialogs/alerts.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/plan_output.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "base/reserve_block.h"
#include "shell/editor_hooks.h"
#include "shell/dde_link.h"
#include "shell/input_translate.h"
#include "shell/loop_tool_state.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_state.h"
#include "tools/cursor_snap.h"
#include "tools/loop_tools.h"
#include "tools/snap_inputs.h"
#include "windows/control_box.h"
#include "windows/cut_plane_windows.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/window_updates.h"
#include "windows/open_windows.h"
#include "windows/scroll_bars.h"
#include "windows/zoom_history.h"
#include "dimensions/area_calc_win.h"
#include "edit/edit_seams.h"

namespace {

MainLoopState gLoop;
uint32_t gStartTicks = 0;
int32_t gIdlePasses = 0;
MainLoopIdleProc gIdleProc = nullptr;
uint8_t gElemCheckPref = 0;
uint32_t gStaleTried = 0xFFFFFFFFu;  // the plan's change number of the last redraw for stale lists

int32_t CountBadElemCheckSums() {
  uint8_t stop = 0;
  return CheckElemCheckSums(&stop, false);
}
CheckSumCounter gCheckSums = CountBadElemCheckSums;

bool PointInputRuns() { return gLoop.firstPointInput != 0 || gLoop.furtherPointInput != 0; }

// The element pick of the option and option-command clicks: kinds outside the mask win over kinds
// in it; a kind in the mask replaces a remembered kind in the mask.
constexpr uint32_t kPickMask = 0x55BD5244u;
bool KindInMask(int16_t kind) { return kind >= 0 && kind < 32 && ((kPickMask >> kind) & 1u) != 0; }

void PickElement() {
  const LoopToolState& tools = LoopTools();
  // Any element may be picked, whatever the current tool: picking up an element's settings switches
  // to the tool that makes it, and injecting applies that tool's defaults.
  TypeSet kinds{};
  GetToolTypeSet(&kinds, kArrowTool);
  tb::Point pix = CoordToPt(tools.cursor);
  Coord at = tools.cursor;
  SnapRef hit{};
  SnapInputs().modelPtValid = true;
  SnapCursorPt(&pix, &at, nullptr, &kinds, &hit, true, false);
  const int16_t kind = hit.kind;
  const int32_t index = hit.index;
  if (kind == 0) return;
  const bool replace = !KindInMask(kind) || (KindInMask(gLoop.pickKind) && gLoop.pickKind < 32) ||
                       gLoop.pickKind == 0;
  if (replace) {
    gLoop.pickKind = kind;
    gLoop.pickIndex = index;
    gLoop.pickFlag = hit.flag;
    gLoop.pickPart = hit.sub;
  }
}

void CloseBoxClicked() {
  // The window that shows palette 1329 closes the floor plan, activated first.
  tb::WindowPtr shared = FindPaletteWin(kSharedProjectPalette);
  if (shared != nullptr && gLoop.eventWin == shared) {
    tb::WindowPtr plan = FindWin(20);
    if (plan == nullptr) return;
    if (plan != CurWin()) ActivateWin(plan, true);
    CloseWin(plan);
    return;
  }
  if (gLoop.eventWin != nullptr) CloseWin(gLoop.eventWin);
}

void ClickDialogWin() {
  const int16_t kind = CurWinKind();
  if (kind == 50) DialogWinClick(kind, gLoop.shift != 0);
  else if (kind >= 52 && kind <= 56 && DialogWinClick(kind, gLoop.shift != 0)) ShowHideWin(CurWin(), true);
  else if (kind == 57) ListWinClick();
}

void KeyInDialogWin() {
  const int16_t kind = CurWinKind();
  const uint8_t ch = static_cast<uint8_t>(gLoop.event.message & tb::charCodeMask);
  if (kind == 50 || (kind >= 52 && kind <= 56) || kind == 57) DialogWinKey(kind, ch);
}

void TextClick() {
  const LoopToolState& tools = LoopTools();
  if (ToolCode() == kTextTool && tools.textInput == 3) {
    if (PtInTextField(gLoop.local)) {
      TextFieldClick(gLoop.local, gLoop.shift != 0);
    } else {
      gLoop.state = kStateDone;
      gLoop.result = 1;
      gLoop.leave = 1;
    }
    return;
  }
  TextWinClick(gLoop.shift != 0);
}

void TextKey() {
  const LoopToolState& tools = LoopTools();
  const uint8_t ch = static_cast<uint8_t>(gLoop.event.message & tb::charCodeMask);
  if (ToolCode() == kTextTool && tools.textInput == 3) {
    // Escape gives the typing up: the caller stores nothing.
    if (ch == 0x1B) {
      gLoop.state = kStateCancel;
      gLoop.result = 0;
      gLoop.leave = 1;
      return;
    }
    TextFieldKey(ch);
    return;
  }
  TextWinKey(ch);
}

void SuspendState() {
  if (PointInputRuns() && LoopTools().interruptible) {
    RepostState(kStateSuspend);
    gLoop.result = 0;
    gLoop.leave = 1;
    return;
  }
  SuspendApp();
}

void ArrowKey() {
  const uint8_t ch = static_cast<uint8_t>(gLoop.event.message & tb::charCodeMask);
  const int16_t cls = FrontClass();
  // Plan-type windows (the calculation windows among them) walk the tools; 3D and picture windows
  // nudge the marquee.
  if (cls == 1) SelectToolByArrow(ch);
  else if (cls == 2 || cls == 4) NudgeMarquee(ch);
}

// The navigation palette shows the selected cameras: refilled when none was shown, updated when
// their count or the last of them changed.
void UpdNavPaletteCameras() {
  int32_t count = 0;
  int32_t last = 0;
  SelItem item{};
  for (int32_t pos = 1; pos <= CurSelList().count; ++pos) {
    if (!GetSelItem(pos, &item) || item.kind != kSelKindCamera) continue;
    ++count;
    last = item.index;
  }
  LoopWinState& win = LoopWin();
  if (count == win.navCameraCount && last == win.navLastCamera) return;
  if (win.navCameraCount == 0) FillNavPalette();
  win.navCameraCount = count;
  win.navLastCamera = last;
  UpdViewPalette();
}

void CheckSumPass(bool& checkPending) {
  if (PointInputRuns() || !checkPending || gElemCheckPref == 0) return;
  checkPending = false;
  if (gCheckSums() <= 0) return;
  // Button 1 asks to quit. It goes through the normal quit request, so the windows are closed with
  // their save questions and the run's temporary files stay until the quit sequence removes them.
  if (AskChoiceDlg(1308, nullptr) == 1) {
    if (CloseAllWins(false)) gLoop.leave = 1;
    ClearClosingAllFlag();
  }
}

}  // namespace

MainLoopState& LoopState() { return gLoop; }

void RepostState(InputState state) {
  gLoop.pendingState = state;
  gLoop.pendingEvent = gLoop.event;
  gLoop.pendingMenu = gLoop.menu;
  gLoop.pendingItem = gLoop.item;
}

void DispatchInputState() {
  const tb::Point where = gLoop.event.where;
  switch (gLoop.state) {
    case kStateCancel:
      gLoop.result = 0;
      gLoop.leave = 1;
      break;
    case kStateMenu:
      MenuChoiceId() = gLoop.menu;
      MenuChoiceItem() = gLoop.item;
      if (!IsMenuCmdBlocked()) DoMenuCommand();
      break;
    case kStateGrow:
    case kStateZoomIn:
    case kStateZoomOut:
      GrowZoomWin(gLoop.eventWin, gLoop.state, where);
      break;
    case kStateDrag:
      DragWin(gLoop.eventWin, static_cast<int16_t>(gLoop.event.modifiers), where, gLoop.longOperation != 0);
      break;
    case kStateClose:
      CloseBoxClicked();
      break;
    case kStateSortLayers:
      SortWinLayers();
      break;
    case kStateClickOther:
      ClickOtherWin(gLoop.eventWin);
      break;
    case kStateClickDialog:
      ClickDialogWin();
      break;
    case kStateOptCmdClick:
    case kStateOptClick:
      PickElement();
      if (gLoop.pickKind != 0) {
        const SelItem hit{static_cast<uint8_t>(gLoop.pickKind), gLoop.pickFlag, gLoop.pickPart, gLoop.pickIndex};
        GetEditorHooks().elemOptionClick(gLoop.state, hit);
      }
      break;
    case kStateCmdClick:
      GetEditorHooks().commandClick(LoopTools().cursor.x, LoopTools().cursor.y, gLoop.shift != 0);
      break;
    case kStateTextClick:
      TextClick();
      break;
    case kStateToolClick:
      TakeToolClickState();
      DoToolClick(LoopTools().cursor);
      break;
    case kStateSecondClick:
      DoToolSecondClick(LoopTools().cursor);
      break;
    case kStateModifierKey:
      ModifierFeedback();
      break;
    case kStateDialogKey:
      KeyInDialogWin();
      break;
    case kStateTextKey:
      TextKey();
      break;
    case kStateClearSel:
    case kStateClearMarquee:
      GetEditorHooks().planEditCmd(8);
      break;
    case kStateDone:
      gLoop.result = 1;
      gLoop.leave = 1;
      break;
    case kStateReturn:
      TakeToolClickState();
      DoToolClick(LoopTools().inputPoint);
      break;
    case kStateUpdate:
      UpdateWin(reinterpret_cast<tb::WindowPtr>(gLoop.event.message), gLoop.longOperation);
      break;
    case kStateReactivate:
      ClickOtherWin(gLoop.rememberedWin);
      break;
    case kStatePictScroll:
      TrackImageWinScroll(where);
      break;
    case kStatePaletteIdle:
    case kStatePalette:
      DispatchPaletteEvent(FrontPalette(), gLoop.event);
      break;
    case kStateActivate:
      ActivateWin(reinterpret_cast<tb::WindowPtr>(gLoop.event.message), true);
      break;
    case kStateDeactivate:
      HiliteWinList(false);
      break;
    case kStateResume:
      ResumeApp(true, gLoop.longOperation != 0);
      gLoop.resumeRedraw = 1;
      break;
    case kStateSuspend:
      SuspendState();
      break;
    case kStateArrow:
      ArrowKey();
      break;
    case kStateHighLevel:
      tb::AEProcessAppleEvent(&gLoop.event);
      break;
    case kStateReclose:
      if (gLoop.rememberedWin != nullptr) CloseWin(gLoop.rememberedWin);
      break;
    case kStateZoomKey17:
    case kStateZoomKey16:
      DoZoomKey(CurWin(), gLoop.state);
      break;
    case kStateControl19:
      ShowQuickViewsPalette();
      break;
    case kStateStoredViews:
      StoredViewsClick();
      break;
    default:
      break;
  }
  gLoop.dispatchedFlag = 1;
  UpdStampTime();
}

bool IsMenuCmdBlocked() {
  if (gLoop.longOperation || gLoop.nesting < 2) return false;
  const int16_t cls = FrontClass();
  if (cls != 2 && cls != 4) return false;
  const LoopToolState& tools = LoopTools();
  if (!PointInputRuns() && tools.textInput != 3) return false;
  const bool deferred = gLoop.menu == 129 || gLoop.menu == 130 || gLoop.menu == 132 ||
                        (gLoop.menu == 133 && gLoop.item > 1);
  if (!deferred) return false;
  RepostState(kStateMenu);
  gLoop.rememberedWin = CurWin();
  gLoop.result = 0;
  gLoop.leave = 1;
  return true;
}

void ClickOtherWin(tb::WindowPtr window) {
  const int16_t kind = GetWinKind(window);
  if (kind == 27) Switch3DMode(window);
  ActivateWin(window, true);
  switch (kind) {
    case 22:
    case 24:
    case 27:
    case 28:
      RefreshWinOfKind(kind);
      break;
    case 23:
      ShowAreaCalcWin();
      break;
    case 37:
      GetEditorHooks().updListing(1);
      break;
    case 38:
      GetEditorHooks().updListing(2);
      break;
    default:
      break;
  }
}

void NudgeMarquee(uint8_t arrow) {
  LoopToolState& tools = LoopTools();
  if (ToolCode() != kMarqueeTool || tools.marqueeDrag) return;
  if (tools.interruptible && PointInputRuns() && tools.toolModeWord != 3) return;
  // One pixel of the screen mapping, in model units.
  const double dh = ScreenMapping().scaleH;
  const double dv = ScreenMapping().scaleV;
  double dx = 0;
  double dy = 0;
  switch (arrow) {
    case 28: dx = -dh; break;
    case 29: dx = dh; break;
    case 30: dy = dv; break;
    case 31: dy = -dv; break;
    default: return;
  }
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  if (CurWin() != nullptr) tb::SetPort(reinterpret_cast<tb::GrafPtr>(CurWin()));
  HideMarquee();
  MoveMarqueeBox(dx, dy);
  ShowMarquee();
  tb::SetPort(old);
  if (FrontClass() == 4) ScrollWinToMarquee(CurWin());
}

void FlushPendingInput(bool mouse, bool keys) {
  tb::EventMask mask = 0;
  if (mouse) mask |= tb::mDownMask | tb::mUpMask;
  if (keys) mask |= tb::keyDownMask | tb::keyUpMask | tb::autoKeyMask;
  if (mask == 0) return;
  tb::EventRecord e{};
  while (tb::EventAvail(mask, &e)) tb::GetNextEvent(mask, &e);
}

bool WaitDoubleClick(uint32_t firstTick, const tb::Rect& rect) {
  tb::EventRecord e{};
  for (;;) {
    if (tb::EventAvail(tb::mDownMask, &e)) {
      tb::Point p = e.where;
      tb::GlobalToLocal(&p);
      // Only the second click of a double click is taken; any other press stays queued for the
      // loop (the next point of an input, a click elsewhere), else it would be lost.
      if (e.when - firstTick > tb::GetDblTime() || !tb::PtInRect(p, &rect)) return false;
      tb::GetNextEvent(tb::mDownMask, &e);
      return true;
    }
    if (tb::TickCount() - firstTick > tb::GetDblTime()) return false;
    tb::Point mouse{};
    tb::GetMouse(&mouse);
    if (!tb::PtInRect(mouse, &rect)) return false;
  }
}

bool WinUpdatesPending() { return WinUpdatesDeferred(); }

void FlushWinUpdates() { RedeliverDeferredUpdates(); }

bool ApplyLinkChanges() {
  if (CountLinkChanges() == 0) return false;
  ReloadChangedParts(0);
  return CurWinNeedsRebuild();
}

namespace {

constexpr uint8_t kEscapeChar = 0x1B;
constexpr uint8_t kPeriodKeyCode = 47;
constexpr uint8_t kEscapeKeyCode = 53;
constexpr uint8_t kCommandKeyCode = 55;
constexpr int kPollEvents = 10;
constexpr int16_t kProgressWinKind = 8;
constexpr int16_t kProgressBarKind = 9;

bool KeyDown(const tb::KeyMap keys, uint8_t code) { return (keys[code / 8] >> (code % 8) & 1) != 0; }

// The break keys held down now: command-period or escape.
bool BreakKeysHeld() {
  tb::KeyMap keys{};
  tb::GetKeys(keys);
  return KeyDown(keys, kEscapeKeyCode) || (KeyDown(keys, kCommandKeyCode) && KeyDown(keys, kPeriodKeyCode));
}

bool IsBreakKey(const tb::EventRecord& e) {
  const auto ch = static_cast<uint8_t>(e.message & tb::charCodeMask);
  return ch == kEscapeChar || (ch == '.' && (e.modifiers & tb::cmdKey) != 0);
}

bool IsEscapeKey(const tb::EventRecord& e) {
  return (e.what == tb::keyDown || e.what == tb::autoKey) && static_cast<uint8_t>(e.message & tb::charCodeMask) == kEscapeChar;
}

// The queued key events searched for command-period or escape: only the break key is taken out, the
// keys typed during the operation stay queued for afterwards.
bool CheckCmdPeriod() {
  tb::EventRecord e{};
  return tb::TakeQueuedEvent(tb::keyDownMask | tb::autoKeyMask, IsBreakKey, &e);
}

// The restricted dispatch of a state during a long operation.
void DispatchDuringOperation(InputState s) {
  const bool strict = gLoop.strictOperation != 0;
  switch (s) {
    case kStateMenu:
      // A command key without a command (menu 0) is no menu choice.
      if (strict || gLoop.menu == 0) break;
      if (gLoop.menu == 139) {
        Beep(1);
      } else {
        gLoop.userBreak = 1;
        RepostState(s);
      }
      break;
    case kStateDrag:
    case kStateResume:
    case kStateSuspend:
      DispatchInputState();
      break;
    case kStateUpdate:
      if (!LoopWin().drawingBlocked) DispatchInputState();
      break;
    case kStateBreak:
      if (!strict) gLoop.userBreak = 1;
      break;
    case kStateZoomKey17:
    case kStateZoomKey16:
    case kStateStoredViews:
      if (!strict) {
        gLoop.userBreak = 1;
        RepostState(s);
      }
      break;
    default:
      break;
  }
}

// The mouse input that the restricted dispatch cannot handle is left queued for the loop after the
// operation: a click in a window's content (the stop button of the progress windows excepted), the
// release that follows it, and the secondary button's events. Taken now, it would be lost, and the
// quick clicks of an input (a wall chain's next corner while the last wall draws) with it.
bool KeptForAfterOperation(const tb::EventRecord& e) {
  if (e.what == tb::mouseUp || e.what == tb::app1Evt || e.what == tb::app2Evt) return true;
  if (e.what != tb::mouseDown) return false;
  tb::WindowPtr window = nullptr;
  if (tb::FindWindow(e.where, &window) != tb::inContent) return false;
  const int16_t kind = GetWinKind(window);
  return kind != kProgressWinKind && kind != kProgressBarKind;
}

}  // namespace

bool PollInputDuringOperation() {
  if (gLoop.userBreak) return true;
  const int16_t raw = LoopRawFrontKind();
  if (raw == 1 || raw == 2) {
    // A dialog or a window outside the list: only the keys held down count.
    if (LoopWin().watchDialogs && BreakKeysHeld()) gLoop.userBreak = 1;
    return gLoop.userBreak != 0;
  }
  if (raw > 2) {
    const uint8_t wasLong = gLoop.longOperation;
    const InputState keptState = gLoop.state;
    const tb::EventRecord keptEvent = gLoop.event;
    tb::EventRecord peek{};
    for (int i = 0; i < kPollEvents && gLoop.userBreak == 0 && tb::EventAvail(tb::everyEvent, &peek); ++i) {
      // Escape typed while a point input runs (its window being drawn meanwhile) stops the drawing
      // and waits in the queue: the input's loop gives the input up with it afterwards. Taken here
      // it would be lost and the input would go on.
      if (PointInputRuns() && IsEscapeKey(peek)) {
        if (gLoop.strictOperation == 0) gLoop.userBreak = 1;
        break;
      }
      // Escape or command-period typed while the operation runs breaks it (a strict operation takes
      // none). The key is taken here: dispatched as any key it would be a palette's key, and Escape
      // would be lost with the operation going on.
      if ((peek.what == tb::keyDown || peek.what == tb::autoKey) && IsBreakKey(peek)) {
        CheckCmdPeriod();
        if (gLoop.strictOperation == 0) gLoop.userBreak = 1;
        continue;
      }
      // A click the operation has no use for waits in the queue, with everything behind it.
      if (KeptForAfterOperation(peek)) {
        // The break keys typed behind it still count.
        if (CheckCmdPeriod()) gLoop.userBreak = 1;
        break;
      }
      gLoop.longOperation = 1;
      gLoop.state = kStateNone;
      if (GetNextInput() && EventToState()) DispatchDuringOperation(gLoop.state);
    }
    gLoop.longOperation = wasLong;
    // The operation's own handler goes on with its state and event.
    gLoop.state = keptState;
    gLoop.event = keptEvent;
    return gLoop.userBreak != 0;
  }
  if (gLoop.suspended ? BreakKeysHeld() : CheckCmdPeriod()) gLoop.userBreak = 1;
  return gLoop.userBreak != 0;
}

bool IsUserBreak() { return gLoop.userBreak != 0; }
void ClearUserBreak() { gLoop.userBreak = 0; }

void MainEventLoop() {
  ++gLoop.nesting;
  bool checkPending = false;
  while (gLoop.leave == 0) {
    bool hadInput = true;
    // A user break ends with the operation it stopped: the outermost loop takes the next input
    // with none set, so the next command's drawing is not stopped by an old break.
    if (gLoop.nesting <= 1) gLoop.userBreak = 0;
    // 1. A plan-type window marked for rebuilding is redrawn while nothing else waits, and so is one
    // whose plan changed since it was last drawn whole: what a command drew piece by piece is then
    // replaced by the plan as it is, so the screen never keeps a stale or a missing element.
    // A drawing that could not record its lists is not tried again until the plan changes again.
    if (gLoop.pendingState == kStateNone && !PointInputRuns() && FrontClass() == 1) {
      const bool stale = !DispListsCurrent(CurWin()) && gStaleTried != PlanChangeSerial();
      if (CurWinNeedsRebuild() || stale) {
        gStaleTried = PlanChangeSerial();
        RedrawWindow(6, CurWin());
      }
    }
    // 2. A re-posted state comes first.
    bool fromPending = false;
    if (gLoop.pendingState != kStateNone) {
      gLoop.state = gLoop.pendingState;
      gLoop.event = gLoop.pendingEvent;
      gLoop.menu = gLoop.pendingMenu;
      gLoop.item = gLoop.pendingItem;
      gLoop.pendingState = kStateNone;
      fromPending = true;
    } else {
      gLoop.state = kStateNone;
      // The digitizer is read while it is on: a button press posts its event for this pass.
      GetEditorHooks().digitizerPoll();
      gLoop.clearHadInput = 0;
      ClearMemFullFlag();
    }
    UpdStampTime();
    // Section windows whose markers were rebuilt since the last pass are attached to them again.
    CheckSectWindows();
    // 4. Fetch and translate, or the palette's idle time.
    if (!fromPending) {
      hadInput = GetNextInput();
      // A press in the menu bar while a palette's field is being typed ends the typing before the
      // menu is pulled down: the typing had narrowed the menus to Edit, and a command chosen now
      // (File > Quit among them) must find them whole again.
      if (hadInput && gLoop.event.what == tb::mouseDown && IsPaletteEditing()) {
        tb::WindowPtr hit = nullptr;
        if (tb::FindWindow(gLoop.event.where, &hit) == tb::inMenuBar) EndPaletteTyping();
      }
      hadInput = hadInput && EventToState();
      // A click outside the palette whose field is being typed accepts the typing first.
      if (hadInput && gLoop.event.what == tb::mouseDown && IsPaletteEditing()) {
        tb::WindowPtr hit = nullptr;
        tb::FindWindow(gLoop.event.where, &hit);
        for (tb::WindowPtr palette : {PaletteWin(kCoordBoxPalette), PaletteWin(kControlBoxPalette), NavTypingWin()}) {
          if (palette != nullptr && hit != palette) AcceptPaletteEdits(palette);
        }
      }
      // The palette dialog in front that holds the keyboard gets its idle time (its caret blinks).
      if (!hadInput && FrontPaletteIsDlg() && PaletteHoldsKeys()) {
        gLoop.state = kStatePaletteIdle;
        DispatchInputState();
      }
      // The library part editor in front: the caret of its open cell or field blinks.
      if (!hadInput && CurWinKind() == 50) DialogWinIdle();
    }
    // 5. Dispatch and the work after an input.
    if (hadInput) {
      DispatchInputState();
      if (CurWinKind() == 20) UpdNavPaletteCameras();
      LoopWinState& win = LoopWin();
      if (win.layerRepaint) {
        win.layerRepaint = false;
        LayerRepaint();
      }
      if (gLoop.nesting <= 1) ResumeSelMarks();
      if (WinUpdatesPending()) FlushWinUpdates();
      if (gLoop.clearHadInput) hadInput = false;
      if (gLoop.furtherPointInput == 0) {
        const InputState s = gLoop.state;
        const bool unhilite = s == kStateCancel || s == kStateSortLayers || s == kStateClickOther ||
                              s == kStateClickDialog || s == kStateClearSel || s == kStateClearMarquee ||
                              s == kStateDone || s == kStateActivate || s == kStateDeactivate ||
                              (s == kStateMenu && !(gLoop.menu == 133 && gLoop.item >= 6 && gLoop.item <= 8));
        if (unhilite) tb::HiliteMenu(0);
      }
      ResetPassToolFlags();
      ClearInterrupted();
      if (win.toolBoxRedraw) {
        win.toolBoxRedraw = false;
        UpdToolBox();
      }
      UpdMenusForWindow(false);
      UpdPrompt();
      // The control box follows the selection and the tool (it redraws only what changed).
      UpdControlBox();
      if (gLoop.resumeRedraw) {
        if (ApplyLinkChanges()) RedrawWindow(6, CurWin());
        gLoop.resumeRedraw = 0;
      }
    } else {
      ++gIdlePasses;
      if (gIdleProc != nullptr) gIdleProc();
    }
    // 6. The memory reserve is made again when a system dialog used it up.
    if (ReserveBlock() == nullptr) {
      SetSysDlgOpen();
      ClearSysDlgOpen();
    }
    // 7. The element checksum check, once in the pass after each handled input.
    CheckSumPass(checkPending);
    if (hadInput) checkPending = true;
    // 9. Input that queued up while the periodic save ran is dropped.
    if (!PointInputRuns() && GetEditorHooks().periodicSaveTick()) FlushPendingInput(true, true);
    // 10. At most one error alert in each pass.
    ClearAlertShown();
    if (!gLoop.firstPassDone) {
      gLoop.firstPassDone = 1;
      gLoop.firstPassTicks = tb::TickCount();
    }
    if (ReportWinInUse()) BeepOnReport();
  }
  --gLoop.nesting;
  // A nested loop's caller clears the leave flag; the outermost loop leaves it for the quit.
  if (gLoop.nesting == 0) gLoop.leave = 0;
}

void SetLeaveLoop(bool leave) { gLoop.leave = leave ? 1 : 0; }
bool LeaveLoopSet() { return gLoop.leave != 0; }
int16_t MainLoopNesting() { return gLoop.nesting; }

void ResetMainLoop() {
  const int16_t nesting = gLoop.nesting;
  gLoop = MainLoopState{};
  gLoop.nesting = nesting;
  gIdlePasses = 0;
  gStartTicks = tb::TickCount();
}

uint32_t MainLoopStartTicks() { return gStartTicks; }

void DoMenuChoice(int32_t choice) {
  if (choice == 0) return;
  gLoop.menu = static_cast<int16_t>(choice >> 16);
  gLoop.item = static_cast<int16_t>(choice & 0xFFFF);
  gLoop.state = kStateMenu;
  DispatchInputState();
}

void SetMainLoopIdleProc(MainLoopIdleProc proc) { gIdleProc = proc; }
int32_t CountIdlePasses() { return gIdlePasses; }
void SetCheckSumCounter(CheckSumCounter counter) {
  gCheckSums = counter;
  if (gCheckSums == nullptr) gCheckSums = &CountBadElemCheckSums;
}
uint8_t& ElemCheckPref() { return gElemCheckPref; }
