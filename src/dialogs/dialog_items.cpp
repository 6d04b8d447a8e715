/*
 * Reads and changes the items of the current dialog: values, limits, texts, dimming, visibility,
 * place, size, font and procedures, and builds its lists and text boxes. Most calls fetch the item
 * with Get, then choose by its kind and write both to the toolbox object and to the item's record,
 * so the two have to stay in step. Setting a value also sets the record's changed flag, except
 * while the dialog is being set up, and can call the item's procedure, which may in turn set other
 * items. Lists, text boxes and edit frames keep rectangles of their own, so moving, sizing or
 * hiding an item has to carry those along. The drawing functions at the end take the dialog as a
 * parameter, because the window to draw need not be the current one.
 */
#include "dialogs/dialog_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/string_lists.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/number_fields.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/system_info.h"

namespace {

// An item whose left edge lies beyond this counts as hidden; 8192 itself still counts as visible.
constexpr int16_t kHiddenEdge = 8192;
// Lists and text boxes move this far to the right to hide and the same way back to show, so a view
// at 20 goes to 16404 and returns exactly to 20.
constexpr int16_t kHideShift = 16384;
// Buffer size for one item text, 255 bytes and the ending zero.
constexpr size_t kTextRoom = 256;

// A snapshot of one item as Get found it. The record pointer leads to the live record, but type,
// handle and rectangle are copies, so a later SetDialogItem does not show up in them.
struct Item {
  tb::DialogPtr dialog = nullptr;
  DlgItemRec* rec = nullptr;
  int16_t type = 0;  // as stored
  int16_t kind = 0;  // without the disable bit
  tb::Handle handle = nullptr;
  tb::Rect rect{};
};

// The current dialog's item; its record is nil when the dialog has no records (or no such item).
bool Get(int16_t item, Item* it) {
  // A true result only promises that the item exists; callers that need the record still have to
  // test it for nil. On false the caller's Item is left as it was.
  const DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr || item < 1 || item > tb::CountDITL(info->dialog)) return false;
  it->dialog = info->dialog;
  it->rec = DItemRec(item);
  tb::GetDialogItem(it->dialog, item, &it->type, &it->handle, &it->rect);
  // With the bit removed, a disabled edit field (16 + 128 = 144) still matches editText (16) in
  // the switches below.
  it->kind = static_cast<int16_t>(it->type & ~tb::itemDisable);
  return true;
}

// The handle of an item is a control only for these four kinds. For a user item it is the draw
// procedure and for a text item the text, so the cast must not be made for them.
tb::ControlHandle ControlOfItem(const Item& it) {
  switch (it.kind) {
    case tb::ctrlItem + tb::btnCtrl:
    case tb::ctrlItem + tb::chkCtrl:
    case tb::ctrlItem + tb::radCtrl:
    case tb::ctrlItem + tb::resCtrl: return reinterpret_cast<tb::ControlHandle>(it.handle);
    default: return nullptr;
  }
}

// Without a current dialog the answer is false.
bool SettingUp() {
  const DlgInfo* info = CurrDlgInfo();
  return info != nullptr && info->settingUp != 0;
}

// Values filled in while the dialog is being set up are its starting state and do not count as
// changes.
void MarkChanged(int16_t item) {
  if (SettingUp()) return;
  if (DlgItemRec* rec = DItemRec(item); rec != nullptr) rec->changed = 1;
}

// The setting-up state is not looked at here, so a procedure can also run for the first values of
// a dialog.
void CallItemProc(int16_t item, double oldValue, double newValue) {
  const DlgItemRec* rec = DItemRec(item);
  if (rec != nullptr && rec->itemProc != nullptr) rec->itemProc(item, oldValue, newValue);
}

// Drops the fraction and clamps to the 16-bit range: 40000 becomes 32767 and -1.9 becomes -1. The
// negated comparison also catches a value that is not a number, which becomes -32768 instead of
// reaching the cast, where the result would be undefined.
int16_t ToShort(double v) {
  if (!(v > -32768.0)) return -32768;
  if (!(v < 32767.0)) return 32767;
  return static_cast<int16_t>(v);
}

// Same clamping as ToShort for 32 bits; a value that is not a number becomes INT32_MIN.
int32_t ToLong(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// A positive outset grows the rectangle, since InsetRect shrinks it by positive amounts. Edit
// fields pass 3 to take in the border around their frame. Hidden items are skipped, as nothing of
// them shows.
void InvalIn(tb::DialogPtr dialog, tb::Rect r, int16_t outset) {
  if (r.left > kHiddenEdge) return;
  tb::InsetRect(&r, static_cast<int16_t>(-outset), static_cast<int16_t>(-outset));
  InDlgPort(dialog, [&] { tb::InvalRect(&r); });
}

// The Windows color holds red in its lowest byte. Multiplying by 0x101 spreads 8 bits over 16, so
// 0x80 becomes 0x8080 and 0xFF becomes full 0xFFFF.
tb::RGBColor SysRGB(int index) {
  const w32::COLORREF c = w32::GetSysColor(index);
  return tb::RGBColor{static_cast<uint16_t>((c & 0xFF) * 0x101), static_cast<uint16_t>(((c >> 8) & 0xFF) * 0x101),
                      static_cast<uint16_t>(((c >> 16) & 0xFF) * 0x101)};
}

bool IsNumberKind(int16_t kind) { return kind == kNumInt || kind == kNumNonNegInt || kind == kNumReal; }

// The Dialog Manager's own text record of a dialog.
tb::TEHandle DialogTE(tb::DialogPtr dialog) { return reinterpret_cast<tb::DialogPeek>(dialog)->textH; }

// Moves a list's view, scroll bar and port area with its item.
void ShiftList(tb::ListHandle list, int16_t dh, int16_t dv) {
  // The scroll bar is a control with its own rectangle and does not follow rView. MoveControl
  // wants the new corner, not a distance, so the shift is added to the present one.
  if (list == nullptr || *list == nullptr) return;
  tb::OffsetRect(&(**list).rView, dh, dv);
  if (tb::ControlHandle bar = (**list).vScroll; bar != nullptr) {
    tb::MoveControl(bar, static_cast<int16_t>((**bar).contrlRect.left + dh), static_cast<int16_t>((**bar).contrlRect.top + dv));
  }
}

// Both rectangles move by the same amount, because their difference is how far the text is
// scrolled.
void ShiftText(tb::TEHandle te, int16_t dh, int16_t dv) {
  if (te == nullptr || *te == nullptr) return;
  tb::OffsetRect(&(**te).destRect, dh, dv);
  tb::OffsetRect(&(**te).viewRect, dh, dv);
}

}  // namespace

