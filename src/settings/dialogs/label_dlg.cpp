/*
 * Edits text and label settings in two modal dialogs that share item numbers and the helpers for
 * font and slant. Item procs queue the number of a used field, and after each ModalDialog call the
 * loop empties that queue to update the items that depend on it. On OK, changed values go back
 * through the caller's pointers with a mask bit each. LabelToolSettings runs the label dialog on
 * local copies of the tool defaults and stores the results only after range checks.
 */
#include "settings/dialogs/label_dlg.h"

#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/default_settings.h"
#include "settings/dialogs/dim_dlgs.h"
#include "settings/dialogs/line_dlgs.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "shell/factory_settings.h"

namespace {

constexpr int16_t kLabelDlg = 1252;
constexpr int16_t kNoteDlg = 1999;
constexpr int16_t kLabelTypeCode = 19;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kTwoPi = 6.283185307179586;

// Both dialogs use these numbers for the header and the text block, so a change here affects 1252
// and 1999 alike. The angle mode radios are not in mode order: item 45 is mode 2 and item 46 is
// mode 1.
enum : int16_t {
  kFont = 5, kText = 6, kTextLabel = 7, kTextPen = 8, kTextPenPop = 9, kSize = 11, kSizeUnit = 12, kSlantLabel = 13,
  kSlant = 14, kItalic = 15, kItalicLabel = 16, kAngle = 17, kHeader = 19, kLinePen = 20, kLinePenPop = 21,
  kAuxPen = 22, kAuxPenPop = 23, kMarkerSize = 24, kMarkerUnit = 25, kKind0 = 27, kKind1 = 28, kKind2 = 29,
  kOptionOff = 30, kOptionOn = 31, kMarker = 36, kLayers = 38, kAngleMode0 = 44, kAngleMode2 = 45,
  kAngleMode1 = 46, kAngleMode3 = 47,
};

bool Changed(int16_t item) { return IsDItemChanged(item); }
bool On(int16_t item) { return GetDItemValue(item) != 0; }

// An angle typed in degrees, in radians within 0 .. 2 pi.
double TypedAngle(int16_t item) {
  // A negative angle gets one full turn added: -90 degrees is -1.571 radians and comes back as
  // 4.712.
  const double a = GetDItemValue(item) / kDegPerRad;
  return a < 0 ? a + kTwoPi : a;
}

// A text field into a caller's buffer of size bytes, cut and zero-filled.
void StoreDItemText(int16_t item, char* buffer, size_t size) {
  // With size 0 the length size - 1 below would wrap round to a huge value.
  if (size == 0) return;
  char typed[256] = "";
  GetDItemText(item, typed);
  // Clearing the whole buffer leaves its last byte zero, since at most size - 1 characters are
  // copied. With size 4, "Kitchen" is stored as "Kit" and its terminator.
  std::memset(buffer, 0, size);
  std::strncpy(buffer, typed, size - 1);
}

}  // namespace

void ItalicLabelDrawProc(tb::DialogPtr dialog, int16_t item) {
  char text[256] = "";
  GetIndStr(text, 1960, 2);
  DrawDItemLabel(dialog, item, text, tb::italic);
}

