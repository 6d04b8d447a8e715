// The List Manager: cell storage, selection, scrolling, clicks and the built-in list definitions.
//
// Cells are numbered row by row (row x columns + column). Their bytes lie in `cells` in that order;
// the private offset table (one entry more than cells) says where each begins. Adding or removing rows
// or columns builds the new arrangement whole and only then replaces the old one, so a refusal or a
// memory failure leaves the list as it was.
//
// The list keeps its first shown row itself; the Bar* functions show it on the vertical scroll bar
// and turn clicks on the bar into scrolling.
#include "platform/toolbox/lists.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/port_state.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"

namespace tb {

// Holds the state that goes with a ListRec but is not in it. LNew allocates it, LDispose deletes
// it, and the record is usable just while lPrivate points to it. Rearrange and SetCellBytes keep
// the tables in step with the bytes in `cells`; selection and drawing read them by the same cell
// index.
struct ListPrivate {
  // Cell i owns the bytes from offsets[i] up to offsets[i + 1], so an empty cell has two equal
  // entries. Cells "ab", "" and "cde" give 0, 2, 2, 5. The last entry is the total size, and a
  // list without cells still has the single entry 0.
  std::vector<int32_t> offsets;  // cells + 1 entries into `cells`
  // One flag per cell in the same order as the offsets, without the extra entry. It records the
  // selection even while the list is inactive and shows no highlight.
  std::vector<uint8_t> selected;
  // While false, cell drawing and highlighting are skipped, but contents and selection still
  // change.
  bool drawing = true;
  bool hasVBar = false;
  bool hasHBar = false;
  bool hasGrow = false;
  Cell anchor{-1, -1};  // where a shift-click extends from
};

namespace {

// The map is built on the first call, so a definition can be registered during static
// initialization, whatever the order in which source files are initialized.
std::map<int16_t, ListDefProcPtr>& Registry() {
  static std::map<int16_t, ListDefProcPtr> registry;
  return registry;
}

// The lower bound alone gives the count because Rearrange stores bounds that start at 0.
int32_t Rows(const ListRec& l) { return std::max<int32_t>(0, l.dataBounds.bottom); }
int32_t Cols(const ListRec& l) { return std::max<int32_t>(0, l.dataBounds.right); }

// IndexOf does no checking of its own, so a cell that comes from a caller has to pass this test
// before its index is used on the tables.
bool Inside(const ListRec& l, Cell c) { return c.v >= 0 && c.h >= 0 && c.v < Rows(l) && c.h < Cols(l); }

// With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7, so the cell's bytes run from offsets[7]
// to offsets[8].
int32_t IndexOf(const ListRec& l, Cell c) { return int32_t{c.v} * Cols(l) + c.h; }

// The gate of the public calls: a nil handle, an emptied handle or a record without its private
// part gives nullptr, and the call then does nothing or returns its refusal value. The pointer
// leads into the handle's block and does not outlive it.
ListRec* RecordOf(ListHandle lh) {
  if (lh == nullptr || *lh == nullptr || (*lh)->lPrivate == nullptr) return nullptr;
  return *lh;
}

// Coordinates are computed in wider integers and pinned here, so a cell far outside the view lands
// at the edge of the 16-bit range instead of wrapping round into sight.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32767, 32767)); }

// The minimum of 1 keeps the divisions by cell size in FullRows, SetVisible and LClick from
// dividing by zero.
int32_t CellH(const ListRec& l) { return std::max<int32_t>(1, l.cellSize.v); }
int32_t CellW(const ListRec& l) { return std::max<int32_t>(1, l.cellSize.h); }

// Rows and columns that fit the view whole (at least one).
int32_t FullRows(const ListRec& l) { return std::max<int32_t>(1, (int32_t{l.rView.bottom} - l.rView.top) / CellH(l)); }
int32_t FullCols(const ListRec& l) { return std::max<int32_t>(1, (int32_t{l.rView.right} - l.rView.left) / CellW(l)); }

// The last first-shown row: the one that shows the last row at the bottom.
int32_t LastTop(const ListRec& l) { return std::max<int32_t>(0, Rows(l) - FullRows(l)); }

// The shown cells from the first shown row and column: as many as touch the view.
void SetVisible(ListRec& l, int32_t top, int32_t left) {
  // Callers may pass a first row or column out of range, or one that became too large after rows
  // were removed or the view grew; it is pulled back here. With 20 rows and 6 fitting, the largest
  // top is 14.
  top = std::clamp<int32_t>(top, 0, LastTop(l));
  left = std::clamp<int32_t>(left, 0, std::max<int32_t>(0, Cols(l) - FullCols(l)));
  const int32_t h = std::max<int32_t>(0, int32_t{l.rView.bottom} - l.rView.top);
  const int32_t w = std::max<int32_t>(0, int32_t{l.rView.right} - l.rView.left);
  l.visible.top = static_cast<int16_t>(top);
  l.visible.left = static_cast<int16_t>(left);
  // The division rounds up so that a cell cut off by the view's edge counts as shown. A view 100
  // high with cells of 16 holds 6 whole rows, but (100 + 15) / 16 = 7 rows are drawn. The result
  // can lie past the last row, so loops over it also test Rows.
  l.visible.bottom = Clamp16(top + (h + CellH(l) - 1) / CellH(l));
  l.visible.right = Clamp16(left + (w + CellW(l) - 1) / CellW(l));
}

// Positions are relative to the first shown cell. With the view's top at 50, row 4 shown first and
// cells 16 high, row 6 starts at 50 + 2 * 16 = 82, while row 3 starts at 34, above the view.
Rect CellRect(const ListRec& l, Cell c) {
  const int64_t top = int64_t{l.rView.top} + (int64_t{c.v} - l.visible.top) * CellH(l);
  const int64_t left = int64_t{l.rView.left} + (int64_t{c.h} - l.visible.left) * CellW(l);
  return Rect{Clamp16(top), Clamp16(left), Clamp16(top + CellH(l)), Clamp16(left + CellW(l))};
}

// This tests against the shown range, not against the list's size: in a short list, rows past the
// last one pass too. Inside has to be checked separately before a cell is indexed.
bool IsShown(const ListRec& l, Cell c) {
  return c.v >= l.visible.top && c.v < l.visible.bottom && c.h >= l.visible.left && c.h < l.visible.right;
}

// ---- the vertical scroll bar -----------------------------------------------------------------
//
// A list made with scrollVert has a scroll bar control beside the view's right edge, as tall as the
// view and its frame. Its value is the first shown row; its maximum the rows that do not fit. The
// bar's reference is the list. ScrollTo is defined further down.

void ScrollTo(ListHandle lh, int32_t top, int32_t left);

Rect BarRect(const ListRec& l) {
  // One pixel more above and below covers the frame around the view: a view from 10 to 110 gets a
  // bar from 9 to 111.
  return Rect{Clamp16(int32_t{l.rView.top} - 1), l.rView.right, Clamp16(int32_t{l.rView.bottom} + 1),
              Clamp16(int32_t{l.rView.right} + kScrollBarWidth)};
}

void BarShowValue(ListRec& l) {
  if (l.vScroll == nullptr || !IsValidControl(l.vScroll)) return;
  PortSave save(l.port);
  // The maximum is set before the value because a control holds its value within its range; the
  // other way round, a row beyond the old maximum would be cut down to it.
  SetControlMaximum(l.vScroll, static_cast<int16_t>(LastTop(l)));
  SetControlValue(l.vScroll, l.visible.top);
  // Highlight 255 makes the control inactive. That is the state when the list is inactive or when
  // its rows all fit, so there is nothing to scroll.
  HiliteControl(l.vScroll, (l.lActive != 0 && LastTop(l) > 0) ? 0 : 255);
}

// Controls live in windows: a list drawn into another port (an offscreen world) has no bar.
bool IsWindowPort(GrafPtr port) {
  // The port's address is just compared with the windows in the list and not followed, so the test
  // also works for a port that is not a window.
  for (WindowPtr w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
    if (w == port) return true;
  }
  return false;
}

// Creates the bar, or moves and resizes the one that exists, so LNew and LSize can both call it.
// rView and the visible range have to be set before the call, since the place comes from the one
// and the value from the other.
void BarPlace(ListRec& l, ListHandle lh) {
  if (!l.lPrivate->hasVBar || !IsWindowPort(l.port)) return;
  const Rect r = BarRect(l);
  if (l.vScroll == nullptr || !IsValidControl(l.vScroll)) {
    // The range starts as 0 to 0, and BarShowValue below puts in the real one. The list's handle
    // goes along as the control's reference, which is how BarAction finds its list again.
    l.vScroll = NewControl(l.port, &r, reinterpret_cast<ConstStringPtr>("\0"), l.lPrivate->drawing ? kTrue : kFalse,
                           0, 0, 0, scrollBarProc, reinterpret_cast<intptr_t>(lh));
  } else {
    PortSave save(l.port);
    MoveControl(l.vScroll, r.left, r.top);
    SizeControl(l.vScroll, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top));
  }
  BarShowValue(l);
}

void BarDraw(ListRec& l) {
  if (l.vScroll != nullptr && IsValidControl(l.vScroll)) Draw1Control(l.vScroll);
}

// Arrows scroll a row, page parts the rows shown less one, at every poll while the mouse is there.
void BarAction(ControlHandle bar, int16_t part) {
  auto lh = reinterpret_cast<ListHandle>(GetControlReference(bar));
  if (lh == nullptr || *lh == nullptr) return;
  const ListRec& l = **lh;
  // One row stays in view as a link between pages: with 6 whole rows shown, a page is 5. In a view
  // with room for one row, the page is still 1, so that paging moves at all.
  const int32_t page = std::max<int32_t>(1, FullRows(l) - 1);
  int32_t d = 0;
  if (part == inUpButton) d = -1;
  if (part == inDownButton) d = 1;
  if (part == inPageUp) d = -page;
  if (part == inPageDown) d = page;
  // No range check is needed here, since ScrollTo clamps the row and returns without drawing once
  // the end is reached.
  if (d != 0) ScrollTo(lh, l.visible.top + d, l.visible.left);
}

bool BarTrack(ListHandle lh, Point pt) {
  ListRec& l = **lh;
  if (l.vScroll == nullptr || !IsValidControl(l.vScroll)) return false;
  PortSave save(l.port);
  const int16_t part = TestControl(l.vScroll, pt);
  if (part == 0) return false;
  if (part == inThumb) {
    // The thumb is tracked without an action procedure, so the list scrolls once, after the
    // release, to the row the control then holds. The record is read again through the handle
    // because tracking has run in between.
    if (TrackControl(l.vScroll, pt, nullptr) == inThumb) ScrollTo(lh, GetControlValue((*lh)->vScroll), (*lh)->visible.left);
  } else {
    // For the arrows and page parts the scrolling happens inside TrackControl, which calls
    // BarAction while the button is held.
    TrackControl(l.vScroll, pt, BarAction);
  }
  return true;
}

// The bar may have gone with its window already.
void BarDispose(ListRec& l) {
  // The pointer may outlast the control, so it is checked before use and cleared afterwards.
  if (l.vScroll != nullptr && IsValidControl(l.vScroll)) DisposeControl(l.vScroll);
  l.vScroll = nullptr;
}

// ---- the built-in definitions -------------------------------------------------------------------

std::vector<std::string> SplitTabs(const char* data, int32_t len) {
  // Starting with one field means that even empty data gives an element, so f[0] exists for the
  // callers. "a", tab, tab, "b" gives three fields, the middle one empty. Zero bytes are dropped.
  std::vector<std::string> out(1);
  for (int32_t i = 0; i < len; ++i) {
    if (data[i] == '\t') {
      out.emplace_back();
    } else if (data[i] != '\0') {
      out.back().push_back(data[i]);
    }
  }
  return out;
}

int32_t ToInt(const std::string& s) {
  int64_t v = 0;
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // Reading stops at the first character that is not a digit, so "12px" gives 12 and an empty
  // field 0. The cap of 1 << 20 is applied at each digit, so a long row of digits cannot overflow.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), 1 << 20);
  return static_cast<int32_t>(neg ? -v : v);
}

// Measures the font of the current port, so the list's port has to be set before the call.
int32_t Ascent() {
  FontInfo fi;
  GetFontInfo(&fi);
  return fi.ascent;
}

// Text inside the columns [left, right) of a cell, clipped there, on the cell's baseline.
void DrawClipped(const std::string& text, int32_t left, int32_t right, const Rect& cell, int32_t baseline) {
  if (text.empty() || right <= left) return;
  const Rect col{cell.top, Clamp16(left), cell.bottom, Clamp16(right)};
  // The clip is limited to the column so that long text ends at the column's edge and does not run
  // into the next one. A column with no width was already left out above.
  ClipSave clip(col);
  MoveTo(Clamp16(left), Clamp16(baseline));
  DrawText(text.data(), 0, static_cast<int16_t>(std::min<size_t>(text.size(), 32767)));
}

void DrawPlainCell(const ListRec& l, const Rect& r, const char* data, int32_t len) {
  // A positive vertical indent is the distance from the cell's top to the baseline; without one,
  // the font's ascent takes its place.
  const int32_t baseline = r.top + (l.indent.v > 0 ? l.indent.v : Ascent());
  DrawClipped(std::string(data, static_cast<size_t>(len)), r.left + l.indent.h, r.right, r, baseline);
}

// Definition 3: flags, type, name, description, value and the pixel edges of the name, type,
// description and value columns; "-1" alone is a separator line.
void DrawColumnsCell(const ListRec& l, const Rect& r, const char* data, int32_t len) {
  const std::vector<std::string> f = SplitTabs(data, len);
  const int32_t mid = (r.top + r.bottom) / 2;
  // The separator is tested before the field count because it has a single field and would
  // otherwise be drawn as plain text.
  if (!f.empty() && f[0] == "-1") {
    MoveTo(Clamp16(r.left + 2), Clamp16(mid));
    LineTo(Clamp16(r.right - 3), Clamp16(mid));
    return;
  }
  // The fields up to index 12 are read below, so a record with fewer than 13 is drawn as plain
  // text instead.
  if (f.size() < 13) {
    DrawPlainCell(l, r, data, len);
    return;
  }
  const int32_t baseline = r.top + (l.indent.v > 0 ? l.indent.v : Ascent());
  // The column edges are used as horizontal positions in the port, without adding the cell's left
  // edge. Fields that are not numbers read as 0, which leaves a column with no width and therefore
  // no text.
  const int32_t nameL = ToInt(f[5]), nameR = ToInt(f[6]);
  const int32_t typeL = ToInt(f[7]), typeR = ToInt(f[8]);
  const int32_t descL = ToInt(f[9]), descR = ToInt(f[10]);
  const int32_t valueL = ToInt(f[11]), valueR = ToInt(f[12]);
  // A user parameter has a grip at the left that can be dragged; a dragged row is framed.
  if (f[0].size() >= 1 && f[0][0] == '1') {
    // The grip ends 10 pixels from the cell's left edge, or 2 before the name column if that comes
    // sooner. The loop draws three lines, at mid - 3, mid and mid + 3.
    const int32_t gripR = std::min<int32_t>(nameL - 2, r.left + 10);
    for (int32_t y = mid - 3; y <= mid + 3; y += 3) {
      MoveTo(Clamp16(r.left + 3), Clamp16(y));
      LineTo(Clamp16(gripR), Clamp16(y));
    }
  }
  DrawClipped(f[2], nameL + 2, nameR, r, baseline);
  // The type as a small framed mark with its code.
  if (typeR > typeL) {
    const Rect mark{Clamp16(r.top + 2), Clamp16(typeL + 2), Clamp16(r.bottom - 2), Clamp16(typeR - 2)};
    // This clip is confined to the braces, so the description and value below are not cut to the
    // type mark.
    ClipSave clip(mark);
    FrameRect(&mark);
    DrawClipped(f[1], typeL + 4, typeR - 3, r, baseline);
  }
  DrawClipped(f[3], descL + 2, descR, r, baseline);
  DrawClipped(f[4], valueL + 2, valueR, r, baseline);
  if (f[0].size() >= 2 && f[0][1] == '1') {
    Rect frame = r;
    FrameRect(&frame);
  }
}

// Definition 4: description, value, style code (1C: the value is covered by an edit field, 2C: drawn)
// and kind code (B: a check box, N: the value as text). The value column starts at 0.64 of the list's
// width less the 28 pixels kept at the right.
void DrawParameterCell(const ListRec& l, const Rect& r, const char* data, int32_t len) {
  const std::vector<std::string> f = SplitTabs(data, len);
  const int32_t baseline = r.top + (l.indent.v > 0 ? l.indent.v : Ascent());
  const int32_t width = int32_t{l.rView.right} - l.rView.left;
  // The fraction is dropped: a list 250 wide gives 0.64 * 222 = 142.08, so values start 142 pixels
  // from the view's left edge. The position depends on the view and not on the cell.
  const int32_t valueX = l.rView.left + static_cast<int32_t>(0.64 * (width - 28));
  DrawClipped(f[0], r.left + l.indent.h, valueX - 4, r, baseline);
  if (f.size() < 2) return;
  const bool covered = f.size() > 2 && f[2] == "1C";
  // The edit field shows the value itself; drawing the text here as well would put it underneath
  // the field.
  if (covered) return;
  const bool box = f.size() > 3 && f[3] == "B";
  if (!box) {
    DrawClipped(f[1], valueX, r.right, r, baseline);
    return;
  }
  // The box is at most 11 pixels and leaves 2 pixels of the cell's height free. In a cell from 100
  // to 116 it is 11 high and starts at (216 - 11) / 2 = 102; a cell 12 high gets a box of 10.
  const int32_t size = std::min<int32_t>(11, r.bottom - r.top - 2);
  const int32_t top = (r.top + r.bottom - size) / 2;
  const Rect check{Clamp16(top), Clamp16(valueX), Clamp16(top + size), Clamp16(valueX + size)};
  FrameRect(&check);
  // A value that reads as a number other than 0 counts as checked and gets the two crossing lines;
  // text without leading digits reads as 0 and leaves the box empty.
  if (ToInt(f[1]) != 0) {
    MoveTo(check.left, check.top);
    LineTo(static_cast<int16_t>(check.right - 1), static_cast<int16_t>(check.bottom - 1));
    MoveTo(static_cast<int16_t>(check.right - 1), check.top);
    LineTo(check.left, static_cast<int16_t>(check.bottom - 1));
  }
}

// Answers the messages that the drawing code sends to a list's definition. `offset` and `len` name
// the cell's bytes inside `cells`. The init message comes without a rectangle, so it is handled
// before the test for one.
void BuiltInDef(int16_t msg, Boolean select, Rect* r, Cell, int16_t offset, int16_t len, ListHandle lh) {
  ListRec& l = **lh;
  if (msg == lInitMsg) {
    l.indent.h = 4;
    l.indent.v = static_cast<int16_t>(Ascent());
    return;
  }
  if (r == nullptr) return;
  if (msg == lHiliteMsg) {
    // Inverting is its own opposite, so one message serves for both on and off. It follows that
    // the message may be sent just when the state really changes; Select and LActivate see to
    // that.
    InvertRect(r);
    return;
  }
  if (msg != lDrawMsg) return;
  EraseRect(r);
  const char* data = l.cells != nullptr && *l.cells != nullptr ? *l.cells + offset : "";
  const int32_t n = std::max<int16_t>(len, 0);
  // The sign of the definition number plays no part here: -3 and 3 both draw columns, matching the
  // lookup in LNew.
  switch (l.listDefID < 0 ? -l.listDefID : l.listDefID) {
    case 3: DrawColumnsCell(l, *r, data, n); break;
    case 4: DrawParameterCell(l, *r, data, n); break;
    default: DrawPlainCell(l, *r, data, n); break;
  }
  // The inversion comes after the drawing, so a later highlight message that inverts the cell
  // again brings back the normal look.
  if (select != 0) InvertRect(r);
}

// ---- drawing ----------------------------------------------------------------------------------

bool Drawing(const ListRec& l) { return l.lPrivate->drawing && l.port != nullptr; }

// Inside is tested first because the index of a cell outside the list would read past the
// selection table.
bool IsSelected(const ListRec& l, Cell c) { return Inside(l, c) && l.lPrivate->selected[static_cast<size_t>(IndexOf(l, c))] != 0; }

// Draws one shown cell (the port is the list's).
void DrawCell(ListHandle lh, Cell c) {
  ListRec& l = **lh;
  if (!Inside(l, c) || !IsShown(l, c)) return;
  Rect r = CellRect(l, c);
  ClipSave clip(l.rView);
  const ListPrivate* p = l.lPrivate;
  const auto i = static_cast<size_t>(IndexOf(l, c));
  const int32_t off = p->offsets[i];
  const int32_t len = p->offsets[i + 1] - off;
  // The built-in definition erases the cell itself; a registered one is given a cleared cell here.
  if (l.listDefProc != BuiltInDef) EraseRect(&r);
  // A selected cell in an inactive list is drawn without highlight, though its flag stays set.
  const Boolean sel = (p->selected[i] != 0 && l.lActive != 0) ? kTrue : kFalse;
  l.listDefProc(lDrawMsg, sel, &r, c, static_cast<int16_t>(off), static_cast<int16_t>(len), lh);
}

// Draws the shown cells that meet `area` (nullptr: all) and clears the part of the view without cells.
void DrawCells(ListHandle lh, const Rect* area) {
  ListRec& l = **lh;
  if (!Drawing(l)) return;
  PortSave save(l.port);
  Rect box = l.rView;
  // Stops when the area and the view do not meet; otherwise `box` becomes their common part and
  // limits both the cells and the background.
  if (area != nullptr && !SectRect(area, &l.rView, &box)) return;
  for (int32_t row = l.visible.top; row < l.visible.bottom && row < Rows(l); ++row) {
    for (int32_t col = l.visible.left; col < l.visible.right && col < Cols(l); ++col) {
      const Cell c{static_cast<int16_t>(row), static_cast<int16_t>(col)};
      const Rect r = CellRect(l, c);
      Rect hit;
      if (SectRect(&r, &box, &hit)) DrawCell(lh, c);
    }
  }
  // Below the last row and right of the last column nothing is drawn but the background.
  ClipSave clip(box);
  const int32_t rowsShown = std::max<int32_t>(0, std::min<int32_t>(l.visible.bottom, Rows(l)) - l.visible.top);
  const int32_t colsShown = std::max<int32_t>(0, std::min<int32_t>(l.visible.right, Cols(l)) - l.visible.left);
  // With the view from 0 to 100, cells 16 high and 4 rows, the rows end at 64 and the strip from
  // 64 to 100 is cleared. Rows that reach past the view leave no strip.
  const int32_t below = l.rView.top + rowsShown * CellH(l);
  const int32_t beside = l.rView.left + colsShown * CellW(l);
  if (below < l.rView.bottom) {
    const Rect r{Clamp16(below), l.rView.left, l.rView.bottom, l.rView.right};
    EraseRect(&r);
  }
  if (beside < l.rView.right) {
    // This strip ends where the one below the rows begins, so the corner is not cleared twice.
    const Rect r{l.rView.top, Clamp16(beside), Clamp16(std::min<int32_t>(below, l.rView.bottom)), l.rView.right};
    EraseRect(&r);
  }
  BarDraw(l);
}

void RedrawCell(ListHandle lh, Cell c) {
  ListRec& l = **lh;
  if (!Drawing(l) || !IsShown(l, c)) return;
  PortSave save(l.port);
  DrawCell(lh, c);
}

// A shown cell of an active list changes its highlight through the definition's highlight message.
void Hilite(ListHandle lh, Cell c, bool on) {
  ListRec& l = **lh;
  if (!Drawing(l) || !IsShown(l, c)) return;
  PortSave save(l.port);
  ClipSave clip(l.rView);
  Rect r = CellRect(l, c);
  // IsShown lets rows past the last one through, so the cell must be known to be inside the list.
  // Select checks this itself, and LActivate does it by way of IsSelected.
  const auto i = static_cast<size_t>(IndexOf(l, c));
  const int32_t off = l.lPrivate->offsets[i];
  l.listDefProc(lHiliteMsg, on ? kTrue : kFalse, &r, c, static_cast<int16_t>(off),
                static_cast<int16_t>(l.lPrivate->offsets[i + 1] - off), lh);
}

void Select(ListHandle lh, Cell c, bool on) {
  ListRec& l = **lh;
  if (!Inside(l, c)) return;
  uint8_t& s = l.lPrivate->selected[static_cast<size_t>(IndexOf(l, c))];
  // An unchanged flag sends no highlight message. Without this test, selecting a selected cell
  // would invert it back to the normal look while the flag says selected.
  if ((s != 0) == on) return;
  s = on ? 1 : 0;
  if (l.lActive != 0) Hilite(lh, c, on);
}

void SelectOnly(ListHandle lh, Cell keep) {
  ListRec& l = **lh;
  for (int32_t row = 0; row < Rows(l); ++row) {
    for (int32_t col = 0; col < Cols(l); ++col) {
      const Cell c{static_cast<int16_t>(row), static_cast<int16_t>(col)};
      // A `keep` outside the list, such as {-1, -1}, clears the whole selection. Cells already in
      // the right state are skipped by Select, so just the changed ones are redrawn.
      Select(lh, c, c.v == keep.v && c.h == keep.h);
    }
  }
}

void SelectRange(ListHandle lh, Cell a, Cell b) {
  // The two corners may come in either order: rows 5 and 2 give 2 to 5. The range is added to the
  // selection and clears nothing outside it.
  const int32_t top = std::min(a.v, b.v), bottom = std::max(a.v, b.v);
  const int32_t left = std::min(a.h, b.h), right = std::max(a.h, b.h);
  for (int32_t row = top; row <= bottom; ++row) {
    for (int32_t col = left; col <= right; ++col) {
      Select(lh, Cell{static_cast<int16_t>(row), static_cast<int16_t>(col)}, true);
    }
  }
}

void ScrollTo(ListHandle lh, int32_t top, int32_t left) {
  ListRec& l = **lh;
  const int16_t oldTop = l.visible.top, oldLeft = l.visible.left;
  SetVisible(l, top, left);
  // The comparison uses the clamped position, so scrolling past either end causes no redraw.
  if (l.visible.top == oldTop && l.visible.left == oldLeft) return;
  BarShowValue(l);
  DrawCells(lh, nullptr);
}

// ---- cell storage -----------------------------------------------------------------------------

// Replaces the cell layout by `rows` x `cols` cells, each taken from the old cell `from(row, col)`
// (-1: a new empty cell). False, with nothing changed, when the limits or memory do not allow it.
template <typename From>
bool Rearrange(ListRec& l, int32_t rows, int32_t cols, From from) {
  // The sides must fit the 16-bit bounds, and the product is tested in 64 bits. This comes before
  // rows * cols is computed in 32 bits below, where even 32767 * 32767 = 1073676289 fits.
  if (rows < 0 || cols < 0 || rows > 32767 || cols > 32767 || int64_t{rows} * cols > kMaxListCells) return false;
  ListPrivate* p = l.lPrivate;
  std::string data;
  std::vector<int32_t> offsets;
  std::vector<uint8_t> selected;
  try {
    offsets.reserve(static_cast<size_t>(rows * cols) + 1);
    selected.reserve(static_cast<size_t>(rows * cols));
    for (int32_t row = 0; row < rows; ++row) {
      for (int32_t col = 0; col < cols; ++col) {
        // Each cell's start is noted before its bytes are added, and one more entry after the
        // loops closes the last cell.
        offsets.push_back(static_cast<int32_t>(data.size()));
        const int32_t old = from(row, col);
        if (old < 0) {
          selected.push_back(0);
          continue;
        }
        const auto i = static_cast<size_t>(old);
        data.append(*l.cells + p->offsets[i], static_cast<size_t>(p->offsets[i + 1] - p->offsets[i]));
        selected.push_back(p->selected[i]);
      }
    }
    offsets.push_back(static_cast<int32_t>(data.size()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Resizing the handle is the last step that can be refused. By now the old bytes are copied into
  // `data`, so they may be overwritten; the swaps and the new bounds follow only on success.
  SetHandleSize(l.cells, static_cast<Size>(data.size()));
  if (MemError() != noErr) return false;
  if (!data.empty()) std::memcpy(*l.cells, data.data(), data.size());
  p->offsets.swap(offsets);
  p->selected.swap(selected);
  l.dataBounds = Rect{0, 0, static_cast<int16_t>(rows), static_cast<int16_t>(cols)};
  return true;
}

// Replaces the bytes of cell i from byte `keep` on by `add`, `addLen` bytes. False when refused.
bool SetCellBytes(ListRec& l, size_t i, int32_t keep, const void* add, int32_t addLen) {
  ListPrivate* p = l.lPrivate;
  const int32_t start = p->offsets[i];
  const int32_t oldLen = p->offsets[i + 1] - start;
  // This lets a caller pass a huge `keep` to mean all of the old bytes, which turns the call into
  // an append. With 0 the cell is replaced whole.
  keep = std::clamp(keep, 0, oldLen);
  const int32_t total = p->offsets.back();
  const int32_t delta = keep + addLen - oldLen;
  if (addLen < 0 || (addLen > 0 && add == nullptr) || int64_t{total} + delta > kMaxListData) return false;
  std::string moved;
  try {
    // The new bytes are copied aside first because `add` may point into `cells` itself, whose
    // block can move when it is resized and whose contents shift below.
    moved.assign(static_cast<const char*>(add) != nullptr ? static_cast<const char*>(add) : "", static_cast<size_t>(addLen));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Growing comes before the bytes are moved, to make room for the tail; shrinking comes after,
  // once the tail has moved down. A 4-byte cell replaced by 7 bytes grows the handle by 3 first.
  if (delta > 0) {
    SetHandleSize(l.cells, total + delta);
    if (MemError() != noErr) return false;
  }
  char* base = *l.cells;
  const int32_t tail = total - (start + oldLen);
  if (tail > 0) std::memmove(base + start + keep + addLen, base + start + oldLen, static_cast<size_t>(tail));
  if (addLen > 0) std::memcpy(base + start + keep, moved.data(), static_cast<size_t>(addLen));
  if (delta < 0) SetHandleSize(l.cells, total + delta);
  // Later cells start `delta` bytes further on; the start of cell i itself does not change.
  for (size_t k = i + 1; k < p->offsets.size(); ++k) p->offsets[k] += delta;
  return true;
}

// Rows (byRow) or columns: `count` new empty ones before `at` (held inside the list); the number of
// the first, -1 when refused.
int16_t AddLines(ListHandle lh, bool byRow, int32_t count, int32_t at) {
  ListRec* l = RecordOf(lh);
  if (l == nullptr || count <= 0) return -1;
  const int32_t rows = Rows(*l), cols = Cols(*l);
  at = std::clamp<int32_t>(at, 0, byRow ? rows : cols);
  const bool ok = Rearrange(*l, byRow ? rows + count : rows, byRow ? cols : cols + count, [&](int32_t row, int32_t col) {
    int32_t k = byRow ? row : col;
    // Maps a new line to its old one. Adding 2 rows at 1 to a list of 4 keeps row 0, makes rows 1
    // and 2 new, and takes rows 3, 4 and 5 from old rows 1, 2 and 3.
    if (k >= at && k < at + count) return -1;
    if (k >= at + count) k -= count;
    return byRow ? k * cols + col : row * cols + k;
  });
  if (!ok) return -1;
  SetVisible(*l, l->visible.top, l->visible.left);
  BarShowValue(*l);
  DrawCells(lh, nullptr);
  return static_cast<int16_t>(at);
}

// Removes `count` rows or columns from `at` on; a count of 0 removes them all.
void DeleteLines(ListHandle lh, bool byRow, int32_t count, int32_t at) {
  ListRec* l = RecordOf(lh);
  if (l == nullptr || count < 0) return;
  const int32_t rows = Rows(*l), cols = Cols(*l);
  const int32_t along = byRow ? rows : cols;
  if ((at < 0 || at >= along) && count != 0) return;
  const int32_t from = count == 0 ? 0 : at;
  // A count that runs past the end is cut: 5 rows from row 8 of 10 removes 2. With a count of 0
  // the start is ignored and the whole length goes.
  const int32_t n = count == 0 ? along : std::min<int32_t>(count, along - from);
  const bool ok = Rearrange(*l, byRow ? rows - n : rows, byRow ? cols : cols - n, [&](int32_t row, int32_t col) {
    const int32_t k = byRow ? row : col;
    // Lines after the gap come from `n` further on: removing 2 rows at 1 fills new row 1 from old
    // row 3.
    const int32_t old = k < from ? k : k + n;
    return byRow ? old * cols + col : row * cols + old;
  });
  if (!ok) return;
  // With fewer lines the old first row may lie too far down, so the range is clamped again before
  // the bar and the cells are shown.
  SetVisible(*l, l->visible.top, l->visible.left);
  BarShowValue(*l);
  DrawCells(lh, nullptr);
}

}  // namespace

// ---- the calls ---------------------------------------------------------------------------------

ListHandle LNew(const Rect* rView, const ListBounds* dataBounds, Point cSize, int16_t theProc, WindowPtr theWindow,
                Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert) {
  if (rView == nullptr) return nullptr;
  // The cleared record leaves the fields not set below at zero, so the scroll bar and the click
  // loop start out as nil.
  auto lh = reinterpret_cast<ListHandle>(NewHandleClear(static_cast<Size>(sizeof(ListRec))));
  if (lh == nullptr) return nullptr;
  ListPrivate* p = nullptr;
  // The private part and the cell handle are obtained before the record is filled in, and each
  // failure releases what was made before it.
  try {
    p = new ListPrivate;
    p->offsets.assign(1, 0);
  } catch (const std::bad_alloc&) {
    delete p;
    DisposeHandle(reinterpret_cast<Handle>(lh));
    return nullptr;
  }
  Handle cells = NewHandle(0);
  if (cells == nullptr) {
    delete p;
    DisposeHandle(reinterpret_cast<Handle>(lh));
    return nullptr;
  }
  ListRec& l = **lh;
  l.rView = *rView;
  // Without a window the list draws into the port that is current at the time of the call.
  l.port = theWindow != nullptr ? theWindow : qd.thePort;
  l.cells = cells;
  l.lPrivate = p;
  l.listDefID = theProc;
  l.lActive = kTrue;
  l.listFlags = scrollVert != 0 ? lDoVAutoscroll : 0;
  l.lastClick = Cell{-1, -1};
  l.clikTime = -1;
  p->drawing = drawIt != 0;
  p->hasVBar = scrollVert != 0;
  p->hasHBar = scrollHoriz != 0;
  p->hasGrow = hasGrow != 0;
  {
    PortSave save(l.port);
    FontInfo fi;
    GetFontInfo(&fi);
    l.cellSize = cSize;
    // A height of 0 or less is taken from the font of the list's port: ascent 12, descent 3 and
    // leading 1 give 16.
    if (l.cellSize.v <= 0) l.cellSize.v = static_cast<int16_t>(std::max(1, fi.ascent + fi.descent + fi.leading));
  }
  // Just the size of the bounds counts: bounds from 2 to 12 make 10 rows, numbered from 0.
  const int32_t rows = dataBounds != nullptr ? std::max<int32_t>(0, int32_t{dataBounds->bottom} - dataBounds->top) : 0;
  const int32_t cols = dataBounds != nullptr ? std::max<int32_t>(0, int32_t{dataBounds->right} - dataBounds->left) : 0;
  if (l.cellSize.h <= 0) {
    // The columns share the view's width evenly: 300 pixels and 3 columns give 100 each. With no
    // columns, the whole width is used.
    l.cellSize.h = static_cast<int16_t>(std::max<int32_t>(1, (int32_t{rView->right} - rView->left) / std::max(1, cols)));
  }
  // Rearrange answers -1 for each cell as new and empty. It needs the cells handle and the private
  // part in place, but neither the definition nor the port.
  if (!Rearrange(l, rows, cols, [](int32_t, int32_t) { return -1; })) {
    delete p;
    DisposeHandle(cells);
    DisposeHandle(reinterpret_cast<Handle>(lh));
    return nullptr;
  }
  // A negative number finds the definition registered under its positive value, and a registered
  // definition takes precedence over a built-in one with the same number.
  const int16_t def = theProc < 0 ? static_cast<int16_t>(-theProc) : theProc;
  const auto it = Registry().find(def);
  l.listDefProc = it != Registry().end() ? it->second : BuiltInDef;
  SetVisible(l, 0, 0);
  {
    PortSave save(l.port);
    // The definition gets its init message before any cell is drawn, with the list's port current,
    // because the built-in one measures the font there to set the indents.
    l.listDefProc(lInitMsg, kFalse, nullptr, Cell{0, 0}, 0, 0, lh);
  }
  BarPlace(l, lh);
  return lh;
}

ListHandle lnew(const Rect* rView, const ListBounds* dataBounds, const Point* cSize, int16_t theProc,
                WindowPtr theWindow, Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert) {
  return LNew(rView, dataBounds, cSize != nullptr ? *cSize : Point{0, 0}, theProc, theWindow, drawIt, hasGrow,
              scrollHoriz, scrollVert);
}

void LDispose(ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return;
  {
    PortSave save(l->port);
    // The close message goes out first, while the cells, tables and port are still there for the
    // definition to use.
    l->listDefProc(lCloseMsg, kFalse, nullptr, Cell{0, 0}, 0, 0, lHandle);
  }
  BarDispose(*l);
  delete l->lPrivate;
  l->lPrivate = nullptr;
  if (l->cells != nullptr) DisposeHandle(l->cells);
  // The record goes last, since `l` points into it and its fields were needed up to here.
  DisposeHandle(reinterpret_cast<Handle>(lHandle));
}

int16_t LAddRow(int16_t count, int16_t rowNum, ListHandle lHandle) { return AddLines(lHandle, true, count, rowNum); }
void LDelRow(int16_t count, int16_t rowNum, ListHandle lHandle) { DeleteLines(lHandle, true, count, rowNum); }
int16_t LAddColumn(int16_t count, int16_t colNum, ListHandle lHandle) { return AddLines(lHandle, false, count, colNum); }
void LDelColumn(int16_t count, int16_t colNum, ListHandle lHandle) { DeleteLines(lHandle, false, count, colNum); }

void LSetCell(const void* dataPtr, int16_t dataLen, Cell theCell, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr || !Inside(*l, theCell) || dataLen < 0) return;
  if (SetCellBytes(*l, static_cast<size_t>(IndexOf(*l, theCell)), 0, dataPtr, dataLen)) RedrawCell(lHandle, theCell);
}

void LAddToCell(const void* dataPtr, int16_t dataLen, Cell theCell, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr || !Inside(*l, theCell) || dataLen < 0) return;
  // The huge `keep` is cut to the cell's length, so the new bytes go after the old ones.
  if (SetCellBytes(*l, static_cast<size_t>(IndexOf(*l, theCell)), INT32_MAX, dataPtr, dataLen)) {
    RedrawCell(lHandle, theCell);
  }
}

// A null pointer is accepted here because the length is 0.
void LClrCell(Cell theCell, ListHandle lHandle) { LSetCell(nullptr, 0, theCell, lHandle); }

void LGetCell(void* dataPtr, int16_t* dataLen, Cell theCell, ListHandle lHandle) {
  if (dataLen == nullptr) return;
  int16_t off = 0, len = 0;
  // *dataLen is the room in the buffer on entry and the number of bytes copied on return. A
  // 10-byte cell read into room for 4 gives 4; a refusal gives 0.
  if (!LGetCellDataLocation(&off, &len, theCell, lHandle) || dataPtr == nullptr || *dataLen <= 0) {
    *dataLen = 0;
    return;
  }
  const int16_t n = std::min(len, *dataLen);
  if (n > 0) std::memcpy(dataPtr, *(*lHandle)->cells + off, static_cast<size_t>(n));
  *dataLen = n;
}

// Gives the place of the bytes within `cells` and not a pointer. The offset holds until cells are
// added, removed or changed in length before this one.
bool LGetCellDataLocation(int16_t* offset, int16_t* len, Cell theCell, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr || !Inside(*l, theCell)) return false;
  const auto i = static_cast<size_t>(IndexOf(*l, theCell));
  if (offset != nullptr) *offset = static_cast<int16_t>(l->lPrivate->offsets[i]);
  if (len != nullptr) *len = static_cast<int16_t>(l->lPrivate->offsets[i + 1] - l->lPrivate->offsets[i]);
  return true;
}

void LSetSelect(Boolean setIt, Cell theCell, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr || !Inside(*l, theCell)) return;
  Select(lHandle, theCell, setIt != 0);
}

