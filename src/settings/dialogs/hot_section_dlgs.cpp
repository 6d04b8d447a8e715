/*
 * Runs two modal settings dialogs, one for a pen and a layer and one for a whole section marker
 * record. Both open through OpenOrBeep, load their items, build the layer list and loop until item
 * 1 or 2 is hit. Item 1 first stores the values, then builds a mask from the changed items, so a
 * caller can tell what the user touched. The mask and redraw are cleared before opening, so a
 * failed open or a cancel reports no change.
 */
#include "settings/dialogs/hot_section_dlgs.h"

#include <cstring>

#include "base/cursors.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/font_menus.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kHotDlg = 1223;
constexpr int16_t kCutDlg = 1250;
constexpr int16_t kHotTypeCode = 27;
constexpr int16_t kCutTypeCode = 24;

enum : int16_t { kHLayers = 5, kHSymbolOnly = 6, kHPen = 7, kHPenPop = 8, kHHeader = 10, kHPlanOnly = 12 };
enum : int16_t {
  kCHeader = 5, kCPen = 6, kCPenPop = 7, kCPen2 = 8, kCPen2Pop = 9, kCFlag2 = 10, kCFlag1 = 11, kCMarker = 12,
  kCSize1 = 13, kCSize1Unit = 14, kCSize2 = 15, kCSize2Unit = 16, kCName = 23, kCId = 25, kCLineType = 26,
  kCLayers = 29, kCFont = 30, kCSide0 = 32, kCSide1 = 33, kCPen4 = 35, kCPen4Pop = 36, kCPen3 = 37,
  kCPen3Pop = 38, kCRangeOff = 44, kCRangeOn = 45, kCRangeTop = 47, kCRangeBottom = 48,
};

bool Changed(int16_t item) { return IsDItemChanged(item); }
bool On(int16_t item) { return GetDItemValue(item) != 0; }

// A failed open still gets its CloseDlg before the beep, so callers only have to return on null.
tb::DialogPtr OpenOrBeep(int16_t id) {
  tb::DialogPtr d = OpenDlg(id, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
  }
  return d;
}

}  // namespace

bool HotSettingsDlg(int16_t* pen, int16_t* layer, bool* redraw, int32_t count, int32_t editable, int16_t* mask) {
  *mask = 0;
  *redraw = false;
  tb::DialogPtr d = OpenOrBeep(kHotDlg);
  if (d == nullptr) return false;
  SetDItemNumText(d, kHHeader, count, editable);
  HideDItem(InSymbolLikeWin() ? kHSymbolOnly : kHPlanOnly, true);
  SetPenItems(kHPen, kHPenPop, *pen);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kHLayers, *layer, 7, &layers)) return false;
  EnableSettingsOK(kHLayers, layers, kHotTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    EnableSettingsOK(kHLayers, layers, kHotTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    *pen = GetPenPopup(kHPenPop);
    *layer = ChosenDlgLayer(kHLayers, layers, *layer);
    // Pen and layer are already written at this point; the mask tells which one was touched.
    // Changing just the layer gives 0x4 and sets redraw.
    int16_t m = 0;
    if (Changed(kHPen) || Changed(kHPenPop)) m |= 0x2;
    if (Changed(kHLayers)) m |= 0x4;
    *mask = m;
    *redraw = (m & 0x6) != 0;
  }
  // The layer list handle has to last until here, because ChosenDlgLayer needs it to turn the list
  // choice into a layer.
  CloseSettingsDlg(&layers);
  return hit == 1;
}

