/*
 * Runs a modal dialog whose edits go straight into the live attribute store, while gDlg holds the
 * state of the run. SaveAttrBlock takes the pens' saved copy before the first edit, and
 * EndAttrDlgBlocks closes that block on OK or Cancel. A typed width stays in its item until
 * SetDlgCurPen runs, at a pen switch or on OK; a picked colour is stored at once by EditPenColor.
 * Both paths mark the pen in gDlg.changed, so that CheckPenChanges compares only marked pens when
 * OK decides whether the plans need redrawing.
 */
#include "attributes/dialogs/pens_dlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/cursors.h"
#include "base/tools_typesets.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "plandraw/draw_startup.h"
#include "windows/color_palettes.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "shell/main_loop.h"
#include "tools/fill_tool.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/lin_dim_tool.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kPensDlg = 1232;
constexpr int16_t kPenTextList = 706;
enum : int16_t { kOK = 1, kCancel = 2, kPenNumber = 6, kWidth = 8, kPalette = 9, kUnitName = 10, kUnitPopup = 11 };
constexpr int16_t kCell = 16;
constexpr int16_t kCellsPerRow = 10;
// In millimetres. Differences this small, such as float rounding, do not count as an edit.
constexpr double kWidthTolerance = 0.0001;

// The dialog's state while it runs.
struct PensDlgState {
  tb::DialogPtr dialog = nullptr;
  int16_t curPen = 0;       // 0: none yet
  int16_t palettePen = 0;   // the pen the palette shows picked
  int16_t maxPen = 0;
  float lastWidth = 0.0f;   // millimetres
  uint8_t unit = 0;
  tb::Handle changed = nullptr;  // byte i: pen i was modified (maxPen + 2 bytes)
  bool locked = false;
};
// Reset at the start and end of DoPensDlg. A null dialog means no run is active, and SetDlgCurPen
// and ShowPenWidthUnit then return at once.
PensDlgState gDlg;
// Copied into gDlg.unit when the dialog opens and written back only on OK, so Cancel also drops a
// change of unit.
uint8_t gPenUnit = 0;

// The bounds match the table's maxPen + 2 bytes. Without a table the mark is dropped, and
// DoPensDlg then assumes that something changed.
void MarkPenChanged(int16_t pen) {
  if (gDlg.changed == nullptr || pen < 0 || pen > gDlg.maxPen + 1) return;
  (*gDlg.changed)[pen] = 1;
}

// A record starts with its length in bytes. One shorter than PenRec is refused, since the copy
// would read past its end.
bool FetchPen(int16_t pen, PenRec* out) {
  const char* rec = GetAttrRec(kAttrPen, pen);
  if (rec == nullptr) return false;
  int32_t length = 0;
  std::memcpy(&length, rec, sizeof length);
  if (length < static_cast<int32_t>(sizeof(PenRec))) return false;
  std::memcpy(out, rec, sizeof *out);
  return true;
}

// Writes a pen back through the store (its length and the bytes beyond the fixed part kept).
bool StorePen(const PenRec& pen) {
  // GetAttr hands over a copy that this function must dispose of. The pen to overwrite is taken
  // from the record's own head.index, so pass a record that came from FetchPen.
  tb::Ptr copy = nullptr;
  if (GetAttr(kAttrPen, pen.head.index, &copy) != 0 || copy == nullptr) return false;
  std::memcpy(copy, &pen, sizeof pen);
  const bool ok = ModifyAttr(kAttrPen, copy) == 0;
  tb::DisposePtr(copy);
  return ok;
}

// Pen 1 is at the top left. Pen 23 gives column 22 % 10 = 2 and row 22 / 10 = 2, so its cell
// starts 32 pixels right and 32 down. The extra pixel in width and height makes neighbouring cells
// share a border line.
tb::Rect CellRect(const tb::Rect& palette, int16_t pen) {
  const int16_t h = static_cast<int16_t>(palette.left + ((pen - 1) % kCellsPerRow) * kCell);
  const int16_t v = static_cast<int16_t>(palette.top + ((pen - 1) / kCellsPerRow) * kCell);
  return tb::Rect{v, h, static_cast<int16_t>(v + kCell + 1), static_cast<int16_t>(h + kCell + 1)};
}