Boolean LGetSelect(Boolean next, Cell* theCell, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr || theCell == nullptr) return kFalse;
  if (next == 0) return IsSelected(*l, *theCell) ? kTrue : kFalse;
  const int32_t cols = Cols(*l);
  const int32_t n = Rows(*l) * cols;
  int32_t from = 0;
  // The search includes the given cell, so a caller that wants the next one must step on first. A
  // column past the end counts as the start of the next row: with 3 columns, {1, 3} gives index 6,
  // which is row 2, column 0.
  if (theCell->v >= 0 && theCell->h >= 0) from = int32_t{theCell->v} * cols + std::min<int32_t>(theCell->h, cols);
  // A list without columns has n = 0, so the loop does not run and the division by `cols` is not
  // reached.
  for (int32_t i = std::max(from, 0); i < n; ++i) {
    if (l->lPrivate->selected[static_cast<size_t>(i)] != 0) {
      *theCell = Cell{static_cast<int16_t>(i / cols), static_cast<int16_t>(i % cols)};
      return kTrue;
    }
  }
  return kFalse;
}

Boolean LClick(Point pt, EventModifiers modifiers, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return kFalse;
  // A press outside the view can concern just the scroll bar; it changes neither the selection nor
  // the last click, and does not count as a double click.
  if (!PtInRect(pt, &l->rView)) {
    BarTrack(lHandle, pt);
    return kFalse;
  }
  PortSave save(l->port);
  // Reads the record on each call, since the first shown row changes when dragging scrolls the
  // list.
  auto cellAt = [lHandle](Point p) {
    const ListRec& r = **lHandle;
    const int32_t row = r.visible.top + (int32_t{p.v} - r.rView.top) / CellH(r);
    const int32_t col = r.visible.left + (int32_t{p.h} - r.rView.left) / CellW(r);
    return Cell{Clamp16(row), Clamp16(col)};
  };
  const Cell cell = cellAt(pt);
  const auto now = static_cast<int32_t>(TickCount());
  // A second click counts when it hits the same cell within the double-click time. The difference
  // is compared unsigned, so a negative one becomes very large and does not count. The starting
  // values of -1 rule out the first click.
  const bool twice = Inside(*l, cell) && cell.v == l->lastClick.v && cell.h == l->lastClick.h &&
                     l->clikTime >= 0 && static_cast<uint32_t>(now - l->clikTime) < GetDblTime();
  l->clikTime = now;
  l->clikLoc = pt;
  // The single-selection flag switches off both modifier keys, so each click is then a plain one.
  const bool onlyOne = (l->selFlags & lOnlyOne) != 0;
  const bool shift = !onlyOne && (modifiers & shiftKey) != 0 && (l->selFlags & lNoExtend) == 0;
  const bool command = !onlyOne && (modifiers & cmdKey) != 0;
  ListPrivate* p = l->lPrivate;
  // A click on the empty part of the view clears the selection, unless shift or command is
  // extending it.
  if (!Inside(*l, cell)) {
    if (!shift && !command) SelectOnly(lHandle, Cell{-1, -1});
    l->lastClick = cell;
    return kFalse;
  }
  if (command) {
    Select(lHandle, cell, !IsSelected(*l, cell));
    p->anchor = cell;
  } else if (shift && Inside(*l, p->anchor)) {
    SelectRange(lHandle, p->anchor, cell);
  } else {
    SelectOnly(lHandle, cell);
    p->anchor = cell;
  }
  Cell current = cell;
  while (StillDown()) {
    // A click loop procedure that returns zero ends the tracking before the button is released.
    if ((*lHandle)->lClickLoop != nullptr && !(*lHandle)->lClickLoop()) break;
    Point m;
    GetMouse(&m);
    (*lHandle)->mouseLoc = m;
    ListRec& r = **lHandle;
    // Above or below the view the list scrolls one row per pass. At the bottom no limit is tested,
    // since ScrollTo stops at the last row.
    if (m.v < r.rView.top && r.visible.top > 0) ScrollTo(lHandle, r.visible.top - 1, r.visible.left);
    if (m.v >= r.rView.bottom) ScrollTo(lHandle, r.visible.top + 1, r.visible.left);
    // The mouse position is held inside the view, so dragging beyond it picks the cell at the
    // nearest edge; the next two lines hold the cell inside the list when its rows or columns do
    // not fill the view.
    Cell c = cellAt(Point{Clamp16(std::clamp<int32_t>(m.v, r.rView.top, r.rView.bottom - 1)),
                          Clamp16(std::clamp<int32_t>(m.h, r.rView.left, r.rView.right - 1))});
    c.v = static_cast<int16_t>(std::clamp<int32_t>(c.v, 0, std::max(0, Rows(r) - 1)));
    c.h = static_cast<int16_t>(std::clamp<int32_t>(c.h, 0, std::max(0, Cols(r) - 1)));
    if (c.v == current.v && c.h == current.h) continue;
    current = c;
    // With a modifier, the drag adds the rectangle between the anchor and the mouse; without one,
    // the selection and the anchor move along with the mouse.
    if (shift || command) {
      SelectRange(lHandle, p->anchor, c);
    } else {
      SelectOnly(lHandle, c);
      p->anchor = c;
    }
  }
  (*lHandle)->lastClick = current;
  // Reports a double click just when the button is released on the cell where it was pressed.
  return (twice && current.v == cell.v && current.h == cell.h) ? kTrue : kFalse;
}

