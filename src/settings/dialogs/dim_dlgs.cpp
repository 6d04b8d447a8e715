/*
 * Runs the modal settings dialogs of the linear, radial and angle dimensions, plus a nested
 * details dialog. Each settings dialog fills its items through a struct of pointers, loops on hits
 * until item 1 (OK) or 2 (cancel), and writes back through the pointers only on OK, with a mask of
 * the changed fields and a redraw flag. Formats are stored as codes but shown as pop-up entries,
 * and the text block helpers are shared by the three dialogs. The tool functions at the end of
 * each group run a dialog with count 0 on the tool's defaults, packing and unpacking fields whose
 * stored type differs from the dialog's.
 */
#include "settings/dialogs/dim_dlgs.h"

#include <cmath>
#include <initializer_list>

#include "base/cursors.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "settings/default_settings.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/lin_dim_tool.h"
#include "windows/info_box.h"

namespace {

constexpr int16_t kDimDlg = 1226;
constexpr int16_t kDetailsDlg = 1227;
constexpr int16_t kRadDimDlg = 1257;
constexpr int16_t kAngDimDlg = 1238;
// These type codes go to EnableSettingsOK together with the layer list. They are separate from the
// dialog numbers above.
constexpr int16_t kAngDimTypeCode = 39;
constexpr int16_t kRadDimTypeCode = 41;
constexpr int16_t kDimTypeCode = 20;
// Italic and upright are stored as radians measured from the baseline, so upright is pi/2 and not
// 0.
constexpr double kItalicSlant = 1.3089969389957472;  // 75 degrees
constexpr double kUpright = 1.5707963267948966;
constexpr double kDegPerRad = 57.29577951308232;

// Items of dialog 1226.
enum : int16_t {
  // The third witness radio button (11) is kind 3 and the fourth (12) is kind 2, so an item number
  // minus kWitness0 is not the kind. The variant items 5 to 7 and the witness items 9 to 12 must
  // stay consecutive, because picture clicks and range tests do arithmetic on them.
  kFormat = 3, kVariantPict = 4, kVariant0 = 5, kWitnessPict = 8, kWitness0 = 9, kWitness1 = 10, kWitness3 = 11,
  kWitness2 = 12, kDetails = 13, kTextPen = 15, kTextPenPop = 16, kAuxPen = 18, kAuxPenPop = 19, kLinePen = 21,
  kLinePenPop = 22, kSlant = 23, kSlantLabel = 24, kSize = 26, kSizeLabel = 27, kItalic = 28, kFont = 29,
  kOption = 30, kLayers = 32, kHeader = 37, kMode0 = 39, kMode1 = 40, kMode2 = 41,
};

// Items of dialog 1257 that differ from 1226.
enum : int16_t {
  // Items 8 to 10 are the text direction radio buttons here, while the same numbers are the
  // witness picture and its first buttons in dialog 1226. The names of one dialog must not be used
  // on another unless the numbers agree.
  kRadAlongRadius = 8, kRadHorizontal = 9, kRadVertical = 10, kRadPrefix = 36, kRadOptionOn = 38, kRadOptionOff = 39,
};

// Items of dialog 1238 that differ from 1226.
enum : int16_t { kAngOptionOn = 38, kAngOptionOff = 39, kAngMode1 = 40, kAngMode4 = 41, kAngMode0 = 42 };

// Items of dialog 1227.
enum : int16_t {
  kDSizeLabel = 6, kDLen2Label = 7, kDLen3Label = 8, kDSize = 9, kDLen2 = 10, kDLen3 = 11, kDSizeUnit = 12,
  kDLen2Unit = 13, kDLen3Unit = 14, kDExtra = 15, kDExtraBox = 16, kDExtraByte = 17,
};

// The two tables are inverses of each other and must be changed together. Code 6 is at index 6 and
// gives entry 4; entry 4 is at index 3 of the second table and gives code 6 again. Codes count
// from 0 and entries from 1.
constexpr int16_t kCodeToEntry[14] = {7, 5, 11, 8, 9, 10, 4, 12, 1, 2, 3, 6, 13, 14};
constexpr int16_t kEntryToCode[14] = {8, 9, 10, 6, 1, 11, 0, 3, 4, 5, 2, 7, 12, 13};

bool Changed(int16_t item) { return IsDItemChanged(item); }
bool On(int16_t item) { return GetDItemValue(item) != 0; }

// Entries 1 and 2 take a free slant angle; the other entries offer only italic or upright. The
// choice between the slant field and the italic box rests on this test.
bool FixedFontEntry(int32_t entry) { return entry == 1 || entry == 2; }

}  // namespace

// The caller must keep the returned entry and pass it to DimTextFontHit on every font hit, since
// that function works out the swap from the entry shown before. A slant that is not finite is
// shown as upright, 90 degrees.
int16_t SetUpDimTextItems(const DimTextItems& items, int16_t font, double slant) {
  const double degrees = (std::isfinite(slant) ? slant : kUpright) * kDegPerRad;
  SetDItemValue(items.slant, false, degrees);
  int16_t entry = 1;
  SetUpDlgFontPopup(items.font, font, &entry);
  if (FixedFontEntry(entry)) {
    HideDItem(items.italic, true);
  } else {
    HideDItem(items.slantLabel, true);
    HideDItem(items.slant, true);
    // The 10 degree margin turns an arbitrary angle into a yes or no: 75 degrees is 15 away from
    // upright and checks the box, 82 degrees is 8 away and leaves it clear.
    SetDItemValue(items.italic, false, std::fabs(degrees - 90.0) > 10.0 ? 1 : 0);
  }
  return entry;
}

