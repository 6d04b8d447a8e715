#include "shell/main_loop.h"

#include "dialogs/alerts.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "shell/menu_bar.h"
#include "windows/open_windows.h"

namespace {

bool gLeave = false;
int16_t gNesting = 0;
int16_t gPendingState = 0;
int16_t gPointInputNesting = 0;
uint8_t gPendingClick = 0;
uint32_t gStartTicks = 0;
int32_t gIdlePasses = 0;
MainLoopIdleProc gIdleProc = nullptr;

void DoMouseDown(const tb::EventRecord& event) {
  tb::WindowPtr window = nullptr;
  const int16_t part = tb::FindWindow(event.where, &window);
  switch (part) {
    case tb::inMenuBar:
      DoMenuChoice(tb::MenuSelect(event.where));
      break;
    case tb::inDrag:
      tb::DragWindow(window, event.where, nullptr);
      break;
    case tb::inGoAway:
      if (tb::TrackGoAway(window, event.where)) CloseWin(window);
      break;
    case tb::inContent:
      if (window != tb::FrontWindow()) tb::SelectWindow(window);
      break;
    default:
      break;
  }
}

void DoKeyDown(const tb::EventRecord& event) {
  if ((event.modifiers & tb::cmdKey) == 0) return;
  DoMenuChoice(tb::MenuKey(static_cast<int16_t>(event.message & tb::charCodeMask)));
}

void DoEvent(const tb::EventRecord& event) {
  switch (event.what) {
    case tb::mouseDown:
      DoMouseDown(event);
      break;
    case tb::keyDown:
    case tb::autoKey:
      DoKeyDown(event);
      break;
    case tb::updateEvt:
      UpdateWin(reinterpret_cast<tb::WindowPtr>(event.message), 1);
      break;
    case tb::kHighLevelEvent:
      tb::AEProcessAppleEvent(&event);
      break;
    default:
      break;
  }
}

}  // namespace

void MainEventLoop() {
  ++gNesting;
  while (!gLeave) {
    // At most one alert that is not forced in each pass.
    ClearAlertShown();
    tb::EventRecord event{};
    if (tb::WaitNextEvent(tb::everyEvent, &event, 0, nullptr)) {
      DoEvent(event);
    } else {
      ++gIdlePasses;
      if (gIdleProc != nullptr) gIdleProc();
    }
  }
  gLeave = false;
  --gNesting;
}

void SetLeaveLoop(bool leave) { gLeave = leave; }
bool LeaveLoopSet() { return gLeave; }
int16_t MainLoopNesting() { return gNesting; }

void ResetMainLoop() {
  gPendingState = 0;
  gPointInputNesting = 0;
  gPendingClick = 0;
  gIdlePasses = 0;
  gStartTicks = tb::TickCount();
}

uint32_t MainLoopStartTicks() { return gStartTicks; }

void DoMenuChoice(int32_t choice) {
  const int16_t menuId = static_cast<int16_t>(choice >> 16);
  const int16_t item = static_cast<int16_t>(choice & 0xFFFF);
  if (menuId == kFileMenuId && item > 0 && item == tb::CountMItems(GetSlotMenu(MenuSlotOf(kFileMenuId)))) {
    if (CloseAllWins(0)) SetLeaveLoop(true);
    ClearQuitFlag();
  }
  tb::HiliteMenu(0);
}

void SetMainLoopIdleProc(MainLoopIdleProc proc) { gIdleProc = proc; }
int32_t CountIdlePasses() { return gIdlePasses; }