Boolean lclick(const Point* pt, EventModifiers modifiers, ListHandle lHandle) {
  return pt != nullptr ? LClick(*pt, modifiers, lHandle) : kFalse;
}

Cell LLastClick(ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  return l != nullptr ? l->lastClick : Cell{-1, -1};
}

void LUpdate(RgnHandle theRgn, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return;
  Rect box;
  if (theRgn != nullptr && *theRgn != nullptr) {
    // The region is reduced to its bounding rectangle, so cells between its parts are redrawn too.
    GetRegionBounds(theRgn, &box);
    DrawCells(lHandle, &box);
  } else {
    DrawCells(lHandle, nullptr);
  }
}

void LDraw(Cell theCell, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return;
  RedrawCell(lHandle, theCell);
}

void LDoDraw(Boolean drawIt, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  // Turning drawing back on paints nothing by itself; changes made in the meantime appear with the
  // next update.
  if (l != nullptr) l->lPrivate->drawing = drawIt != 0;
}

void LSetDrawingMode(Boolean drawIt, ListHandle lHandle) { LDoDraw(drawIt, lHandle); }

void LActivate(Boolean act, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  // Highlighting toggles, so a repeated call with the same state must stop here or it would invert
  // the selected cells back.
  if (l == nullptr || (l->lActive != 0) == (act != 0)) return;
  l->lActive = act != 0 ? kTrue : kFalse;
  // The new state is stored first because the bar's highlight depends on it.
  BarShowValue(*l);
  for (int32_t row = l->visible.top; row < l->visible.bottom && row < Rows(*l); ++row) {
    for (int32_t col = l->visible.left; col < l->visible.right && col < Cols(*l); ++col) {
      const Cell c{static_cast<int16_t>(row), static_cast<int16_t>(col)};
      if (IsSelected(*l, c)) Hilite(lHandle, c, act != 0);
    }
  }
}

