/*
 * Runs one shared modal dialog for lines, arcs and splines, and converts end-marker codes and
 * sizes for its items. The public entry points choose the dialog number and type code; null spline
 * pointers tell the shared routine that it serves a line or an arc. Values are put into the items,
 * the loop runs until item 1 or 2 is hit, and only item 1 reads them back and builds the change
 * mask, before the dialog closes. The tool functions pass a count of 0 and pointers into the
 * default records, with the pen passing through a 16-bit local.
 */
#include "settings/dialogs/line_dlgs.h"

#include <cmath>
#include <initializer_list>

#include "base/cursors.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/dialogs.h"
#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "tools/line_services.h"
#include "tools/spline_tool.h"
#include "windows/info_box.h"

namespace {

constexpr int16_t kLineDlg = 1224;
constexpr int16_t kArcDlg = 1225;
constexpr int16_t kSplineDlg = 1300;
constexpr int16_t kLineTypeCode = 31;
constexpr int16_t kSplineTypeCode = 34;
constexpr double kPointsPerMm = 2.8346456692919637;
constexpr double kMmPerPoint = 0.3527777777777;

enum : int16_t {
  kSymbolNote = 5, kLayers = 6, kPen = 7, kPenPop = 8, kLineType = 10, kHeader = 11, kEndPen = 12, kEndPenPop = 13,
  kSize = 16, kSizeUnit = 17, kMarker = 18, kPlacement = 19, kPlanNote = 21, kSplineOption = 22, kSplineKind = 23,
};
// Items 14 and 15 have no name in the enum above, but dim together with the other marker items.
constexpr int16_t kMarkerItems[] = {18, 19, 13, 12, 16, 14, 15, 17};

// Pairs of marker code and pop-up entry. Each entry from 1 to 14 occurs once, so both lookups are
// unambiguous; codes in the gaps, such as 23 or 30, have no entry.
constexpr int16_t kCodeEntries[][2] = {{20, 5},  {21, 12}, {22, 6},  {24, 8},  {25, 9},  {26, 10}, {31, 4},
                                       {32, 1},  {33, 2},  {34, 3},  {35, 11}, {39, 7},  {40, 13}, {41, 14}};

bool LineChanged(int16_t item) { return IsDItemChanged(item); }

void DimMarkerItems(bool dim) {
  for (int16_t item : kMarkerItems) GrayDItem(item, dim);
}

// The common dialog; spline values null for lines and arcs.
bool DrawingSettingsDlg(int16_t id, int16_t typeCode, int16_t* pen, int16_t* lineType, int16_t* layer, Arrow* arrow,
                        uint8_t* optionFlag, uint8_t* splineKind, bool* redraw, int32_t count, int32_t editable,
                        int16_t* mask) {
  *mask = 0;
  *redraw = false;
  const bool spline = optionFlag != nullptr && splineKind != nullptr;
  tb::DialogPtr d = OpenDlg(id, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kHeader, count, editable);
  // The unit label must switch at the same unit kind as MarkerSizeShown, otherwise the number and
  // its unit would disagree.
  SetUnitNameText(GetDlgUnitKind() >= 5 ? 4 : 3, kSizeUnit);
  SetDItemRef(kMarker, 1091);
  SetDItemMax(kMarker, id == kLineDlg ? 14 : 13);
  SetDItemRef(kPlacement, id == kLineDlg ? 1113 : id == kArcDlg ? 1115 : 1145);
  SetDItemMax(kPlacement, 4);
  SetPenItems(kPen, kPenPop, *pen);
  // The low two bits of the state hold the placement, 0 to 3, shown as entries 1 to 4.
  SetPopupEntry(kPlacement, (arrow->head.state & 3) + 1);
  SetPenItems(kEndPen, kEndPenPop, arrow->end1.kind);
  // A stored size that is not finite is shown as 0; the stored value itself is replaced only if
  // the user edits the field.
  const double size = std::isfinite(arrow->end1.vals[0]) ? arrow->end1.vals[0] : 0.0;
  SetDItemValue(kSize, false, MarkerSizeShown(size));
  SetPopupEntry(kMarker, MarkCodeToEntry(arrow->end1.bytes1[0]));
  const bool symbolWin = InSymbolLikeWin();
  if (symbolWin) {
    DimMarkerItems(true);
    HideDItem(kSymbolNote, true);
  } else {
    HideDItem(kPlanNote, true);
  }
  tb::Handle layers = nullptr;
  // OpenDlgLayerList has already closed the dialog when it fails, so nothing is left to clean up
  // here.
  if (!OpenDlgLayerList(kLayers, *layer, 7, &layers)) return false;
  SetDItemValue(kLineType, false, *lineType);
  if (spline) {
    SetDItemValue(kSplineOption, false, *optionFlag != 0 ? 1 : 2);
    SetPopupEntry(kSplineKind, *splineKind + 1);
    if (!symbolWin && *splineKind != 0) DimMarkerItems(true);
  }
  EnableSettingsOK(kLayers, layers, typeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    // Only entry 1, spline kind 0, has end markers. Any other kind resets the placement to its
    // first entry and dims the items; going back to entry 1 enables them but does not bring the
    // earlier placement back. Symbol windows skip this, so their markers stay dimmed.
    if (spline && hit == kSplineKind && !symbolWin) {
      const bool markers = GetDItemLong(kSplineKind) == 1;
      if (!markers) SetDItemValue(kPlacement, false, 1);
      DimMarkerItems(!markers);
    }
    EnableSettingsOK(kLayers, layers, typeCode, count, editable);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    *pen = GetPenPopup(kPenPop);
    *layer = ChosenDlgLayer(kLayers, layers, *layer);
    *lineType = GetDItemShort(kLineType);
    const int32_t placement = GetDItemLong(kPlacement) - 1;
    const int32_t place = placement >= 0 && placement <= 3 ? placement : 0;
    // Only the placement bits are replaced. With state 0x0A and entry 4, place is 3 and the result
    // is 0x0B.
    arrow->head.state = static_cast<int8_t>((arrow->head.state & ~3) | place);
    arrow->end1.kind = static_cast<uint8_t>(GetPenPopup(kEndPenPop));
    // An unchanged size is kept as stored rather than turned through points and back.
    if (LineChanged(kSize)) arrow->end1.vals[0] = MarkerSizeTyped(GetDItemValue(kSize));
    // A code without an entry of its own stays unless the pop-up was changed.
    if (LineChanged(kMarker)) arrow->end1.bytes1[0] = static_cast<uint8_t>(MarkEntryToCode(GetDItemLong(kMarker)));
    // This has to follow all edits of end1. It runs on every OK, so a differing second end is
    // overwritten even when no marker item was changed.
    arrow->end2 = arrow->end1;
    int16_t m = 0;
    if (LineChanged(kPen) || LineChanged(kPenPop)) m |= 0x2;
    if (LineChanged(kLineType)) m |= 0x4;
    if (LineChanged(kLayers)) m |= 0x8;
    if (LineChanged(kPlacement)) m |= 0x10;
    // End pen, marker and size each set a pair of bits, as both ends have just been given the same
    // values.
    if (LineChanged(kEndPen) || LineChanged(kEndPenPop)) m |= 0x20 | 0x100;
    if (LineChanged(kMarker)) m |= 0x40 | 0x200;
    if (LineChanged(kSize)) m |= 0x80 | 0x400;
    if (spline) {
      *optionFlag = GetDItemLong(kSplineOption) == 1 ? 1 : 0;
      const int32_t kind = GetDItemLong(kSplineKind) - 1;
      *splineKind = static_cast<uint8_t>(kind >= 0 && kind <= 255 ? kind : 0);
      if (LineChanged(kSplineOption)) m |= 0x800;
      if (LineChanged(kSplineKind)) m |= 0x1000;
    }
    *mask = m;
    *redraw = (m & (spline ? 0x1FFE : 0x7FE)) != 0;
  }
  // This frees the layer handle, so the chosen layer and all item values must have been read
  // before it.
  CloseSettingsDlg(&layers);
  // A count of 0 means the tool defaults were edited, so the info box is refreshed. After Cancel
  // the mask is still 0.
  if (hit == 1 && count == 0) {
    if ((*mask & 0x10) != 0) UpdInfoBox(2);
    if (spline && (*mask & 0x800) != 0) UpdInfoBox(3);
  }
  return hit == 1;
}

}  // namespace

