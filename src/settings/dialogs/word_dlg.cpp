/*
 * Runs one modal dialog over values reached through the caller's pointers: they are loaded into
 * numbered items, edited there, and written back group by group after OK. While the dialog is up
 * the item procedures only show, hide, tick or select items, so the caller's values stay as they
 * were until the loop ends. A changed group adds its bit to a local mask, and the redraw flag
 * follows from that mask. Loading, write-back and label drawing compute bits and indices from an
 * item's distance to the first of its run.
 */
#include "settings/dialogs/word_dlg.h"

#include <cmath>

#include "base/cursors.h"
#include "base/platform_helpers.h"
#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/font_menus.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "windows/info_box.h"

namespace {

constexpr int16_t kWordDlg = 1960;
constexpr int16_t kWordTypeCode = 30;
// 180 / pi: the angle and slant are stored in radians and typed in degrees.
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kSpacingEps = 0.0001;

// Runs of neighbouring items must stay unbroken and in order, because loops and arithmetic walk
// them: boxes 12 .. 16 stand for style bits 0 .. 4, labels 35 .. 39 for the same bits, and 24 ..
// 32 for anchors 1 .. 9.
enum : int16_t {
  kPlain = 11, kFirstStyle = 12, kLastStyle = 16, kJustLeft = 17, kJustCentre = 18, kJustRight = 19,
  kSingle = 20, kOneAndHalf = 21, kDouble = 22, kAbsolute = 23, kFirstAnchor = 24, kLastAnchor = 32,
  kStyleTitle = 34, kFirstStyleLabel = 35, kLastStyleLabel = 39, kPlanNote = 40, kSpacingUnit = 43,
  kSizeUnit = 44, kSpacing = 45, kSize = 46, kAngle = 47, kSlant = 48, kPen = 49, kPenPop = 50,
  kSlantLabel = 56, kWordLayers = 58, kFont = 59, kWordHeader = 61, kLibNote = 64,
};

bool WordChanged(int16_t item) { return IsDItemChanged(item); }
bool On(int16_t item) { return GetDItemValue(item) != 0; }
bool AnyChanged(int16_t first, int16_t last) {
  for (int16_t item = first; item <= last; ++item) {
    if (WordChanged(item)) return true;
  }
  return false;
}

// Entries 1 and 2 of the font pop-up are the two fixed fonts.
bool FixedFontEntry(double entry) { return entry <= 2; }

void ShowStyleChoices(bool show) {
  for (int16_t item = kPlain; item <= kLastStyle; ++item) HideDItem(item, !show);
  HideDItem(kStyleTitle, !show);
  for (int16_t item = kFirstStyleLabel; item <= kLastStyleLabel; ++item) HideDItem(item, !show);
}

void ShowAbsoluteSpacing(bool show) {
  HideDItem(kSpacing, !show);
  HideDItem(kSpacingUnit, !show);
}

// The range 0 .. 32767 covers the whole text, so typing replaces the old number.
void SelectFieldText(int16_t item) { tb::SelectDialogItemText(GetCurrDlgWin(), item, 0, 32767); }

double Finite(double v, double otherwise) { return std::isfinite(v) ? v : otherwise; }

}  // namespace

void StyleLabelDrawProc(tb::DialogPtr dialog, int16_t item) {
  if (item < kFirstStyleLabel || item > kLastStyleLabel) return;
  char text[256] = "";
  GetIndStr(text, kWordDlg, static_cast<int16_t>(item - 34));
  tb::RGBColor saved{};
  InDlgPort(dialog, [&] { SetWinTextColor(&saved); });
  // Item 37 gets string 3 and the face 1 << 2 = 4, so the underline label is itself underlined.
  DrawDItemLabel(dialog, item, text, static_cast<int16_t>(1 << (item - kFirstStyleLabel)));
  InDlgPort(dialog, [&] { tb::RGBForeColor(&saved); });
}

// Also called directly during setup, so it goes by the new entry alone and sets both groups,
// whichever was showing.
void WordFontItemProc(int16_t /*item*/, double /*oldValue*/, double newValue) {
  const bool fixed = FixedFontEntry(newValue);
  HideDItem(kSlant, !fixed);
  HideDItem(kSlantLabel, !fixed);
  ShowStyleChoices(!fixed);
}

