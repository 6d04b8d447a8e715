/*
 * Runs the picture layer dialog and the pen and layer dialog for a mixed selection. Both fill
 * their items, loop until item 1 or 2 is hit, and on item 1 write back only what the user changed,
 * with a mask saying what that was. The second dialog reads a table of counts per element type,
 * which decides the kind of layer list and fills the rows of numbers. Chosen layers are read
 * before CloseSettingsDlg frees the layer index handle.
 */
#include "settings/dialogs/pict_pen_dlgs.h"

#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "settings/dialogs/settings_dlg_common.h"

namespace {

constexpr int16_t kPictDlg = 1219;
constexpr int16_t kPenLayerDlg = 2003;
constexpr int16_t kPictTypeCode = 35;

enum : int16_t { kPictLayers = 5, kPictHeader = 7 };
enum : int16_t {
  kPLLayers = 5, kPLPen = 7, kPLPenPop = 8, kPLOpenings = 11, kPLFirstRow = 16, kPLLastRow = 40,
  kPLLastConstructionRow = 22, kPLLabels = 41, kPLNote = 45,
};

// Indexed by item minus 16, so item 16 is type 10 and item 23 is type 20. The order must match the
// dialog's rows, and the first seven entries, items 16 to 22, must stay the construction types
// that PenLayerListKind tells apart.
constexpr ElemTypeCode kRowTypes[kPLLastRow - kPLFirstRow + 1] = {
    10, 11, 12, 13, 15, 16, 17, 20, 22, 28, 30, 18, 31, 32, 27, 35, 14, 19, 24, 25, 34, 42, 41, 39, 40};

// The counts of a type; false when the handle does not hold the whole table.
bool CountsOf(tb::Handle counts, ElemTypeCode type, PenLayerCount* out) {
  // The size test covers the whole table, 46 entries of 8 bytes or 368 bytes, so any type code
  // that passes the range test can be read; type 10 starts at byte 80.
  if (counts == nullptr || *counts == nullptr || type < 0 || type >= kPenLayerTypes) return false;
  if (tb::GetHandleSize(counts) < static_cast<int32_t>(kPenLayerTypes * sizeof(PenLayerCount))) return false;
  std::memcpy(out, *counts + type * sizeof(PenLayerCount), sizeof *out);
  return true;
}

bool PictPenChanged(int16_t item) { return IsDItemChanged(item); }

}  // namespace

ElemTypeCode RowItemToTypeCode(int16_t item) {
  return item >= kPLFirstRow && item <= kPLLastRow ? kRowTypes[item - kPLFirstRow] : 0;
}

uint8_t PenLayerListKind(tb::Handle counts) {
  bool construction = false, other = false;
  for (int16_t item = kPLFirstRow; item <= kPLLastRow; ++item) {
    PenLayerCount c{};
    // Only the selected count matters here; types that are selected but not editable still
    // influence the list kind.
    if (!CountsOf(counts, RowItemToTypeCode(item), &c) || c.selected <= 0) continue;
    (item <= kPLLastConstructionRow ? construction : other) = true;
  }
  if (construction && other) return 8;
  if (construction) return 6;
  if (other) return 7;
  Beep(1);
  return 5;
}

bool PictSettingsDlg(int16_t* layer, bool* redraw, int32_t count, int32_t editable, int16_t* mask) {
  *mask = 0;
  *redraw = false;
  tb::DialogPtr d = OpenDlg(kPictDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(d, kPictHeader, count, editable);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kPictLayers, *layer, 7, &layers)) return false;
  EnableSettingsOK(kPictLayers, layers, kPictTypeCode, count, editable);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    EnableSettingsOK(kPictLayers, layers, kPictTypeCode, count, editable);
  } while (hit != 1 && hit != 2);
  // OK without a changed layer row still returns true, with the mask at 0 and the layer untouched.
  if (hit == 1 && PictPenChanged(kPictLayers)) {
    *layer = ChosenDlgLayer(kPictLayers, layers, *layer);
    *mask = 0x2;
    *redraw = true;
  }
  CloseSettingsDlg(&layers);
  return hit == 1;
}

bool PenLayerChangeDlg(int8_t* pen, int16_t* layer, bool* openings, bool* labels, bool* changed, int16_t* mask,
                       tb::Handle counts) {
  *mask = 0;
  *changed = false;
  tb::DialogPtr d = OpenDlg(kPenLayerDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetPenItems(kPLPen, kPLPenPop, *pen);
  tb::ListHandle list = nullptr;
  tb::Handle layers = nullptr;
  // The list is opened directly because its last argument is true, where OpenDlgLayerList always
  // passes false. The failure clean-up of that function is therefore repeated here.
  if (NewLayerListInDlg(kPLLayers, *layer, PenLayerListKind(counts), &list, &layers, true) != 0) {
    if (layers != nullptr) tb::DisposeHandle(layers);
    CloseDlg();
    return false;
  }
  SetDItemValue(kPLOpenings, false, *openings ? 1 : 0);
  SetDItemValue(kPLLabels, false, *labels ? 1 : 0);
  for (int16_t item = kPLFirstRow; item <= kPLLastRow; ++item) {
    SetDItemSmallFont(item);
    PenLayerCount c{};
    // Types with nothing selected keep the row's own text. Otherwise 3 editable elements out of 5
    // selected show as "3/5".
    if (!CountsOf(counts, RowItemToTypeCode(item), &c) || c.selected <= 0) continue;
    char text[48];
    std::snprintf(text, sizeof text, "%ld/%ld", static_cast<long>(c.editable), static_cast<long>(c.selected));
    SetDItemText(item, text);
  }
  SetDItemSmallFont(kPLNote);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  if (hit == 1) {
    int16_t m = 0;
    const bool penChanged = PictPenChanged(kPLPen) || PictPenChanged(kPLPenPop);
    // The comma keeps both assignments under the if, so a bit is set exactly when its value is
    // written; the lines below work the same way.
    if (penChanged) *pen = static_cast<int8_t>(GetPenPopup(kPLPenPop)), m |= kPenChanged;
    if (PictPenChanged(kPLLayers)) *layer = ChosenDlgLayer(kPLLayers, layers, *layer), m |= kLayerChanged;
    // The openings follow only a pen change.
    if (penChanged && PictPenChanged(kPLOpenings)) *openings = GetDItemValue(kPLOpenings) != 0, m |= kOpeningsChanged;
    if (PictPenChanged(kPLLabels)) *labels = GetDItemValue(kPLLabels) != 0, m |= kLabelsChanged;
    *mask = m;
    *changed = m != 0;
  }
  CloseSettingsDlg(&layers);
  return hit == 1;
}
