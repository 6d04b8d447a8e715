/*
 * Turns toolbox events into the states that the main loop acts on. GetNextInput fetches one event
 * and records its window, place, modifiers and control hit in the shared loop state; EventToState
 * works from those fields, so it has to run after it on the same event. EventToState passes the
 * event to a translator chosen by the event's type, and the translator returns a state. For a menu
 * command the menu and item numbers travel beside the state in the shared record. A separate
 * dispatch flag tells the caller whether to act, and is cleared for events that are used up or
 * held back here.
 */
#include "shell/input_translate.h"

#include <cstring>

#include "base/cursors.h"
#include "base/startup_services.h"
#include "plandraw/window_redraw.h"
#include "shell/menu_dispatch.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "shell/menu_bar.h"
#include "tools/cursor_track.h"
#include "shell/editor_hooks.h"
#include "database/selection.h"
#include "shell/menu_state.h"
#include "tools/loop_tools.h"
#include "tools/input_services.h"
#include "windows/loop_windows.h"
#include "windows/window_updates.h"
#include "windows/open_windows.h"
#include "windows/progress_win.h"
#include "windows/scroll_bars.h"
#include "windows/window_records.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDeleteChar = 127;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kEnter = 3;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEscape = 27;
// This and the next are key codes for ReadKeyMap, not characters like the constants above, which
// are compared with the event's message.
constexpr int16_t kGridKeyCode = 50;
constexpr int16_t kToolKeyCode = tb::kTracingKeyCode;  // the tracing key (the Menu key of a PC keyboard)
// How deep the command-tab walk follows submenus; a menu that names itself as its own submenu
// stops there instead of recursing for ever.
constexpr int kMaxSubmenuDepth = 4;

MainLoopState& S() { return LoopState(); }
bool PointInputRuns() { return S().firstPointInput != 0 || S().furtherPointInput != 0; }
uint8_t EventChar() { return static_cast<uint8_t>(S().event.message & tb::charCodeMask); }

// Looks among the slot menus first, then in the installed menu list; a menu found in neither
// counts as disabled. Items past 31 follow their menu's own state, because the classic menu record
// has enable bits for the title and the first 31 items alone.
bool ItemEnabled(int16_t menuId, int16_t item) {
  tb::MenuHandle menu = nullptr;
  const int16_t slot = static_cast<int16_t>(menuId - kFirstMenuId);
  if (slot >= 0 && slot < kMenuSlotCount) menu = GetSlotMenu(slot);
  if (menu == nullptr) menu = tb::GetMenuHandle(menuId);
  if (menu == nullptr) return false;
  return tb::IsMenuItemEnabled(menu, 0) && (item > 31 || tb::IsMenuItemEnabled(menu, item));
}

// Stores the pair in the loop state and returns kStateMenu, so a translator can do both in one
// return. WalkMenu calls it just for the stored pair.
InputState MenuState(int16_t menuId, int16_t item) {
  S().menu = menuId;
  S().item = item;
  return kStateMenu;
}

// A palette dialog in front that holds the keyboard (a field of it is being typed) is not the active
// dialog for the loop: other windows' mouse-ups and secondary clicks wait, keys go to it.
bool PaletteBlocks() { return FrontPaletteIsDlg() && PaletteHoldsKeys(); }

bool IsDialogClass() { return S().eventClass == 5 || FrontClass() == 5; }

// One step of the command-tab walk through menuId; found tells whether the current (checked) item
// was passed. Returns true when an item was chosen.
bool WalkMenu(int16_t menuId, int16_t first, bool backwards, bool& found, int depth) {
  // A menu that is not installed counts as nothing chosen, so the walk through the outer menu goes
  // on.
  tb::MenuHandle menu = tb::GetMenuHandle(menuId);
  if (menu == nullptr) return false;
  const int16_t count = tb::CountMItems(menu);
  if (first < 1) first = 1;
  // n counts steps, not items: with 5 items and first 3 it runs from 0 to 2, giving items 3, 4, 5
  // forwards and 5, 4, 3 backwards. A first beyond the last item gives no step at all.
  for (int16_t n = 0; n <= count - first; ++n) {
    const int16_t item = backwards ? static_cast<int16_t>(count - n) : static_cast<int16_t>(first + n);
    char text[256];
    tb::getmenuitemtext(menu, item, text);
    if (text[0] == '-') continue;
    int16_t cmd = 0;
    tb::GetItemCmd(menu, item, &cmd);
    int16_t mark = 0;
    tb::GetItemMark(menu, item, &mark);
    // An item that opens a submenu keeps the submenu's id in its mark, so this test must come
    // before the check mark test. The recursion shares found: a checked item inside the submenu
    // lets the walk choose a later item there or, after returning, in this menu.
    if (cmd == tb::hMenuCmd) {
      if (depth < kMaxSubmenuDepth && WalkMenu(mark, 1, backwards, found, depth + 1)) return true;
      continue;
    }
    // The checked item arms the search but is not a choice itself, nor is a second checked item.
    if (mark == kCheckMark) {
      found = true;
      continue;
    }
    if (found && tb::IsMenuItemEnabled(menu, item)) {
      MenuState(menuId, item);
      return true;
    }
  }
  return false;
}