void StyleItemProc(int16_t item, double /*oldValue*/, double newValue) {
  if (item == kPlain) {
    // Plain checked clears the styles; plain unchecked checks all five.
    const double styles = newValue == 1 ? 0 : 1;
    for (int16_t s = kFirstStyle; s <= kLastStyle; ++s) SetDItemValue(s, false, styles);
    return;
  }
  if (item < kFirstStyle || item > kLastStyle) return;
  // Ticking a style unticks plain; the other styles stay, since they combine.
  if (newValue == 1) {
    SetDItemValue(kPlain, false, 0);
    return;
  }
  // Reached when a style was unticked: if it was the last one, plain comes back on, so the group
  // is not left empty.
  bool any = false;
  for (int16_t s = kFirstStyle; s <= kLastStyle; ++s) any = any || On(s);
  if (!any) SetDItemValue(kPlain, false, 1);
}

void SpacingItemProc(int16_t item, double /*oldValue*/, double newValue) {
  // A radio going off is ignored; the one coming on decides, and moves the selection to the field
  // to type next.
  if (newValue != 1) return;
  if (item == kAbsolute) {
    ShowAbsoluteSpacing(true);
    SelectFieldText(kSpacing);
  } else if (item >= kSingle && item <= kDouble) {
    ShowAbsoluteSpacing(false);
    SelectFieldText(kSize);
  }
}