int16_t MarkCodeToEntry(int32_t code) {
  for (const auto& ce : kCodeEntries) {
    if (ce[0] == code) return ce[1];
  }
  return 1;
}

// The fallback 32 is the code of entry 1, so a code without an entry does not survive the round
// trip: 23 shows entry 1, which reads back as 32.
int16_t MarkEntryToCode(int32_t entry) {
  for (const auto& ce : kCodeEntries) {
    if (ce[1] == entry) return ce[0];
  }
  return 32;
}

double MarkerSizeShown(double mm) { return GetDlgUnitKind() >= 5 ? mm * kPointsPerMm : mm; }
double MarkerSizeTyped(double shown) { return GetDlgUnitKind() >= 5 ? shown * kMmPerPoint : shown; }

bool LineSettingsDlg(int16_t* pen, int16_t* lineType, int16_t* layer, Arrow* arrow, bool* redraw, bool isArc,
                     int32_t count, int32_t editable, int16_t* mask) {
  return DrawingSettingsDlg(isArc ? kArcDlg : kLineDlg, kLineTypeCode, pen, lineType, layer, arrow, nullptr, nullptr,
                            redraw, count, editable, mask);
}

bool SplineSettingsDlg(int16_t* pen, int16_t* lineType, int16_t* layer, Arrow* arrow, uint8_t* optionFlag,
                       uint8_t* splineKind, bool* redraw, int32_t count, int32_t editable, int16_t* mask) {
  return DrawingSettingsDlg(kSplineDlg, kSplineTypeCode, pen, lineType, layer, arrow, optionFlag, splineKind, redraw,
                            count, editable, mask);
}