// The Dialog Manager counts the field being edited from 0 and stores -1 for none, so adding 1
// gives the item number, or 0 when no field is active.
int16_t CurrEditField(tb::DialogPtr dialog) {
  if (dialog == nullptr || !tb::IsDialog(dialog)) return 0;
  return static_cast<int16_t>(reinterpret_cast<tb::DialogPeek>(dialog)->editField + 1);
}

// A range is widened to the whole text, while a plain insertion point stays where it is. Nothing
// happens unless the item is the field being edited.
void SelectWholeIfRange(tb::DialogPtr dialog, int16_t item) {
  tb::TEHandle te = dialog != nullptr ? DialogTE(dialog) : nullptr;
  if (te == nullptr || CurrEditField(dialog) != item || (**te).selStart == (**te).selEnd) return;
  tb::TESetSelect(0, tb::kTEMaxLength, te);
}

// Works on the current port, so it belongs in the same port in which the font was changed.
void RestoreStdTextState() {
  tb::TextFont(0);
  tb::TextSize(emu::FontSize_12);
  tb::TextFace(0);
}

tb::Rect DItemRectOf(tb::DialogPtr dialog, int16_t item) {
  tb::Rect r{0, 0, 0, 0};
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(dialog, item, &type, &h, &r);
  return r;
}

// Goes by the position alone; the record's hidden flag is not consulted.
bool IsDItemVisible(tb::DialogPtr dialog, int16_t item) { return DItemRectOf(dialog, item).left <= kHiddenEdge; }

// ---- Values and limits ----

void SetDItemValue(int16_t item, bool callProc, double value) {
  // Sets the value in the form the kind of item needs. Lists take a row, controls a whole number,
  // number fields a number that is also written out as text; other kinds ignore the call.
  Item it;
  if (!Get(item, &it) || it.rec == nullptr) return;
  const bool settingUp = SettingUp();
  switch (it.kind) {
    case tb::userItem: {
      const int16_t row = ToShort(std::trunc(value));
      // The row kept in the record is compared, not the selection in the list. A negative row
      // means no selection, and callProc has no effect on lists.
      if (row == it.rec->listSel) return;
      it.rec->listSel = row;
      if (tb::ListHandle list = it.rec->listHandle; list != nullptr) {
        tb::Cell c{0, 0};
        // The search starts at the first cell and finds the topmost selected row, which has to be
        // cleared before the new one is set.
        if (tb::LGetSelect(tb::kTrue, &c, list)) tb::LSetSelect(tb::kFalse, c, list);
        if (row >= 0) tb::LSetSelect(tb::kTrue, tb::Cell{row, 0}, list);
        MarkChanged(item);
      }
      return;
    }
    case tb::ctrlItem + tb::chkCtrl:
    case tb::ctrlItem + tb::radCtrl:
    case tb::ctrlItem + tb::resCtrl: {
      tb::ControlHandle c = ControlOfItem(it);
      const int16_t old = tb::GetControlValue(c);
      const int16_t now = ToShort(std::trunc(value));
      tb::SetControlValue(c, now);
      // During setup an unchanged value still goes on, so the procedure runs once for the starting
      // value and can bring dependent items into line.
      if (!settingUp && old == now) return;
      // A button turned on turns the others of its radio group off.
      const int16_t group = it.kind == tb::ctrlItem + tb::resCtrl ? 0 : it.rec->radioGroup;
      // Group 0 means that the button belongs to no group, and turning a button off leaves the
      // others alone. With 5, 6 and 7 in one group and 5 on, turning 7 on marks all three as
      // changed, calls the procedure of 5 with 1 and 0, and calls that of 7 last.
      if (now != 0 && group != 0) {
        const int16_t count = tb::CountDITL(it.dialog);
        for (int16_t other = 1; other <= count; ++other) {
          Item o;
          if (other == item || !Get(other, &o) || o.rec == nullptr || o.rec->radioGroup != group) continue;
          if (o.kind != tb::ctrlItem + tb::chkCtrl && o.kind != tb::ctrlItem + tb::radCtrl) continue;
          MarkChanged(other);
          tb::ControlHandle oc = ControlOfItem(o);
          if (tb::GetControlValue(oc) != 0) {
            tb::SetControlValue(oc, 0);
            if (callProc) CallItemProc(other, 1, 0);
          }
        }
      }
      MarkChanged(item);
      if (callProc) CallItemProc(item, old, value);
      return;
    }
    case tb::editText: {
      double old = 0, now = 0;
      if (IsNumberKind(it.rec->numKind)) {
        char text[kTextRoom];
        if (it.rec->numKind == kNumReal) {
          // Tiny remainders of a calculation become a true zero, so 0.000003 is stored and shown
          // as 0.
          if (std::fabs(value) < 0.00001) value = 0;
          old = it.rec->value.d;
          it.rec->value.d = value;
          now = value;
          FormatDlgNumber(text, it.rec->format, value);
        } else {
          old = it.rec->value.l;
          it.rec->value.l = ToLong(std::trunc(value));
          now = it.rec->value.l;
          std::snprintf(text, sizeof text, "%d", it.rec->value.l);
        }
        // SetDItemText changes only the text, so the number has to be stored in the record
        // separately, as done above.
        SetDItemText(item, text);
        SelectWholeIfRange(it.dialog, item);
      }
      // Numbers count as equal within a relative tolerance: 100 and 100.0000001 differ by 1e-7,
      // less than 200 * 1e-8 = 2e-6, so no procedure is called. The text has been rewritten by
      // then, so an unchanged number still gets its standard form back.
      if (!settingUp && std::fabs(old - now) < (std::fabs(old) + std::fabs(now)) * 1e-8) return;
      MarkChanged(item);
      if (callProc) CallItemProc(item, old, now);
      return;
    }
    default: return;
  }
}

