/*
 * Runs a modal editor over the stored fills. DoFillsDlg saves the fill block, then works on one
 * private copy of the current fill: the number fields, the pattern editor and the preview go
 * through Head and PutHead to that copy, and StoreFill writes it back before another row is
 * loaded, a fill is added or renamed, or OK ends the dialog. The end of the dialog either keeps
 * the store's changes or gives the saved block back. The dialog's state is one file-level object,
 * so a second run must not start inside the first. Handlers that fail raise a flag, and the main
 * loop does the cleaning up.
 */
#include "attributes/dialogs/fills_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_list_draw.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/plan_db.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/number_fields.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "settings/default_settings.h"
#include "tools/fill_tool.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kFillsDlg = 1994;
constexpr int16_t kUnitNamesList = 528;
constexpr int16_t kMaxFills = 254;
constexpr int16_t kFillRowHeight = 19;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
enum : int16_t {
  kOK = 1, kCancel = 2, kNew = 3, kRename = 4, kDelete = 5, kFlag2 = 6, kFlag4 = 7, kModel = 8, kPaper = 9,
  kSpacing = 15, kAngle = 16, kZoom = 17, kValuesLabel = 19, kPreview = 21, kPattern = 22, kList = 23, kUnit = 24,
};
// With this flag set, hSpac is a model length used as it is; with it clear, hSpac is a paper
// length that must be multiplied by the scale denominator before it is drawn.
constexpr uint16_t kModelSpacing = 0x0001;

// The rows vector must stay parallel to the list control. The fill block is owned here: resetting
// the struct does not free it, so it has to be disposed of first.
struct FillsDlgState {
  tb::DialogPtr dialog = nullptr;
  tb::ListHandle list = nullptr;
  std::vector<int16_t> rows;  // fill index of each row
  int16_t row = -1;           // the current row
  tb::Ptr fill = nullptr;     // the edited copy of the current fill
  tb::Rect pattern{};         // the pattern editor's cells (item 22 inset by 2)
  bool failed = false;
};
FillsDlgState gDlg;

// A record starts with its own length in bytes; copying the four bytes out makes no demand on the
// alignment of rec.
int32_t RecLength(const char* rec) {
  int32_t length = 0;
  std::memcpy(&length, rec, sizeof length);
  return length;
}

// Returns a copy of the fixed part, so a change reaches the fill only through PutHead. Without a
// fill, or with a block shorter than FillRec, the result is all zeros.
FillRec Head() {
  FillRec f{};
  if (gDlg.fill != nullptr && tb::GetPtrSize(gDlg.fill) >= static_cast<int32_t>(sizeof f)) std::memcpy(&f, gDlg.fill, sizeof f);
  return f;
}

// Overwrites the fixed part only; the hatch lines stored after it stay as they were loaded.
void PutHead(const FillRec& f) {
  if (gDlg.fill != nullptr && tb::GetPtrSize(gDlg.fill) >= static_cast<int32_t>(sizeof f)) std::memcpy(gDlg.fill, &f, sizeof f);
}

// A denominator of zero or less counts as 1, which keeps the division in SpacingKindChanged
// defined.
double ScaleDenom() {
  const int32_t d = CurDrawScale().denom;
  return d > 0 ? static_cast<double>(d) : 1.0;
}

// From unit kind 5 up, a paper spacing is shown without the factor 1000 and the unit text is
// hidden.
bool Imperial() { return GetDlgUnitKind() >= 5; }

// A model spacing is labelled with the current unit; a paper spacing takes string 3 of the list
// whatever the unit is.
void SetUnitText(bool model) {
  char text[256] = {};
  if (model) FillUnitName(GetDlgUnitKind(), text);
  else tb::getindstring(text, kUnitNamesList, 3);
  SetDItemText(kUnit, text);
}

void ShowSpacing() {
  const FillRec f = Head();
  const bool model = (f.head.flags & kModelSpacing) != 0;
  SetDItemValue(kSpacing, false, !model && !Imperial() ? f.hSpac * 1000.0 : f.hSpac);
}