// Only a move between the two groups of fonts converts the value and swaps the items. A move
// inside one group just records the new entry, so a typed slant survives a change from entry 1 to
// entry 2.
void DimTextFontHit(const DimTextItems& items, int16_t* entry) {
  const int16_t now = static_cast<int16_t>(GetDItemLong(items.font));
  if (!FixedFontEntry(*entry) && FixedFontEntry(now)) {
    SetDItemValue(items.slant, false, On(items.italic) ? 75.0 : 90.0);
    HideDItem(items.italic, true);
    HideDItem(items.slantLabel, false);
    HideDItem(items.slant, false);
  } else if (FixedFontEntry(*entry) && !FixedFontEntry(now)) {
    // The box is set from the slant field before that field is hidden, so an angle typed for a
    // fixed font carries over as italic or upright.
    SetDItemValue(items.italic, false, std::fabs(GetDItemValue(items.slant) - 90.0) > 10.0 ? 1 : 0);
    HideDItem(items.slant, true);
    HideDItem(items.slantLabel, true);
    HideDItem(items.italic, false);
  }
  *entry = now;
}

double DimTextSlantOnOK(const DimTextItems& items, int16_t entry, double stored) {
  // An unchanged slant keeps its stored value rather than one turned through degrees and back.
  if (!Changed(items.slant) && !Changed(items.italic) && !Changed(items.font)) return stored;
  // The field holds degrees and the record radians: 75 in the field gives about 1.309.
  if (FixedFontEntry(entry)) return GetDItemValue(items.slant) / kDegPerRad;
  return On(items.italic) ? kItalicSlant : kUpright;
}

int16_t DimTextFontOnOK(int16_t entry, int16_t stored) {
  int16_t id = 0;
  return FontOfDlgFontEntry(entry, &id) ? id : stored;
}

// A code outside the table shows entry 7, which is the entry of code 0. The range test also keeps
// a bad stored code from indexing past the table.
int16_t DimCodeToEntry(int32_t code) { return code >= 0 && code <= 13 ? kCodeToEntry[code] : 7; }

int16_t DimEntryToCode(int32_t entry) { return entry >= 1 && entry <= 14 ? kEntryToCode[entry - 1] : 8; }

// The factor is applied when the details dialog is filled and divided out again on its OK, so the
// stored size does not depend on the format. With code 6, a stored 10 shows as 8, and a typed 4 is
// stored as 5. No factor may be zero because of that division.
double DimFormatFactor(int32_t code) {
  switch (code) {
    case 0:
    case 2: return 1.0;
    case 1:
    case 7:
    case 11:
    case 12: return 0.4;
    case 3:
    case 4:
    case 5: return 0.414;
    case 6:
    case 8:
    case 9:
    case 10: return 0.8;
    case 13: return 1.4;
    default: return 1.0;
  }
}

void DimDItemRange(int16_t first, int16_t last) {
  for (int16_t item = first; item <= last; ++item) GrayDItem(item, true);
}