// A list answers with the row in its record and a number field with its stored number, so digits
// still being typed do not count until they are taken over. The 0 for a missing item or a text
// field looks the same as a real 0.
double GetDItemValue(int16_t item) {
  Item it;
  if (!Get(item, &it)) return 0;
  switch (it.kind) {
    case tb::userItem: return it.rec != nullptr ? it.rec->listSel : 0;
    case tb::ctrlItem + tb::chkCtrl:
    case tb::ctrlItem + tb::radCtrl:
    case tb::ctrlItem + tb::resCtrl: return tb::GetControlValue(ControlOfItem(it));
    case tb::editText:
      if (it.rec == nullptr || it.rec->numKind == kNumText) return 0;
      return it.rec->numKind == kNumReal ? it.rec->value.d : it.rec->value.l;
    default: return 0;
  }
}

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3 and 0.4 gives 0.
int32_t GetDItemLong(int16_t item) {
  const double v = GetDItemValue(item);
  return ToLong(v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

namespace {

// A control keeps its own limits in 16 bits, a number field keeps them in the record. The number
// already in a field is not checked against a new limit here.
void SetLimit(int16_t item, double value, bool max) {
  Item it;
  if (!Get(item, &it)) return;
  if (it.kind == tb::ctrlItem + tb::resCtrl) {
    const int16_t v = ToShort(std::trunc(value));
    if (max) tb::SetControlMaximum(ControlOfItem(it), v);
    else tb::SetControlMinimum(ControlOfItem(it), v);
    return;
  }
  if (it.kind != tb::editText || it.rec == nullptr || !IsNumberKind(it.rec->numKind)) return;
  DItemNum& limit = max ? it.rec->maxVal : it.rec->minVal;
  if (it.rec->numKind == kNumReal) limit.d = value;
  else limit.l = ToLong(std::trunc(value));
}

// The numeric kind decides which member of the limit is read, and SetLimit has to write the same
// one.
double GetLimit(int16_t item, bool max) {
  Item it;
  if (!Get(item, &it)) return 0;
  if (it.type == tb::ctrlItem + tb::resCtrl) {
    tb::ControlHandle c = ControlOfItem(it);
    return max ? tb::GetControlMaximum(c) : tb::GetControlMinimum(c);
  }
  if (it.type != tb::editText || it.rec == nullptr || !IsNumberKind(it.rec->numKind)) return 0;
  const DItemNum& limit = max ? it.rec->maxVal : it.rec->minVal;
  return it.rec->numKind == kNumReal ? limit.d : limit.l;
}

// These kinds hold something that can change; push buttons and static texts do not.
bool HasChangedFlag(int16_t kind) {
  return kind == tb::userItem || kind == tb::ctrlItem + tb::chkCtrl || kind == tb::ctrlItem + tb::radCtrl ||
         kind == tb::ctrlItem + tb::resCtrl || kind == tb::editText;
}

}  // namespace

void SetDItemMin(int16_t item, double value) { SetLimit(item, value, false); }
void SetDItemMax(int16_t item, double value) { SetLimit(item, value, true); }
double GetDItemMin(int16_t item) { return GetLimit(item, false); }
double GetDItemMax(int16_t item) { return GetLimit(item, true); }

// A missing item or one of a kind without a flag counts as changed, so false comes only from a
// kind that is tracked.
bool IsDItemChanged(int16_t item) {
  Item it;
  if (!Get(item, &it)) return true;
  if (!HasChangedFlag(it.kind)) return true;
  return it.rec != nullptr && it.rec->changed != 0;
}

// Makes the present state the new starting point for IsDItemChanged.
void ClearDItemsChanged() {
  const DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr) return;
  for (int16_t item = 1; item <= info->itemCount; ++item) {
    if (HasChangedFlag(DItemKindOf(info->dialog, item))) DItemRec(item)->changed = 0;
  }
}

// ---- Texts ----

void SetDItemText(int16_t item, const char* text) {
  // Replaces the shown text only: the changed flag, the stored number and the item's procedure are
  // left alone. Nil counts as an empty text.
  Item it;
  if (!Get(item, &it)) return;
  if (text == nullptr) text = "";
  char shown[kTextRoom];
  // The cut falls between characters, so a two-byte character at the limit is dropped whole and
  // not split.
  const size_t n = CutAtCharBoundary(text, std::strlen(text), kTextRoom - 1);
  std::memcpy(shown, text, n);
  shown[n] = 0;
  const bool textItem = it.kind == tb::statText || it.kind == tb::editText;
  if (it.kind == tb::editText && it.rec != nullptr && it.rec->hiddenEntry != 0) {
    // The real text is kept (69 characters at most); the field shows one fill character for each.
    const size_t kept = CutAtCharBoundary(shown, n, kHiddenTextRoom - 1);
    std::memcpy(it.rec->hiddenText, shown, kept);
    it.rec->hiddenText[kept] = 0;
    // The copy above has to come first, because this overwrites the same buffer. With the fill
    // character * the text "abc" is kept as it is and shown as "***".
    std::memset(shown, it.rec->fillChar, kept);
    shown[kept] = 0;
  }
  // A dimmed item is not drawn at once; its area is invalidated and the next update draws it. For
  // an edit field that area is the frame, which is larger than the text.
  if (textItem && it.rec != nullptr && it.rec->grayed != 0) {
    tb::setdialogitemtext(it.handle, shown);
    InvalIn(it.dialog, it.kind == tb::editText ? it.rec->frameRect : it.rect, 0);
  } else if (textItem) {
    // The field being edited is shown through the dialog's own text record, which has to be fitted
    // to the new text. The old text is erased first, or its end would remain beside a shorter one.
    if (it.kind == tb::editText && CurrEditField(it.dialog) == item) {
      tb::setdialogitemtext(it.handle, shown);
      InDlgPort(it.dialog, [&] {
        EraseDItemRect(&it.rect);
        FitDlgTEToItem(it.dialog, item);
        if (tb::TEHandle te = DialogTE(it.dialog); te != nullptr) tb::TEUpdate(&(**te).viewRect, te);
      });
    } else {
      // The item's font has to be in force before the text is set; the standard font is put back
      // below.
      if (it.rec != nullptr) ApplyDItemFont(it.dialog, item, it.rec->fontNum, it.rec->fontSize);
      tb::setdialogitemtext(it.handle, shown);
    }
    RestoreStdTextState();
  } else if (it.kind == tb::ctrlItem + tb::resCtrl) {
    // Only this kind of control takes its title from here. SetDlgCtlTitle also covers buttons,
    // check boxes and radio buttons.
    tb::setcontroltitle(ControlOfItem(it), shown);
  }
}

// A Pascal string has at most 255 bytes, so it fits the buffer with its ending zero.
void SetDItemPText(int16_t item, tb::StringPtr text) {
  char c[kTextRoom];
  tb::CopyPascalStringToC(text, c);
  SetDItemText(item, c);
}

void GetDItemText(int16_t item, char* text) {
  // The caller's buffer needs room for 256 bytes. It holds an empty text when the item is missing
  // or is not a text item.
  if (text == nullptr) return;
  text[0] = 0;
  Item it;
  if (!Get(item, &it)) return;
  // The item itself contains only fill characters, so the real text comes from the record.
  if (it.kind == tb::editText && it.rec != nullptr && it.rec->hiddenEntry != 0) {
    std::snprintf(text, kTextRoom, "%s", it.rec->hiddenText);
    return;
  }
  if (it.kind == tb::statText || it.kind == tb::editText) tb::getdialogitemtext(it.handle, text);
}

void GetDItemPText(int16_t item, tb::StringPtr text) {
  char c[kTextRoom];
  GetDItemText(item, c);
  tb::CopyCStringToPascal(c, text);
}

// Tells by its result whether the item hides its entry. On false the buffer is not touched, so a
// caller can keep the text it already has.
bool GetHiddenDItemText(int16_t item, int16_t itemType, char* text) {
  Item it;
  if ((itemType & ~tb::itemDisable) != tb::editText || text == nullptr || !Get(item, &it) || it.rec == nullptr ||
      it.rec->hiddenEntry == 0) {
    return false;
  }
  std::snprintf(text, kTextRoom, "%s", it.rec->hiddenText);
  return true;
}

void GetDItemCtlTitle(int16_t item, char* title) {
  if (title == nullptr) return;
  title[0] = 0;
  Item it;
  if (Get(item, &it) && ControlOfItem(it) != nullptr) tb::getcontroltitle(ControlOfItem(it), title);
}

// Works on the dialog passed in and needs no item records. The four control kinds have neighboring
// numbers, so a range test is enough.
void SetDlgCtlTitle(tb::DialogPtr dialog, int16_t item, const char* title) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(dialog, item, &type, &h, nullptr);
  const int16_t kind = static_cast<int16_t>(type & ~tb::itemDisable);
  if (h != nullptr && kind >= tb::ctrlItem && kind <= tb::ctrlItem + tb::resCtrl) {
    tb::setcontroltitle(reinterpret_cast<tb::ControlHandle>(h), title != nullptr ? title : "");
  }
}