bool CutPlaneSettingsDlg(CutPlaneSettings* s, bool* redraw, int32_t count, int32_t editable, SettingsMask* mask) {
  *mask = 0;
  *redraw = false;
  tb::DialogPtr d = OpenOrBeep(kCutDlg);
  if (d == nullptr) return false;
  SetDItemNumText(d, kCHeader, count, editable);
  SetDItemValue(kCSize2, false, s->size2);
  SetDItemValue(kCSize1, false, s->size1);
  if (GetDlgUnitKind() >= 5) {
    SetUnitNameText(4, kCSize2Unit);
    SetUnitNameText(4, kCSize1Unit);
  }
  SetPenItems(kCPen, kCPenPop, s->pen);
  SetPenItems(kCPen2, kCPen2Pop, s->pen2);
  SetPenItems(kCPen3, kCPen3Pop, s->pen3);
  SetPenItems(kCPen4, kCPen4Pop, s->pen4);
  SetDItemValue(kCFlag1, false, s->flag1 != 0 ? 1 : 0);
  SetDItemValue(kCFlag2, false, s->flag2 != 0 ? 1 : 0);
  SetDItemValue(s->sideFlag != 0 ? kCSide1 : kCSide0, false, 1);
  SetDItemValue(s->rangeOn != 0 ? kCRangeOn : kCRangeOff, false, 1);
  SetDItemValue(kCRangeBottom, false, s->rangeBottom);
  SetDItemValue(kCRangeTop, false, s->rangeTop);
  // This buffer is sized for the name and used again for the ID text, so idText must not be larger
  // than name.
  char text[sizeof s->name];
  CopyStoredText(s->name, sizeof s->name, text, sizeof text);
  SetDItemText(kCName, text);
  CopyStoredText(s->idText, sizeof s->idText, text, sizeof s->idText);
  SetDItemText(kCId, text);
  SetDItemRef(kCMarker, 6100);
  // Pop-up entries count from 1 and marker kinds from 0: kind 0 shows entry 1, and the OK branch
  // subtracts the 1 again.
  SetPopupEntry(kCMarker, static_cast<int32_t>(s->markerKind) + 1);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kCLayers, s->layer, 7, &layers)) return false;
  int16_t fontEntry = 1;
  SetUpDlgFontPopup(kCFont, s->font, &fontEntry);
  SetDItemValue(kCLineType, false, s->lineType);
  EnableSettingsOK(kCLayers, layers, kCutTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    EnableSettingsOK(kCLayers, layers, kCutTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    s->pen = static_cast<uint8_t>(GetPenPopup(kCPenPop));
    s->pen2 = GetPenPopup(kCPen2Pop);
    s->pen3 = GetPenPopup(kCPen3Pop);
    s->pen4 = GetPenPopup(kCPen4Pop);
    s->markerKind = static_cast<int16_t>(GetDItemLong(kCMarker) - 1);
    s->size2 = GetDItemValue(kCSize2);
    s->size1 = GetDItemValue(kCSize1);
    // The font is stored only when the chosen entry stands for a real font; otherwise the record
    // keeps its old one.
    if (int16_t font = 0; FontOfDlgFontEntry(GetDItemLong(kCFont), &font)) s->font = font;
    s->layer = ChosenDlgLayer(kCLayers, layers, s->layer);
    s->flag1 = On(kCFlag1) ? 1 : 0;
    s->flag2 = On(kCFlag2) ? 1 : 0;
    s->sideFlag = On(kCSide1) ? 1 : 0;
    s->rangeOn = On(kCRangeOn) ? 1 : 0;
    s->rangeBottom = GetDItemValue(kCRangeBottom);
    s->rangeTop = GetDItemValue(kCRangeTop);
    // The bottom must lie at least 0.0001 below the top, so equal or nearly equal values count as
    // an empty range. Bottom 2.0 with top 2.00005 gives 2.0001 > 2.00005: the range is switched
    // off and the top becomes 2.0.
    if (s->rangeBottom + 0.0001 > s->rangeTop) {
      s->rangeOn = 0;
      s->rangeTop = s->rangeBottom;
    }
    s->lineType = GetDItemShort(kCLineType);
    // One buffer serves both text fields, so the name is stored before the ID text is read over
    // it.
    char typed[256] = "";
    GetDItemText(kCName, typed);
    StoreTrimmedText(typed, s->name, sizeof s->name);
    GetDItemText(kCId, typed);
    StoreTrimmedText(typed, s->idText, sizeof s->idText);
    // The bits run up to 0x40000, which does not fit the 16-bit mask of the hotspot dialog. They
    // follow neither the item numbers nor the pen numbers: the first pen is 0x2, pen2 0x400, pen3
    // 0x8000 and pen4 0x1.
    SettingsMask m = 0;
    if (Changed(kCPen) || Changed(kCPenPop)) m |= 0x2;
    if (Changed(kCLineType)) m |= 0x4;
    if (Changed(kCLayers)) m |= 0x8;
    if (Changed(kCPen3) || Changed(kCPen3Pop)) m |= 0x8000;
    if (Changed(kCPen4) || Changed(kCPen4Pop)) m |= 0x1;
    if (Changed(kCPen2) || Changed(kCPen2Pop)) m |= 0x400;
    if (Changed(kCFont)) m |= 0x100;
    if (Changed(kCSize1)) m |= 0x200;
    if (Changed(kCSize2)) m |= 0x20;
    if (Changed(kCMarker)) m |= 0x10;
    if (Changed(kCFlag1)) m |= 0x40;
    if (Changed(kCFlag2)) m |= 0x80;
    if (Changed(kCSide0) || Changed(kCSide1)) m |= 0x800;
    if (Changed(kCRangeOff) || Changed(kCRangeOn)) m |= 0x10000;
    if (Changed(kCRangeBottom)) m |= 0x20000;
    if (Changed(kCRangeTop)) m |= 0x40000;
    if (Changed(kCName)) m |= 0x2000;
    if (Changed(kCId)) m |= 0x4000;
    *mask = m;
    *redraw = true;
  }
  CloseSettingsDlg(&layers);
  // The font list is rebuilt after the dialog has closed, on cancel as well as on OK.
  RebuildFontList();
  return hit == 1;
}