// The outputs change only on OK, and only for fields that were both shown and changed. Bits are
// added to the caller's mask and never cleared, so several visits from one settings dialog add up.
// A null mask is accepted.
bool DimDetailsDlg(double* length, double* secondSize, SettingsMask* mask, int16_t witnessKind, int16_t formatCode,
                   int16_t* extraValue, uint8_t* extraByte, bool showSize) {
  tb::DialogPtr d = OpenDlg(kDetailsDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  // Both length fields get the same value because the caller passes one length, the one that goes
  // with witnessKind. The hiding below leaves at most one of them visible, and kinds other than 2
  // and 3 show neither.
  SetDItemValue(kDLen2, false, *length);
  SetDItemValue(kDLen3, false, *length);
  const double factor = DimFormatFactor(formatCode);
  SetDItemValue(kDSize, false, *secondSize * factor);
  for (int16_t item : {kDLen2Label, kDLen2, kDLen2Unit}) HideDItem(item, witnessKind != 2);
  for (int16_t item : {kDLen3Label, kDLen3, kDLen3Unit}) HideDItem(item, witnessKind != 3);
  for (int16_t item : {kDSizeLabel, kDSize, kDSizeUnit}) HideDItem(item, !showSize);
  const int32_t unitKind = GetDlgUnitKind();
  // From unit kind 5 on, the size is labelled with unit name 4 and the lengths carry no separate
  // unit text. Below 5 the size uses unit name 3 and the lengths use the name of the unit kind
  // itself.
  if (unitKind >= 5) {
    SetUnitNameText(4, kDSizeUnit);
    HideDItem(kDLen2Unit, true);
    HideDItem(kDLen3Unit, true);
  } else {
    SetUnitNameText(3, kDSizeUnit);
    SetUnitNameText(static_cast<int16_t>(unitKind), kDLen2Unit);
    SetUnitNameText(static_cast<int16_t>(unitKind), kDLen3Unit);
  }
  // The extra items need both pointers as well as showSize; after this test the code below may use
  // the two pointers without checking them again.
  const bool extra = showSize && extraValue != nullptr && extraByte != nullptr;
  if (extra) {
    SetDItemValue(kDExtra, false, *extraValue != 0 ? 1 : 0);
    SetDItemValue(kDExtraByte, false, *extraByte);
  } else {
    for (int16_t item : {kDExtra, kDExtraBox, kDExtraByte}) HideDItem(item, true);
  }
  ShowDlg();
  bool extraToggled = false;
  int16_t hit = 0;
  for (;;) {
    // Redone before each wait, so the byte field is enabled exactly while the extra value is 1,
    // including right after a toggle.
    if (extra) GrayDItem(kDExtraByte, GetDItemLong(kDExtra) != 1);
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    // The click arrives on the box item while the state lives in kDExtra, so the code flips that
    // value itself. The flag records the click for the mask, so 0x80 is set on OK even if two
    // clicks brought the old value back.
    if (hit == kDExtraBox && extra) {
      SetDItemValue(kDExtra, false, 1 - GetDItemLong(kDExtra));
      extraToggled = true;
    }
  }
  if (hit == 1) {
    SettingsMask m = 0;
    // In these one-line statements the comma operator puts both the assignment and its mask bit
    // under the if. Splitting one without adding braces would set the bit unconditionally.
    if (witnessKind == 3 && Changed(kDLen3)) *length = GetDItemValue(kDLen3), m |= 0x2000;
    if (witnessKind == 2 && Changed(kDLen2)) *length = GetDItemValue(kDLen2), m |= 0x4000;
    if (showSize && Changed(kDSize)) *secondSize = GetDItemValue(kDSize) / factor, m |= 0x8000;
    if (extra && (Changed(kDExtra) || extraToggled)) *extraValue = GetDItemLong(kDExtra) != 0 ? 1 : 0, m |= 0x80;
    if (extra && Changed(kDExtraByte)) {
      // The value is held within 0 to 255 before it is narrowed to a byte: 300 is stored as 255
      // and -5 as 0, where a plain cast would wrap.
      const int32_t b = GetDItemLong(kDExtraByte);
      *extraByte = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
      m |= 0x10000;
    }
    if (mask != nullptr) *mask |= m;
  }
  CloseDlg();
  return hit == 1;
}

// A count other than 0 means a selection, and only then do the three access flags restrict items.
// The mask and redraw flag are cleared first, so they read as nothing changed after a cancel or a
// failed open.
bool DimSettingsDlg(const DimSettingsVals& v, SettingsMask* mask, bool* redraw, int32_t count, int32_t editable,
                    bool fullEdit, bool textEdit, bool witnessEdit) {
  *mask = 0;
  *redraw = false;
  tb::DialogPtr d = OpenDlg(kDimDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  const bool selection = count != 0;
  SetDItemNumText(d, kHeader, count, editable);
  tb::Rect variantRect{}, witnessRect{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(d, kVariantPict, &type, &h, &variantRect);
  tb::GetDialogItem(d, kWitnessPict, &type, &h, &witnessRect);
  // The grid for the witness picture is hit-tested on an adjusted rectangle, its top 5 higher and
  // its bottom 15 higher than the item's, which makes it 10 shorter. The four cells are equal
  // parts of this rectangle.
  witnessRect.top = static_cast<int16_t>(witnessRect.top - 5);
  witnessRect.bottom = static_cast<int16_t>(witnessRect.bottom - 15);
  SetPenItems(kTextPen, kTextPenPop, *v.textPen);
  SetPenItems(kAuxPen, kAuxPenPop, *v.auxPen);
  SetPenItems(kLinePen, kLinePenPop, *v.linePen);
  const DimTextItems text{kFont, kSlant, kSlantLabel, kItalic};
  SetDItemValue(kSize, false, *v.textSize);
  // The queue is emptied and the item procedure installed only after the size field has its first
  // value, so that filling the field does not count as an edit and overwrite the second size.
  ClearPendingItems();
  SetDItemProc(kSize, PushPendingItem);
  if (GetDlgUnitKind() >= 5) SetUnitNameText(4, kSizeLabel);
  SetDItemRef(kFormat, 1091);
  SetDItemMax(kFormat, 14);
  const int16_t code = static_cast<int16_t>(*v.formatWord & 0xF);
  SetPopupEntry(kFormat, DimCodeToEntry(code));
  // The word is masked to 16 bits before the shift so that a negative value does not stay
  // negative. A word of 0x21 gives code 1 and variant 2; a variant above 2 shows the first button.
  const int32_t variant = (*v.formatWord & 0xFFFF) >> 4;
  SetDItemValue(static_cast<int16_t>(kVariant0 + (variant >= 0 && variant <= 2 ? variant : 0)), false, 1);
  const int16_t witnessRadio[4] = {kWitness0, kWitness1, kWitness2, kWitness3};
  const bool knownKind = *v.witnessKind >= 0 && *v.witnessKind <= 3;
  // An unknown kind shows the button of kind 1, and therefore becomes 1 on OK.
  SetDItemValue(knownKind ? witnessRadio[*v.witnessKind] : int16_t{kWitness1}, false, 1);
  SetDItemValue(*v.modeCode == 1 ? kMode1 : *v.modeCode == 2 ? kMode2 : kMode0, false, 1);
  SetDItemValue(kOption, false, *v.optionFlag != 0 ? 1 : 0);
  // For a selection whose option is already on, the box is fixed; it can be turned on from here
  // but not off.
  if (selection && *v.optionFlag != 0) GrayDItem(kOption, true);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kLayers, *v.layer, 7, &layers)) return false;
  int16_t fontEntry = SetUpDimTextItems(text, *v.textFont, *v.textSlant);
  // The slant field is grayed on its own because it is item 23, just outside the range 24 to 29
  // that is dimmed for missing text access.
  if (FixedFontEntry(fontEntry) && selection && !fullEdit && !textEdit) GrayDItem(kSlant, true);
  ShowDlg();
  if (selection) {
    // Access is layered. Without full access the format, variant, layer, auxiliary and line pen
    // and mode items are dimmed. The text items stay active if textEdit is given, and the witness
    // items if either textEdit or witnessEdit is.
    if (!fullEdit) {
      DimDItemRange(3, 3);
      DimDItemRange(4, 7);
      DimDItemRange(31, 33);
      DimDItemRange(17, 22);
      DimDItemRange(39, 44);
    }
    if (!fullEdit && !textEdit) {
      DimDItemRange(24, 29);
      DimDItemRange(14, 16);
    }
    if (!fullEdit && !textEdit && !witnessEdit) DimDItemRange(8, 12);
    // Without full access the details dialog hides the size and the extra items, so it has
    // something to edit only for kinds 2 and 3.
    if (!fullEdit) GrayDItem(kDetails, !(*v.witnessKind == 2 || *v.witnessKind == 3));
  }
  // The details dialog edits these copies, so its OK can still be undone by cancelling this
  // dialog, and reopening it shows the values entered last.
  double len3 = *v.witnessLen3, len2 = *v.witnessLen2, size2 = *v.secondSize;
  int16_t extraValue = *v.extraValue;
  uint8_t extraByte = *v.extraByte;
  SettingsMask detailsMask = 0;
  int16_t kind = *v.witnessKind;
  EnableSettingsOK(kLayers, layers, kDimTypeCode, count, editable);
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    // An edit of the text size makes the second size follow it. The queue is drained before the
    // hit is handled, so Details opens with the new size, and a size entered there stays until the
    // text size is edited again.
    while (PopPendingItem(&pending)) {
      if (pending == kSize) size2 = GetDItemValue(kSize);
    }
    if (hit == 2) break;
    if ((hit == kVariantPict || hit == kWitnessPict) && (!selection || fullEdit)) {
      const bool variantGrid = hit == kVariantPict;
      tb::Point cell{};
      if (GetGridCellAtMouse(1, variantGrid ? 3 : 4, variantGrid ? &variantRect : &witnessRect, &cell)) {
        // The hit is replaced by the radio button the cell stands for, so a click in the witness
        // picture goes on into the branch below and updates kind. The third cell gives item 11,
        // which is kind 3.
        hit = static_cast<int16_t>((variantGrid ? kVariant0 : kWitness0) + cell.v);
        SetDItemValue(hit, false, 1);
      }
    }
    if (hit >= kWitness0 && hit <= kWitness2) {
      kind = hit == kWitness0 ? 0 : hit == kWitness1 ? 1 : hit == kWitness3 ? 3 : 2;
      if (selection && !fullEdit) GrayDItem(kDetails, !(kind == 2 || kind == 3));
    } else if (hit == kDetails) {
      // The length passed is the one that belongs to the kind now selected, and the format code is
      // read from the pop-up, so the size is scaled for a choice not yet confirmed. The result can
      // be ignored because a cancel changes none of the copies.
      DimDetailsDlg(kind == 3 ? &len3 : &len2, &size2, &detailsMask, kind,
                    DimEntryToCode(GetDItemLong(kFormat)), &extraValue, &extraByte, !selection || fullEdit);
    } else if (hit == kFont) {
      DimTextFontHit(text, &fontEntry);
    }
    EnableSettingsOK(kLayers, layers, kDimTypeCode, count, editable);
    if (hit == 1) break;
  }
  ClearPendingItems();
  if (hit == 1) {
    // All values are written on OK, changed or not; the mask is what tells the caller which fields
    // the user touched. Variant 2 with code 1 packs to 33.
    const int16_t newCode = DimEntryToCode(GetDItemLong(kFormat));
    const int16_t newVariant = On(kVariant0 + 2) ? 2 : On(kVariant0 + 1) ? 1 : 0;
    *v.formatWord = static_cast<int16_t>(newVariant * 16 + newCode);
    *v.auxPen = GetPenPopup(kAuxPenPop);
    *v.linePen = GetPenPopup(kLinePenPop);
    *v.textPen = GetPenPopup(kTextPenPop);
    *v.witnessKind = On(kWitness0) ? 0 : On(kWitness1) ? 1 : On(kWitness3) ? 3 : On(kWitness2) ? 2 : *v.witnessKind;
    *v.optionFlag = On(kOption) ? 1 : 0;
    *v.textSize = GetDItemValue(kSize);
    *v.textSlant = DimTextSlantOnOK(text, fontEntry, *v.textSlant);
    *v.textFont = DimTextFontOnOK(fontEntry, *v.textFont);
    *v.modeCode = static_cast<int8_t>(On(kMode1) ? 1 : On(kMode2) ? 2 : 0);
    *v.layer = ChosenDlgLayer(kLayers, layers, *v.layer);
    *v.witnessLen3 = len3;
    *v.witnessLen2 = len2;
    *v.secondSize = size2;
    *v.extraValue = extraValue;
    *v.extraByte = extraByte;
    // Starts from the bits of the details dialog. The redraw mask 0x9E7F leaves out the option
    // (0x100) and the extra value and byte (0x80, 0x10000). A changed witness length (0x2000 or
    // 0x4000) asks for a redraw only if its kind is the one chosen.
    SettingsMask m = detailsMask;
    if (Changed(kMode0) || Changed(kMode1) || Changed(kMode2)) m |= 0x1;
    if (Changed(kFormat)) m |= 0x2;
    if (Changed(kVariant0) || Changed(kVariant0 + 1) || Changed(kVariant0 + 2)) m |= 0x4;
    if (Changed(kAuxPen) || Changed(kAuxPenPop)) m |= 0x8;
    if (Changed(kLinePen) || Changed(kLinePenPop)) m |= 0x10;
    if (Changed(kTextPen) || Changed(kTextPenPop)) m |= 0x20;
    if (Changed(kWitness0) || Changed(kWitness1) || Changed(kWitness2) || Changed(kWitness3)) m |= 0x40;
    if (Changed(kOption)) m |= 0x100;
    if (Changed(kSize)) m |= 0x200;
    if (Changed(kSlant) || Changed(kItalic)) m |= 0x400;
    if (Changed(kLayers)) m |= 0x800;
    if (Changed(kFont)) m |= 0x1000;
    *mask = m;
    *redraw = (m & 0x9E7F) != 0 || (*v.witnessKind == 3 && (m & 0x2000) != 0) ||
              (*v.witnessKind == 2 && (m & 0x4000) != 0);
  }
  CloseSettingsDlg(&layers);
  // The font list is rebuilt after a cancel as well as after OK. The info box is updated only for
  // tool defaults whose mode was changed.
  RebuildFontList();
  if (hit == 1 && count == 0 && (*mask & 0x1) != 0) UpdInfoBox(2);
  return hit == 1;
}