// Returns the state unchanged and works through dispatch alone. Click and clear states are held
// back during further point input, and during first point input unless keepFirstPointStates is
// set. With click method 2, for example, the press becomes kStateToolClick and is stopped here,
// and the release then gives kStateDone.
InputState FirstPointFilter(InputState s, bool* dispatch) {
  const LoopToolState& tools = LoopTools();
  const bool suppressElemStates = (S().firstPointInput && !tools.keepFirstPointStates) || S().furtherPointInput;
  if (suppressElemStates && (s == kStateOptCmdClick || s == kStateOptClick || s == kStateCmdClick ||
                             s == kStateToolClick || s == kStateClearSel || s == kStateClearMarquee)) {
    *dispatch = false;
  }
  // This applies even when keepFirstPointStates lets the click states through.
  if (S().firstPointInput && ToolCode() == 12 &&
      (s == kStateGrow || s == kStateClose || s == kStateZoomIn || s == kStateZoomOut)) {
    *dispatch = false;
  }
  return s;
}

// Reads the 'CTMN' pairs (big-endian menu id, item); a trailing odd byte (or half pair) is ignored.
void BuildContextMenu(tb::MenuHandle ctm, tb::Handle pairs) {
  const int32_t count = tb::GetHandleSize(pairs) / 4;
  tb::MenuHandle inputMenu = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    // The handle is dereferenced anew in each round, because the menu calls below can move memory.
    // Both numbers are taken out before the first such call: bytes 00 85 00 06 give menu 133, item
    // 6.
    const auto* p = reinterpret_cast<const unsigned char*>(*pairs) + i * 4;
    const int16_t menuId = static_cast<int16_t>((p[0] << 8) | p[1]);
    const int16_t item = static_cast<int16_t>((p[2] << 8) | p[3]);
    // A zero menu id makes a divider, which still takes one item, so item n keeps standing for
    // pair n.
    if (menuId == 0) {
      tb::appendmenu(ctm, "-");
      continue;
    }
    tb::MenuHandle source = nullptr;
    if (menuId == kInputContextMenu) {
      // Read from its resource at the first pair that needs it, shared by later pairs and disposed
      // after the loop. Menus from GetMenuHandle belong to the menu list and must not be disposed
      // here.
      if (inputMenu == nullptr) inputMenu = tb::GetMenu(kInputContextMenu);
      source = inputMenu;
    } else {
      source = tb::GetMenuHandle(menuId);
    }
    // A placeholder is appended first and its text set afterwards, since AppendMenu interprets
    // characters such as "(" and "/" while SetMenuItemText takes them literally. If the source
    // item does not exist, the placeholder stays, disabled, to keep the numbering.
    tb::appendmenu(ctm, "Zzz...");
    const int16_t added = tb::CountMItems(ctm);
    if (source == nullptr || item < 1 || item > tb::CountMItems(source)) {
      tb::DisableItem(ctm, added);
      continue;
    }
    char text[256];
    tb::getmenuitemtext(source, item, text);
    tb::setmenuitemtext(ctm, added, text);
    // A disabled source menu disables its items here too, whatever their own bits say.
    if (!tb::IsMenuItemEnabled(source, 0) || !tb::IsMenuItemEnabled(source, item)) tb::DisableItem(ctm, added);
    int16_t mark = 0;
    tb::GetItemMark(source, item, &mark);
    if (mark == kCheckMark) tb::SetItemMark(ctm, added, kCheckMark);
  }
  if (inputMenu != nullptr) tb::DisposeMenu(inputMenu);
}