void LAutoScroll(ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return;
  Cell c{0, 0};
  if (LGetSelect(kTrue, &c, lHandle) == 0) return;
  int32_t top = l->visible.top, left = l->visible.left;
  if (c.v < top) top = c.v;
  // Moves no further than needed to bring the first selected cell into full view: with 6 whole
  // rows from row 0, a cell in row 9 gives 9 - 6 + 1 = 4, so rows 4 to 9 show.
  if (c.v >= top + FullRows(*l)) top = c.v - FullRows(*l) + 1;
  if (c.h < left) left = c.h;
  if (c.h >= left + FullCols(*l)) left = c.h - FullCols(*l) + 1;
  ScrollTo(lHandle, top, left);
}

void LScroll(int16_t dCols, int16_t dRows, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return;
  ScrollTo(lHandle, int32_t{l->visible.top} + dRows, int32_t{l->visible.left} + dCols);
}

void LSize(int16_t listWidth, int16_t listHeight, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return;
  l->rView.right = Clamp16(int32_t{l->rView.left} + std::max<int16_t>(listWidth, 0));
  l->rView.bottom = Clamp16(int32_t{l->rView.top} + std::max<int16_t>(listHeight, 0));
  // The shown range follows from the new view, and the bar's place and value from both, so this
  // order has to stay.
  SetVisible(*l, l->visible.top, l->visible.left);
  BarPlace(*l, lHandle);
  DrawCells(lHandle, nullptr);
}

