/*
 * Runs two modal dialogs for dimension settings and applies each to the defaults of its tool. Both
 * load their items from the caller's pointers, loop until item 1 or 2 is hit, and on item 1 write
 * most values back unconditionally, with a mask of the items that changed. Pop-up codes are the
 * exception: they are written only if touched, so a code the pop-up cannot show is kept. The two
 * tool functions keep their markers in separate records but edit the same text settings, so a text
 * change made for one tool also applies to the other.
 */
#include "settings/dialogs/lev_dim_dlg.h"

#include <cmath>
#include <initializer_list>

#include "base/cursors.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/dialogs.h"
#include "settings/default_settings.h"
#include "settings/dialogs/dim_dlgs.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "tools/lev_el_dim_tool.h"

namespace {

constexpr int16_t kLevDimDlg = 1222;
constexpr int16_t kLevDimTypeCode = 22;
constexpr double kDegPerRad = 57.29577951308232;

enum : int16_t {
  kMarkerSize = 5, kMarkerAngle = 6, kTextSize = 7, kSlant = 8, kTextPen = 9, kTextPenPop = 10, kMarkerPen = 11,
  kMarkerPenPop = 12, kLayers = 14, kFont = 15, kSlantLabel = 17, kSizeUnit1 = 22, kSizeUnit2 = 23, kItalic = 25,
  kHeader = 26, kOption1Off = 27, kOption1On = 28, kOption2Off = 29, kOption2On = 30, kMarker = 34,
};

bool Changed(int16_t item) { return IsDItemChanged(item); }
bool On(int16_t item) { return GetDItemValue(item) != 0; }

}  // namespace

int16_t LevMarkerToEntry(int32_t kind) {
  // A kind outside the pop-up is merely shown as entry 1; the dialog leaves the stored kind alone
  // unless the pop-up is changed.
  if (kind < 0 || kind > 9) return 1;
  // Even kinds 0, 2, 4, 6, 8 fill entries 1 to 5 and odd kinds 1, 3, 5, 7, 9 fill entries 6 to 10.
  // Kind 7 gives 1 + 5 + 3 = 9.
  return static_cast<int16_t>(1 + 5 * (kind % 2) + kind / 2);
}

int16_t LevEntryToMarker(int32_t entry) {
  if (entry < 1 || entry > 10) return 0;
  // Exact inverse of LevMarkerToEntry for entries 1 to 10. Entry 9 gives 2 * 3 + 1 = 7. A change
  // to either formula needs the matching change in the other.
  return static_cast<int16_t>(2 * ((entry - 1) % 5) + (entry - 1) / 5);
}