bool LabelSettingsDlg(const LabelSettingsVals& v, bool fixedKind, bool* redraw, int16_t* mask, int32_t count,
                      int32_t editable) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenDlg(kLabelDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kHeader, count, editable);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kLayers, *v.layer, 7, &layers)) return false;
  const DimTextItems text{kFont, kSlant, kSlantLabel, kItalic};
  // fontEntry has to follow each font change in the loop, because the font and slant written on OK
  // are worked out from it. The italic label is shown only for entries above 2.
  int16_t fontEntry = SetUpDimTextItems(text, *v.font, *v.slant);
  if (fontEntry <= 2) HideDItem(kItalicLabel, true);
  ClearPendingItems();
  SetDItemProc(kFont, PushPendingItem);
  SetPenItems(kTextPen, kTextPenPop, *v.textPen);
  SetDItemValue(kSize, false, *v.textSize);
  // An angle that is not finite is shown as 0. The stored value is written only if the item
  // changes, so viewing the dialog does not replace it.
  SetDItemValue(kAngle, false, (std::isfinite(*v.angle) ? *v.angle : 0.0) * kDegPerRad);
  SetDItemProc(kAngle, PushPendingItem);
  SetDItemDrawProc(kItalicLabel, ItalicLabelDrawProc);
  SetUnitNameText(GetDlgUnitKind() >= 5 ? 4 : 3, kSizeUnit);
  SetUnitNameText(GetDlgUnitKind() >= 5 ? 4 : 3, kMarkerUnit);
  SetPenItems(kLinePen, kLinePenPop, *v.linePen);
  SetPenItems(kAuxPen, kAuxPenPop, *v.auxPen);
  SetDItemValue(kMarkerSize, false, *v.markerSize);
  SetDItemRef(kMarker, 1091);
  SetDItemMax(kMarker, 14);
  SetPopupEntry(kMarker, MarkCodeToEntry(*v.markerCode));
  SetDItemValue(*v.optionFlag != 0 ? kOptionOn : kOptionOff, false, 1);
  char shown[256];
  CopyStoredText(v.text, v.textSize_, shown, sizeof shown);
  SetDItemText(kText, shown);
  // A text typed is taken when the field is left: it makes the label a text label.
  SetDItemProc(kText, PushPendingItem);
  if (count == 0) {
    GrayDItem(kTextLabel, true);
    GrayDItem(kText, true);
  }
  // The tool defaults and fixed-kind labels show the text kind and angle mode 3 whatever the
  // caller passed, with both radio groups greyed.
  if (count == 0 || fixedKind) {
    SetDItemValue(kKind0, false, 1);
    // This loop, like the item number worked out from the kind below, needs the three kind radios
    // to stay consecutive.
    for (int16_t item = kKind0; item <= kKind2; ++item) GrayDItem(item, true);
    SetDItemValue(kAngleMode3, false, 1);
    // The loop starts three items below the first mode radio, so items 41 to 43 are greyed with
    // the group.
    for (int16_t item = 41; item <= kAngleMode3; ++item) GrayDItem(item, true);
  } else {
    // Kind 2 selects item 29; a kind above 2 is shown as kind 0.
    SetDItemValue(static_cast<int16_t>(kKind0 + (*v.labelKind <= 2 ? *v.labelKind : 0)), false, 1);
    // Modes 1 and 2 are swapped in item order, so a table is needed instead of adding the mode to
    // the first item.
    const int16_t modeRadio[4] = {kAngleMode0, kAngleMode1, kAngleMode2, kAngleMode3};
    // A mode above 3 selects no radio here, and the OK branch then keeps the stored value.
    if (*v.angleMode <= 3) SetDItemValue(modeRadio[*v.angleMode], false, 1);
  }
  EnableSettingsOK(kLayers, layers, kLabelTypeCode, count, editable);
  ShowDlg();
  // Items queued while the dialog was filled and shown are dropped. A leftover angle item would
  // switch the mode to kAngleMode3 without the user typing anything.
  ClearPendingItems();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    // One ModalDialog call can leave several items queued, such as a field being left by a click
    // elsewhere, while hit names a single item. The queue is emptied before the loop can end, so
    // an edit finished by OK still counts.
    while (PopPendingItem(&pending)) {
      if (pending == kFont) {
        DimTextFontHit(text, &fontEntry);
        HideDItem(kItalicLabel, fontEntry <= 2);
      } else if (pending == kAngle) {
        // A typed angle belongs to mode 3, the one that sets no fixed angle of its own.
        SetDItemValue(kAngleMode3, false, 1);
      } else if (pending == kText) {
        SetDItemValue(kKind0, false, 1);
      }
    }
    // Modes 1 and 2 put their fixed angle in the field, in degrees; 90 is about 1.5708 radians
    // once converted.
    if (hit == kAngleMode1) SetDItemValue(kAngle, false, 0.0);
    if (hit == kAngleMode2) SetDItemValue(kAngle, false, 90.0);
    EnableSettingsOK(kLayers, layers, kLabelTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  // The queue lives outside this function, so it is emptied on OK and cancel alike and nothing
  // reaches the next dialog that uses it.
  ClearPendingItems();
  if (hit == 1) {
    int16_t m = 0;
    if (Changed(kFont)) *v.font = DimTextFontOnOK(fontEntry, *v.font), m |= 0x40;
    // The count test protects the tool defaults, whose caller passes only a two-byte dummy buffer.
    if (Changed(kText) && count > 0) StoreDItemText(kText, v.text, v.textSize_), m |= 0x20;
    if (Changed(kTextPen) || Changed(kTextPenPop)) *v.textPen = GetPenPopup(kTextPenPop), m |= 0x10;
    if (Changed(kSize)) *v.textSize = GetDItemValue(kSize), m |= 0x2;
    // The slant can be changed by its number or by the italic box, so either item marks it.
    if (Changed(kSlant) || Changed(kItalic)) *v.slant = DimTextSlantOnOK(text, fontEntry, *v.slant), m |= 0x8;
    if (Changed(kAngle)) *v.angle = TypedAngle(kAngle), m |= 0x4;
    if (Changed(kLinePen) || Changed(kLinePenPop)) *v.linePen = GetPenPopup(kLinePenPop), m |= 0x80;
    if (Changed(kAuxPen) || Changed(kAuxPenPop)) *v.auxPen = GetPenPopup(kAuxPenPop), m |= 0x100;
    if (Changed(kMarkerSize)) *v.markerSize = GetDItemValue(kMarkerSize), m |= 0x400;
    if (Changed(kMarker)) *v.markerCode = MarkEntryToCode(GetDItemLong(kMarker)), m |= 0x200;
    const uint8_t mode = On(kAngleMode0) ? 0 : On(kAngleMode1) ? 1 : On(kAngleMode2) ? 2 : On(kAngleMode3) ? 3
                                                                                                : *v.angleMode;
    *v.angleMode = mode;
    if (Changed(kAngleMode0) || Changed(kAngleMode1) || Changed(kAngleMode2) || Changed(kAngleMode3)) m |= 0x1000;
    // A stored kind above 2, shown as kind 0, survives OK as long as no kind radio is touched.
    if (Changed(kKind0) || Changed(kKind1) || Changed(kKind2)) {
      *v.labelKind = static_cast<uint8_t>(On(kKind2) ? 2 : On(kKind1) ? 1 : 0);
      m |= 0x800;
    }
    if (Changed(kOptionOn)) *v.optionFlag = On(kOptionOn) ? 1 : 0, m |= 0x2000;
    if (Changed(kLayers)) *v.layer = ChosenDlgLayer(kLayers, layers, *v.layer), m |= 0x4000;
    *mask = m;
    *redraw = m != 0;
  }
  CloseSettingsDlg(&layers);
  RebuildFontList();
  return hit == 1;
}

