/*
 * Runs three modal dialogs that edit values their caller passes by pointer. Each one opens its
 * dialog, fills the items from the values, loops on ModalDialog until an ending item is hit,
 * copies the items back unless the user cancelled, and closes the dialog. The item helpers work on
 * the current dialog, so the items are read before CloseDlg. The font dialog runs its own loop
 * because its size menu must be rebuilt whenever the font menu changes; the other two share
 * RunUntil.
 */
#include "dialogs/text_win_dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <initializer_list>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/menus.h"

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
    // Hits on items outside the list, such as the switches of the find dialog, only go round the
    // loop again.
    if (std::find(ends.begin(), ends.end(), hit) != ends.end()) return hit;
  }
}

constexpr int16_t kFontPopup = 6;
constexpr int16_t kSizePopup = 8;
constexpr int16_t kMinSize = 9;
constexpr int16_t kMaxSize = 36;

// The size pop-up: every size from 9 to 36 the font has ("%d", sizes below 10 followed by two
// blanks), the first not below size chosen (the first entry when none).
void FillSizePopup(int16_t font, int16_t size) {
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kSizePopup, &control);
  if (menu == nullptr || control == nullptr) return;
  // Deleted from the last entry down, so the numbers of the entries still to go do not shift.
  for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
  int16_t chosen = 0;
  for (int16_t s = kMinSize; s <= kMaxSize; ++s) {
    if (!tb::RealFont(font, s)) continue;
    char text[16];
    std::snprintf(text, sizeof text, s < 10 ? "%d  " : "%d", s);
    // AppendMenu gives some characters a special meaning, so a blank entry goes in first and
    // SetMenuItemText then sets its text literally.
    static const unsigned char kPlaceholder[] = {1, ' '};
    tb::AppendMenu(menu, kPlaceholder);
    tb::Str255 p{};
    p[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    tb::SetMenuItemText(menu, tb::CountMItems(menu), p);
    // Sizes rise, so the first match is the nearest one not below size: with 9, 10, 12 and 18 in
    // the menu, 11 chooses entry 3. A size above them all leaves 0 here.
    if (chosen == 0 && s >= size) chosen = tb::CountMItems(menu);
  }
  const int16_t count = tb::CountMItems(menu);
  // The range is set before the value, because a control limits its value to the range it has at
  // that moment.
  tb::SetControlMinimum(control, count > 0 ? 1 : 0);
  tb::SetControlMaximum(control, count);
  tb::SetControlValue(control, count == 0 ? 0 : chosen == 0 ? 1 : chosen);
}

// The size of the size pop-up's chosen entry, fallback when none is chosen.
int16_t ChosenSize(int16_t fallback) {
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kSizePopup, &control);
  if (menu == nullptr || control == nullptr) return fallback;
  const int16_t entry = tb::GetControlValue(control);
  if (entry < 1 || entry > tb::CountMItems(menu)) return fallback;
  tb::Str255 p{};
  tb::GetMenuItemText(menu, entry, p);
  const std::string text(reinterpret_cast<const char*>(p + 1), p[0]);
  // strtol stops at the padding blanks, so "9  " gives 9; the clamp comes before the narrowing to
  // 16 bits.
  return static_cast<int16_t>(std::clamp<long>(std::strtol(text.c_str(), nullptr, 10), 0, 999));
}

// The font of the font pop-up's chosen entry (its place in the font list).
bool ChosenFont(int16_t* font) {
  // Menu entries count from 1, the font list from 0.
  const int32_t entry = GetDItemLong(kFontPopup);
  char name[256] = {};
  return entry >= 1 && entry <= INT16_MAX && GetFontListEntry(static_cast<int16_t>(entry - 1), font, name);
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
  tb::DialogPtr d = GetCurrDlgWin();
  tb::ControlHandle control = nullptr;
  FillFontMenu(kFontPopup, *font, GetPopupMenuHdl(d, kFontPopup, &control));
  FillSizePopup(*font, *size);
  bool fontChanged = false, sizeChanged = false;
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    if (hit == kFontPopup) {
      // Another font: its sizes, the size chosen kept where the font has it.
      int16_t chosen = 0;
      if (ChosenFont(&chosen)) {
        fontChanged = true;
        // ChosenSize runs as an argument, so it reads the old menu before FillSizePopup empties
        // it.
        FillSizePopup(chosen, ChosenSize(*size));
      }
    } else if (hit == kSizePopup) {
      sizeChanged = true;
    }
  }
  if (hit == 1) {
    *number = std::clamp<int32_t>(GetDItemLong(4), 1, 32);
    int16_t chosen = 0;
    if (fontChanged && ChosenFont(&chosen)) *font = chosen;
    // A new font rebuilds the size menu, so its size counts as changed too. With neither touched,
    // *size stays even if the menu shows another: 11 shown as 12 remains 11. The fallback 0 fails
    // the range test and also keeps *size.
    if (fontChanged || sizeChanged) {
      const int16_t s = ChosenSize(0);
      if (s >= kMinSize && s <= kMaxSize) *size = s;
    }
  }
  CloseDlg();
  return hit == 1;
}

int16_t TextPageDlg(TextPageValues* values) {
  if (values == nullptr) return 2;
  if (OpenDlg(kFindDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    // A dialog that can't open answers like Cancel, so the caller needs no separate case.
    return 2;
  }
  // Ends both texts within their 256 bytes before they are read as C strings; this happens even if
  // the user then cancels.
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