// Each pointer in v must be valid, since every value is read to fill the items. redraw and mask
// are cleared first, so the early exits report no change.
bool WordSettingsDlg(const WordSettingsVals& v, bool* redraw, int16_t* mask, int32_t count, int32_t editable) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenDlg(kWordDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kWordHeader, count, editable);
  // Style: plain for none, else the five bits.
  SetDItemValue(kPlain, false, *v.style == 0 ? 1 : 0);
  // Style 5 (1 + 4) ticks items 12 and 14. Bits above the five have no box, and a change to the
  // group drops them.
  for (int16_t s = kFirstStyle; s <= kLastStyle; ++s) {
    SetDItemValue(s, false, (*v.style & (1 << (s - kFirstStyle))) != 0 ? 1 : 0);
  }
  for (int16_t item = kPlain; item <= kLastStyle; ++item) SetDItemProc(item, StyleItemProc);
  // Another value leaves the three radios unticked and is kept unless the user picks one.
  if (*v.justification == 0) SetDItemValue(kJustLeft, false, 1);
  else if (*v.justification == 1) SetDItemValue(kJustCentre, false, 1);
  else if (*v.justification == -1) SetDItemValue(kJustRight, false, 1);
  const double spacing = *v.lineSpacing;
  // The codes are doubles, hence the tolerance. A different negative value, such as -3, ticks no
  // radio.
  if (std::fabs(spacing + 1.0) < kSpacingEps) SetDItemValue(kSingle, false, 1);
  else if (std::fabs(spacing + 1.5) < kSpacingEps) SetDItemValue(kOneAndHalf, false, 1);
  else if (std::fabs(spacing + 2.0) < kSpacingEps) SetDItemValue(kDouble, false, 1);
  else if (spacing >= 0) SetDItemValue(kAbsolute, false, 1);
  for (int16_t item = kSingle; item <= kAbsolute; ++item) SetDItemProc(item, SpacingItemProc);
  // Anchor 5 ticks item 24 + 5 - 1 = 28, and on OK 28 - 23 gives 5 again.
  if (*v.anchor >= 1 && *v.anchor <= 9) SetDItemValue(static_cast<int16_t>(kFirstAnchor + *v.anchor - 1), false, 1);
  HideDItem(InSymbolLikeWin() ? kPlanNote : kLibNote, true);
  SetUnitNameText(GetDlgUnitKind() >= 5 ? 4 : 3, kSpacingUnit);
  SetUnitNameText(GetDlgUnitKind() >= 5 ? 4 : 3, kSizeUnit);
  // A negative code is no distance: the field then holds 0 and stays hidden until the absolute
  // radio is chosen.
  if (spacing >= 0 && std::isfinite(spacing)) {
    SetDItemValue(kSpacing, false, spacing);
  } else {
    SetDItemValue(kSpacing, false, 0);
    ShowAbsoluteSpacing(false);
  }
  SetDItemValue(kSize, false, *v.textSize);
  SetDItemValue(kAngle, false, Finite(*v.angle, 0.0) * kDegPerRad);
  SetDItemValue(kSlant, false, Finite(*v.slant, 1.5707963267948966) * kDegPerRad);
  SetPenItems(kPen, kPenPop, *v.pen);
  int16_t fontEntry = 1;
  SetUpDlgFontPopup(kFont, *v.font, &fontEntry);
  SetDItemProc(kFont, WordFontItemProc);
  // Run by hand with the entry just found, so that the slant and style items match the font before
  // the dialog is shown.
  WordFontItemProc(kFont, 0, fontEntry);
  for (int16_t item = kFirstStyleLabel; item <= kLastStyleLabel; ++item) SetDItemDrawProc(item, StyleLabelDrawProc);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kWordLayers, *v.layer, 7, &layers)) return false;
  EnableSettingsOK(kWordLayers, layers, kWordTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    // Repeated after each hit, because the hit may have picked another layer.
    EnableSettingsOK(kWordLayers, layers, kWordTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  bool justChanged = false;
  if (hit == 1) {
    int16_t m = 0;
    if (AnyChanged(kPlain, kLastStyle)) {
      // Built from the five boxes alone; with plain ticked they are off and the result is 0.
      uint8_t style = 0;
      for (int16_t s = kFirstStyle; s <= kLastStyle; ++s) {
        if (On(s)) style = static_cast<uint8_t>(style | (1 << (s - kFirstStyle)));
      }
      *v.style = style;
      m |= 0x100;
    }
    if (AnyChanged(kJustLeft, kJustRight)) {
      if (On(kJustLeft)) *v.justification = 0;
      else if (On(kJustCentre)) *v.justification = 1;
      else if (On(kJustRight)) *v.justification = -1;
      m |= 0x400;
      justChanged = true;
    }
    if (AnyChanged(kFirstAnchor, kLastAnchor)) {
      for (int16_t item = kFirstAnchor; item <= kLastAnchor; ++item) {
        if (On(item)) *v.anchor = static_cast<int16_t>(item - 23);
      }
      m |= 0x8;
    }
    // With the absolute radio on, none of the three branches applies; the next step writes the
    // typed value.
    if (AnyChanged(kSingle, kAbsolute)) {
      if (On(kSingle)) *v.lineSpacing = -1.0;
      else if (On(kOneAndHalf)) *v.lineSpacing = -1.5;
      else if (On(kDouble)) *v.lineSpacing = -2.0;
      m |= 0x20;
    }
    // The typed spacing counts only while the absolute radio is on. Choosing that radio is enough,
    // even if the number was not touched.
    if (On(kAbsolute) && (WordChanged(kAbsolute) || WordChanged(kSpacing))) *v.lineSpacing = GetDItemValue(kSpacing), m |= 0x20;
    if (WordChanged(kSize)) *v.textSize = GetDItemValue(kSize), m |= 0x10;
    if (WordChanged(kAngle)) *v.angle = GetDItemValue(kAngle) / kDegPerRad, m |= 0x40;
    if (WordChanged(kSlant)) *v.slant = GetDItemValue(kSlant) / kDegPerRad, m |= 0x80;
    if (WordChanged(kPen) || WordChanged(kPenPop)) *v.pen = GetPenPopup(kPenPop), m |= 0x2;
    if (WordChanged(kFont)) {
      int16_t id = 0;
      // An entry that yields no font id leaves the font and its mask bit alone.
      if (FontOfDlgFontEntry(GetDItemLong(kFont), &id)) *v.font = id, m |= 0x200;
    }
    if (WordChanged(kWordLayers)) *v.layer = ChosenDlgLayer(kWordLayers, layers, *v.layer), m |= 0x4;
    *mask = m;
    *redraw = m != 0;
  }
  CloseSettingsDlg(&layers);
  RebuildFontList();
  // Only a new justification for the tool defaults refreshes the info box; editing selected texts
  // does not.
  if (hit == 1 && count == 0 && justChanged) UpdInfoBox(2);
  return hit == 1;
}