// Mask bits: 0x2 marker pen, 0x4 text pen, 0x8 marker size, 0x10 marker angle, 0x20 text size,
// 0x40 slant, 0x100 marker, 0x200 layer, 0x400 font, 0x800 and 0x1000 the two options. Angles are
// radians outside and degrees in the dialog. Returns true only after OK.
bool LevDimSettingsDlg(int16_t* markerPen, int16_t* textPen, int16_t* markerCode, int16_t* layer, int16_t* textFont,
                       double* markerSize, double* markerAngle, double* textSize, double* textSlant, uint8_t* option1,
                       uint8_t* option2, bool* redraw, int32_t count, int32_t editable, int16_t* mask) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenDlg(kLevDimDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kHeader, count, editable);
  SetPenItems(kMarkerPen, kMarkerPenPop, *markerPen);
  SetPenItems(kTextPen, kTextPenPop, *textPen);
  SetDItemRef(kMarker, 6012);
  // The limit of 10 entries matches the range that LevEntryToMarker accepts.
  SetDItemMax(kMarker, 10);
  SetPopupEntry(kMarker, LevMarkerToEntry(*markerCode));
  SetDItemValue(kMarkerSize, false, *markerSize);
  // A marker angle that is not finite appears as 0 degrees; it is written back only if the item
  // changes.
  SetDItemValue(kMarkerAngle, false, (std::isfinite(*markerAngle) ? *markerAngle : 0.0) * kDegPerRad);
  SetDItemValue(kTextSize, false, *textSize);
  SetDItemValue(*option1 != 0 ? kOption1On : kOption1Off, false, 1);
  SetDItemValue(*option2 != 0 ? kOption2On : kOption2Off, false, 1);
  if (GetDlgUnitKind() >= 5) {
    SetUnitNameText(4, kSizeUnit1);
    SetUnitNameText(4, kSizeUnit2);
  }
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kLayers, *layer, 7, &layers)) return false;
  const DimTextItems text{kFont, kSlant, kSlantLabel, kItalic};
  // The entry is kept up to date by the font hits in the loop, because both the font and the slant
  // are worked out from it on OK.
  int16_t fontEntry = SetUpDimTextItems(text, *textFont, *textSlant);
  EnableSettingsOK(kLayers, layers, kLevDimTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    // The font hit is taken directly from ModalDialog; this dialog uses no queue of pending items.
    if (hit == kFont) DimTextFontHit(text, &fontEntry);
    EnableSettingsOK(kLayers, layers, kLevDimTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    *markerPen = GetPenPopup(kMarkerPenPop);
    *textPen = GetPenPopup(kTextPenPop);
    // A stored kind outside 0 .. 9 stays unless the pop-up was changed.
    if (Changed(kMarker)) *markerCode = LevEntryToMarker(GetDItemLong(kMarker));
    *layer = ChosenDlgLayer(kLayers, layers, *layer);
    *textFont = DimTextFontOnOK(fontEntry, *textFont);
    *markerSize = GetDItemValue(kMarkerSize);
    if (Changed(kMarkerAngle)) {
      // The angle is adjusted in degrees, where a full turn can be compared exactly. 360 is stored
      // as 0, and -45 becomes 315 degrees, about 5.498 radians.
      double degrees = GetDItemValue(kMarkerAngle);
      if (degrees == 360.0) degrees = 0.0;
      if (degrees < 0.0) degrees += 360.0;
      *markerAngle = degrees / kDegPerRad;
    }
    *textSize = GetDItemValue(kTextSize);
    *textSlant = DimTextSlantOnOK(text, fontEntry, *textSlant);
    *option1 = On(kOption1On) ? 1 : 0;
    *option2 = On(kOption2On) ? 1 : 0;
    int16_t m = 0;
    if (Changed(kMarkerPen) || Changed(kMarkerPenPop)) m |= 0x2;
    if (Changed(kTextPen) || Changed(kTextPenPop)) m |= 0x4;
    if (Changed(kMarkerSize)) m |= 0x8;
    if (Changed(kMarkerAngle)) m |= 0x10;
    if (Changed(kTextSize)) m |= 0x20;
    if (Changed(kSlant) || Changed(kItalic)) m |= 0x40;
    if (Changed(kMarker)) m |= 0x100;
    if (Changed(kLayers)) m |= 0x200;
    if (Changed(kFont)) m |= 0x400;
    // The two option bits are not part of the 0x77E redraw test, so changing only an option sets
    // its mask bit and leaves redraw false.
    if (Changed(kOption1On)) m |= 0x800;
    if (Changed(kOption2On)) m |= 0x1000;
    *mask = m;
    *redraw = (m & 0x77E) != 0;
  }
  CloseSettingsDlg(&layers);
  RebuildFontList();
  return hit == 1;
}

void LevDimToolSettings() {
  // The fields passed by address below are edited in place, which happens only on OK. The marker
  // pen, kind and first option go through locals and are stored afterwards.
  LevDimSettings& lev = LevDimDefaults();
  DimTextSettings& text = ToolDefaults().dimText;
  int16_t markerPen = lev.markerPen;
  int16_t markerCode = lev.markerKind;
  uint8_t option1 = lev.frame;
  bool redraw = false;
  int16_t mask = 0;
  if (!LevDimSettingsDlg(&markerPen, &text.textPen, &markerCode, &lev.layer, &text.textFont, &lev.markerSize,
                         &lev.angle, &text.textSize, &text.textSlant, &option1, &lev.option2, &redraw, 0, 0, &mask)) {
    return;
  }
  // The marker pen is kept in the state byte of new dimensions, where a value above 127 would read
  // as a deleted record: such a pen leaves the default as it was.
  if (markerPen >= 1 && markerPen <= 127) lev.markerPen = static_cast<int8_t>(markerPen);
  // A kind outside 0 to 9, which the dialog can hand back untouched, is not cast into the byte;
  // the default stays.
  lev.markerKind = static_cast<uint8_t>(markerCode >= 0 && markerCode <= 9 ? markerCode : lev.markerKind);
  lev.frame = option1;
}