// Works like the label dialog but has no layer list, so there is no OK-button check in the loop
// and a plain CloseDlg ends it.
bool NoteSettingsDlg(int16_t* font, char* text, size_t textSize, int16_t* pen, double* size, double* slant,
                     double* angle, bool* redraw, int16_t* mask, int32_t count, int32_t editable) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenDlg(kNoteDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kHeader, count, editable);
  const DimTextItems block{kFont, kSlant, kSlantLabel, kItalic};
  int16_t fontEntry = SetUpDimTextItems(block, *font, *slant);
  if (fontEntry <= 2) HideDItem(kItalicLabel, true);
  SetDItemProc(kFont, PushPendingItem);
  char shown[256];
  CopyStoredText(text, textSize, shown, sizeof shown);
  SetDItemText(kText, shown);
  SetPenItems(kTextPen, kTextPenPop, *pen);
  SetDItemValue(kSize, false, *size);
  SetDItemValue(kAngle, false, (std::isfinite(*angle) ? *angle : 0.0) * kDegPerRad);
  SetDItemDrawProc(kItalicLabel, ItalicLabelDrawProc);
  SetUnitNameText(GetDlgUnitKind() >= 5 ? 4 : 3, kSizeUnit);
  ShowDlg();
  ClearPendingItems();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    while (PopPendingItem(&pending)) {
      if (pending == kFont) {
        DimTextFontHit(block, &fontEntry);
        HideDItem(kItalicLabel, fontEntry <= 2);
      }
    }
  } while (hit != 1 && hit != 2);
  ClearPendingItems();
  if (hit == 1) {
    // These bits differ from the label dialog's: text is 0x40 here and 0x20 there, font 0x80 here
    // and 0x40 there. The two masks must not be mixed.
    int16_t m = 0;
    if (Changed(kFont)) *font = DimTextFontOnOK(fontEntry, *font), m |= 0x80;
    if (Changed(kText)) StoreDItemText(kText, text, textSize), m |= 0x40;
    if (Changed(kTextPen) || Changed(kTextPenPop)) *pen = GetPenPopup(kTextPenPop), m |= 0x10;
    if (Changed(kSize)) *size = GetDItemValue(kSize), m |= 0x2;
    if (Changed(kSlant) || Changed(kItalic)) *slant = DimTextSlantOnOK(block, fontEntry, *slant), m |= 0x8;
    if (Changed(kAngle)) *angle = TypedAngle(kAngle), m |= 0x4;
    *mask = m;
    *redraw = m != 0;
  }
  CloseDlg();
  RebuildFontList();
  return hit == 1;
}