// Fields whose type differs from the dialog's go through local variables and are narrowed back
// after OK; the others are edited in place. The text values belong to all dimension tools, so a
// change here also shows in the radial and angle dialogs.
void LinDimToolSettings() {
  LinDimSettings& lin = LinDimDefaults();
  DimTextSettings& text = ToolDefaults().dimText;
  int16_t formatWord = static_cast<int16_t>((lin.markerKind & 0xF) | ((lin.textPlace <= 2 ? lin.textPlace : 0) << 4));
  int16_t auxPen = lin.markerPen;
  int16_t linePen = lin.pen;
  int16_t witnessKind = lin.witnessKind;
  int16_t extraValue = lin.openingHeightSrc;
  int8_t modeCode = static_cast<int8_t>(GetToolMethods().chainMode);
  SettingsMask mask = 0;
  bool redraw = false;
  // The members are filled by position, and many neighbours have the same pointer type. A swapped
  // pair would compile and exchange two settings without a warning, so the order must follow the
  // struct.
  const DimSettingsVals v{&formatWord,    &auxPen,        &linePen,     &text.textPen, &witnessKind, &lin.witnessLength,
                          &lin.witnessGap, &lin.markerSize, &lin.jambToJamb, &text.textSize, &text.textSlant,
                          &lin.layer,     &text.textFont, &extraValue,  &lin.firstMarkerKind, &modeCode};
  if (!DimSettingsDlg(v, &mask, &redraw, 0, 0, false, false, false)) return;
  lin.markerKind = static_cast<uint8_t>(formatWord & 0xF);
  lin.textPlace = static_cast<uint8_t>((formatWord >> 4) & 0x3);
  lin.markerPen = static_cast<int8_t>(auxPen);
  lin.pen = linePen;
  lin.witnessKind = static_cast<uint8_t>(witnessKind);
  lin.openingHeightSrc = static_cast<uint8_t>(extraValue != 0 ? 1 : 0);
  GetToolMethods().chainMode = modeCode;
  // The tool draws its text with the shared text values.
  lin.textPen = static_cast<int8_t>(text.textPen);
  // These copies must come after the dialog returns true, since the dialog writes to the shared
  // text values and not to the tool's own fields.
  lin.textSize = text.textSize;
  lin.font = text.textFont;
}