// The palette: a square of each pen's colour, the picked pen framed twice.
void DrawPenPalette(tb::DialogPtr dialog, int16_t item) {
  tb::Rect area = DItemRectOf(dialog, item);
  tb::ForeColor(tb::blackColor);
  tb::EraseRect(&area);
  // The pen > 0 test ends the loop should the 16-bit counter wrap after 32767.
  for (int16_t pen = 1; pen <= gDlg.maxPen && pen > 0; ++pen) {
    tb::Rect cell = CellRect(area, pen);
    // The shared border may lie one pixel below the item; a row reaching further is not drawn.
    if (cell.bottom > area.bottom + 1) break;
    PenRec rec{};
    // A pen without a readable record keeps an empty frame, so the pens after it stay in their
    // places.
    if (FetchPen(pen, &rec)) {
      const tb::RGBColor colour{rec.rgb[0], rec.rgb[1], rec.rgb[2]};
      tb::Rect inner = cell;
      tb::InsetRect(&inner, 2, 2);
      tb::RGBForeColor(&colour);
      tb::PaintRect(&inner);
      tb::ForeColor(tb::blackColor);
    }
    tb::FrameRect(&cell);
    // The second frame fits in the ring between the outer frame and the colour, which is inset by
    // 2, so it hides none of the colour.
    if (pen == gDlg.palettePen) {
      tb::Rect mark = cell;
      tb::InsetRect(&mark, 1, 1);
      tb::FrameRect(&mark);
    }
  }
}

// Only invalidates the item; DrawPenPalette reads palettePen when the update comes.
void SetPalettePen(int16_t pen) {
  gDlg.palettePen = pen;
  InvalDItem(kPalette);
}

// The pen under the mouse in the palette; 0 outside every pen's cell.
int16_t PenAtMouse() {
  tb::Point mouse{};
  tb::GetMouse(&mouse);
  const tb::Rect area = DItemRectOf(gDlg.dialog, kPalette);
  if (!tb::PtInRect(mouse, &area)) return 0;
  const int16_t col = static_cast<int16_t>((mouse.h - area.left) / kCell);
  const int16_t row = static_cast<int16_t>((mouse.v - area.top) / kCell);
  // The item may be wider than ten cells. Without this test a click to the right of them would
  // count as a pen of the next row.
  if (col >= kCellsPerRow) return 0;
  // The inverse of CellRect: a click 35 pixels right and 20 down is column 2, row 1, so pen 13.
  // The sum is 32-bit so that it cannot overflow before the range check.
  const int32_t pen = static_cast<int32_t>(row) * kCellsPerRow + col + 1;
  return pen >= 1 && pen <= gDlg.maxPen ? static_cast<int16_t>(pen) : 0;
}

// Takes millimetres whatever the unit: 0.25 appears as about 0.709 when points are chosen.
void ShowWidth(float mm) {
  SetDItemValue(kWidth, false, gDlg.unit == 1 ? mm * kPointsPerMM : mm);
}

void RedrawPlans() {
  SetDocChanged(FindWin(20), true);
  MarkWinsRebuild(true, false, true);
  const int16_t kind = CurWinKind();
  // Only a current window of kind 20 to 24 is redrawn immediately.
  if (kind >= 20 && kind <= 24) RedrawWindow(6, CurWin());
}

}  // namespace

// A running dialog works on its own copy, so a value set here during a run has no effect on it and
// is overwritten by OK.
uint8_t& PenWidthUnit() { return gPenUnit; }

int16_t ToolStartPen(int16_t tool) {
  const ToolDefaultsRec& d = ToolDefaults();
  int16_t pen = 1;
  switch (tool) {
    case 3: pen = Wall2Switch() != 0 ? d.wall2.pen : d.wall.pen; break;
    case 4: pen = d.colu.pen; break;
    case 5: GetLibToolAttrs(2, &pen, nullptr, nullptr); break;
    case 6: GetLibToolAttrs(1, &pen, nullptr, nullptr); break;
    case 7: GetLibToolAttrs(3, &pen, nullptr, nullptr); break;
    case 8: GetLibToolAttrs(4, &pen, nullptr, nullptr); break;
    case 9: pen = d.ceil.pen; break;
    case 10: pen = d.oldRoof.pen; break;
    case 11: pen = d.newRoof.pen; break;
    case 12: pen = LinDimDefaults().pen; break;
    case 14: pen = LevDimDefaults().markerPen; break;
    case 15: pen = ElDimDefaults().pen; break;
    case 20: pen = FillDefaults().pen; break;
    case 22: pen = d.arc.pen; break;
    default: break;
  }
  // A default below 1 is no pen number, so it also falls back to pen 1.
  return pen >= 1 ? pen : 1;
}

