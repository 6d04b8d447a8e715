#include "dialogs/tool_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/start_warning.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kLabelTextDlg = 1254;
constexpr int16_t kLabelTextItem = 3;
constexpr int16_t kClickOptionsDlg = 1243;
constexpr int16_t kClickFlagDlg = 1244;

// Items of the click options dialog: radios 5 to 8 for the choices 0 to 3, the length, the check box.
enum : int16_t { kFirstChoice = 5, kSpanChoice = 7, kLastChoice = 8, kLengthItem = 9, kCheckItem = 10 };

// The length of the click options dialog's last OK, kept while the program runs.
double gClickLength = 0.0;

int16_t ChosenRadio() {
  for (int16_t item = kFirstChoice; item <= kLastChoice; ++item) {
    if (GetDItemValue(item) > 0.0001) return static_cast<int16_t>(item - kFirstChoice);
  }
  return 0;
}

void SetChoice(int16_t choice) {
  for (int16_t item = kFirstChoice; item <= kLastChoice; ++item) {
    SetDItemValue(item, false, item - kFirstChoice == choice ? 1 : 0);
  }
}

}  // namespace

bool LabelTextDlg(char* buf, int32_t room, tb::Point where) {
  if (buf == nullptr || room < 1) return false;
  PlaceDlgAtPoint(kLabelTextDlg, where);
  if (OpenDlg(kLabelTextDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemText(kLabelTextItem, "");
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  if (hit == 1) {
    char text[256] = {};
    GetDItemText(kLabelTextItem, text);
    const size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(room - 1));
    std::memcpy(buf, text, n);
    buf[n] = '\0';
  }
  CloseDlg();
  return hit == 1;
}

bool ClickOptionsDlg(int16_t* choice, double* length, bool* check, bool noSpan, bool withSpan, tb::Point where) {
  if (choice == nullptr || length == nullptr || check == nullptr) return false;
  PlaceDlgAtPoint(kClickOptionsDlg, where);
  if (OpenDlg(kClickOptionsDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  int16_t c = *choice >= 0 && *choice <= 3 ? *choice : 0;
  const bool spanOff = noSpan || !withSpan;
  if (spanOff && c == 2) c = 0;
  SetChoice(c);
  GrayDItem(kSpanChoice, spanOff);
  SetDItemValue(kLengthItem, false, c == 3 && std::isfinite(*length) ? *length : gClickLength);
  SetDItemValue(kCheckItem, false, c != 2 && *check ? 1 : 0);
  GrayDItem(kCheckItem, c == 2);
  if (c != 2 && *check) GrayDItem(kSpanChoice, true);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    if (hit >= kFirstChoice && hit <= kLastChoice) {
      // The span action leaves the original as it is: no check then.
      const bool span = ChosenRadio() == 2;
      if (span) SetDItemValue(kCheckItem, false, 0);
      GrayDItem(kCheckItem, span);
    } else if (hit == kCheckItem) {
      GrayDItem(kSpanChoice, spanOff || GetDItemValue(kCheckItem) > 0.0001);
    }
  }
  if (hit == 1) {
    *choice = ChosenRadio();
    const double v = GetDItemValue(kLengthItem);
    if (std::isfinite(v)) *length = gClickLength = v;
    *check = GetDItemValue(kCheckItem) > 0.0001;
  }
  CloseDlg();
  return hit == 1;
}

bool ClickFlagDlg(bool* flag, tb::Point where) {
  if (flag == nullptr) return false;
  PlaceDlgAtPoint(kClickFlagDlg, where);
  if (OpenDlg(kClickFlagDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemValue(5, false, *flag ? 1 : 0);
  SetDItemValue(6, false, *flag ? 0 : 1);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  if (hit == 1) *flag = GetDItemValue(5) > 0.0001;
  CloseDlg();
  return hit == 1;
}