// Follows the same course as the linear dialog but without access flags: count and editable serve
// only the header and the OK button. Some mask bits mean something else here: 0x40 is the option,
// 0x80 the text direction and 0x100 the prefix.
bool RadDimSettingsDlg(const RadDimSettingsVals& v, SettingsMask* mask, bool* redraw, int32_t count,
                       int32_t editable) {
  *mask = 0;
  *redraw = false;
  tb::DialogPtr d = OpenDlg(kRadDimDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kHeader, count, editable);
  tb::Rect variantRect{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(d, kVariantPict, &type, &h, &variantRect);
  SetPenItems(kTextPen, kTextPenPop, *v.textPen);
  SetPenItems(kAuxPen, kAuxPenPop, *v.auxPen);
  SetPenItems(kLinePen, kLinePenPop, *v.linePen);
  SetDItemValue(kSize, false, *v.textSize);
  ClearPendingItems();
  SetDItemProc(kSize, PushPendingItem);
  if (GetDlgUnitKind() >= 5) SetUnitNameText(4, kSizeLabel);
  SetDItemRef(kFormat, 1091);
  SetDItemMax(kFormat, 13);
  SetPopupEntry(kFormat, DimCodeToEntry(*v.formatCode));
  SetDItemValue(static_cast<int16_t>(kVariant0 + (*v.formatVariant <= 2 ? *v.formatVariant : 0)), false, 1);
  // A direction code other than 1 or 2 shows as along the radius and is written back as 4 on OK,
  // so a stored 0 becomes 4.
  SetDItemValue(*v.modeCode == 1 ? kRadHorizontal : *v.modeCode == 2 ? kRadVertical : kRadAlongRadius, false, 1);
  SetDItemValue(*v.option1 != 0 ? kRadOptionOn : kRadOptionOff, false, 1);
  char prefix[8];
  CopyStoredText(v.prefixText, 8, prefix, sizeof prefix);
  SetDItemText(kRadPrefix, prefix);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kLayers, *v.layer, 7, &layers)) return false;
  const DimTextItems text{kFont, kSlant, kSlantLabel, kItalic};
  int16_t fontEntry = SetUpDimTextItems(text, *v.textFont, *v.textSlant);
  double size2 = *v.secondSize;
  SettingsMask detailsMask = 0;
  EnableSettingsOK(kLayers, layers, kRadDimTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    while (PopPendingItem(&pending)) {
      if (pending == kSize) size2 = GetDItemValue(kSize);
    }
    if (hit == 2) break;
    if (hit == kVariantPict) {
      tb::Point cell{};
      if (GetGridCellAtMouse(1, 3, &variantRect, &cell)) {
        SetDItemValue(static_cast<int16_t>(kVariant0 + cell.v), false, 1);
      }
    } else if (hit == kDetails) {
      // Kind 0 hides both length fields, so this placeholder is never written. The null extras
      // keep the details dialog from setting 0x80, which stands for the text direction in this
      // dialog's mask.
      double noLength = 0.0;
      DimDetailsDlg(&noLength, &size2, &detailsMask, 0, DimEntryToCode(GetDItemLong(kFormat)), nullptr, nullptr, true);
    } else if (hit == kFont) {
      DimTextFontHit(text, &fontEntry);
    }
    EnableSettingsOK(kLayers, layers, kRadDimTypeCode, count, editable);
    if (hit == 1) break;
  }
  ClearPendingItems();
  if (hit == 1) {
    // The pop-up has 13 entries here: code 13 (entry 14) shows as its last entry, and is kept unless
    // the user chooses another.
    if (Changed(kFormat)) *v.formatCode = static_cast<uint8_t>(DimEntryToCode(GetDItemLong(kFormat)));
    *v.formatVariant = static_cast<uint8_t>(On(kVariant0 + 2) ? 2 : On(kVariant0 + 1) ? 1 : 0);
    *v.auxPen = GetPenPopup(kAuxPenPop);
    *v.linePen = GetPenPopup(kLinePenPop);
    *v.textPen = GetPenPopup(kTextPenPop);
    *v.secondSize = size2;
    *v.textSize = GetDItemValue(kSize);
    *v.textSlant = DimTextSlantOnOK(text, fontEntry, *v.textSlant);
    *v.layer = ChosenDlgLayer(kLayers, layers, *v.layer);
    *v.textFont = DimTextFontOnOK(fontEntry, *v.textFont);
    *v.option1 = On(kRadOptionOn) ? 1 : 0;
    *v.modeCode = static_cast<uint8_t>(On(kRadHorizontal) ? 1 : On(kRadVertical) ? 2 : 4);
    // An untouched prefix is not written back, so its stored bytes stay exactly as they were. The
    // field is read into a large buffer first, and the storing call is given the limit of 8 bytes.
    if (Changed(kRadPrefix)) {
      char typed[256] = "";
      GetDItemText(kRadPrefix, typed);
      StoreTrimmedText(typed, v.prefixText, 8);
    }
    SettingsMask m = detailsMask;
    if (Changed(kFormat)) m |= 0x2;
    if (Changed(kVariant0) || Changed(kVariant0 + 1) || Changed(kVariant0 + 2)) m |= 0x4;
    if (Changed(kAuxPen) || Changed(kAuxPenPop)) m |= 0x8;
    if (Changed(kLinePen) || Changed(kLinePenPop)) m |= 0x10;
    if (Changed(kTextPen) || Changed(kTextPenPop)) m |= 0x20;
    if (Changed(kRadOptionOn)) m |= 0x40;
    if (Changed(kRadAlongRadius)) m |= 0x80;
    if (Changed(kRadPrefix)) m |= 0x100;
    if (Changed(kSize)) m |= 0x200;
    if (Changed(kSlant) || Changed(kItalic)) m |= 0x400;
    if (Changed(kLayers)) m |= 0x800;
    if (Changed(kFont)) m |= 0x1000;
    *mask = m;
    *redraw = (m & 0x9E3E) != 0;
  }
  CloseSettingsDlg(&layers);
  RebuildFontList();
  if (hit == 1 && count == 0 && (*mask & 0x40) != 0) UpdInfoBox(2);
  return hit == 1;
}