// Switches only the way later texts are handled; the text in the field stays as it is. Set the
// mode before the text, so that SetDItemText can keep the real one. A call that does not change
// the mode also leaves the fill character alone.
void SetDItemHiddenEntry(int16_t item, bool on, char fill) {
  Item it;
  if (!Get(item, &it) || it.kind != tb::editText || it.rec == nullptr) return;
  if ((it.rec->hiddenEntry != 0) == on) return;
  it.rec->hiddenEntry = on ? 1 : 0;
  it.rec->fillChar = fill;
}

// ---- States and geometry ----

bool IsDItemGrayed(int16_t item) {
  Item it;
  return Get(item, &it) && it.rec != nullptr && it.rec->grayed != 0;
}

// Does nothing when the item is already in the wanted state, which spares a redraw.
void GrayDItem(int16_t item, bool dim) {
  Item it;
  if (!Get(item, &it) || it.rec == nullptr || (it.rec->grayed != 0) == dim) return;
  it.rec->grayed = dim ? 1 : 0;
  switch (it.kind) {
    case tb::ctrlItem + tb::btnCtrl:
    case tb::ctrlItem + tb::chkCtrl:
    case tb::ctrlItem + tb::radCtrl:
    // A highlight of 255 makes a control inactive and 0 makes it normal again.
    case tb::ctrlItem + tb::resCtrl: tb::HiliteControl(ControlOfItem(it), dim ? 255 : 0); break;
    case tb::editText:
      EnableDItemWindow(it.dialog, item, dim);
      InvalIn(it.dialog, it.rec->frameRect, 3);
      break;
    default:
      EnableDItemWindow(it.dialog, item, dim);
      InvalIn(it.dialog, it.rect, 0);
      break;
  }
}

void HideDItem(int16_t item, bool hide) {
  Item it;
  if (!Get(item, &it)) return;
  const bool hidden = it.rect.left > kHiddenEdge;
  // Edit fields go by the flag in their record, which MoveDItem and SizeDItem read too; other
  // items go by their position.
  if (it.kind == tb::editText && it.rec != nullptr) {
    if ((it.rec->hidden != 0) == hide) return;
    it.rec->hidden = hide ? 1 : 0;
  } else if (hide == hidden) {
    return;
  }
  if (it.kind == tb::userItem && it.rec != nullptr && hide != hidden) {
    const int16_t dh = hide ? kHideShift : static_cast<int16_t>(-kHideShift);
    // The toolbox moves only the item, so the list or text record that draws in it has to be
    // shifted here.
    if (it.rec->listHandle != nullptr) ShiftList(it.rec->listHandle, dh, 0);
    if (it.rec->teHandle != nullptr) {
      ShiftText(it.rec->teHandle, dh, 0);
      // The scroll bars of a text box are dialog items of their own and have to be hidden and
      // shown with it. The bar of a list has already moved in ShiftList.
      for (int16_t bar : {it.rec->vScrollItem, it.rec->hScrollItem}) {
        if (bar <= 0) continue;
        if (hide) tb::HideDialogItem(it.dialog, bar);
        else tb::ShowDialogItem(it.dialog, bar);
      }
    }
  }
  if (hide) tb::HideDialogItem(it.dialog, item);
  else tb::ShowDialogItem(it.dialog, item);
}