// The cell holds the leading bytes of the edited copy, padded with zeros when the fill is shorter
// than a cell, so the list can show edits that are not stored yet.
void SetListCell(int16_t row) {
  if (gDlg.list == nullptr || row < 0 || gDlg.fill == nullptr) return;
  char cell[kFillCellSize] = {};
  const int32_t size = tb::GetPtrSize(gDlg.fill);
  std::memcpy(cell, gDlg.fill, static_cast<size_t>(std::min<int32_t>(size, kFillCellSize)));
  tb::LSetCell(cell, kFillCellSize, tb::Cell{row, 0}, gDlg.list);
}

// Only marks the failure. The loop in DoFillsDlg sees the flag after the current event and leaves
// through FillDlgFail, so a handler must return right after calling this.
void Fail() {
  gDlg.failed = true;
}

// The editor's cells are drawn black on white whatever the dialog's background colour is.
void DrawPatternCells(tb::DialogPtr dialog) {
  (void)dialog;
  const FillRec f = Head();
  tb::RGBColor back{};
  tb::GetBackColor(&back);
  tb::BackColor(tb::whiteColor);
  tb::ForeColor(tb::blackColor);
  tb::EraseRect(&gDlg.pattern);
  for (int n = 0; n < 64; ++n) {
    // One byte per row, the high bit leftmost: n = 10 is byte 1, mask 0x20, the third cell of the
    // second row.
    if ((f.bitPattern[n / 8] & (0x80 >> (n % 8))) == 0) continue;
    const int16_t h = static_cast<int16_t>(gDlg.pattern.left + 5 * (n % 8));
    const int16_t v = static_cast<int16_t>(gDlg.pattern.top + 5 * (n / 8));
    // Cells are 4 pixels wide on a pitch of 5, which leaves a line of one pixel between
    // neighbours.
    tb::Rect cell{v, h, static_cast<int16_t>(v + 4), static_cast<int16_t>(h + 4)};
    tb::InvertRect(&cell);
  }
  tb::Rect frame = gDlg.pattern;
  // Takes back the inset of 2 made in InitFillPreview, so the frame runs along the edge of the
  // whole item.
  tb::InsetRect(&frame, -2, -2);
  tb::FrameRect(&frame);
  tb::RGBBackColor(&back);
}

void DrawFillPattern(tb::DialogPtr dialog, int16_t) { DrawPatternCells(dialog); }

// Flips the cell on the screen only; the caller has to flip the matching bit in the record, or the
// two drift apart.
void InvertPatternCell(int16_t bit) {
  const int16_t h = static_cast<int16_t>(gDlg.pattern.left + 5 * (bit % 8));
  const int16_t v = static_cast<int16_t>(gDlg.pattern.top + 5 * (bit / 8));
  tb::Rect cell{v, h, static_cast<int16_t>(v + 4), static_cast<int16_t>(h + 4)};
  tb::RGBColor back{};
  tb::GetBackColor(&back);
  tb::BackColor(tb::whiteColor);
  tb::InvertRect(&cell);
  tb::RGBBackColor(&back);
}

// The bit under a point of the editor; -1 outside the 8 x 8 cells.
int16_t PatternBitAt(tb::Point p) {
  const int dh = p.h - gDlg.pattern.left, dv = p.v - gDlg.pattern.top;
  if (dh < 0 || dv < 0 || dh >= 40 || dv >= 40) return -1;
  // The gap pixel counts with the cell before it: dh = 14, dv = 7 gives 1 * 8 + 2 = bit 10.
  return static_cast<int16_t>((dv / 5) * 8 + dh / 5);
}

// Follows a drag from press to release. The cell under the press decides the direction: if it was
// set the drag clears cells, otherwise it sets them. The screen changes at once, while the record
// copy is written back once at the end.
void EditFillPattern() {
  tb::Point mouse{};
  tb::GetMouse(&mouse);
  const int16_t first = PatternBitAt(mouse);
  if (first < 0 || gDlg.fill == nullptr) return;
  FillRec f = Head();
  const bool wasSet = (f.bitPattern[first / 8] & (0x80 >> (first % 8))) != 0;
  auto visit = [&](tb::Point p) {
    const int16_t bit = PatternBitAt(p);
    if (bit < 0) return;
    uint8_t& byte = f.bitPattern[bit / 8];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    // A flipped cell no longer has the starting state, so passing over it again during the same
    // drag does not flip it back.
    if (((byte & mask) != 0) != wasSet) return;
    byte = static_cast<uint8_t>(byte ^ mask);
    InvertPatternCell(bit);
  };
  // The first cell is flipped before the button is polled, so a click shorter than one poll still
  // counts.
  visit(mouse);
  while (tb::StillDown()) {
    tb::GetMouse(&mouse);
    visit(mouse);
  }
  // One more sample after the release picks up a cell reached since the last poll.
  tb::GetMouse(&mouse);
  visit(mouse);
  PutHead(f);
  SetListCell(gDlg.row);
}