void RadDimToolSettings() {
  RadDimSettings& rad = RadDimDefaults();
  DimTextSettings& text = ToolDefaults().dimText;
  // The marker pen is stored as a single byte, so it needs a 16-bit local for the dialog. The
  // other settings are reached through pointers to the defaults themselves, and only this one has
  // to be copied back.
  int16_t auxPen = rad.markerPen;
  SettingsMask mask = 0;
  bool redraw = false;
  const RadDimSettingsVals v{&rad.markerKind, &rad.textPos,      &auxPen,         &rad.pen,     &text.textPen,
                             &rad.markerSize, &text.textSize,   &text.textSlant, &rad.layer,   &text.textFont,
                             &rad.option1,    &rad.textDir,     rad.prefix};
  if (!RadDimSettingsDlg(v, &mask, &redraw, 0, 0)) return;
  rad.markerPen = static_cast<int8_t>(auxPen);
}

// Combines the packed format word and witness pictures of the linear dialog with the simpler loop
// of the radial one. In its mask 0x40 is the witness kind, 0x80 the text direction and 0x100 the
// option.
bool AngDimSettingsDlg(const AngDimSettingsVals& v, SettingsMask* mask, bool* redraw, int32_t count,
                       int32_t editable) {
  *mask = 0;
  *redraw = false;
  tb::DialogPtr d = OpenDlg(kAngDimDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kHeader, count, editable);
  tb::Rect variantRect{}, witnessRect{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(d, kVariantPict, &type, &h, &variantRect);
  tb::GetDialogItem(d, kWitnessPict, &type, &h, &witnessRect);
  witnessRect.top = static_cast<int16_t>(witnessRect.top - 5);
  witnessRect.bottom = static_cast<int16_t>(witnessRect.bottom - 15);
  SetPenItems(kTextPen, kTextPenPop, *v.textPen);
  SetPenItems(kAuxPen, kAuxPenPop, *v.auxPen);
  SetPenItems(kLinePen, kLinePenPop, *v.linePen);
  SetDItemValue(kSize, false, *v.textSize);
  ClearPendingItems();
  SetDItemProc(kSize, PushPendingItem);
  if (GetDlgUnitKind() >= 5) SetUnitNameText(4, kSizeLabel);
  SetDItemRef(kFormat, 1091);
  SetDItemMax(kFormat, 13);
  SetPopupEntry(kFormat, DimCodeToEntry(*v.formatWord & 0xF));
  const int32_t variant = (*v.formatWord & 0xFFFF) >> 4;
  SetDItemValue(static_cast<int16_t>(kVariant0 + (variant >= 0 && variant <= 2 ? variant : 0)), false, 1);
  const int16_t witnessRadio[4] = {kWitness0, kWitness1, kWitness2, kWitness3};
  const bool knownKind = *v.witnessKind >= 0 && *v.witnessKind <= 3;
  SetDItemValue(knownKind ? witnessRadio[*v.witnessKind] : int16_t{kWitness1}, false, 1);
  SetDItemValue(*v.option1 != 0 ? kAngOptionOn : kAngOptionOff, false, 1);
  SetDItemValue(*v.modeCode == 1 ? kAngMode1 : *v.modeCode == 4 ? kAngMode4 : kAngMode0, false, 1);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kLayers, *v.layer, 7, &layers)) return false;
  const DimTextItems text{kFont, kSlant, kSlantLabel, kItalic};
  int16_t fontEntry = SetUpDimTextItems(text, *v.textFont, *v.textSlant);
  double len2 = *v.witnessLen2, size2 = *v.secondSize;
  SettingsMask detailsMask = 0;
  EnableSettingsOK(kLayers, layers, kAngDimTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    while (PopPendingItem(&pending)) {
      if (pending == kSize) size2 = GetDItemValue(kSize);
    }
    if (hit == 2) break;
    if (hit == kVariantPict || hit == kWitnessPict) {
      const bool variantGrid = hit == kVariantPict;
      tb::Point cell{};
      if (GetGridCellAtMouse(1, variantGrid ? 3 : 4, variantGrid ? &variantRect : &witnessRect, &cell)) {
        // The witness kind needs no tracking here, since nothing in the loop depends on it; it is
        // read from the radio buttons on OK.
        SetDItemValue(static_cast<int16_t>((variantGrid ? kVariant0 : kWitness0) + cell.v), false, 1);
      }
    } else if (hit == kDetails) {
      // Kind 2 is passed whichever button is selected, so the length is always offered and can set
      // only bit 0x4000. The redraw test then counts that bit only if kind 2 is the one chosen.
      DimDetailsDlg(&len2, &size2, &detailsMask, 2, DimEntryToCode(GetDItemLong(kFormat)), nullptr, nullptr, true);
    } else if (hit == kFont) {
      DimTextFontHit(text, &fontEntry);
    }
    EnableSettingsOK(kLayers, layers, kAngDimTypeCode, count, editable);
    if (hit == 1) break;
  }
  ClearPendingItems();
  if (hit == 1) {
    // The pop-up has 13 entries: code 13 is kept unless another is chosen.
    const int16_t code = Changed(kFormat) ? DimEntryToCode(GetDItemLong(kFormat)) : (*v.formatWord & 0xF);
    // The variant is rebuilt from the buttons even when the code is kept, so code 13 with the
    // second variant packs to 1 * 16 + 13 = 29.
    const int16_t newVariant = On(kVariant0 + 2) ? 2 : On(kVariant0 + 1) ? 1 : 0;
    *v.formatWord = static_cast<int16_t>(newVariant * 16 + code);
    *v.auxPen = GetPenPopup(kAuxPenPop);
    *v.linePen = GetPenPopup(kLinePenPop);
    *v.textPen = GetPenPopup(kTextPenPop);
    *v.witnessKind = On(kWitness0) ? 0 : On(kWitness1) ? 1 : On(kWitness3) ? 3 : On(kWitness2) ? 2 : *v.witnessKind;
    *v.witnessLen2 = len2;
    *v.secondSize = size2;
    *v.textSize = GetDItemValue(kSize);
    *v.textSlant = DimTextSlantOnOK(text, fontEntry, *v.textSlant);
    *v.layer = ChosenDlgLayer(kLayers, layers, *v.layer);
    *v.textFont = DimTextFontOnOK(fontEntry, *v.textFont);
    *v.option1 = On(kAngOptionOn) ? 1 : 0;
    *v.modeCode = static_cast<uint8_t>(On(kAngMode1) ? 1 : On(kAngMode4) ? 4 : 0);
    SettingsMask m = detailsMask;
    if (Changed(kFormat)) m |= 0x2;
    if (Changed(kVariant0) || Changed(kVariant0 + 1) || Changed(kVariant0 + 2)) m |= 0x4;
    if (Changed(kAuxPen) || Changed(kAuxPenPop)) m |= 0x8;
    if (Changed(kLinePen) || Changed(kLinePenPop)) m |= 0x10;
    if (Changed(kTextPen) || Changed(kTextPenPop)) m |= 0x20;
    if (Changed(kWitness0) || Changed(kWitness1) || Changed(kWitness2) || Changed(kWitness3)) m |= 0x40;
    if (Changed(kAngMode0)) m |= 0x80;
    if (Changed(kAngOptionOn)) m |= 0x100;
    if (Changed(kSize)) m |= 0x200;
    if (Changed(kSlant) || Changed(kItalic)) m |= 0x400;
    if (Changed(kLayers)) m |= 0x800;
    if (Changed(kFont)) m |= 0x1000;
    *mask = m;
    *redraw = (m & 0x9E7E) != 0 || (*v.witnessKind == 3 && (m & 0x2000) != 0) ||
              (*v.witnessKind == 2 && (m & 0x4000) != 0);
  }
  CloseSettingsDlg(&layers);
  RebuildFontList();
  if (hit == 1 && count == 0 && (*mask & 0x100) != 0) UpdInfoBox(2);
  return hit == 1;
}