void LabelToolSettings() {
  ToolDefaultsRec& d = ToolDefaults();
  LabelSettings& set = d.label;
  int16_t textPen = set.pen, font = GetTextFontSetting(kLabelTextSetting), linePen = set.leaderPen;
  int16_t auxPen = set.markerPen, markerCode = set.markerType, layer = set.layer;
  double textSize = GetTextSizeSetting(kLabelTextSetting), slant = d.labelSlant, angle = d.labelAngle;
  double markerSize = set.markerSize;
  // The angle mode and label kind exist only for the dialog and are not copied back to the
  // defaults.
  uint8_t angleMode = 3, labelKind = set.textMode, optionFlag = set.frame;
  char text[2] = "";
  const LabelSettingsVals v{&textPen, &font, &textSize, &slant, &angle, text, sizeof text, &linePen, &auxPen,
                            &markerCode, &markerSize, &layer, &angleMode, &labelKind, &optionFlag};
  bool redraw = false;
  int16_t mask = 0;
  // Only locals are handed to the dialog, so leaving here on cancel or a failed open keeps the
  // defaults as they were.
  if (!LabelSettingsDlg(v, true, &redraw, &mask, 0, 0)) return;
  // The text pen is the state byte of new labels, where a value above 127 would read as a deleted
  // record; the marker pen and code are bytes of the label record.
  if (textPen >= 1 && textPen <= 127) set.pen = static_cast<uint8_t>(textPen);
  SetTextFontSetting(kLabelTextSetting, font);
  SetTextSizeSetting(kLabelTextSetting, textSize);
  if (std::isfinite(slant)) d.labelSlant = slant;
  if (std::isfinite(angle)) d.labelAngle = angle;
  // Each value outside its range is dropped on its own and the old default stays. The marker pen
  // may be 0, the line pen may not; a marker size of 0 or below is refused.
  if (linePen >= 1 && linePen <= 255) set.leaderPen = linePen;
  if (auxPen >= 0 && auxPen <= 255) set.markerPen = static_cast<uint8_t>(auxPen);
  if (markerCode >= 20 && markerCode <= 41) set.markerType = static_cast<uint8_t>(markerCode);
  if (std::isfinite(markerSize) && markerSize > 0.0) set.markerSize = markerSize;
  set.layer = layer;
  set.frame = optionFlag != 0 ? 1 : 0;
}