// The pair that the chosen item of the temporary menu stands for.
int32_t ContextPairOf(tb::Handle pairs, int16_t chosenItem) {
  const int32_t count = tb::GetHandleSize(pairs) / 4;
  // BuildContextMenu adds exactly one item for each pair, so item n maps to pair n - 1 in the
  // resource.
  if (chosenItem < 1 || chosenItem > count) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(*pairs) + (chosenItem - 1) * 4;
  const int16_t menuId = static_cast<int16_t>((p[0] << 8) | p[1]);
  const int16_t item = static_cast<int16_t>((p[2] << 8) | p[3]);
  // Packed as MenuSelect does it, menu id in the high half: menu 133, item 6 gives 0x00850006. The
  // unsigned cast keeps a negative item from spreading its sign bits over the menu id. A divider
  // gives 0, which callers take as no choice.
  return menuId == 0 ? 0 : (static_cast<int32_t>(menuId) << 16) | static_cast<uint16_t>(item);
}

constexpr int16_t kTempContextMenuId = 4990;

// Releasing the mouse on an item that opens an enabled submenu chooses item 1 of the submenu.
int32_t SubmenuTitleChoice() {
  // MenuChoice still reports the item under the mouse when MenuSelect returned 0, so it is asked
  // directly after that call.
  const int32_t under = tb::MenuChoice();
  const auto menuId = static_cast<int16_t>(under >> 16);
  const auto item = static_cast<int16_t>(under & 0xFFFF);
  tb::MenuHandle menu = menuId != 0 ? FindMenuById(menuId) : nullptr;
  if (menu == nullptr || item < 1 || item > tb::CountMItems(menu)) return 0;
  int16_t cmd = 0;
  tb::GetItemCmd(menu, item, &cmd);
  if (cmd != tb::hMenuCmd) return 0;
  int16_t subId = 0;
  tb::GetItemMark(menu, item, &subId);
  tb::MenuHandle sub = FindMenuById(subId);
  // The submenu and the item that opens it must both be enabled; otherwise the release stays
  // without a choice.
  if (sub == nullptr || !tb::IsMenuItemEnabled(sub, 0) || !tb::IsMenuItemEnabled(menu, item)) return 0;
  ViaSubmenuTitle() = 1;
  return (static_cast<int32_t>(subId) << 16) | 1;
}

}  // namespace

// Null events also refresh the place, modifiers, grid key and tool cursor, so the feedback keeps
// up between real events. Menu and item are cleared first, so that a command from the previous
// event cannot be taken for this one's.
bool GetNextInput() {
  MainLoopState& s = S();
  s.menu = 0;
  s.item = 0;
  const bool got = tb::WaitNextEvent(tb::everyEvent, &s.event, s.sleepTime, nullptr);
  s.controlHit = 0;
  // The digitizer's calibrated point (millimetres) drives the cursor in model units (metres).
  double digX = 0.0, digY = 0.0;
  if (GetEditorHooks().digitizerPoint(&digX, &digY)) CursorTrack().digitizerCoord = Coord{digX * 0.001, digY * 0.001};
  s.eventWin = nullptr;
  s.part = tb::FindWindow(s.event.where, &s.eventWin);
  s.eventKind = GetWinKind(s.eventWin);
  // A press in a system window is handed on and reported as no event, and releases there are
  // dropped; both return before the fields below are set.
  if (s.part == tb::inSysWindow) {
    if (s.event.what == tb::mouseDown) {
      tb::SystemClick(&s.event, s.eventWin);
      return false;
    }
    if (s.event.what == tb::mouseUp || s.event.what == tb::keyUp) return false;
  }
  s.eventClass = s.eventKind > 2 ? GetWinClass(s.eventKind) : 0;
  s.local = s.event.where;
  s.inDrawArea = 0;
  tb::WindowPtr cur = CurWin();
  if (cur != nullptr) {
    // GlobalToLocal converts by the current port, so the current window's port is set for the call
    // and the caller's port is put back.
    tb::GrafPtr old = nullptr;
    tb::GetPort(&old);
    tb::SetPort(reinterpret_cast<tb::GrafPtr>(cur));
    tb::GlobalToLocal(&s.local);
    tb::SetPort(old);
    const tb::Rect area = GetWinDrawRect(cur, 0);
    // The window test matters: a click on a palette lying over the drawing has a point inside the
    // rectangle but does not count as being in the drawing area.
    s.inDrawArea = (s.eventWin == cur && tb::PtInRect(s.local, &area)) ? 1 : 0;
  }
  if (s.event.what == tb::mouseDown) {
    s.mouseDownTicks = s.event.when;
    // The control is tracked here, ahead of the translation; ClickControlToState later reads the
    // result from controlHit.
    if (s.part == tb::inContent && s.eventWin == cur && FrontClass() == 1 && !s.inDrawArea) {
      s.controlHit = TrackWinControls(cur, s.local);
    }
  }
  const uint16_t m = s.event.modifiers;
  s.option = (m & tb::optionKey) ? 1 : 0;
  s.command = (m & tb::cmdKey) ? 1 : 0;
  // While a palette field holds the keyboard the flag keeps its last value, so typing capitals
  // there does not affect the guide lines or menu variants that depend on it.
  if (!PaletteHoldsKeys()) s.shift = (m & tb::shiftKey) ? 1 : 0;
  s.capsLock = (m & tb::alphaLock) ? 1 : 0;
  s.control = (m & tb::controlKey) ? 1 : 0;
  const int16_t cls = FrontClass();
  LoopToolState& tools = LoopTools();
  if (!s.longOperation && (cls == 1 || (cls == 2 && tools.cursor3D))) {
    // The guide lines end unless a constrained further point is being input.
    const bool constrained = (s.shift || tools.constraintKey) && s.furtherPointInput != 0 &&
                             tools.toolModeWord != 3 && tools.toolModeWord != 7;
    if (!constrained && tools.guideFeedback) {
      EndGuideFeedback();
      tools.guideFeedback = false;
    }
    // Each press and each release of the grid key toggles the grid.
    const bool gridKey = ReadKeyMap(kGridKeyCode);
    // Comparing with the remembered state makes a held key toggle nothing more. That same state
    // makes KeyDownToState drop keys that arrive while the grid key is down.
    if (gridKey != (s.gridKeyDown != 0)) {
      s.gridKeyDown = gridKey ? 1 : 0;
      ToggleGridMode(-1, true);
      tools.cursorUpdate = true;
    }
  }
  tools.key54 = cls != 5 && ReadKeyMap(kToolKeyCode);
  // The marching ants of the marquee and of the polygon under input move on with the events.
  if (!s.longOperation && (ToolCode() == kMarqueeTool || IsMarqueeEnabled() || PointInputKind() == 4 ||
                           PointInputKind() == 10)) {
    AnimateFeedback(cls);
  }
  if (cls == 1 || cls == 2 || cls == 4) TrackToolCursor();
  else if (cls == 5) TrackDialogCursor();
  else if (cls == 3) TrackTextCursor();
  return got;
}