// Draws the hatch lines of the fill over the rectangle: each line family at its direction plus the
// fill's angle, the lines spaced lFreq x hSpac apart in pixels of the preview.
void DrawHatch(const tb::Rect& r, double zoom, double pixel, double denom) {
  const FillRec f = Head();
  const int32_t size = tb::GetPtrSize(gDlg.fill);
  const double factor = (f.head.flags & kModelSpacing) != 0 ? 1.0 : denom;
  int32_t offset = static_cast<int32_t>(sizeof(FillRec));
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  // The diagonal is long enough for a line through a point of the rectangle to cross it completely
  // in whatever direction; the clip cuts off the rest.
  const double reach = std::hypot(r.right - r.left, r.bottom - r.top);
  tb::ClipRect(&r);
  for (int16_t i = 0; i < f.hLineNumb; ++i) {
    // The block's size, not hLineNumb alone, bounds the walk, so a line count that is too high
    // cannot lead to reads past the end.
    if (offset + static_cast<int32_t>(sizeof(HatchLine)) > size) break;
    HatchLine line;
    std::memcpy(&line, gDlg.fill + offset, sizeof line);
    // With lFreq 1, a paper spacing of 0.003 at 1:100, zoom 1 and 0.05 per pixel, the gap is 0.003
    // * 100 / 0.05 = 6 pixels.
    const double gap = line.lFreq * f.hSpac * zoom * factor / pixel;
    // Besides skipping lines that would run together, this keeps a zero or negative gap out of the
    // division below.
    if (gap >= 2.0) {
      const double dir = f.hAngle + line.lDir;
      // Vertical screen coordinates grow downwards, so the sine is negated to make positive angles
      // turn counterclockwise.
      const double ux = std::cos(dir), uy = -std::sin(dir);
      const double nx = -uy, ny = ux;
      // Lines are laid out on both sides of the centre: a reach of 50 and a gap of 6 give count 9,
      // hence 19 lines, enough to pass the corners.
      const int count = static_cast<int>(reach / gap) + 1;
      for (int k = -count; k <= count; ++k) {
        const double px = cx + nx * gap * k, py = cy + ny * gap * k;
        tb::MoveTo(static_cast<int16_t>(std::lround(px - ux * reach)), static_cast<int16_t>(std::lround(py - uy * reach)));
        tb::LineTo(static_cast<int16_t>(std::lround(px + ux * reach)), static_cast<int16_t>(std::lround(py + uy * reach)));
      }
    }
    // Each line is followed by lPartNumb doubles, which are stepped over here and not drawn. A
    // negative count is taken as none, so the offset keeps moving forward.
    const int64_t parts = line.lPartNumb > 0 ? line.lPartNumb : 0;
    offset += static_cast<int32_t>(sizeof(HatchLine) + parts * sizeof(double));
  }
  // Opens the clip again; otherwise the frame DrawFillPreview draws next would lose its right and
  // bottom edges, which lie just outside r.
  tb::Rect wide{-32000, -32000, 32000, 32000};
  tb::ClipRect(&wide);
}

// Only the horizontal scale is used. A value that is not positive becomes 1, since the callers
// divide by the result.
double PixelLength() {
  double h = 1.0, v = 1.0, ox = 0.0, oy = 0.0;
  GetScreenMapping(&h, &v, &ox, &oy);
  return h > 0.0 ? h : 1.0;
}