void AngDimToolSettings() {
  AngDimSettings& ang = AngDimDefaults();
  DimTextSettings& text = ToolDefaults().dimText;
  // A text position above 2 is packed as 0. Marker kind 6 with position 2 gives 0x26, and the two
  // masks after the dialog take it apart again.
  int16_t formatWord = static_cast<int16_t>((ang.markerKind & 0xF) | ((ang.textPos <= 2 ? ang.textPos : 0) << 4));
  int16_t auxPen = ang.markerPen;
  int16_t witnessKind = ang.witnessStyle;
  // Only satisfies the struct: the dialog has no field for this length, and the value is dropped
  // on return.
  double witnessLen3 = 0.0;
  SettingsMask mask = 0;
  bool redraw = false;
  const AngDimSettingsVals v{&formatWord,     &auxPen,         &ang.pen,   &text.textPen,  &witnessKind,
                             &witnessLen3,    &ang.witnessLen, &ang.markerSize, &text.textSize, &text.textSlant,
                             &ang.layer,      &text.textFont,  &ang.option1, &ang.textDir};
  if (!AngDimSettingsDlg(v, &mask, &redraw, 0, 0)) return;
  ang.markerKind = static_cast<uint8_t>(formatWord & 0xF);
  ang.textPos = static_cast<uint8_t>((formatWord >> 4) & 0x3);
  ang.markerPen = static_cast<int8_t>(auxPen);
  ang.witnessStyle = static_cast<uint8_t>(witnessKind);
}