// Leaves the state in the loop record and returns whether to act on it. The two can differ: a
// state held back by FirstPointFilter is still stored, while kStateNone is not dispatched.
bool EventToState() {
  MainLoopState& s = S();
  bool dispatch = true;
  InputState state = kStateNone;
  // Update and activate events belong to the window in their message, the others to the window
  // under their place.
  const bool windowEvent = s.event.what == tb::updateEvt || s.event.what == tb::activateEvt;
  const tb::WindowPtr owner = windowEvent ? reinterpret_cast<tb::WindowPtr>(s.event.message) : s.eventWin;
  tb::WindowPtr palette = FrontPalette();
  // Key events (their releases too) belong to the keyboard's owner, not to the window under the mouse.
  const bool keyEvent = s.event.what == tb::keyDown || s.event.what == tb::autoKey || s.event.what == tb::keyUp;
  // Update and null events are left out because they arrive without the user turning to another
  // window.
  if (palette != nullptr && FrontPaletteIsDlg() && owner != palette && !keyEvent && s.event.what != tb::updateEvt &&
      s.event.what != tb::nullEvent) {
    ActivatePaletteDlg(palette);
  }
  // The text window's caret follows clicks in the find palette and input in the text window.
  const bool textFront = FrontClass() == 3;
  if ((s.event.what == tb::mouseDown && textFront && FrontPaletteDlgId() == 1914) ||
      (owner == CurWin() && s.eventClass == 3 && s.event.what != tb::updateEvt && s.event.what != tb::nullEvent)) {
    UpdateTextCaret();
  }
  switch (s.event.what) {
    case tb::mouseDown:
      state = MouseDownToState(&dispatch);
      break;
    case tb::mouseUp:
      state = MouseUpToState(&dispatch);
      break;
    case tb::keyDown:
    case tb::autoKey:
      state = KeyDownToState(&dispatch);
      break;
    case tb::keyUp:
      dispatch = false;
      break;
    case tb::updateEvt:
      state = kStateUpdate;
      break;
    case tb::activateEvt:
      // Both directions arrive as the same event type; the modifier bit tells them apart.
      state = (s.event.modifiers & tb::activeFlag) ? kStateActivate : kStateDeactivate;
      break;
    case tb::app1Evt:
      state = AppEvent1ToState(&dispatch);
      break;
    case tb::app2Evt:
      state = ContextMenuToState(GetLastSelInd(), &dispatch);
      break;
    case tb::app3Evt:
      state = DigitizerToState(&dispatch);
      break;
    case tb::osEvt:
      // The top byte names the kind of message and bit 0 the direction: 0x01000001 resumes,
      // 0x01000000 suspends.
      if ((s.event.message >> 24) == 1) {  // suspend/resume message
        if (s.event.message & 1) {
          state = kStateResume;
          s.sleepTime = 0;
          s.suspended = 0;
        } else {
          state = kStateSuspend;
          // Sleep is counted in ticks of a sixtieth of a second. In the background a long
          // operation still gets control about every five seconds, while an idle program may sleep
          // for about nine minutes.
          s.sleepTime = s.longOperation ? 300 : 32767;
          s.suspended = 1;
        }
      }
      break;
    case tb::kHighLevelEvent:
      state = kStateHighLevel;
      break;
    default:
      break;
  }
  // The filter runs after the switch so that it covers states from all the translators.
  state = FirstPointFilter(state, &dispatch);
  s.state = state;
  if (state == kStateNone) dispatch = false;
  return dispatch;
}