// Draws one of three pictures inside a frame: blank when the spacing is not positive, the hatch
// when its lines are far enough apart, and solid black when at least one line family is too dense.
void DrawFillPreview(tb::DialogPtr dialog, int16_t item) {
  if (gDlg.fill == nullptr) return;
  tb::Rect r = DItemRectOf(dialog, item);
  SetPenFore(255);
  tb::ForeColor(tb::blackColor);
  const double zoom = FillZoomFactor(static_cast<int16_t>(GetDItemValue(kZoom)));
  tb::EraseRect(&r);
  const FillRec f = Head();
  if (f.hSpac > 0.0) {
    const double pixel = PixelLength(), denom = ScaleDenom();
    if (FillHatchDrawable(gDlg.fill, zoom, pixel, denom)) {
      PushCursor(2);
      DrawHatch(r, zoom, pixel, denom);
      PopCursor();
    } else {
      tb::PaintRect(&r);
    }
  }
  tb::Rect frame = r;
  frame.right = static_cast<int16_t>(frame.right + 1);
  frame.bottom = static_cast<int16_t>(frame.bottom + 1);
  tb::FrameRect(&frame);
}

void RedrawPreview() { InvalDItem(kPreview); }

// Replaces the edited copy without storing it, so unsaved edits need a StoreFill first. Returns
// false for a row out of range, including the -1 of an empty list, and for a record shorter than
// FillRec; gDlg.row then keeps its old value.
bool LoadFillToDlg(int16_t row) {
  if (row < 0 || row >= static_cast<int16_t>(gDlg.rows.size())) return false;
  if (gDlg.fill != nullptr) tb::DisposePtr(gDlg.fill);
  gDlg.fill = nullptr;
  if (GetAttr(kAttrFill, gDlg.rows[static_cast<size_t>(row)], &gDlg.fill) != 0 || gDlg.fill == nullptr ||
      tb::GetPtrSize(gDlg.fill) < static_cast<int32_t>(sizeof(FillRec))) {
    return false;
  }
  gDlg.row = row;
  const FillRec f = Head();
  SetDItemValue(kFlag2, false, (f.head.flags & 0x0002) != 0 ? 1 : 0);
  SetDItemValue(kFlag4, false, (f.head.flags & 0x0004) != 0 ? 1 : 0);
  const bool model = (f.head.flags & kModelSpacing) != 0;
  SetDItemValue(model ? kModel : kPaper, false, 1);
  SetDItemValue(model ? kPaper : kModel, false, 0);
  SetUnitText(model);
  ShowSpacing();
  HideDItem(kUnit, Imperial());
  // The record keeps radians and the field shows degrees: about 0.785 is shown as 45.
  SetDItemValue(kAngle, false, f.hAngle * kRadToDeg);
  InvalDItem(kPattern);
  RedrawPreview();
  return true;
}

// The edited copy back into the store when it differs from the stored record.
bool StoreFill(int16_t row) {
  // Having nothing to store counts as success.
  if (gDlg.fill == nullptr || row < 0) return true;
  FillRec f = Head();
  // HandleItem has no case for the two check boxes, so their state enters the record only here.
  f.head.flags = static_cast<uint16_t>((f.head.flags & ~0x0006) | (GetDItemValue(kFlag2) != 0 ? 0x0002 : 0) |
                                       (GetDItemValue(kFlag4) != 0 ? 0x0004 : 0));
  PutHead(f);
  const char* stored = GetAttrRec(kAttrFill, f.head.index);
  const int32_t size = tb::GetPtrSize(gDlg.fill);
  // Comparing the lengths first keeps memcmp inside both records; an unchanged fill is not written
  // at all.
  if (stored != nullptr && RecLength(stored) == size && std::memcmp(stored, gDlg.fill, static_cast<size_t>(size)) == 0) {
    return true;
  }
  SetListCell(row);
  return ModifyAttr(kAttrFill, gDlg.fill) == 0;
}

// FillAttrList fills the list control and returns the fill index of each row in a handle, which is
// copied into rows and disposed of here.
void FillRows() {
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrList(kAttrFill, gDlg.list, 1, "", false, 0, &count, &inds);
  gDlg.rows.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
  if (inds != nullptr && count > 0) std::memcpy(gDlg.rows.data(), *inds, gDlg.rows.size() * sizeof(int16_t));
  if (inds != nullptr) tb::DisposeHandle(inds);
}

// Row -1 matches no cell, so it clears the selection and skips the scrolling.
void SelectRow(int16_t row) {
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg.rows.size()); ++r) tb::LSetSelect(r == row, tb::Cell{r, 0}, gDlg.list);
  if (row >= 0) tb::LAutoScroll(gDlg.list);
  InvalDItem(kList);
}