// The old pen's width must be stored before the new pen's is shown, because both use the same
// item. With pen 3 at 0.25 mm, typing 0.50 and clicking pen 7 stores 0.50 in pen 3 first. Calling
// it with the current pen just stores the typed width, which is how OK uses it.
void SetDlgCurPen(int16_t pen) {
  if (gDlg.dialog == nullptr) return;
  if (gDlg.curPen != 0) {
    double typed = GetDItemValue(kWidth);
    if (gDlg.unit == 1) typed *= kMMPerPoint;
    const float width = static_cast<float>(typed);
    if (std::fabs(typed - gDlg.lastWidth) > kWidthTolerance) {
      PenRec rec{};
      // The record is fetched again so that only the width is replaced and a colour picked
      // meanwhile survives.
      if (FetchPen(gDlg.curPen, &rec)) {
        rec.width = width;
        if (StorePen(rec)) MarkPenChanged(gDlg.curPen);
      }
    }
    gDlg.lastWidth = width;
  }
  PenRec rec{};
  const bool have = FetchPen(pen, &rec);
  if (pen != gDlg.curPen) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", pen);
    SetDItemText(kPenNumber, number);
    // An equal width is already in the item and is left alone. The first call has curPen 0 and
    // must show the width even when it equals the initial lastWidth of 0.
    if (have && (rec.width != gDlg.lastWidth || gDlg.curPen == 0)) {
      ShowWidth(rec.width);
      tb::SelectDialogItemText(gDlg.dialog, kWidth, 0, 32767);
    }
  }
  gDlg.curPen = pen;
  if (have) gDlg.lastWidth = rec.width;
}

// Converts from lastWidth, which stays in millimetres, so switching the unit back and forth adds
// up no rounding errors.
void ShowPenWidthUnit() {
  if (gDlg.dialog == nullptr) return;
  tb::MenuHandle menu = GetPopupMenuHdl(gDlg.dialog, kUnitPopup, nullptr);
  if (menu != nullptr) {
    tb::Str255 name{};
    tb::GetMenuItemText(menu, gDlg.unit == 1 ? 2 : 1, name);
    SetDItemPText(kUnitName, name);
  }
  ShowWidth(gDlg.lastWidth);
}

bool EditPenColor(int16_t pen) {
  PenRec rec{};
  if (!FetchPen(pen, &rec)) return false;
  char base[256] = {};
  tb::getindstring(base, kPenTextList, 1);
  char prompt[300];
  std::snprintf(prompt, sizeof prompt, "%s  %d", base, pen);
  tb::RGBColor colour{rec.rgb[0], rec.rgb[1], rec.rgb[2]};
  bool ok = false;
  // Cancelling the picker leaves the pen unstored and unmarked.
  if (!PickColorPrompt(prompt, &ok, &colour)) return false;
  rec.rgb[0] = colour.red;
  rec.rgb[1] = colour.green;
  rec.rgb[2] = colour.blue;
  if (!StorePen(rec)) return false;
  MarkPenChanged(pen);
  return true;
}

void CheckPenChanges(bool* colourChanged, bool* widthChanged) {
  *colourChanged = false;
  *widthChanged = false;
  for (int16_t pen = 1; pen <= gDlg.maxPen && pen > 0 && !*colourChanged && !*widthChanged; ++pen) {
    // A mark only says that the pen was stored. One set from 0.25 to 0.50 and back compares equal
    // below and does not count as changed.
    if (gDlg.changed == nullptr || (*gDlg.changed)[pen] == 0) continue;
    PenRec now{};
    if (!FetchPen(pen, &now)) continue;
    tb::Ptr saved = nullptr;
    if (GetSavedAttr(kAttrPen, pen, &saved) != 0 || saved == nullptr) continue;
    PenRec before{};
    // A saved record that is too short leaves before all zero, so the pen is then compared with
    // zeros.
    if (tb::GetPtrSize(saved) >= static_cast<int32_t>(sizeof before)) std::memcpy(&before, saved, sizeof before);
    tb::DisposePtr(saved);
    if (std::memcmp(now.rgb, before.rgb, sizeof now.rgb) != 0) *colourChanged = true;
    if (now.width != before.width) *colourChanged = *widthChanged = true;
  }
}