void MoveDItem(int16_t item, int16_t dh, int16_t dv) {
  Item it;
  if ((dh == 0 && dv == 0) || !Get(item, &it)) return;
  tb::Rect moved = it.rect;
  tb::OffsetRect(&moved, dh, dv);
  // The snapshot still holds the old rectangle after this call, and the cases below need it to
  // invalidate the place the item leaves.
  tb::SetDialogItem(it.dialog, item, it.type, it.handle, &moved);
  it.rec = DItemRec(item);
  switch (it.kind) {
    case tb::userItem:
      InvalIn(it.dialog, it.rect, 0);
      InvalIn(it.dialog, moved, 0);
      if (it.rec != nullptr && it.rec->listHandle != nullptr) ShiftList(it.rec->listHandle, dh, dv);
      if (it.rec != nullptr && it.rec->teHandle != nullptr) {
        ShiftText(it.rec->teHandle, dh, dv);
        const int16_t v = it.rec->vScrollItem, h = it.rec->hScrollItem;
        // The nested call ends in the control case below, since a bar is a control and has no bars
        // of its own.
        if (v > 0) MoveDItem(v, dh, dv);
        if (h > 0) MoveDItem(h, dh, dv);
      }
      break;
    case tb::ctrlItem + tb::btnCtrl:
    case tb::ctrlItem + tb::chkCtrl:
    case tb::ctrlItem + tb::radCtrl:
    case tb::ctrlItem + tb::resCtrl: tb::MoveControl(ControlOfItem(it), moved.left, moved.top); break;
    case tb::editText:
      if (it.rec == nullptr) break;
      // The frame has its own rectangle and is invalidated before and after the shift. It moves
      // for a hidden field as well, so that it is right when the field is shown again.
      if (it.rec->hidden == 0) InvalIn(it.dialog, it.rec->frameRect, 3);
      tb::OffsetRect(&it.rec->frameRect, dh, dv);
      if (it.rec->hidden == 0) InvalIn(it.dialog, it.rec->frameRect, 3);
      break;
    default:
      InvalIn(it.dialog, it.rect, 0);
      InvalIn(it.dialog, moved, 0);
      break;
  }
}

void SizeDItem(int16_t item, int16_t dw, int16_t dh) {
  // The amounts are differences added to the right and bottom edges; the top left corner stays.
  Item it;
  if ((dw == 0 && dh == 0) || !Get(item, &it)) return;
  tb::Rect sized = it.rect;
  sized.right = static_cast<int16_t>(sized.right + dw);
  sized.bottom = static_cast<int16_t>(sized.bottom + dh);
  tb::SetDialogItem(it.dialog, item, it.type, it.handle, &sized);
  it.rec = DItemRec(item);
  switch (it.kind) {
    case tb::userItem:
      InvalIn(it.dialog, it.rect, 0);
      InvalIn(it.dialog, sized, 0);
      if (it.rec != nullptr && it.rec->listHandle != nullptr) {
        tb::ListHandle list = it.rec->listHandle;
        // The view is smaller than the item by the frame and the scroll bar. Adding the
        // differences to its own size keeps those margins: a view 100 wide with dw 20 becomes 120.
        const tb::Rect view = (**list).rView;
        tb::LSize(static_cast<int16_t>(view.right - view.left + dw), static_cast<int16_t>(view.bottom - view.top + dh), list);
      }
      if (it.rec != nullptr && it.rec->teHandle != nullptr) {
        tb::TEHandle te = it.rec->teHandle;
        tb::TESetSelect(0, 0, te);
        (**te).destRect.right = static_cast<int16_t>((**te).destRect.right + dw);
        (**te).destRect.bottom = static_cast<int16_t>((**te).destRect.bottom + dh);
        (**te).viewRect.right = static_cast<int16_t>((**te).viewRect.right + dw);
        (**te).viewRect.bottom = static_cast<int16_t>((**te).viewRect.bottom + dh);
        const int16_t v = it.rec->vScrollItem, h = it.rec->hScrollItem;
        if (v > 0) {
          // The bar's procedure scrolls the text back to its start, from value 5 by 4 lines down.
          // This comes before the line breaks are recalculated, so that text and bar both begin
          // again at the top.
          SetDItemValue(v, true, 1);
          // Each bar grows only along its own direction.
          SizeDItem(v, 0, dh);
        }
        if (h > 0) {
          SetDItemValue(h, true, 1);
          SizeDItem(h, dw, 0);
        }
        // A new width changes the line breaks, so they are worked out again once both rectangles
        // have their final size.
        tb::TECalText(te);
      }
      break;
    case tb::ctrlItem + tb::btnCtrl:
    case tb::ctrlItem + tb::chkCtrl:
    case tb::ctrlItem + tb::radCtrl:
    case tb::ctrlItem + tb::resCtrl:
      tb::SizeControl(ControlOfItem(it), static_cast<int16_t>(sized.right - sized.left),
                      static_cast<int16_t>(sized.bottom - sized.top));
      break;
    case tb::editText:
      if (it.rec == nullptr) break;
      if (it.rec->hidden == 0) InvalIn(it.dialog, it.rec->frameRect, 3);
      it.rec->frameRect.right = static_cast<int16_t>(it.rec->frameRect.right + dw);
      it.rec->frameRect.bottom = static_cast<int16_t>(it.rec->frameRect.bottom + dh);
      if (it.rec->hidden == 0) InvalIn(it.dialog, it.rec->frameRect, 3);
      break;
    default:
      InvalIn(it.dialog, it.rect, 0);
      InvalIn(it.dialog, sized, 0);
      break;
  }
}

void InvalDItem(int16_t item) {
  Item it;
  if (Get(item, &it)) InvalIn(it.dialog, it.rect, 0);
}