// The dialog writes through its pointers only on OK, so Cancel leaves the defaults as they were.
// The pen needs the local copy because the dialog takes a 16-bit pointer while the default is
// stored as a byte. Both arrows come from ToolDefaults, although the line's other values come from
// LineToolSets.
void LineToolSettings(bool isArc) {
  ToolDefaultsRec& d = ToolDefaults();
  int16_t pen = isArc ? d.arc.pen : LineToolSets().pen;
  int16_t* lineType = isArc ? &d.arc.lineType : &LineToolSets().lineType;
  int16_t* layer = isArc ? &d.arc.layer : &LineToolSets().layer;
  bool redraw = false;
  int16_t mask = 0;
  if (!LineSettingsDlg(&pen, lineType, layer, isArc ? &d.arcArrow : &d.lineArrow, &redraw, isArc, 0, 0, &mask)) return;
  (isArc ? d.arc.pen : LineToolSets().pen) = static_cast<uint8_t>(pen);
}

void SplineToolSettings() {
  ToolDefaultsRec& d = ToolDefaults();
  SplineSettings& s = SplineToolSets();
  int16_t pen = s.pen;
  bool redraw = false;
  int16_t mask = 0;
  if (!SplineSettingsDlg(&pen, &s.value, &s.layer, &d.splineArrow, &d.closedSplineOpt, &d.splineKind, &redraw, 0, 0,
                         &mask)) {
    return;
  }
  s.pen = static_cast<uint8_t>(pen);
}
