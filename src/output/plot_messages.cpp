#include "output/plot_messages.h"

#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"

namespace {

constexpr int16_t kPortWaitDlg = 5109;
constexpr int16_t kPortWaitText = 4;
constexpr int16_t kWaitOn = 1;
constexpr int16_t kGiveUp = 5;
constexpr int16_t kWaitPortTexts = 18005;
constexpr int16_t kWaitQuestionItem = 8;
constexpr uint32_t kKeyLookTicks = 10;

bool gKeysLooked = false;
uint32_t gLastKeyLook = 0;

}  // namespace

void ResetCancelKeyTicks() { gKeysLooked = false; }

bool UserCancelKey() {
  const uint32_t now = tb::TickCount();
  if (gKeysLooked && now - gLastKeyLook < kKeyLookTicks) return false;
  gKeysLooked = true;
  gLastKeyLook = now;
  tb::EventRecord ev{};
  if (!tb::GetNextEvent(tb::keyDownMask | tb::autoKeyMask, &ev)) return false;
  return (ev.message & tb::charCodeMask) == '.' && (ev.modifiers & tb::cmdKey) != 0;
}

int16_t AskPortWait(const char* text) {
  if (OpenDlg(kPortWaitDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return kWaitOn;
  }
  SetDItemText(kPortWaitText, text != nullptr ? text : "");
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != kWaitOn && hit != kGiveUp);
  CloseDlg();
  return hit == kWaitOn ? 1 : 2;
}

bool KeepWaitingForPort() {
  if (!UserCancelKey()) return true;
  char text[256] = {};
  GetIndStr(text, kWaitPortTexts, kWaitQuestionItem);
  return AskPortWait(text) == 1;
}