int16_t RowOf(int16_t fill) {
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg.rows.size()); ++r) {
    if (gDlg.rows[static_cast<size_t>(r)] == fill) return r;
  }
  return -1;
}

// Filling the list again can move the fill to another row, so it is looked up by index. If it is
// not found, row -1 makes the load return false.
bool RefillFillList(int16_t fill) {
  FillRows();
  const int16_t row = RowOf(fill);
  SelectRow(row);
  return LoadFillToDlg(row);
}

int16_t StartFill() {
  const ToolDefaultsRec& d = ToolDefaults();
  switch (ToolCode()) {
    case 3: return Wall2Switch() != 0 ? d.wall2.fill : d.wall.fill;
    case 4: return d.colu.coreFill;
    case 9: return d.ceil.fillOrComp;
    case 11: return d.newRoof.fillOrComp;
    default: return 0;
  }
}

// Tries the fill of the current tool's defaults, then the default pattern, then the first row; -1
// remains only when the list is empty.
int16_t SelectStartFill() {
  int16_t row = RowOf(StartFill());
  if (row < 0) row = RowOf(FillDefaults().pattern);
  if (row < 0 && !gDlg.rows.empty()) row = 0;
  SelectRow(row);
  return row;
}

// With true as its first argument LGetSelect searches onwards from the given cell, so starting at
// 0 finds the first selected row.
int16_t SelectedRow() {
  tb::Cell c{0, 0};
  if (gDlg.list == nullptr || !tb::LGetSelect(true, &c, gDlg.list)) return -1;
  return c.v;
}

bool RestrictedMember() {
  return GetCoreHooks().shareMode() == kShareModeMember && GetCoreHooks().memberOverride() == 0;
}

// Duplicates the current fill: the edited copy is given the new name and added, along with its
// pattern and hatch lines.
void NewFill() {
  int16_t count = 0;
  GetAttrCount(kAttrFill, &count);
  if (count >= kMaxFills || gDlg.fill == nullptr) {
    Beep(1);
    return;
  }
  // The old fill must be stored before the copy is renamed, because from then on the copy stands
  // for the new fill and pending edits would miss the old one.
  if (!StoreFill(gDlg.row)) return Fail();
  FillRec f = Head();
  char name[kChoiceNameSize] = {};
  std::memcpy(name, f.head.name, 31);
  if (!DoChoiceDlg(3, kAttrFill, name)) return;
  int16_t existing = 0;
  if (FindAttrByName(kAttrFill, name, &existing) == 0) {
    Beep(1);
    return;
  }
  std::memset(f.head.name, 0, sizeof f.head.name);
  std::memcpy(f.head.name, name, strnlen(name, 31));
  if (RestrictedMember()) f.head.flags |= kAttrClientFlag;
  PutHead(f);
  if (AddAttr(kAttrFill, gDlg.fill) != 0) return Fail();
  // The index is read from the copy after AddAttr, so finding the new row depends on AddAttr
  // having put the new index there.
  if (!RefillFillList(Head().head.index)) Fail();
}

void RenameFill() {
  if (gDlg.fill == nullptr) return;
  FillRec f = Head();
  char name[kChoiceNameSize] = {};
  std::memcpy(name, f.head.name, 31);
  if (!DoChoiceDlg(2, kAttrFill, name)) return;
  int16_t existing = 0;
  if (FindAttrByName(kAttrFill, name, &existing) == 0) {
    Beep(1);
    return;
  }
  f = Head();
  std::memset(f.head.name, 0, sizeof f.head.name);
  std::memcpy(f.head.name, name, strnlen(name, 31));
  PutHead(f);
  // The store has to receive the new name first: the refill below throws the copy away and loads
  // the fill again.
  if (!StoreFill(gDlg.row)) return Fail();
  if (!RefillFillList(f.head.index)) Fail();
}

// The last remaining fill cannot be deleted. The copy of the deleted fill is replaced without
// StoreFill, which would try to write a record that is gone.
void DeleteFill() {
  if (gDlg.rows.size() <= 1 || gDlg.fill == nullptr) {
    Beep(1);
    return;
  }
  // Elements may still name the fill: drawing and reading fall back for a free index.
  if (DeleteAttr(kAttrFill, Head().head.index) != 0) return Fail();
  int16_t row = gDlg.row;
  tb::LDelRow(1, row, gDlg.list);
  gDlg.rows.erase(gDlg.rows.begin() + row);
  // The row that moves up becomes current, or the new last row: deleting row 4 of 5 leaves four
  // rows and selects row 3.
  if (row >= static_cast<int16_t>(gDlg.rows.size())) row = static_cast<int16_t>(gDlg.rows.size() - 1);
  SelectRow(row);
  if (!LoadFillToDlg(row)) Fail();
}

