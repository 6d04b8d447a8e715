#include "settings/dialogs/lev_dim_dlg.h"

#include <cmath>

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
  if (kind < 0 || kind > 9) return 1;
  return static_cast<int16_t>(1 + 5 * (kind % 2) + kind / 2);
}

int16_t LevEntryToMarker(int32_t entry) {
  if (entry < 1 || entry > 10) return 0;
  return static_cast<int16_t>(2 * ((entry - 1) % 5) + (entry - 1) / 5);
}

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
  SetDItemMax(kMarker, 10);
  SetPopupEntry(kMarker, LevMarkerToEntry(*markerCode));
  SetDItemValue(kMarkerSize, false, *markerSize);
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
  int16_t fontEntry = SetUpDimTextItems(text, *textFont, *textSlant);
  EnableSettingsOK(kLayers, layers, kLevDimTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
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
  lev.markerPen = static_cast<int8_t>(markerPen);
  lev.markerKind = static_cast<uint8_t>(markerCode >= 0 && markerCode <= 9 ? markerCode : lev.markerKind);
  lev.frame = option1;
}