namespace {

constexpr int16_t kElDimDlg = 1210;
constexpr int16_t kElDimTypeCode = 28;

enum : int16_t {
  kElMarkerSize = 5, kElTextSize = 6, kElSlant = 7, kElSlantLabel = 8, kElItalic = 9, kElTextPen = 10,
  kElTextPenPop = 11, kElMarkerPen = 12, kElMarkerPenPop = 13, kElAuxPen = 14, kElAuxPenPop = 15,
  kElOption1Off = 16, kElOption1On = 17, kElUnitMarker = 21, kElUnitLength1 = 22, kElUnitLength2 = 23,
  kElUnitText = 24, kElOption2Off = 25, kElOption2On = 26, kElLength1 = 28, kElLength2 = 29, kElLayers = 30,
  kElFont = 31, kElStyle = 37, kElListChoice = 38, kElPairChoice = 39, kElHeader = 40,
};

// A stored code within 0 .. count - 1 shows entry code + 1; any other shows entry 1.
int16_t CodeEntry(int32_t code, int32_t count) {
  // With count 5, code 4 gives entry 5, while codes 5 and -1 both give entry 1.
  return static_cast<int16_t>(code >= 0 && code < count ? code + 1 : 1);
}

}  // namespace

// Mask bits: 0x2 marker pen, 0x4 aux pen, 0x8 text pen, 0x10 marker size, 0x20 text size, 0x40
// slant, 0x80 font, 0x100 style, 0x200 layer, 0x400 option2, 0x800 and 0x1000 the lengths, 0x2000
// option1, 0x4000 pair choice, 0x8000 list choice. Any of them sets redraw.
bool ElDimSettingsDlg(int16_t* markerPen, int16_t* auxPen, int16_t* textPen, int16_t* styleCode, int16_t* layer,
                      int16_t* textFont, double* markerSize, double* textSize, double* textSlant, double* length1,
                      double* length2, uint8_t* option1, uint8_t* pairChoice, int16_t* listChoice, uint8_t* option2,
                      bool* redraw, int32_t count, int32_t editable, int16_t* mask) {
  *redraw = false;
  *mask = 0;
  tb::DialogPtr d = OpenDlg(kElDimDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kElHeader, count, editable);
  SetPenItems(kElMarkerPen, kElMarkerPenPop, *markerPen);
  SetPenItems(kElAuxPen, kElAuxPenPop, *auxPen);
  SetPenItems(kElTextPen, kElTextPenPop, *textPen);
  SetDItemRef(kElStyle, 6035);
  SetDItemMax(kElStyle, 5);
  // The count given to CodeEntry must equal the pop-up's maximum, here 5, so that an entry past
  // the end is never selected.
  SetPopupEntry(kElStyle, CodeEntry(*styleCode, 5));
  SetDItemRef(kElPairChoice, 6034);
  SetDItemMax(kElPairChoice, 2);
  SetPopupEntry(kElPairChoice, CodeEntry(*pairChoice, 2));
  SetDItemRef(kElListChoice, 6038);
  SetDItemMax(kElListChoice, 3);
  SetPopupEntry(kElListChoice, CodeEntry(*listChoice, 3));
  SetDItemValue(kElMarkerSize, false, *markerSize);
  SetDItemValue(kElTextSize, false, *textSize);
  SetDItemValue(kElLength1, false, *length1);
  SetDItemValue(kElLength2, false, *length2);
  SetDItemValue(*option1 != 0 ? kElOption1On : kElOption1Off, false, 1);
  SetDItemValue(*option2 != 0 ? kElOption2On : kElOption2Off, false, 1);
  if (GetDlgUnitKind() >= 5) {
    for (int16_t item : {kElUnitMarker, kElUnitText, kElUnitLength1, kElUnitLength2}) SetUnitNameText(4, item);
  }
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kElLayers, *layer, 7, &layers)) return false;
  const DimTextItems text{kElFont, kElSlant, kElSlantLabel, kElItalic};
  int16_t fontEntry = SetUpDimTextItems(text, *textFont, *textSlant);
  EnableSettingsOK(kElLayers, layers, kElDimTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kElFont) DimTextFontHit(text, &fontEntry);
    EnableSettingsOK(kElLayers, layers, kElDimTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    *markerPen = GetPenPopup(kElMarkerPenPop);
    *auxPen = GetPenPopup(kElAuxPenPop);
    *textPen = GetPenPopup(kElTextPenPop);
    // Codes read from a plan that lie outside their pop-ups stay unless the pop-up was changed.
    if (Changed(kElStyle)) *styleCode = static_cast<int16_t>(GetDItemLong(kElStyle) - 1);
    // Entry 2 is stored as 1 and any other entry as 0, so a changed pair choice is limited to
    // these two values.
    if (Changed(kElPairChoice)) *pairChoice = GetDItemLong(kElPairChoice) == 2 ? 1 : 0;
    // Takes off the 1 that CodeEntry added for display: entry 3 is stored as 2.
    if (Changed(kElListChoice)) *listChoice = static_cast<int16_t>(GetDItemLong(kElListChoice) - 1);
    *layer = ChosenDlgLayer(kElLayers, layers, *layer);
    *textFont = DimTextFontOnOK(fontEntry, *textFont);
    *markerSize = GetDItemValue(kElMarkerSize);
    *textSize = GetDItemValue(kElTextSize);
    *textSlant = DimTextSlantOnOK(text, fontEntry, *textSlant);
    *length1 = GetDItemValue(kElLength1);
    *length2 = GetDItemValue(kElLength2);
    *option1 = On(kElOption1On) ? 1 : 0;
    *option2 = On(kElOption2On) ? 1 : 0;
    int16_t m = 0;
    if (Changed(kElMarkerPen) || Changed(kElMarkerPenPop)) m |= 0x2;
    if (Changed(kElAuxPen) || Changed(kElAuxPenPop)) m |= 0x4;
    if (Changed(kElTextPen) || Changed(kElTextPenPop)) m |= 0x8;
    if (Changed(kElMarkerSize)) m |= 0x10;
    if (Changed(kElTextSize)) m |= 0x20;
    if (Changed(kElSlant) || Changed(kElItalic)) m |= 0x40;
    if (Changed(kElFont)) m |= 0x80;
    if (Changed(kElStyle)) m |= 0x100;
    if (Changed(kElLayers)) m |= 0x200;
    if (Changed(kElOption2On)) m |= 0x400;
    if (Changed(kElLength1)) m |= 0x800;
    if (Changed(kElLength2)) m |= 0x1000;
    if (Changed(kElOption1On)) m |= 0x2000;
    if (Changed(kElPairChoice)) m |= 0x4000;
    // This is the sign bit of the 16-bit mask, so m turns negative. The redraw test goes through
    // uint16_t to see it as 0x8000, and callers should test the mask by bits, not by whether it is
    // above 0.
    if (Changed(kElListChoice)) m |= static_cast<int16_t>(0x8000);
    *mask = m;
    *redraw = (static_cast<uint16_t>(m) & 0xFFFE) != 0;
  }
  CloseSettingsDlg(&layers);
  RebuildFontList();
  return hit == 1;
}