// The window part decides first, then the window's kind, then its class and the modifiers. With
// click method 1 the press itself finishes or cancels a running point input; with method 2
// MouseUpToState does so on the release.
InputState MouseDownToState(bool* dispatch) {
  MainLoopState& s = S();
  const LoopToolState& tools = LoopTools();
  const bool pointInput = PointInputRuns();
  switch (s.part) {
    case tb::inDesk:
      if (pointInput) {
        if (tools.clickMethod == 1) return kStateCancel;
        *dispatch = false;
      }
      return kStateNone;
    case tb::inMenuBar:
      return MenuSelectToState(0, s.event, false);
    case tb::inContent: {
      // When the windows are out of order the click asks for sorting and is not interpreted
      // further.
      if (!AreWinsOrdered()) return kStateSortLayers;
      // Kinds 1 to 15 are settled before the front document test, which would otherwise turn a
      // click in them into kStateClickOther.
      if (s.eventKind >= 1 && s.eventKind <= 13) return ClickPaletteToState();
      if (s.eventKind == 14) return kStateStoredViews;
      if (s.eventKind == 15) return kStateNone;
      if (s.eventWin != GetFrontDocWin(1)) return kStateClickOther;
      const int16_t frontClass = FrontClass();
      if (frontClass == 5) return kStateClickDialog;
      if (frontClass == 3) return kStateTextClick;
      if (s.eventClass == 4) {
        if (!s.inDrawArea) return kStatePictScroll;
        return (pointInput && tools.clickMethod == 1) ? kStateDone : kStateToolClick;
      }
      if (s.eventClass == 1 || s.eventClass == 2) {
        if (!s.inDrawArea) return ClickControlToState();
        // The pair is tested before the single keys, or the option test would catch it. Modified
        // clicks also come before the click method test, so they do not finish a point input.
        if (s.option && s.command) return kStateOptCmdClick;
        if (s.option) return kStateOptClick;
        if (s.command) return kStateCmdClick;
        if (ToolCode() == kTextTool && tools.textInput == 3) return kStateTextClick;
        if (pointInput && tools.clickMethod == 1) return kStateDone;
        return kStateToolClick;
      }
      return kStateNone;
    }
    case tb::inDrag:
      return kStateDrag;
    case tb::inGrow:
      return kStateGrow;
    case tb::inGoAway:
      // TrackGoAway follows the mouse until its release; letting go outside the box closes
      // nothing.
      if (tb::TrackGoAway(s.eventWin, s.event.where)) return kStateClose;
      *dispatch = false;
      return kStateNone;
    case tb::inZoomIn:
      return kStateZoomIn;
    case tb::inZoomOut:
      return kStateZoomOut;
    default:
      return kStateNone;
  }
}

InputState ClickPaletteToState() {
  MainLoopState& s = S();
  if (s.eventKind >= 5) ActivateWin(s.eventWin, false);
  // A click in these two kinds has an effect just when it ends on the stop control.
  if (s.eventKind == 8 || s.eventKind == 9) return TrackProgressClick(s.event) == kProgressStopRef ? kStateBreak : kStateNone;
  if (s.eventKind != 10) return kStateNone;
  const int16_t number = PaletteNumberOf(s.eventWin);
  // Palettes 1 to 4 handle the click right here; the others are left to the palette state.
  if (number < 1 || number > 4) return kStatePalette;
  TakePaletteFinish();  // a report no event loop took is not this click's
  DispatchPaletteEvent(s.eventWin, s.event);
  // The report has to be taken after the dispatch, which may produce it, and taking it clears it
  // for the next click.
  const PaletteFinish finish = TakePaletteFinish();
  if (finish == PaletteFinish::kNone) return kStateNone;
  // With no point input to finish, the report just resets the input indicators.
  if (!PointInputRuns()) {
    SetInputIndicators(0, 0);
    return kStateNone;
  }
  LoopToolState& tools = LoopTools();
  // A first point input that keeps its states is cancelled even by a finishing report. Otherwise
  // the running feedback is ended before kStateDone goes out, except while text is being typed.
  if (finish == PaletteFinish::kCancel || tools.keepFirstPointStates) return kStateCancel;
  if (tools.textInput != 3) FinishRunningFeedback();
  tools.paletteDoneClick = true;
  return kStateDone;
}