// Converts the spacing so that the hatch looks the same at the current scale: a paper spacing of
// 0.003 at 1:100 becomes a model spacing of 0.3, and back again.
void SpacingKindChanged(bool model) {
  FillRec f = Head();
  const bool was = (f.head.flags & kModelSpacing) != 0;
  // Choosing the kind already in force must change nothing, or the spacing would be scaled a
  // second time.
  if (was == model) return;
  if (model) {
    f.head.flags |= kModelSpacing;
    f.hSpac *= ScaleDenom();
  } else {
    f.head.flags = static_cast<uint16_t>(f.head.flags & ~kModelSpacing);
    f.hSpac /= ScaleDenom();
  }
  PutHead(f);
  SetUnitText(model);
  ShowSpacing();
  tb::SelectDialogItemText(gDlg.dialog, kSpacing, 0, 32767);
  RedrawPreview();
}

// Serves the items taken from the pending queue, not the item ModalDialog returned. For the two
// radios, only the one now switched on triggers a conversion.
void HandleItem(int16_t item) {
  switch (item) {
    case kModel:
      if (GetDItemValue(kModel) != 0) SpacingKindChanged(true);
      break;
    case kPaper:
      if (GetDItemValue(kPaper) != 0) SpacingKindChanged(false);
      break;
    case kSpacing: {
      FillRec f = Head();
      double v = GetDItemValue(kSpacing);
      if (!Imperial() && (f.head.flags & kModelSpacing) == 0) v *= 0.001;
      f.hSpac = v;
      PutHead(f);
      RedrawPreview();
      break;
    }
    case kAngle: {
      FillRec f = Head();
      f.hAngle = GetDItemValue(kAngle) * kDegToRad;
      PutHead(f);
      RedrawPreview();
      break;
    }
    case kZoom: RedrawPreview(); break;
    default: break;
  }
}

// The dialog is closed while the copy still exists, since its drawing procedures read it; the copy
// is freed before the reset drops the pointer.
void CloseFillsDlg() {
  CloseDlg();
  if (gDlg.fill != nullptr) tb::DisposePtr(gDlg.fill);
  gDlg = FillsDlgState{};
}

}  // namespace

// An entry outside 1 to 5 also gives 1.
double FillZoomFactor(int16_t entry) {
  switch (entry) {
    case 1: return 4.0;
    case 2: return 2.0;
    case 4: return 0.5;
    case 5: return 0.25;
    default: return 1.0;
  }
}

void FillUnitName(int32_t unitKind, char* text) {
  text[0] = '\0';
  if (unitKind >= 1 && unitKind <= 3) tb::getindstring(text, kUnitNamesList, static_cast<int16_t>(unitKind));
}

// Walks the lines the same way DrawHatch does, and one family that is too dense fails the whole
// hatch. With lFreq 1, a paper spacing of 0.001 at 1:100 and 0.1 per pixel is 1 pixel at zoom 1,
// so false, and 4 pixels at zoom 4, so true. A hatch without lines passes.
bool FillHatchDrawable(const char* rec, double zoom, double pixel, double denom) {
  if (rec == nullptr) return false;
  const int32_t size = RecLength(rec);
  if (size < static_cast<int32_t>(sizeof(FillRec))) return false;
  FillRec f;
  std::memcpy(&f, rec, sizeof f);
  const double factor = (f.head.flags & kModelSpacing) != 0 ? 1.0 : denom;
  int32_t offset = static_cast<int32_t>(sizeof(FillRec));
  for (int16_t i = 0; i < f.hLineNumb; ++i) {
    if (offset + static_cast<int32_t>(sizeof(HatchLine)) > size) break;
    HatchLine line;
    std::memcpy(&line, rec + offset, sizeof line);
    if (line.lFreq * f.hSpac * zoom * factor / pixel < 2.0) return false;
    const int64_t parts = line.lPartNumb > 0 ? line.lPartNumb : 0;
    offset += static_cast<int32_t>(sizeof(HatchLine) + parts * sizeof(double));
  }
  return true;
}

