/*
 * Runs two small modal dialogs at a given point: each is placed, opened, filled from the caller's
 * values, shown, run, and read back before it is closed. Results are written only when the loop
 * answers item 1; another answer leaves the caller's variables and the remembered length as they
 * were. CloseDlg also follows a failed open, because OpenDlg has pushed cursor and help state by
 * then.
 */
#include "dialogs/click_dialogs.h"

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "dialogs/start_warning.h"

namespace {

constexpr int16_t kOptionsDlg = 1243;
constexpr int16_t kFlagDlg = 1244;

// Items of dialog 1243.
enum : int16_t { kChoice0 = 5, kChoice1 = 6, kChoice2 = 7, kChoice3 = 8, kLengthItem = 9, kCheckItem = 10 };
// Items of dialog 1244.
enum : int16_t { kFlagOn = 5, kFlagOff = 6 };

double gRememberedLength = 0.0;
// Whether radio 7 may be chosen at all in the open dialog 1243.
bool gChoice2Allowed = true;

// Control values come back as doubles, so the small threshold separates 0 from 1 without an exact
// comparison.
bool On(int16_t item) { return GetDItemValue(item) > 0.0001; }

void ChooseRadio(int16_t item) {
  for (int16_t r = kChoice0; r <= kChoice3; ++r) SetDItemValue(r, false, r == item ? 1 : 0);
}

// Radio 7 and the check box exclude each other.
void UpdateOptionItems() {
  const bool choice2 = On(kChoice2);
  // The box is cleared before it is read for dimming radio 7 below; otherwise a box still checked
  // would dim the radio that is on.
  if (choice2) SetDItemValue(kCheckItem, false, 0);
  GrayDItem(kCheckItem, choice2);
  GrayDItem(kChoice2, !gChoice2Allowed || On(kCheckItem));
}

}  // namespace

double& ClickOptionsLength() { return gRememberedLength; }

bool ClickOptionsDlg(int16_t* choice, double* length, bool* check, bool noChoice2, bool allowChoice2, tb::Point at) {
  if (choice == nullptr || length == nullptr || check == nullptr) return false;
  PlaceDlgAtPoint(kOptionsDlg, at);
  if (OpenDlg(kOptionsDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  gChoice2Allowed = !noChoice2 && allowChoice2;
  int16_t shown = *choice >= 0 && *choice <= 3 ? *choice : 0;
  if (shown == 2 && !gChoice2Allowed) shown = 0;
  ChooseRadio(static_cast<int16_t>(kChoice0 + shown));
  SetDItemValue(kLengthItem, false, shown == 3 ? *length : gRememberedLength);
  SetDItemValue(kCheckItem, false, shown != 2 && *check ? 1 : 0);
  UpdateOptionItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(
      // The radios and the check box turn themselves on and off in the dialog's filter.
      [](int16_t) { UpdateOptionItems(); },
      [](int16_t) {});
  if (hit == 1) {
    // Item numbers turn back into choices by subtraction: radio 8 gives 8 - 5 = 3. With no radio
    // on, *choice keeps its old value.
    for (int16_t r = kChoice0; r <= kChoice3; ++r) {
      if (On(r)) *choice = static_cast<int16_t>(r - kChoice0);
    }
    *length = GetDItemValue(kLengthItem);
    gRememberedLength = *length;
    *check = On(kCheckItem);
  }
  CloseDlg();
  return hit == 1;
}

bool ClickFlagDlg(bool* flag, tb::Point at) {
  if (flag == nullptr) return false;
  PlaceDlgAtPoint(kFlagDlg, at);
  if (OpenDlg(kFlagDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemValue(*flag ? kFlagOn : kFlagOff, false, 1);
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t) {});
  if (hit == 1) *flag = On(kFlagOn);
  CloseDlg();
  return hit == 1;
}