// Controls 18 to 20 lose their own meaning during a long operation and, like a click that hit no
// control, give kStateOtherControl.
InputState ClickControlToState() {
  MainLoopState& s = S();
  InputState state = kStateOtherControl;
  const bool longOp = s.longOperation != 0;
  switch (s.controlHit) {
    case 13: state = MenuState(133, 8); break;
    case 14: state = MenuState(133, 6); break;
    case 15: state = MenuState(133, 7); break;
    case 16: state = kStateZoomKey16; break;
    case 17: state = kStateZoomKey17; break;
    case 18: state = longOp ? kStateOtherControl : MenuState(133, 15); break;
    case 19: state = longOp ? kStateOtherControl : kStateControl19; break;
    case 20: state = longOp ? kStateOtherControl : MenuState(133, 12); break;
    default: break;
  }
  // A control that stands for a menu command obeys that item's enable state: control 14 does
  // nothing while item 6 of menu 133 is disabled. MenuState has already stored the pair, so it
  // must be cleared again.
  if (state == kStateMenu && !ItemEnabled(s.menu, s.item)) {
    s.menu = 0;
    s.item = 0;
    return kStateNone;
  }
  return state;
}

InputState MouseUpToState(bool* dispatch) {
  MainLoopState& s = S();
  if (IsDialogClass() || PaletteBlocks()) {
    *dispatch = false;
    return kStateNone;
  }
  // The flag swallows one release. A release that the dialog test above takes does not use it up.
  if (s.ignoreMouseUp) {
    s.ignoreMouseUp = 0;
    *dispatch = false;
    return kStateNone;
  }
  if (!PointInputRuns() || LoopTools().clickMethod != 2) return kStateNone;
  if (s.part == tb::inDesk) return kStateCancel;
  if (((s.eventClass == 1 || s.eventClass == 2) && s.inDrawArea) || FrontClass() == 4) return kStateDone;
  return kStateNone;
}

InputState AppEvent1ToState(bool* dispatch) {
  MainLoopState& s = S();
  if (IsDialogClass() || PaletteBlocks()) {
    *dispatch = false;
    return kStateNone;
  }
  if (!PointInputRuns() && s.part == tb::inContent && s.eventClass == 1 && s.inDrawArea) return kStateSecondClick;
  return kStateNone;
}

// A digitizer press counts as a plain click whatever the modifiers and wherever the mouse is; the
// beep confirms it.
InputState DigitizerToState(bool*) {
  MainLoopState& s = S();
  const int16_t cls = FrontClass();
  if (cls == 3 || cls == 5 || s.event.message == 0) return kStateNone;
  tb::SysBeep(1);
  return PointInputRuns() ? kStateDone : kStateToolClick;
}