void SetDItemRef(int16_t item, int32_t value) {
  Item it;
  if (Get(item, &it) && ControlOfItem(it) != nullptr) tb::SetControlReference(ControlOfItem(it), value);
}

// ---- Fonts ----

void ApplyDItemFont(tb::DialogPtr dialog, int16_t item, int16_t font, int16_t size) {
  // SetDialogItemFont gets no font of its own, so font and size are set in the port first. They
  // stay set there, and callers put the standard font back afterwards.
  tb::TextFont(font);
  tb::TextSize(size);
  emu::SetDialogItemFont(dialog, item);
}

// The item number serves as the identifier of the child window. Note the sense of the last
// parameter: true disables the window.
void EnableDItemWindow(tb::DialogPtr dialog, int16_t item, bool dim) {
  w32::EnableWindow(w32::GetDlgItem(w32::GetWindowHWND(dialog), item), dim ? 0 : 1);
}

void SetDItemFont(int16_t item, int16_t font, int16_t size) {
  Item it;
  if (!Get(item, &it) || it.rec == nullptr || (it.kind != tb::statText && it.kind != tb::editText)) return;
  it.rec->fontNum = font;
  it.rec->fontSize = size;
  tb::GrafPtr port;
  tb::GetPort(&port);
  // With another port current only the record is updated. SetDItemText and FitDlgTEToItem read the
  // font from there later.
  if (port != it.dialog) return;
  ApplyDItemFont(it.dialog, item, font, size);
  if (it.kind == tb::editText && CurrEditField(it.dialog) == item) {
    EraseDItemRect(&it.rect);
    FitDlgTEToItem(it.dialog, item);
    if (tb::TEHandle te = DialogTE(it.dialog); te != nullptr) tb::TEUpdate(&(**te).viewRect, te);
  } else {
    RedrawDItem(it.dialog, item);
  }
  RestoreStdTextState();
}

// Font 0 is the system font and font 1 the application font.
void SetDItemStdFont(int16_t item) { SetDItemFont(item, 0, emu::FontSize_12); }
void SetDItemAppFont(int16_t item) { SetDItemFont(item, 1, emu::FontSize_12); }
void SetDItemSmallFont(int16_t item) { SetDItemFont(item, 1, emu::FontSize_9); }
void SetDItemNumberFont(int16_t item) { SetDItemFont(item, 1, emu::FontSizeNumET_9); }

// A text box keeps its font in its text record and not in the item record. For other items the
// results are left untouched, so callers should give them starting values.
void GetDItemFont(int16_t item, int16_t* font, int16_t* size) {
  Item it;
  if (!Get(item, &it) || it.rec == nullptr) return;
  if (it.kind == tb::statText || it.kind == tb::editText) {
    if (font != nullptr) *font = it.rec->fontNum;
    if (size != nullptr) *size = it.rec->fontSize;
  } else if (it.kind == tb::userItem && it.rec->teHandle != nullptr) {
    if (font != nullptr) *font = (**it.rec->teHandle).txFont;
    if (size != nullptr) *size = (**it.rec->teHandle).txSize;
  }
}

// ---- Procedures ----

void SetDItemProc(int16_t item, DItemProc proc) {
  Item it;
  if (!Get(item, &it) || it.rec == nullptr) return;
  const int16_t t = it.type;
  if (t != tb::ctrlItem + tb::chkCtrl && t != tb::ctrlItem + tb::radCtrl && t != tb::ctrlItem + tb::resCtrl &&
      t != tb::editText) {
    return;
  }
  // Nil removes a procedure by putting the empty one in its place.
  it.rec->itemProc = proc != nullptr ? proc : EmptyDItemProc;
}

void SetDItemDrawProc(int16_t item, tb::UserItemProcPtr proc) {
  Item it;
  if (!Get(item, &it) || it.rec == nullptr || it.kind != tb::userItem || proc == nullptr) return;
  it.rec->drawProc = proc;
  // For a user item the Dialog Manager takes the handle as the draw procedure, so it is set there
  // as well as in the record.
  tb::SetDialogItem(it.dialog, item, tb::userItem, reinterpret_cast<tb::Handle>(proc), &it.rect);
}

// ---- Lists and multi-line texts ----

void NewDItemList(int16_t item, int16_t rows, int16_t listDef, int16_t rowHeight, bool single, bool keepSel, bool grow,
                  tb::ListHandle* out) {
  // Nothing is written to the result when the list cannot be made, so the caller should set it to
  // nil beforehand.
  if (out == nullptr) return;
  Item it;
  if (!Get(item, &it) || it.rec == nullptr || it.kind != tb::userItem || rowHeight <= 0) return;
  // Whole rows inside a 1-pixel frame; the scroll bar lies inside the frame on the right.
  tb::Rect frame = it.rect;
  tb::Rect view = frame;
  tb::InsetRect(&view, 1, 1);
  // An item 100 high with rows of 16 has 98 inside, which gives 6 rows, a view of 96 and a frame
  // of 98. An item lower than one row still gets one.
  const int16_t shown = static_cast<int16_t>(std::max(1, (view.bottom - view.top) / rowHeight));
  view.bottom = static_cast<int16_t>(view.top + shown * rowHeight);
  frame.bottom = static_cast<int16_t>(view.bottom + 1);
  view.right = static_cast<int16_t>(view.right - (tb::kScrollBarWidth - 1));
  tb::SetDialogItem(it.dialog, item, tb::userItem, reinterpret_cast<tb::Handle>(GetDlgListDrawProc()), &frame);
  it.rec = DItemRec(item);
  it.rec->drawProc = GetDlgListDrawProc();
  // One column; a negative number of rows gives an empty list.
  const tb::ListBounds bounds{0, 0, static_cast<int16_t>(std::max<int16_t>(rows, 0)), 1};
  const tb::Point cell{rowHeight, static_cast<int16_t>(view.right - view.left - 1)};
  tb::ListHandle list = nullptr;
  InDlgPort(it.dialog, [&] {
    list = tb::lnew(&view, &bounds, &cell, single ? listDef : static_cast<int16_t>(-listDef), it.dialog, tb::kTrue,
                    grow ? tb::kTrue : tb::kFalse, tb::kFalse, tb::kTrue);
  });
  // The frame and the draw procedure are already set here, but DrawDItemList draws nothing while
  // the record has no list.
  if (list == nullptr) return;
  tb::LAutoScroll(list);
  if (single) (**list).selFlags = static_cast<int8_t>(-128);  // one row only
  it.rec = DItemRec(item);
  it.rec->subKind = kUserList;
  // No row is selected yet. With 0 here, a first SetDItemValue for row 0 would be taken as no
  // change and ignored.
  it.rec->listSel = -1;
  it.rec->keepSel = keepSel ? 1 : 0;
  it.rec->listGrow = grow ? 1 : 0;
  it.rec->listHandle = list;
  *out = list;
}