// The preview and pattern editor: their drawing procedures, the zoom field (1 .. 5, starting at 3)
// and the pattern editor's cell area.
static void InitFillPreview() {
  SetDItemDrawProc(kPreview, DrawFillPreview);
  SetDItemDrawProc(kPattern, DrawFillPattern);
  SetDItemMin(kZoom, 1);
  SetDItemMax(kZoom, 5);
  SetDItemValue(kZoom, false, 3);
  // The cell area must be known before the dialog is shown, as both drawing and mouse tracking
  // measure from it.
  gDlg.pattern = DItemRectOf(gDlg.dialog, kPattern);
  tb::InsetRect(&gDlg.pattern, 2, 2);
}

// Any failure of the store or of memory: beep, close, give the saved fills back; nothing changes.
static void FillDlgFail() {
  Beep(1);
  CloseFillsDlg();
  EndAttrDlgBlocks(false, 1);
}

void DoFillsDlg() {
  // Saved before anything else, so each later way out has a block to keep or give back; if this
  // fails there is nothing to undo.
  if (SaveAttrBlock(kAttrFill) != 0) return;
  gDlg = FillsDlgState{};
  gDlg.dialog = OpenDlg(kFillsDlg, kPlaceStored);
  if (gDlg.dialog == nullptr) {
    FillDlgFail();
    return;
  }
  // Changes to these items are queued and handled after ModalDialog returns, before the hit
  // itself, so a value typed just before OK is still stored.
  for (int16_t item : {kModel, kPaper, kSpacing, kAngle, kZoom}) SetDItemProc(item, PushPendingItem);
  InitFillPreview();
  RegisterAttrListDefs();
  int16_t count = 0;
  GetAttrCount(kAttrFill, &count);
  NewDItemList(kList, count, kFillListDef, kFillRowHeight, true, true, false, &gDlg.list);
  if (gDlg.list == nullptr) {
    FillDlgFail();
    return;
  }
  FillRows();
  if (!LoadFillToDlg(SelectStartFill())) {
    FillDlgFail();
    return;
  }
  ShowDlg();
  // Drops whatever was queued while the fields were being filled, so that it is not handled as an
  // edit.
  ClearPendingItems();
  int16_t hit = 0;
  do {
    if (AttrViewOnlyCopy()) GrayDItem(kOK, true);
    // Worked out afresh in each round because the current fill may have changed: above 0 blocks
    // rename and delete, and 2 blocks editing the values as well.
    const int16_t lock = gDlg.fill != nullptr ? GetAttrEditRight(gDlg.fill) : 0;
    GrayDItem(kRename, lock > 0);
    GrayDItem(kDelete, lock > 0);
    for (int16_t item : {kFlag2, kFlag4, kModel, kPaper, kSpacing, kAngle, kValuesLabel, kPattern}) GrayDItem(item, lock == 2);
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t queued = 0;
    while (PopPendingItem(&queued)) HandleItem(queued);
    switch (hit) {
      case kNew: NewFill(); break;
      case kRename: RenameFill(); break;
      case kDelete: DeleteFill(); break;
      case kPattern:
        if (lock < 2) EditFillPattern();
        break;
      case kList: {
        const int16_t row = SelectedRow();
        // A click on the current row must not reload it, which would lose pending edits. If
        // storing fails, the load is skipped and the copy stays.
        if (row >= 0 && row != gDlg.row) {
          if (!StoreFill(gDlg.row) || !LoadFillToDlg(row)) Fail();
        }
        break;
      }
      default: break;
    }
  } while (hit != kOK && hit != kCancel && !gDlg.failed);
  if (gDlg.failed) {
    FillDlgFail();
    return;
  }
  // Cancel never stores the pending copy; a failed store on OK turns the end into a cancel.
  const bool ok = hit == kOK && StoreFill(gDlg.row);
  CloseFillsDlg();
  EndAttrDlgBlocks(ok, 1);
  if (!ok) return;
  AttrKindChanged(kAttrFill) = 1;
  SetDocChanged(FindWin(20), true);
  MarkWinsRebuild(true, false, true);
  const int16_t kind = CurWinKind();
  if (kind >= 20 && kind <= 24) RedrawWindow(6, CurWin());
}