InputState ContextMenuToState(int32_t selected, bool* dispatch) {
  MainLoopState& s = S();
  if (IsDialogClass() || PaletteBlocks() || s.part != tb::inContent) {
    *dispatch = false;
    return kStateNone;
  }
  // Zero means that this place has no context menu. Numbers from 5000 are 'CTMN' lists, while 135
  // is an installed menu popped up as it is.
  int16_t menuId = 0;
  const LoopToolState& tools = LoopTools();
  if ((s.eventClass == 1 || s.eventClass == 2 || s.eventClass == 3) && s.inDrawArea) {
    if (s.eventClass == 1) {
      if (PointInputRuns()) {
        // A move, rotate or mirror that may still turn into copying offers the switch.
        if (XformCopySwitch().offered && XformCopySwitch().inPlace) menuId = kXformInputContextMenu;
        else menuId = tools.constructionMethod == 1 ? 5004 : tools.constructionMethod == 6 ? 5005 : 5006;
      } else {
        menuId = selected > 0 ? 5001 : 5002;
      }
    } else {
      menuId = s.eventClass == 2 ? 5003 : 5000;
    }
  } else if ((s.eventClass == 7 && PaletteNumberOf(s.eventWin) >= 1 && PaletteNumberOf(s.eventWin) <= 4) ||
             s.eventKind == 14) {
    menuId = 135;
  }
  if (menuId == 0) {
    *dispatch = false;
    return kStateNone;
  }
  // The control box and the toolbox may take a context click themselves.
  if (s.eventClass == 7 && (PaletteNumberOf(s.eventWin) == 1 || PaletteNumberOf(s.eventWin) == 2) &&
      PaletteContextClick(s.eventWin)) {
    *dispatch = false;
    return kStateNone;
  }
  const int32_t choice = RunContextMenu(menuId);
  const int16_t menu = static_cast<int16_t>(choice >> 16);
  const int16_t item = static_cast<int16_t>(choice & 0xFFFF);
  if (menu == 0 || item == 0) {
    *dispatch = false;
    return kStateNone;
  }
  // Choices from the input menu steer the running point input and do not become menu commands.
  if (menu == kInputContextMenu) {
    if (item >= 1 && item <= 3) return kStateCancel;
    if (item == 4 || item == 5) return kStateDone;
    if (item == 6) {
      // The option must be applied before kStateDone ends the input.
      InputContextOption();
      return kStateDone;
    }
    if (item == kMakeCopiesItem) {
      // The input goes on; the command copies when it is done.
      XformCopySwitch().inPlace = false;
      *dispatch = false;
      return kStateNone;
    }
    *dispatch = false;
    return kStateNone;
  }
  // The flag marks these two items when they come from a context menu; controls 14 and 15 reach
  // the same items without setting it.
  if (menu == 133 && (item == 6 || item == 7)) s.windowCmdFlag = 1;
  return MenuState(menu, item);
}

// Returns the menu id in the high half and the item in the low half, or 0 when nothing was chosen
// or the menu could not be made. A temporary menu's own numbers do not leave this function.
int32_t RunContextMenu(int16_t menuId) {
  const tb::Point where = S().event.where;
  if (menuId < 5000) {
    tb::MenuHandle menu = tb::GetMenuHandle(menuId);
    if (menu == nullptr) return 0;
    return tb::PopUpMenuSelect(menu, where.v, where.h, 0);
  }
  tb::Handle pairs = tb::GetResource(tb::FourCC("CTMN"), menuId);
  if (pairs == nullptr) return 0;
  // A Pascal string: the length byte 3, then three characters.
  uint8_t title[4] = {3, 'C', 't', 'M'};
  tb::MenuHandle ctm = tb::NewMenu(kTempContextMenuId, title);
  if (ctm == nullptr) {
    tb::ReleaseResource(pairs);
    return 0;
  }
  BuildContextMenu(ctm, pairs);
  // Position -1 puts the menu in the list without a title in the menu bar, as PopUpMenuSelect
  // needs it.
  tb::InsertMenu(ctm, -1);
  tb::InitCursor();
  const int32_t chosen = tb::PopUpMenuSelect(ctm, where.v, where.h, 0);
  int32_t result = 0;
  if ((chosen >> 16) == kTempContextMenuId) result = ContextPairOf(pairs, static_cast<int16_t>(chosen & 0xFFFF));
  // The menu leaves the list before it is disposed, or the list would keep a dead handle. The
  // pairs are released last because ContextPairOf still reads them after the choice.
  tb::DeleteMenu(kTempContextMenuId);
  tb::DisposeMenu(ctm);
  tb::ReleaseResource(pairs);
  return result;
}