void LCellSize(Point cSize, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr) return;
  // A side of 0 or less leaves that side of the cells as it was.
  if (cSize.v > 0) l->cellSize.v = cSize.v;
  if (cSize.h > 0) l->cellSize.h = cSize.h;
  SetVisible(*l, l->visible.top, l->visible.left);
  BarShowValue(*l);
  DrawCells(lHandle, nullptr);
}

// A cell inside the list but scrolled away gives its rectangle outside the view; a cell outside
// the list gives an empty one.
void LRect(Rect* cellRect, Cell theCell, ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (cellRect == nullptr) return;
  *cellRect = (l != nullptr && Inside(*l, theCell)) ? CellRect(*l, theCell) : Rect{0, 0, 0, 0};
}

Boolean LSearch(const void* dataPtr, int16_t dataLen, ListSearchProcPtr searchProc, Cell* theCell,
                ListHandle lHandle) {
  ListRec* l = RecordOf(lHandle);
  if (l == nullptr || theCell == nullptr || dataLen < 0 || (dataLen > 0 && dataPtr == nullptr)) return kFalse;
  const int32_t cols = Cols(*l);
  const int32_t n = Rows(*l) * cols;
  int32_t from = 0;
  // As in LGetSelect, the search begins with the given cell itself, so the caller steps on to find
  // a further match.
  if (theCell->v >= 0 && theCell->h >= 0) from = int32_t{theCell->v} * cols + std::min<int32_t>(theCell->h, cols);
  const auto* a = static_cast<const unsigned char*>(dataPtr);
  for (int32_t i = std::max(from, 0); i < n; ++i) {
    const int32_t off = l->lPrivate->offsets[static_cast<size_t>(i)];
    const int32_t len = l->lPrivate->offsets[static_cast<size_t>(i) + 1] - off;
    const auto* b = reinterpret_cast<const unsigned char*>(*l->cells) + off;
    bool match;
    if (searchProc != nullptr) {
      // A search procedure reports a match with 0, like the comparison calls of the international
      // utilities.
      match = searchProc(dataPtr, b, dataLen, static_cast<int16_t>(len)) == 0;
    } else {
      // Without a procedure the whole cell must match, not just its beginning. Case is folded but
      // diacritics are not stripped, and a length of 0 finds the next empty cell.
      match = len == dataLen;
      for (int32_t k = 0; match && k < len; ++k) match = Win1252Lower(a[k]) == Win1252Lower(b[k]);
    }
    if (match) {
      *theCell = Cell{static_cast<int16_t>(i / cols), static_cast<int16_t>(i % cols)};
      return kTrue;
    }
  }
  return kFalse;
}

// Takes effect for lists made afterwards, since LNew copies the procedure into the record. A null
// procedure removes the entry, and new lists with that number then use the built-in drawing.
void RegisterListDef(int16_t id, ListDefProcPtr proc) {
  if (proc == nullptr) {
    Registry().erase(id);
  } else {
    Registry()[id] = proc;
  }
}

}  // namespace tb