void ElDimToolSettings() {
  ElDimSettings& el = ElDimDefaults();
  // The same text settings record as in LevDimToolSettings: pen, font, size and slant chosen here
  // also become the defaults there.
  DimTextSettings& text = ToolDefaults().dimText;
  // These locals give the dialog 16-bit values to edit; the results are narrowed to bytes only
  // after the checks below.
  int16_t markerPen = el.markerPen;
  int16_t style = el.markerKind;
  int16_t listChoice = el.sizeSel;
  uint8_t option1 = el.markerDir, pairChoice = el.fill;
  bool redraw = false;
  int16_t mask = 0;
  if (!ElDimSettingsDlg(&markerPen, &el.pen, &text.textPen, &style, &el.layer, &text.textFont, &el.markerSize,
                        &text.textSize, &text.textSlant, &el.extLeft, &el.extRight, &option1, &pairChoice,
                        &listChoice, &el.option2, &redraw, 0, 0, &mask)) {
    return;
  }
  // Values above 127 do not fit the signed byte. A pen of 200 leaves the old default in place,
  // although the other settings from the same OK are still stored.
  if (markerPen >= 1 && markerPen <= 127) el.markerPen = static_cast<int8_t>(markerPen);
  // The limits match the pop-ups: five styles are codes 0 to 4, three list choices are codes 0 to
  // 2. A code outside them leaves its default unchanged.
  if (style >= 0 && style <= 4) el.markerKind = static_cast<uint8_t>(style);
  if (listChoice >= 0 && listChoice <= 2) el.sizeSel = static_cast<uint8_t>(listChoice);
  el.markerDir = option1;
  el.fill = pairChoice;
}