void NewDItemTE(int16_t item, int16_t font, int16_t size, int16_t vItem, int16_t hItem, const char* text,
                tb::TEHandle* out, bool enabled, bool noWrap) {
  Item it;
  if (!Get(item, &it) || it.rec == nullptr || it.kind != tb::userItem) return;
  DlgInfo* info = CurrDlgInfo();
  tb::TEHandle te = nullptr;
  int32_t lines = 1;
  // TENew takes the font and size of the current port, so the dialog's port and the item's font
  // have to be set before it is called.
  InDlgPort(it.dialog, [&] {
    ApplyDItemFont(it.dialog, item, font, size);
    tb::Rect view = it.rect;
    tb::InsetRect(&view, 3, 3);
    tb::Rect dest = view;
    // Extra width for lines that do not wrap; the horizontal bar scrolls across it.
    if (noWrap) dest.right = static_cast<int16_t>(dest.right + 2000);
    // The text box made last becomes the dialog's active one, which DrawDItemTE activates.
    info->teItem = item;
    it.rec->subKind = kUserText;
    it.rec->enabled = enabled ? 1 : 0;
    te = tb::TENew(&dest, &view);
    if (te == nullptr) return;
    (**te).crOnly = static_cast<int16_t>(noWrap ? -1 : 1);
    // At least 1, as the height is divided by it.
    const int16_t line = std::max<int16_t>((**te).lineHeight, 1);
    // Cuts the view to whole lines, so that no half line shows at the bottom: 100 pixels with
    // lines of 16 become 96. The item's rectangle is then set 3 pixels around it, 102 high.
    view.bottom = static_cast<int16_t>(view.top + std::max(1, (view.bottom - view.top) / line) * line);
    (**te).viewRect = view;
    (**te).destRect.bottom = view.bottom;
    tb::Rect around = view;
    tb::InsetRect(&around, -3, -3);
    tb::SetDialogItem(it.dialog, item, tb::userItem, reinterpret_cast<tb::Handle>(GetDlgTextDrawProc()), &around);
    const char* t = text != nullptr ? text : "";
    const int32_t len = static_cast<int32_t>(std::min<size_t>(std::strlen(t), tb::kTEMaxLength));
    tb::TESetText(t, len, te);
    tb::TECalText(te);
    // The insertion point goes to the end of the text, and the record stays inactive until it is
    // drawn.
    tb::TESetSelect(len, len, te);
    tb::TEDeactivate(te);
    lines = (**te).nLines;
    RestoreStdTextState();
  });
  // Without a text record the scroll bars are left as they are and the result is not written.
  if (te == nullptr) return;
  it.rec = DItemRec(item);
  it.rec->teHandle = te;
  it.rec->drawProc = GetDlgTextDrawProc();
  if (out != nullptr) *out = te;
  // A bar number that is 0 or names another kind of item is passed over, and the text then has no
  // bar in that direction.
  auto barOf = [&](int16_t bar, Item* b) {
    return bar > 0 && Get(bar, b) && b->type == tb::ctrlItem + tb::resCtrl && b->rec != nullptr;
  };
  Item b;
  if (barOf(vItem, &b)) {
    tb::ControlHandle c = ControlOfItem(b);
    const tb::Rect view = (**te).viewRect;
    // The 6 stands for the 3-pixel margins above and below the view, so the bar becomes as high as
    // the box around the text.
    const int16_t height = static_cast<int16_t>(view.bottom - view.top + 6);
    if (b.rect.bottom - b.rect.top != height) SizeDItem(vItem, 0, static_cast<int16_t>(height - (b.rect.bottom - b.rect.top)));
    // The bar counts lines from 1. Its values are set directly and before the procedure is
    // installed, so nothing scrolls while it is prepared.
    tb::SetControlMaximum(c, static_cast<int16_t>(std::max<int32_t>(lines, 1)));
    tb::SetControlMinimum(c, 1);
    tb::SetControlValue(c, 1);
    DlgItemRec* vr = DItemRec(vItem);
    vr->itemProc = VScrollDItemTE;
    // The link goes both ways: the bar finds its text here to scroll it, and the text finds its
    // bars to move, size and hide them.
    vr->linkedItem = item;
    DItemRec(item)->vScrollItem = vItem;
  }
  if (barOf(hItem, &b)) {
    tb::ControlHandle c = ControlOfItem(b);
    // At 10 pixels a step the highest value scrolls by 199 * 10 = 1990 pixels, just within the
    // 2000 added for lines that do not wrap.
    tb::SetControlMaximum(c, 200);
    tb::SetControlMinimum(c, 1);
    tb::SetControlValue(c, 1);
    DlgItemRec* hr = DItemRec(hItem);
    hr->itemProc = HScrollDItemTE;
    hr->linkedItem = item;
    DItemRec(item)->hScrollItem = hItem;
  }
}

void VScrollDItemTE(int16_t item, double oldValue, double newValue) {
  const DlgItemRec* bar = DItemRec(item);
  const DlgItemRec* text = bar != nullptr ? DItemRec(bar->linkedItem) : nullptr;
  if (text == nullptr || text->teHandle == nullptr) return;
  // Going down the bar moves the text up, hence the minus sign: from 3 to 5 with lines of 16
  // pixels the text scrolls by -32.
  const double lines = std::trunc(newValue - oldValue);
  tb::TEScroll(0, ToShort(-lines * (**text->teHandle).lineHeight), text->teHandle);
}

