#include "alert_rig.h"

#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/notification.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "base/reserve_block.h"
#include "windows/window_close.h"
#include "windows/window_list.h"

namespace {

constexpr WinKind kMissingItemsWinKind = 41;

bool gRunning = false;

}  // namespace

void ResetDialogLayer() {
  ResetDlgContexts();
  ResetDlgBracket();
  ResetDlgFilter();
  ResetDlgUnits();
  ResetAlerts();
  tb::ResetNotifications();
  FreeReserveBlock();
}

void StartAlertRig() {
  if (gRunning) return;
  if (!tb::StartHeadless(640, 480)) return;
  tb::InitGraf(nullptr);
  tb::InitWindows();
  tb::InitDialogs(nullptr);
  tb::SetWatchdogLimit(2000);
  ResetDialogLayer();
  // The text alert is at hand before any test makes memory fail, as it is in a running program.
  tb::GetResource(tb::FourCC("ALRT"), 697);
  tb::GetResource(tb::FourCC("DITL"), 697);
  gRunning = true;
}

void StopAlertRig() {
  if (!gRunning) return;
  // A library call that finds missing parts opens the missing-items window by itself: it is closed
  // here, before the window manager frees it under the window list.
  if (tb::WindowPtr report = FindWin(kMissingItemsWinKind)) CloseOneWin(report, false);
  ResetDialogLayer();
  tb::ResetDialogManager();
  tb::ResetWindowManager();
  tb::StopHeadless();
  gRunning = false;
}

bool IsAlertRigRunning() { return gRunning; }

const std::vector<tb::ModalRecord>& ShownAlerts() { return tb::GetModalLog(); }
void ClearShownAlerts() { tb::ClearModalLog(); }

std::string LastAlertText() { return ShownAlerts().empty() ? std::string() : ShownAlerts().back().params[0]; }

std::string ListItemText(int16_t listId, int16_t index) {
  char text[256];
  tb::getindstring(text, listId, index);
  return text;
}
