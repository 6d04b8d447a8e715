/*
 * Runs the modal dialogs of the plot ports and polls the keyboard for a cancel while a port keeps
 * the plot waiting. A waiting port calls KeepWaitingForPort repeatedly; it returns at once unless
 * the cancel key was pressed, and only then puts the question. The time of the last look at the
 * keys is shared by all callers.
 */
#include "output/plot_messages.h"

#include <cstdio>

#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"

namespace {

constexpr int16_t kPlotMessageDlg = 5107;
constexpr int16_t kPlotMessageOK = 1;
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

void PlotMessage(const char* text) {
  tb::DialogPtr dialog = OpenDlg(kPlotMessageDlg, kPlaceCentred);
  if (dialog == nullptr) {
    CloseDlg();
    return;
  }
  // The text is set before the dialog is shown, so that its first drawing has it.
  tb::paramtext(text != nullptr ? text : "", "", "", "");
  ShowDlg();
  int16_t hit = 0;
  // Item 2 is the text; a dialog ended from outside (no answer) ends the message as OK does.
  while (hit != kPlotMessageOK && hit != 2) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (!tb::IsDialog(dialog)) break;
  }
  CloseDlg();
}

void PlotMessageInd(int16_t listId, int16_t item, const char* name) {
  char text[256] = {};
  if (listId == 0) GetCStr(text, item);
  else GetIndStr(text, listId, item);
  if (name != nullptr && *name != 0) {
    char named[256] = {};
    std::snprintf(named, sizeof named, " (%s)", name);
    AppendTextCut(text, named);
  }
  PlotMessage(text);
}

// Clearing the flag is enough, as the stored tick count is not read while it is false.
void ResetCancelKeyTicks() { gKeysLooked = false; }

bool UserCancelKey() {
  const uint32_t now = tb::TickCount();
  // The unsigned difference stays right when the tick count wraps: a last look at 0xFFFFFFFE and a
  // present count of 4 give 6 ticks.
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
    // When the question cannot be shown the answer is to wait on, so the plot is not given up
    // without the user's word.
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