void HScrollDItemTE(int16_t item, double oldValue, double newValue) {
  const DlgItemRec* bar = DItemRec(item);
  const DlgItemRec* text = bar != nullptr ? DItemRec(bar->linkedItem) : nullptr;
  if (text == nullptr || text->teHandle == nullptr) return;
  // One step is 10 pixels, so going from 1 to 4 moves the text 30 pixels to the left.
  tb::TEScroll(ToShort(std::trunc(newValue - oldValue) * -10), 0, text->teHandle);
}

// ---- Drawing inside the layer ----

void FitDlgTEToItem(tb::DialogPtr dialog, int16_t item) {
  // Gives the dialog's text record the font and place of one item. It has to run again when the
  // text or the font changes, since both affect the box.
  tb::TEHandle te = DialogTE(dialog);
  const DlgItemRec* rec = DItemRecOf(dialog, item);
  if (te == nullptr || rec == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  InDlgPort(dialog, [&] {
    // The port gets the item's font before anything is measured, because GetFontInfo and TextWidth
    // go by the port and not by the text record.
    tb::TextFont(rec->fontNum);
    tb::TextSize(rec->fontSize);
    tb::FontInfo fi;
    tb::GetFontInfo(&fi);
    const int16_t line = static_cast<int16_t>(fi.ascent + fi.descent + fi.leading);
    (**te).txFont = rec->fontNum;
    (**te).txSize = rec->fontSize;
    (**te).lineHeight = line;
    (**te).fontAscent = fi.ascent;
    tb::Rect box = r;
    // The box is one line high, or as high as the item if that is lower.
    box.bottom = static_cast<int16_t>(box.top + std::min<int32_t>(line, r.bottom - r.top));
    int16_t width = 0;
    if ((**te).hText != nullptr && *(**te).hText != nullptr) width = tb::TextWidth(*(**te).hText, 0, (**te).teLength);
    // The box grows with a text wider than the item, which would otherwise wrap onto a second
    // line: an item 100 wide with a text of 140 gets a box of 140.
    if (width > box.right - box.left) box.right = static_cast<int16_t>(box.left + width);
    (**te).destRect = box;
    (**te).viewRect = box;
    tb::TECalText(te);
  });
}

// The item is drawn in the port's foreground color, so dimming is a matter of setting it to the
// system's gray. The former color is put back for whatever is drawn next.
void RedrawDItem(tb::DialogPtr dialog, int16_t item) {
  const DlgItemRec* rec = DItemRecOf(dialog, item);
  const bool grayed = rec != nullptr && rec->grayed != 0;
  InDlgPort(dialog, [&] {
    tb::RGBColor fore;
    tb::GetForeColor(&fore);
    const tb::RGBColor black{0, 0, 0};
    const tb::RGBColor gray = SysRGB(w32::COLOR_GRAYTEXT);
    tb::RGBForeColor(grayed ? &gray : &black);
    emu::UpdateDialogItem(dialog, item);
    tb::RGBForeColor(&fore);
  });
}

void EraseDItemRect(const tb::Rect* r) {
  if (r == nullptr) return;
  if (emu::IsNewShell()) tb::look::FillSys(*r, w32::COLOR_WINDOW);
  else tb::EraseRect(r);
}

void FrameDItemRect(const tb::Rect* r) {
  if (r == nullptr) return;
  if (emu::IsNewShell()) tb::look::Edge3D(*r, false);
  else tb::FrameRect(r);
}

// With whole set the inside is cleared for a text that is drawn afterwards; without it the text
// already there stays.
void DrawEditFrame(const tb::Rect* r, bool whole) {
  if (r == nullptr) return;
  FrameDItemRect(r);
  tb::Rect inside = *r;
  // The 3-D edge is 2 pixels thick, the plain frame 1.
  const int16_t edge = emu::IsNewShell() ? 2 : 1;
  tb::InsetRect(&inside, edge, edge);
  if (whole) {
    tb::look::FillSys(inside, w32::COLOR_WINDOW);
    return;
  }
  // Only the band between the edge and 3 pixels inside.
  for (int16_t k = edge; k < 3; ++k) {
    tb::Rect band = *r;
    tb::InsetRect(&band, k, k);
    tb::look::FrameSys(band, w32::COLOR_WINDOW);
  }
}

void DrawDItemTE(tb::DialogPtr dialog, int16_t item) {
  const DlgItemRec* rec = DItemRecOf(dialog, item);
  if (rec == nullptr || rec->teHandle == nullptr) return;
  tb::TEHandle te = rec->teHandle;
  const tb::Rect around = DItemRectOf(dialog, item);
  // Clears the inside as well, so it has to come before the text is drawn.
  DrawEditFrame(&around, true);
  tb::TEUpdate(&dialog->portRect, te);
  // Only the active text box of the current dialog shows an insertion point or selection; a box in
  // another window is drawn inactive.
  const DlgInfo* curr = CurrDlgInfo();
  if (curr != nullptr && curr->dialog == dialog && curr->teItem == item) tb::TEActivate(te);
  else tb::TEDeactivate(te);
  RestoreStdTextState();
}

void DrawDItemList(tb::DialogPtr dialog, int16_t item) {
  const DlgItemRec* rec = DItemRecOf(dialog, item);
  if (rec == nullptr || rec->listHandle == nullptr) return;
  tb::ListHandle list = rec->listHandle;
  const DlgInfo* curr = CurrDlgInfo();
  // During setup the list is scrolled to its selected row, so that the first drawing shows it.
  if (curr != nullptr && curr->settingUp != 0) tb::LAutoScroll(list);
  // While a window is being updated its visible region is limited to the part that needs drawing,
  // so only the rows in that part are redrawn.
  tb::LUpdate(dialog->visRgn, list);
  // A dimmed list is not activated here.
  if (rec->grayed == 0) tb::LActivate(tb::kTrue, list);
  const tb::Rect frame = DItemRectOf(dialog, item);
  FrameDItemRect(&frame);
}