void DoPensDlg() {
  gDlg = PensDlgState{};
  gDlg.unit = gPenUnit;
  if (GetAttrMaxInd(kAttrPen, &gDlg.maxPen) != 0) gDlg.maxPen = 0;
  // Two bytes more than there are pens, so that a pen number serves directly as index.
  if (gDlg.maxPen >= 1) gDlg.changed = tb::NewHandleClear(gDlg.maxPen + 2);
  gDlg.dialog = OpenDlg(kPensDlg, kPlaceStored);
  // SaveAttrBlock runs only when the dialog opened. Without the saved copy Cancel could not
  // restore the pens, so its failure ends the run too.
  if (gDlg.dialog == nullptr || SaveAttrBlock(kAttrPen) != 0) {
    CloseDlg();
    if (gDlg.changed != nullptr) tb::DisposeHandle(gDlg.changed);
    gDlg = PensDlgState{};
    Beep(1);
    return;
  }
  SetDItemValue(kUnitPopup, false, gDlg.unit == 1 ? 2 : 1);
  SetDItemSmallFont(kUnitName);
  ShowPenWidthUnit();
  SetDItemDrawProc(kPalette, DrawPenPalette);
  const int16_t start = ToolStartPen(ToolCode());
  // curPen is still 0 here, so nothing is stored and the start pen's values are shown.
  SetDlgCurPen(start);
  SetPalettePen(start);
  gDlg.locked = AttrSettingsLocked();
  // Locked settings gray the width and disable the colour picker below, but pens can still be
  // picked and looked at.
  if (gDlg.locked) GrayDItem(kWidth, true);
  ShowDlg();
  int16_t picked = start;
  int16_t hit = 0;
  do {
    if (AttrViewOnlyCopy()) GrayDItem(kOK, true);
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kPalette) {
      const int16_t pen = PenAtMouse();
      // In a do-while loop continue goes to the condition; hit is still kPalette there, so the
      // dialog goes on.
      if (pen == 0) continue;
      // Only a click on the pen that is already picked can begin a double-click; a click on
      // another pen just picks it.
      if (pen == picked && !gDlg.locked) {
        const uint32_t when = tb::TickCount();
        const tb::Rect cell = CellRect(DItemRectOf(gDlg.dialog, kPalette), pen);
        if (WaitDoubleClick(when, cell)) {
          if (EditPenColor(pen)) {
            UpdPenPalette();
            UpdModelPalette();
          }
          InvalDItem(kPalette);
          tb::SelectDialogItemText(gDlg.dialog, kWidth, 0, 32767);
        }
      } else if (pen != picked) {
        SetDlgCurPen(pen);
        SetPalettePen(pen);
      }
      picked = pen;
    } else if (hit == kUnitPopup) {
      const uint8_t unit = GetDItemValue(kUnitPopup) == 2 ? 1 : 0;
      if (unit != gDlg.unit) {
        gDlg.unit = unit;
        ShowPenWidthUnit();
      }
    } else if (hit == kOK) {
      // Stores the last typed width, which no pen switch has stored yet. It must happen before
      // CloseDlg, while the item can still be read.
      SetDlgCurPen(gDlg.palettePen);
    }
  } while (hit != kOK && hit != kCancel);
  CloseDlg();
  if (hit == kCancel) {
    EndAttrDlgBlocks(false, 1);
    // Colours may have been changed in the live store during the run, so the palettes are rebuilt
    // after the old pens are back.
    UpdPenPalette();
    UpdModelPalette();
  } else {
    gPenUnit = gDlg.unit;
    // Stay true when there is no change table, so the plans are redrawn rather than left out of
    // date.
    bool colour = true, width = true;
    if (gDlg.changed != nullptr) CheckPenChanges(&colour, &width);
    EndAttrDlgBlocks(true, 1);
    AttrKindChanged(kAttrPen) = 1;
    if (colour || width) RedrawPlans();
  }
  if (gDlg.changed != nullptr) tb::DisposeHandle(gDlg.changed);
  gDlg = PensDlgState{};
}
