#include "dialogs/text_win_dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/fonts.h"

namespace {

constexpr int16_t kFontDlg = 815;
constexpr int16_t kFindDlg = 816;
constexpr int16_t kLineDlg = 818;

// Shows the dialog and runs its loop until one of the ending items comes.
int16_t RunUntil(std::initializer_list<int16_t> ends) {
  ShowDlg();
  for (;;) {
    int16_t hit = 0;
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (std::find(ends.begin(), ends.end(), hit) != ends.end()) return hit;
  }
}

}  // namespace

bool TextFontDlg(int32_t* number, int16_t* font, int16_t* size) {
  if (number == nullptr || font == nullptr || size == nullptr) return false;
  if (OpenDlg(kFontDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemMin(4, 1);
  SetDItemMax(4, 32);
  SetDItemValue(4, false, *number);
  unsigned char pname[256] = {};
  tb::GetFontName(*font, pname);
  char name[256] = {};
  std::memcpy(name, pname + 1, pname[0]);
  SetDItemText(6, name);
  SetDItemMin(8, 4);
  SetDItemMax(8, 127);
  SetDItemValue(8, false, *size);
  const int16_t hit = RunUntil({1, 2});
  if (hit == 1) {
    *number = std::clamp<int32_t>(GetDItemLong(4), 1, 32);
    *size = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(8), 4, 127));
    GetDItemText(6, name);
    const size_t n = std::min<size_t>(std::strlen(name), 255);
    pname[0] = static_cast<unsigned char>(n);
    std::memcpy(pname + 1, name, n);
    int16_t id = 0;
    if (n > 0) tb::GetFNum(pname, &id);
    if (id != 0) *font = id;  // an unknown name keeps the font
  }
  CloseDlg();
  return hit == 1;
}

int16_t TextPageDlg(TextPageValues* values) {
  if (values == nullptr) return 2;
  if (OpenDlg(kFindDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return 2;
  }
  values->findText[255] = values->replaceText[255] = '\0';
  SetDItemText(6, values->findText);
  SetDItemText(11, values->replaceText);
  SetDItemValue(7, false, values->wholeWord ? 1 : 0);
  SetDItemValue(8, false, values->caseSensitive ? 1 : 0);
  SetDItemValue(9, false, values->backward ? 1 : 0);
  tb::SelectDialogItemText(GetCurrDlgWin(), 6, 0, 255);
  const int16_t hit = RunUntil({1, 2, 3, 4});
  if (hit != 2) {
    GetDItemText(6, values->findText);
    GetDItemText(11, values->replaceText);
    values->wholeWord = GetDItemLong(7) != 0;
    values->caseSensitive = GetDItemLong(8) != 0;
    values->backward = GetDItemLong(9) != 0;
  }
  CloseDlg();
  return hit;
}

bool TextNumberDlg(int32_t* number) {
  if (number == nullptr) return false;
  if (OpenDlg(kLineDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemMin(4, 1);
  SetDItemMax(4, INT32_MAX);
  SetDItemValue(4, false, *number);
  tb::SelectDialogItemText(GetCurrDlgWin(), 4, 0, 255);
  const int16_t hit = RunUntil({1, 2});
  if (hit == 1) *number = GetDItemLong(4);
  CloseDlg();
  return hit == 1;
}