// The order of the tests is the priority of the key's possible owners: a palette field, then
// modifier keys and commands, then a dialog or text window, then the drawing.
InputState KeyDownToState(bool* dispatch) {
  MainLoopState& s = S();
  const LoopToolState& tools = LoopTools();
  const uint8_t ch = EventChar();
  const int16_t frontClass = FrontClass();
  const bool textTyping = ToolCode() == kTextTool && tools.textInput == 3;
  if (s.gridKeyDown) {
    *dispatch = false;
    return kStateNone;
  }
  // A command key other than the field's own clipboard keys ends the typing of a palette field (its
  // value taken, or refused with a beep) and then runs as the menu command it is: the menus are
  // whole again once no field holds the keyboard.
  if (s.command && PaletteHoldsKeys() && !IsFieldClipboardKey(ch)) EndPaletteTyping();
  // Escape cancels any point input, wherever the keys would otherwise go (a text being typed keeps
  // its own keys; a dialog in front has its own; a palette field being typed gives up its typing
  // first).
  if (ch == kEscape && PointInputRuns() && !textTyping && frontClass != 5 && !PaletteHoldsKeys()) return kStateCancel;
  // PaletteHoldsKeys is asked again because EndPaletteTyping may have ended the typing just above;
  // the command then goes on to the menus.
  if (PaletteBlocks() || PaletteHoldsKeys()) return kStatePalette;
  if (s.option && !s.command && frontClass != 3 && frontClass != 5) {
    return textTyping ? kStateTextKey : kStateModifierKey;
  }
  if (s.control && tools.cursor3D && frontClass == 2) return kStateModifierKey;
  if (s.command && ch != 1 && ch != 4) {
    if (ch == kTab) {
      // The walk has already stored the menu and item, so the state alone is returned.
      if (CycleMenuItem(134, 3, true)) return kStateMenu;
      *dispatch = false;
      return kStateNone;
    }
    return MenuSelectToState(ch, s.event, true);
  }
  if (frontClass == 5) return kStateDialogKey;
  if (frontClass == 3) return kStateTextKey;
  // Enter gets past this test and gives kStateDone further down when point input runs, while
  // Return is typed into the text.
  if (textTyping && ch != kEnter) return kStateTextKey;
  const bool pointInput = PointInputRuns();
  if (ch == kBackspace || ch == kDeleteChar) {
    const int16_t kind = CurWinKind();
    if (frontClass == 1 && kind != 23 && kind != 24) {
      // The selection comes before the marquee, so with both present the first press clears the
      // selection.
      if (!pointInput && GetLastSelInd() > 0) return kStateClearSel;
      if (!pointInput && ToolCode() == kMarqueeTool && !tools.marqueeDrag && !tools.marqueeEdit) {
        return kStateClearMarquee;
      }
      if (pointInput) return kStateCancel;
      *dispatch = false;
      return kStateNone;
    }
    if (pointInput) return kStateCancel;
    if (frontClass == 2 || kind == 23 || kind == 24) return kStateClearSel;
    *dispatch = false;
    return kStateNone;
  }
  if (ch == kReturn || ch == kEnter) return pointInput ? kStateDone : kStateReturn;
  // Characters 28 to 31 are the left, right, up and down arrows.
  if (ch >= 28 && ch <= 31) return kStateArrow;
  ActivateInfoBox(ch);
  // The coordinate box takes keys only while one of its fields is being typed.
  if (CoordBoxInFront()) {
    *dispatch = false;
    return kStateNone;
  }
  return kStatePalette;
}

bool IsFieldClipboardKey(uint8_t ch) {
  return ch == 'c' || ch == 'C' || ch == 'x' || ch == 'X' || ch == 'v' || ch == 'V';
}

// Gives kStateMenu even when nothing was chosen, with menu and item both 0, so whoever handles the
// state must expect that pair.
InputState MenuSelectToState(uint8_t character, const tb::EventRecord& event, bool byKey) {
  MainLoopState& s = S();
  if (s.longOperation) {
    // This returns before PushCursor, which keeps the push and the PopCursor below in balance.
    if (byKey && character == '.' && !s.option) return kStateBreak;
    PushCursor(1);
    tb::HiliteMenu(0);
    UpdMenusForWindow(false);
  }
  int32_t choice = 0;
  if (byKey) {
    choice = tb::MenuKey(character);
  } else {
    const bool variants = s.option || s.shift;
    // The variant texts stand just while the menus are open and are put back right after the
    // choice.
    if (variants) SetModifierItemTexts(s.option != 0, s.shift != 0);
    choice = tb::MenuSelect(event.where);
    if (choice == 0) choice = SubmenuTitleChoice();
    if (variants) SetModifierItemTexts(false, false);
  }
  if (s.longOperation) PopCursor();
  return MenuState(static_cast<int16_t>(choice >> 16), static_cast<int16_t>(choice & 0xFFFF));
}

// Chooses the next enabled item after the checked one, or the one before it with shift. With items
// 3 to 5 and 5 checked, the first pass meets the check mark last and chooses nothing, and the
// second starts with found already true and takes 3. Without a checked item nothing is chosen.
bool CycleMenuItem(int16_t menuId, int16_t firstItem, bool fromStart) {
  (void)fromStart;
  const bool backwards = S().shift != 0;
  bool found = false;
  if (WalkMenu(menuId, firstItem, backwards, found, 0)) return true;
  // The end was reached after the current item: once more from the beginning.
  if (found) {
    bool again = true;
    return WalkMenu(menuId, firstItem, backwards, again, 0);
  }
  return false;
}
