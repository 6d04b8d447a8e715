/*
 * Runs the start-up question on a private copy of the choice record and writes that copy back
 * after OK. The stored choice and names fill the items, with the last plan greyed when no file
 * name is stored. After OK the name, the radio that is on and the skip flag are read back. Cancel
 * leaves both the record and the preferences as they were.
 */
#include "dialogs/start_doc_dlg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "settings/start_choice_rec.h"
#include "settings/work_prefs.h"

namespace {

constexpr int16_t kStartDocDlg = 910;
constexpr int16_t kNameItem = 4;
constexpr int16_t kFirstChoiceItem = 5;  // radios 5-8: choices 0-3
constexpr int16_t kLastPlanItem = 6;
constexpr int16_t kLastChoiceItem = 8;
constexpr int16_t kPathItem = 9;
constexpr int16_t kSkipItem = 10;

// Tested on entry and again before writing back, since both copies move kStartChoiceSize bytes.
bool RecordWhole(tb::Handle record) { return record != nullptr && tb::GetHandleSize(record) == kStartChoiceSize; }

}  // namespace

bool DoStartDocDlg(tb::Handle record) {
  if (!RecordWhole(record) || WorkPrefs().skipStartDialog != 0) return false;
  uint8_t rec[kStartChoiceSize];
  std::memcpy(rec, *record, sizeof rec);
  int16_t choice = 0;
  std::memcpy(&choice, rec + kChoiceKind, sizeof choice);
  // A stored value outside 0-3 would leave the four radios all off.
  if (choice < 0 || choice > 3) choice = 0;
  const std::string lastName = ChoiceFieldText(rec, kChoiceFileName, kChoiceNameBytes);
  const std::string lastPath = ChoiceFieldText(rec, kChoicePath, kChoicePathSize);
  const bool haveLast = !lastName.empty();

  if (OpenDlg(kStartDocDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  if (!haveLast) {
    // Choice 1 is the last plan (item 6), which cannot be offered without a name.
    if (choice == 1) choice = 0;
    GrayDItem(kLastPlanItem, true);
    GrayDItem(kPathItem, true);
  }
  SetDItemText(kNameItem, ChoiceFieldText(rec, kChoiceUserName, kChoiceNameBytes).c_str());
  for (int16_t item = kFirstChoiceItem; item <= kLastChoiceItem; ++item) {
    SetDItemValue(item, false, item - kFirstChoiceItem == choice ? 1 : 0);
  }
  SetDItemText(kPathItem, (lastPath.empty() ? lastName : emu::PathForDisplay(lastPath)).c_str());
  SetDItemValue(kSkipItem, false, WorkPrefs().skipStartDialog != 0 ? 1 : 0);
  tb::SelectDialogItemText(GetCurrDlgWin(), kNameItem, 0, 255);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    // The path names the last plan: a click on it chooses that plan.
    if (hit == kPathItem && haveLast) SetDItemValue(kLastPlanItem, false, 1);
  }
  if (hit == 1) {
    char name[256] = {};
    GetDItemText(kNameItem, name);
    // The whole field is cleared first, so a shorter name leaves no tail of the old one and the
    // copy, one byte less than the field, stays terminated.
    std::memset(rec + kChoiceUserName, 0, kChoiceNameBytes);
    std::memcpy(rec + kChoiceUserName, name, std::min(std::strlen(name), kChoiceNameBytes - 1));
    int16_t chosen = 0;
    for (int16_t item = kFirstChoiceItem; item <= kLastChoiceItem; ++item) {
      if (GetDItemValue(item) != 0) chosen = static_cast<int16_t>(item - kFirstChoiceItem);
    }
    // Choice 1 is never stored without a last plan, whatever the radios show.
    if (chosen == 1 && !haveLast) chosen = 0;
    std::memcpy(rec + kChoiceKind, &chosen, sizeof chosen);
    WorkPrefs().skipStartDialog = GetDItemValue(kSkipItem) != 0 ? 1 : 0;
    // The handle may have been changed under the dialog: written back only while it is whole.
    if (RecordWhole(record)) std::memcpy(*record, rec, sizeof rec);
  }
  CloseDlg();
  return hit == 1;
}
