#include "tools/snap_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/sel_state.h"
#include "dialogs/alerts.h"
#include "geom/angles_arcs.h"
#include "output/print_state.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_services.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/edit_rights.h"
#include "tools/tool_startup.h"
#include "windows/extent_services.h"

namespace {

constexpr int16_t kOutOfMemoryList = 708;
constexpr int16_t kOutOfMemoryItem = 4;

SnapGridStores gOwnStores;
SnapGridStores* gStores = &gOwnStores;
// The out-of-memory alert of a failed growth was shown during this redraw.
bool gGrowAlertShown = false;

SnapGridMapRec* MapRec() {
  tb::Handle h = SnapGridMap();
  if (h == nullptr || *h == nullptr || tb::GetHandleSize(h) != static_cast<tb::Size>(sizeof(SnapGridMapRec))) return nullptr;
  return reinterpret_cast<SnapGridMapRec*>(*h);
}

SnapPointEntry* Points() {
  tb::Handle h = gStores->points;
  return h == nullptr || *h == nullptr ? nullptr : reinterpret_cast<SnapPointEntry*>(*h);
}

SnapCellHdr* Cells() {
  tb::Handle h = gStores->cells;
  return h == nullptr || *h == nullptr ? nullptr : reinterpret_cast<SnapCellHdr*>(*h);
}

SnapRef* Segs() {
  tb::Handle h = gStores->segs;
  return h == nullptr || *h == nullptr ? nullptr : reinterpret_cast<SnapRef*>(*h);
}

int32_t PointCount() {
  return gStores->points == nullptr ? 0 : static_cast<int32_t>(tb::GetHandleSize(gStores->points) / sizeof(SnapPointEntry));
}

// Registration is for the screen only: not while printing, capturing a picture or drawing into an
// off-screen copy (any draw target other than the screen).
bool PassBlocked() { return IsPrinting() || IsPictureCapture() || gDrawTarget() != 0; }

bool InGridRect(tb::Point pt) {
  const SnapGridMapRec* m = MapRec();
  return m != nullptr && emu::MPtInRect(pt, &m->rect);
}

// x truncated toward zero and clamped to 0 .. last (NaN: 0); the clamp comes first so that the
// conversion is a plain one.
int16_t TruncIndex(double x, int16_t last) {
  if (!(x >= 1.0)) return 0;
  if (x >= last) return last;
  return static_cast<int16_t>(x);
}

int16_t RowOf(const SnapGridMapRec& m, int16_t v) {
  return TruncIndex((v - m.rect.top) * m.rowsPerPix, kSnapRows - 1);
}

int16_t ColOf(const SnapGridMapRec& m, int16_t h) {
  return TruncIndex((h - m.rect.left) * m.colsPerPix, kSnapCols - 1);
}

// A reference as one word without its flag byte: equal words are equal references (SameRef).
constexpr uint64_t kRefFlagBits = std::bit_cast<uint64_t>(SnapRef{0, 0xFF, 0, 0});
constexpr uint64_t kRefKindBits = std::bit_cast<uint64_t>(SnapRef{0xFF, 0, 0, 0});
uint64_t RefKey(const SnapRef& r) { return std::bit_cast<uint64_t>(r) & ~kRefFlagBits; }

bool SameRef(const SnapRef& a, const SnapRef& b) { return a.kind == b.kind && a.index == b.index && a.sub == b.sub; }

void ShowGrowAlert() {
  if (gGrowAlertShown) return;
  gGrowAlertShown = true;
  StopAlertInd(kOutOfMemoryList, kOutOfMemoryItem, nullptr, false);
}

// The entries of the point array, cell by cell, while points are being registered. A redraw
// registers a great many points, and a cell that outgrows its neighbours moves every later cell up
// by the growth: done in the array each time, that is a move of most of the array for every 200
// points. The entries are therefore kept per cell while points are added and written into the array
// (each cell's entries at its first slot) when anything reads or changes the array otherwise. The
// cell headers and the array's size follow the insertion rules at once, so the array, once written,
// holds what the rules would have put there in every slot a cell uses.
// A cell's entries in order: those put in front of the others (the last put first), then the rest.
struct CellList {
  std::vector<SnapPointEntry> front;  // in reverse order
  std::vector<SnapPointEntry> back;
  int32_t Size() const { return static_cast<int32_t>(front.size() + back.size()); }
  void Clear() {
    front.clear();
    back.clear();
  }
  // The first n entries into out.
  void CopyTo(SnapPointEntry* out, int32_t n) const {
    const int32_t f = std::min(n, static_cast<int32_t>(front.size()));
    for (int32_t i = 0; i < f; ++i) out[i] = front[front.size() - 1 - static_cast<size_t>(i)];
    if (n > f) std::memcpy(out + f, back.data(), static_cast<size_t>(n - f) * sizeof(SnapPointEntry));
  }
};

struct CellEntries {
  tb::Handle points = nullptr;  // the point array the entries belong to; nil: none kept
  std::vector<CellList> cells = std::vector<CellList>(kSnapCells);
  int32_t unwrittenFrom = kSnapCells;  // the first cell whose entries or place the array lacks
  // One bit for each cell whose capacity exceeds its count, so that the nearest cell that can lend
  // a slot is found a word at a time.
  uint64_t room[(kSnapCells + 63) / 64] = {};
  // The moves of the headers' first slots not yet made, as differences: header k moves by the sum of
  // shift[0 .. k]. A borrowed slot moves up to 20 headers and a growth every later one; they are
  // summed into the headers at once when the headers are read.
  int32_t shift[kSnapCells + 2] = {};
  bool shifted = false;

  // Headers from .. to move by n.
  void Shift(int32_t from, int32_t to, int32_t n) {
    shift[from] += n;
    shift[to + 1] -= n;
    shifted = true;
  }
  void ApplyShifts(SnapCellHdr* cells) {
    if (!shifted) return;
    int32_t run = 0;
    for (int32_t k = 0; k <= kSnapCells; ++k) {
      run += shift[k];
      shift[k] = 0;
      if (cells != nullptr) cells[k].first += run;
    }
    shift[kSnapCells + 1] = 0;
    shifted = false;
  }
  void DropShifts() {
    std::memset(shift, 0, sizeof shift);
    shifted = false;
  }

  void NoteRoom(int32_t c, const SnapCellHdr& h) {
    const uint64_t bit = uint64_t{1} << (c & 63);
    if (h.capacity > h.count) {
      room[c >> 6] |= bit;
    } else {
      room[c >> 6] &= ~bit;
    }
  }
  void NoteAllRoom(const SnapCellHdr* cells) {
    for (int32_t c = 0; c < kSnapCells; ++c) NoteRoom(c, cells[c]);
  }
  // The first cell of from .. to with room, or -1.
  int32_t NextRoom(int32_t from, int32_t to) const {
    for (int32_t c = from; c <= to;) {
      const uint64_t bits = room[c >> 6] >> (c & 63);
      if (bits != 0) {
        const int32_t found = c + __builtin_ctzll(bits);
        return found <= to ? found : -1;
      }
      c = (c | 63) + 1;
    }
    return -1;
  }
  // The last cell of to .. from (to <= from) with room, or -1.
  int32_t PrevRoom(int32_t from, int32_t to) const {
    for (int32_t c = from; c >= to;) {
      const uint64_t bits = room[c >> 6] << (63 - (c & 63));
      if (bits != 0) {
        const int32_t found = c - __builtin_clzll(bits);
        return found >= to ? found : -1;
      }
      c = (c & ~63) - 1;
    }
    return -1;
  }
};
CellEntries gEntries;

// Writes the kept entries into the point array.
void WriteCellEntries() {
  if (gEntries.points == nullptr) return;
  if (gEntries.shifted) gEntries.ApplyShifts(gEntries.points == gStores->points ? Cells() : nullptr);
  if (gEntries.unwrittenFrom >= kSnapCells) return;
  SnapCellHdr* cells = Cells();
  SnapPointEntry* pts = Points();
  if (cells != nullptr && pts != nullptr && gEntries.points == gStores->points) {
    const int32_t n = PointCount();
    for (int32_t c = std::max(gEntries.unwrittenFrom, 0); c < kSnapCells; ++c) {
      const CellList& list = gEntries.cells[c];
      const int32_t count = std::min(list.Size(), cells[c].count);
      if (count > 0 && cells[c].first >= 0 && cells[c].first <= n - count) list.CopyTo(&pts[cells[c].first], count);
    }
  }
  gEntries.unwrittenFrom = kSnapCells;
}

// Writes the kept entries, and keeps none until points are added again: for whatever reads the
// array or changes it in place, or moves to other stores.
void ReleaseCellEntries() {
  WriteCellEntries();
  gEntries.points = nullptr;
}

// The kept entries of the current point array, read from the array when none are kept for it.
CellEntries* KeptCellEntries() {
  if (Points() == nullptr) {
    ReleaseCellEntries();
    return nullptr;
  }
  if (gEntries.points == gStores->points) return &gEntries;
  ReleaseCellEntries();
  const SnapCellHdr* cells = Cells();
  const SnapPointEntry* pts = Points();
  if (cells == nullptr || pts == nullptr) return nullptr;
  const int32_t n = PointCount();
  for (int32_t c = 0; c < kSnapCells; ++c) {
    const int32_t first = cells[c].first;
    const int32_t count = cells[c].count;
    CellList& list = gEntries.cells[c];
    list.Clear();
    if (count > 0 && first >= 0 && first <= n - count) list.back.assign(pts + first, pts + first + count);
  }
  gEntries.points = gStores->points;
  gEntries.unwrittenFrom = kSnapCells;
  gEntries.NoteAllRoom(cells);
  return &gEntries;
}

void InsertPoint(int32_t c, const SnapPointEntry& entry) {
  SnapCellHdr* cells = Cells();
  CellEntries* kept = KeptCellEntries();
  if (cells == nullptr || kept == nullptr) return;
  CellList& own = kept->cells[c];
  SnapCellHdr& cell = cells[c];
  if (cell.count < cell.capacity) {
    own.back.push_back(entry);
    ++cell.count;
    if (cell.count >= cell.capacity) kept->NoteRoom(c, cell);
    kept->unwrittenFrom = std::min(kept->unwrittenFrom, c);
    return;
  }
  // A slot borrowed from the nearest following cell with room: the spans between move up by one,
  // and the entry takes the cell's new last slot.
  if (const int32_t j = kept->NextRoom(c + 1, std::min(c + kSnapBorrowReach, kSnapCells - 1)); j >= 0) {
    kept->Shift(c + 1, j, 1);
    --cells[j].capacity;
    ++cell.capacity;
    ++cell.count;
    own.back.push_back(entry);
    kept->NoteRoom(j, cells[j]);  // the cell itself stays full
    kept->unwrittenFrom = std::min(kept->unwrittenFrom, c);
    return;
  }
  // Else from the nearest preceding cell with room: the spans between move down by one, and the
  // entry takes the cell's new first slot.
  if (const int32_t k = kept->PrevRoom(c - 1, std::max(c - kSnapBorrowReach, 0)); k >= 0) {
    kept->Shift(k + 1, c, -1);
    --cells[k].capacity;
    ++cell.capacity;
    ++cell.count;
    own.front.push_back(entry);
    kept->NoteRoom(k, cells[k]);  // the cell itself stays full
    kept->unwrittenFrom = std::min(kept->unwrittenFrom, k);
    return;
  }
  // Else the whole array grows, the cells after this one moving up by the growth; a failure loses
  // only this point.
  const int32_t oldCount = PointCount();
  const int32_t newCount = oldCount + kSnapGrowBy;
  if (SetHandleSizeErr(gStores->points, newCount * static_cast<int32_t>(sizeof(SnapPointEntry))) != 0) {
    ShowGrowAlert();
    return;
  }
  cells = Cells();
  cells[c].capacity += kSnapGrowBy;
  ++cells[c].count;
  kept->Shift(c + 1, kSnapCells, kSnapGrowBy);
  own.back.push_back(entry);
  kept->NoteRoom(c, cells[c]);
  kept->unwrittenFrom = std::min(kept->unwrittenFrom, c);
}

// ---- Segment slots ----

// The cell's slots: a reference already held is not taken again; else the first empty one of the
// first six takes it, or the seventh when those are taken. segs is the segment table.
void MarkSnapCell(SnapRef* segs, int32_t row, int32_t col, const SnapRef& ref) {
  if (row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return;
  SnapRef* slots = segs + (row * kSnapCols + col) * kSnapCellSlots;
  const uint64_t want = RefKey(ref);
  int32_t empty = kSnapCellSlots - 1;
  for (int32_t i = 0; i < kSnapCellSlots; ++i) {
    const uint64_t key = RefKey(slots[i]);
    if (key == want) return;
    if ((key & kRefKindBits) == 0 && i < empty) empty = i;
  }
  slots[empty] = ref;
}

// The cells' edges relative to the grid's corner, RoundL(i x pixels a column or row), worked out
// once for the mapping's cell sizes instead of at every step of a segment's walk.
struct CellEdges {
  double pixPerCol = -1.0;
  double pixPerRow = -1.0;
  int32_t col[kSnapCols + 1] = {};
  int32_t row[kSnapRows + 1] = {};
};
CellEdges gEdges;

const CellEdges& EdgesOf(const SnapGridMapRec& m) {
  if (m.pixPerCol != gEdges.pixPerCol || m.pixPerRow != gEdges.pixPerRow) {
    gEdges.pixPerCol = m.pixPerCol;
    gEdges.pixPerRow = m.pixPerRow;
    for (int32_t i = 0; i <= kSnapCols; ++i) gEdges.col[i] = RoundL(i * m.pixPerCol);
    for (int32_t i = 0; i <= kSnapRows; ++i) gEdges.row[i] = RoundL(i * m.pixPerRow);
  }
  return gEdges;
}

// The seventh slot of a cell, to be compacted into the first six afterwards.
void MarkLastSlot(int32_t row, int32_t col, const SnapRef& ref) {
  if (row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return;
  SnapRef* segs = Segs();
  if (segs == nullptr) return;
  segs[(row * kSnapCols + col) * kSnapCellSlots + kSnapCellSlots - 1] = ref;
}

int16_t ClampPix(int32_t x) { return static_cast<int16_t>(std::clamp<int32_t>(x, -32768, 32767)); }

void MarkSnapNearPt(const SnapGridMapRec& m, int32_t v, int32_t h, const SnapRef& ref) {
  int32_t done[4][2];
  int n = 0;
  const int32_t dv[4] = {-3, 3, -3, 3};
  const int32_t dh[4] = {-3, -3, 3, 3};
  for (int i = 0; i < 4; ++i) {
    const int32_t row = RowOf(m, ClampPix(v + dv[i]));
    const int32_t col = ColOf(m, ClampPix(h + dh[i]));
    bool seen = false;
    for (int j = 0; j < n; ++j) seen = seen || (done[j][0] == row && done[j][1] == col);
    if (seen) continue;
    done[n][0] = row;
    done[n][1] = col;
    ++n;
    MarkLastSlot(row, col, ref);
  }
}

void MarkSnapRowCrossing(const SnapGridMapRec& m, int32_t i, int32_t h, const SnapRef& ref) {
  const int32_t col = ColOf(m, ClampPix(h));
  int32_t cols[3] = {col, ColOf(m, ClampPix(h - 3)), ColOf(m, ClampPix(h + 3))};
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && (cols[k] == col || (k == 2 && cols[2] == cols[1]))) continue;
    if (i > 0) MarkLastSlot(i - 1, cols[k], ref);
    if (i < kSnapRows) MarkLastSlot(i, cols[k], ref);
  }
}

void MarkSnapColCrossing(const SnapGridMapRec& m, int32_t j, int32_t v, const SnapRef& ref) {
  const int32_t row = RowOf(m, ClampPix(v));
  int32_t rows[3] = {row, RowOf(m, ClampPix(v - 3)), RowOf(m, ClampPix(v + 3))};
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && (rows[k] == row || (k == 2 && rows[2] == rows[1]))) continue;
    if (j > 0) MarkLastSlot(rows[k], j - 1, ref);
    if (j < kSnapCols) MarkLastSlot(rows[k], j, ref);
  }
}

void CompactSnapCells(int32_t row1, int32_t row2, int32_t col1, int32_t col2, const SnapRef& ref) {
  SnapRef* segs = Segs();
  if (segs == nullptr) return;
  row1 = std::max(row1, 0);
  row2 = std::min<int32_t>(row2, kSnapRows - 1);
  col1 = std::max(col1, 0);
  col2 = std::min<int32_t>(col2, kSnapCols - 1);
  for (int32_t r = row1; r <= row2; ++r) {
    for (int32_t c = col1; c <= col2; ++c) {
      SnapRef* slots = segs + (r * kSnapCols + c) * kSnapCellSlots;
      SnapRef& last = slots[kSnapCellSlots - 1];
      if (last.kind != ref.kind || last.index != ref.index) continue;
      for (int i = 0; i < kSnapCellSlots - 1; ++i) {
        if (SameRef(slots[i], last)) {  // already held: the seventh slot is only a copy
          last = SnapRef{};
          break;
        }
        if (slots[i].kind == 0) {
          slots[i] = last;
          last = SnapRef{};
          break;
        }
      }
    }
  }
}

bool PtInBox(int32_t v, int32_t h, const tb::Rect& r) { return v >= r.top && v <= r.bottom && h >= r.left && h <= r.right; }

// The circle or arc (begAng/endAng set) registered through its extreme points and the crossings of the
// cell boundaries; pixBox is the figure's pixel box before clipping to the grid.
void RegisterRound(Coord centre, double r, const tb::Rect& pixBox, const double* begAng, const double* endAng,
                   const Coord* ends, const SnapRef& ref) {
  const SnapGridMapRec* m = MapRec();
  if (m == nullptr || m->pixPerCol < 1e-12 || m->pixPerRow < 1e-12) return;
  tb::Rect box;
  if (!tb::SectRect(&pixBox, &m->rect, &box)) return;
  const int32_t row1 = RowOf(*m, box.top);
  const int32_t col1 = ColOf(*m, box.left);
  const int32_t row2 = RowOf(*m, box.bottom);
  const int32_t col2 = ColOf(*m, box.right);
  const bool arc = begAng != nullptr;
  auto angleOk = [&](double a) { return !arc || IsAngBetween(*begAng, *endAng, a); };
  auto offsetAngle = [&](double dx, double dy) {
    double a = SafeArcTan2(dy, dx);
    if (a < 0) a += 2 * M_PI;
    return a;
  };

  if (arc) {
    for (int i = 0; i < 2; ++i) {
      const tb::Point p = CoordToPt(ends[i]);
      if (PtInBox(p.v, p.h, box)) MarkSnapNearPt(*m, p.v, p.h, ref);
    }
  }
  const int32_t vc = YToPix(centre.y);
  const int32_t hc = XToPix(centre.x);
  const int32_t extremes[4][2] = {{vc, XToPix(centre.x + r)}, {vc, XToPix(centre.x - r)}, {YToPix(centre.y + r), hc},
                                  {YToPix(centre.y - r), hc}};
  const double extremeAng[4] = {0, M_PI, M_PI / 2, 3 * M_PI / 2};
  for (int i = 0; i < 4; ++i) {
    if (PtInBox(extremes[i][0], extremes[i][1], box) && angleOk(extremeAng[i])) MarkSnapNearPt(*m, extremes[i][0], extremes[i][1], ref);
  }

  if (row1 != row2 || col1 != col2) {
    const int32_t height = m->rect.bottom - m->rect.top;
    const int32_t width = m->rect.right - m->rect.left;
    for (int32_t i = row1; i <= row2 + 1; ++i) {
      const int32_t v = RoundL(i * height * kSnapRowFactor + m->rect.top);
      if (v < box.top || v > box.bottom) continue;
      const double dy = PixToY(ClampPix(v)) - centre.y;
      const double d = r * r - dy * dy;
      if (d <= 1e-12) continue;
      const double s = std::sqrt(d);
      for (double dx : {s, -s}) {
        const int32_t h = XToPix(centre.x + dx);
        if (h >= box.left && h <= box.right && angleOk(offsetAngle(dx, dy))) MarkSnapRowCrossing(*m, i, h, ref);
      }
    }
    for (int32_t j = col1; j <= col2 + 1; ++j) {
      const int32_t h = RoundL(j * width * kSnapColFactor + m->rect.left);
      if (h < box.left || h > box.right) continue;
      const double dx = PixToX(ClampPix(h)) - centre.x;
      const double d = r * r - dx * dx;
      if (d <= 1e-12) continue;
      const double s = std::sqrt(d);
      for (double dy : {s, -s}) {
        const int32_t v = YToPix(centre.y + dy);
        if (v >= box.top && v <= box.bottom && angleOk(offsetAngle(dx, dy))) MarkSnapColCrossing(*m, j, v, ref);
      }
    }
  }
  CompactSnapCells(row1 - 1, row2 + 1, col1 - 1, col2 + 1, ref);
}

}  // namespace

// The stores may be saved, replaced or switched by the caller: the array is written first.
SnapGridStores& CurSnapGrid() {
  ReleaseCellEntries();
  return *gStores;
}

void SelectSnapGrid(SnapGridStores* stores) {
  ReleaseCellEntries();
  gStores = stores != nullptr ? stores : &gOwnStores;
}

void DisposeSnapGrid(SnapGridStores* stores) {
  SnapGridStores* s = stores != nullptr ? stores : gStores;
  if (gEntries.points != nullptr && gEntries.points == s->points) {
    gEntries.points = nullptr;
    gEntries.DropShifts();
  }
  KillHandle(&s->points);
  KillHandle(&s->cells);
  KillHandle(&s->segs);
}

void InstallSnapGridSelProcs() {
  SelStateProcs procs = GetSelStateProcs();
  procs.initSnapGrid = [] {
    CurSnapGrid() = SnapGridStores{};
    InitSnapGrid();
  };
  procs.clearSnapGrid = [] { CurSnapGrid() = SnapGridStores{}; };
  procs.disposeSnapGrid = [] { DisposeSnapGrid(); };
  SetSelStateProcs(procs);
}

void SetSnapGridRect(const tb::Rect* rect) {
  SnapGridMapRec* m = MapRec();
  if (m == nullptr || rect == nullptr) return;
  const int32_t width = rect->right - rect->left;
  const int32_t height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) {
    *m = SnapGridMapRec{};
    return;
  }
  m->colsPerPix = static_cast<double>(kSnapCols) / width;
  m->rowsPerPix = static_cast<double>(kSnapRows) / height;
  m->pixPerCol = width * kSnapColFactor;
  m->pixPerRow = height * kSnapRowFactor;
  m->rect = *rect;
}

const SnapGridMapRec* GetSnapGridMap() { return MapRec(); }

bool InitSnapGrid(const tb::Rect* rect) {
  DisposeSnapGrid();
  if (NewHandleClearErr(&gStores->points, kSnapPointsInit * static_cast<int32_t>(sizeof(SnapPointEntry))) != 0 ||
      NewHandleClearErr(&gStores->cells, (kSnapCells + 1) * static_cast<int32_t>(sizeof(SnapCellHdr))) != 0 ||
      NewHandleClearErr(&gStores->segs, kSnapSegSlots * static_cast<int32_t>(sizeof(SnapRef))) != 0) {
    DisposeSnapGrid();
    return false;
  }
  const tb::Rect none{0, 0, 0, 0};
  ResetSnapGrid(rect != nullptr ? rect : &none);
  return true;
}

void ResetSnapGrid(const tb::Rect* rect) {
  SetSnapGridRect(rect);
  EmptySnapPointCells();
  if (SnapRef* segs = Segs()) std::memset(segs, 0, kSnapSegSlots * sizeof(SnapRef));
}

void EmptySnapPointCells() {
  gGrowAlertShown = false;
  SnapCellHdr* cells = Cells();
  if (cells == nullptr) return;
  if (gEntries.points != nullptr && gEntries.points == gStores->points) {
    for (CellList& list : gEntries.cells) list.Clear();
    gEntries.unwrittenFrom = kSnapCells;
    gEntries.DropShifts();
  }
  for (int32_t i = 0; i <= kSnapCells; ++i) cells[i] = SnapCellHdr{kSnapCellSlots * i, 0, kSnapCellSlots};
  if (gStores->points != nullptr && PointCount() != kSnapPointsInit) {
    // Shrinking cannot fail; should a growth back to the initial size fail, the cells are laid over
    // what the array holds so that no span points past its end.
    if (SetHandleSizeErr(gStores->points, kSnapPointsInit * static_cast<int32_t>(sizeof(SnapPointEntry))) != 0) {
      const int32_t n = PointCount();
      for (int32_t i = 0; i <= kSnapCells; ++i) {
        cells[i].first = std::min(cells[i].first, n);
        cells[i].capacity = std::clamp(n - cells[i].first, 0, kSnapCellSlots);
      }
    }
  }
  if (gEntries.points != nullptr && gEntries.points == gStores->points) gEntries.NoteAllRoom(Cells());
}


int16_t SnapGridRow(int16_t v) {
  const SnapGridMapRec* m = MapRec();
  return m != nullptr ? RowOf(*m, v) : 0;
}

int16_t SnapGridCol(int16_t h) {
  const SnapGridMapRec* m = MapRec();
  return m != nullptr ? ColOf(*m, h) : 0;
}

void AddSnapPoint(tb::Point pt, SnapKey key, int32_t index) { AddSnapPoints(&pt, &key, 1, index); }

void AddSnapPoints(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index) {
  if (pts == nullptr || keys == nullptr || n <= 0 || PassBlocked()) return;
  // The mapping record is looked up once for the rectangle tests and the cells.
  const SnapGridMapRec* m = MapRec();
  if (m == nullptr || Cells() == nullptr) return;
  for (int32_t i = 0; i < n; ++i) {
    const tb::Point pt = pts[i];
    if (!emu::MPtInRect(pt, &m->rect)) continue;
    const int32_t c = RowOf(*m, pt.v) * kSnapCols + ColOf(*m, pt.h);
    const SnapKey& key = keys[i];
    InsertPoint(c, SnapPointEntry{pt.v, pt.h, SnapRef{key.kind, key.flag, key.sub, index}});
  }
}

void RemoveSnapPoint(tb::Point pt, SnapKey key, int32_t index) {
  if (!InGridRect(pt)) return;
  ReleaseCellEntries();
  SnapCellHdr* cells = Cells();
  SnapPointEntry* pts = Points();
  if (cells == nullptr || pts == nullptr) return;
  SnapCellHdr& cell = cells[SnapGridRow(pt.v) * kSnapCols + SnapGridCol(pt.h)];
  const SnapRef want{key.kind, key.flag, key.sub, index};
  int32_t i = 0;
  while (i < cell.count) {
    SnapPointEntry& e = pts[cell.first + i];
    if (SameRef(e.ref, want)) {
      e = pts[cell.first + cell.count - 1];
      --cell.count;
    } else {
      ++i;
    }
  }
}

void AddSnapSegment(tb::Point p1, tb::Point p2, Coord c1, Coord c2, SnapRef ref) {
  const SnapGridMapRec* m = MapRec();
  if (PassBlocked() || m == nullptr || m->pixPerCol < 1e-12 || m->pixPerRow < 1e-12 || Segs() == nullptr) return;
  if (tb::EqualPt(p1, p2)) return;
  const bool in1 = tb::PtInRect(p1, &m->rect);
  const bool in2 = tb::PtInRect(p2, &m->rect);
  if (!in1 || !in2) {
    const Box visible = GetVisibleModelBox();
    if (!ClipSegToBox(&c1, &c2, &visible, false, true)) return;
    auto replace = [&](Coord c, tb::Point* p) {
      const double x = XToPixReal(c.x);
      const double y = YToPixReal(c.y);
      if (std::fabs(x) >= gPixLimit || std::fabs(y) >= gPixLimit) return false;
      *p = CoordToPt(c);
      return true;
    };
    if (!in1 && !replace(c1, &p1)) return;
    if (!in2 && !replace(c2, &p2)) return;
  }
  const double ppc = m->pixPerCol;
  const double ppr = m->pixPerRow;
  int32_t row = RowOf(*m, p1.v);
  int32_t col = ColOf(*m, p1.h);
  // Both ends relative to the grid's top-left corner.
  const int32_t h1 = p1.h - m->rect.left;
  const int32_t v1 = p1.v - m->rect.top;
  const int32_t h2 = p2.h - m->rect.left;
  const int32_t v2 = p2.v - m->rect.top;
  const CellEdges& edges = EdgesOf(*m);
  auto colEdge = [&](int32_t i) { return i >= 0 && i <= kSnapCols ? edges.col[i] : RoundL(i * ppc); };
  auto rowEdge = [&](int32_t i) { return i >= 0 && i <= kSnapRows ? edges.row[i] : RoundL(i * ppr); };
  auto left = [&] { return colEdge(col); };
  auto right = [&] { return colEdge(col + 1); };
  auto top = [&] { return rowEdge(row); };
  auto bottom = [&] { return rowEdge(row + 1); };
  SnapRef* segs = Segs();
  MarkSnapCell(segs, row, col, ref);
  const int32_t dh = h2 < left() ? -1 : (h2 > right() ? 1 : 0);
  const int32_t dv = v2 < top() ? -1 : (v2 > bottom() ? 1 : 0);
  // Every walk moves away from p1 toward p2 one cell at a time; the bound keeps a degenerate mapping
  // from walking on.
  int32_t steps = 0;
  constexpr int32_t kMaxSteps = 4 * (kSnapRows + kSnapCols);
  auto beyondV = [&] { return dv < 0 ? v2 < top() : (dv > 0 && v2 > bottom()); };
  auto beyondH = [&] { return dh < 0 ? h2 < left() : (dh > 0 && h2 > right()); };
  if (dh != 0 && dv != 0 && h2 != h1) {
    const double s = static_cast<double>(v2 - v1) / (h2 - h1);
    auto colBound = [&] { return dh < 0 ? left() : right(); };
    auto crossV = [&] { return RoundL(v1 + s * (colBound() - h1)); };
    int32_t b = crossV();
    while ((dh < 0 ? h2 < colBound() : h2 > colBound()) && steps++ < kMaxSteps) {
      if (dv < 0 ? b < top() : b > bottom()) {
        row += dv;
      } else {
        col += dh;
        b = crossV();
      }
      MarkSnapCell(segs, row, col, ref);
    }
  } else if (dh != 0) {
    while (beyondH() && steps++ < kMaxSteps) {
      col += dh;
      MarkSnapCell(segs, row, col, ref);
    }
  }
  while (beyondV() && steps++ < kMaxSteps) {
    row += dv;
    MarkSnapCell(segs, row, col, ref);
  }
}

void AddSnapCircle(const Circle& circle, SnapRef ref) {
  if (PassBlocked() || Segs() == nullptr) return;
  const double r = circle.radius;
  const Coord c = circle.centre;
  tb::Rect pixBox{YToPix(c.y + r), XToPix(c.x - r), YToPix(c.y - r), XToPix(c.x + r)};
  RegisterRound(c, r, pixBox, nullptr, nullptr, nullptr, ref);
}

void AddSnapArc(const ElemEdge& edge, SnapRef ref) {
  if (PassBlocked() || Segs() == nullptr) return;
  Box box;
  CalcArcBox(&edge.begPt, &edge.endPt, &edge.centre, &box);
  tb::Rect pixBox{YToPix(box.yMax), XToPix(box.xMin), YToPix(box.yMin), XToPix(box.xMax)};
  const double r = std::hypot(edge.begPt.x - edge.centre.x, edge.begPt.y - edge.centre.y);
  const double begAng = CalcAng(&edge.centre, &edge.begPt);
  const double endAng = CalcAng(&edge.centre, &edge.endPt);
  const Coord ends[2] = {edge.begPt, edge.endPt};
  RegisterRound(edge.centre, r, pixBox, &begAng, &endAng, ends, ref);
}

void AddOpeningSnapPoints(int32_t index, int16_t kind, const Coord corners[4], int16_t count, const Coord* jambs) {
  if (gRecording() == 0 || corners == nullptr) return;
  const bool removing = gRemoving() != 0;
  auto put = [&](Coord c, int16_t sub) {
    const SnapKey key{static_cast<uint8_t>(kind), 0, sub};
    if (removing) {
      RemoveSnapPoint(CoordToPt(c), key, index);
    } else {
      AddSnapPoint(CoordToPt(c), key, index);
    }
  };
  for (int16_t i = 0; i < 4; ++i) put(corners[i], i);
  put(Coord{(corners[0].x + corners[1].x) / 2, (corners[0].y + corners[1].y) / 2}, 4);
  if (count >= 5 && jambs != nullptr) {
    const int32_t s = (jambs[0].x == corners[0].x && jambs[0].y == corners[0].y) ? 1 : 0;
    const int32_t offs[6] = {0, 1, 2, 4, 5, 6};
    for (int16_t i = 0; i < 6; ++i) {
      const int32_t n = s + offs[i];
      if (n >= count) break;  // only the jamb points the caller gave
      put(jambs[n], static_cast<int16_t>(21 + i));
    }
  }
}

void ForgetSnapElem(SnapRef ref) {
  SnapRef* segs = Segs();
  if (segs == nullptr) return;
  for (int32_t i = 0; i < kSnapSegSlots; ++i) {
    SnapRef& s = segs[i];
    if (s.kind == ref.kind && s.flag == ref.flag && s.sub == ref.sub && s.index == ref.index) {
      s.kind = 0;
      s.flag = 0;
      s.sub = 0;
    }
  }
}

void ForgetSnapElem16(SnapRef ref) {
  SnapRef* segs = Segs();
  if (segs == nullptr) return;
  for (int32_t i = 0; i < kSnapSegSlots; ++i) {
    SnapRef& s = segs[i];
    if (s.kind == ref.kind && s.flag == ref.flag && s.index == ref.index) {
      s.kind = 0;
      s.flag = 0;
    }
  }
}

void ForgetSnapElemKind(SnapRef ref) {
  SnapRef* segs = Segs();
  if (segs == nullptr) return;
  for (int32_t i = 0; i < kSnapSegSlots; ++i) {
    SnapRef& s = segs[i];
    if (s.kind == ref.kind && s.index == ref.index) s.kind = 0;
  }
}

SnapPointEntry* SnapPointAt(int32_t n) {
  ReleaseCellEntries();  // the caller may change the entry
  SnapPointEntry* pts = Points();
  if (pts == nullptr || n < 0 || n >= PointCount()) return nullptr;
  return pts + n;
}

int32_t SnapPointCapacity() { return PointCount(); }

const SnapCellHdr* SnapCellAt(int32_t k) {
  WriteCellEntries();  // the headers' pending moves
  SnapCellHdr* cells = Cells();
  if (cells == nullptr || k < 0 || k > kSnapCells) return nullptr;
  return cells + k;
}

const SnapRef* SnapCellSegs(int32_t cell) {
  SnapRef* segs = Segs();
  if (segs == nullptr || cell < 0 || cell >= kSnapCells) return nullptr;
  return segs + cell * kSnapCellSlots;
}

const SnapPointEntry* NextSnapPoint(int16_t row, int16_t col, const TypeSet* kinds, int32_t* pos, bool editableOnly) {
  if (pos == nullptr || row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return nullptr;
  const SnapCellHdr* cell = SnapCellAt(row * kSnapCols + col);
  WriteCellEntries();
  SnapPointEntry* pts = Points();
  if (cell == nullptr || pts == nullptr) return nullptr;
  while (*pos >= 0 && *pos < cell->count) {
    const SnapPointEntry* e = pts + cell->first + *pos;
    ++*pos;
    if (kinds != nullptr && !InTypeSet(kinds, e->ref.kind)) continue;
    if (!IsSnapElemLive(e->ref.kind, e->ref.index)) continue;
    if (editableOnly) {
      SelItem item;
      std::memcpy(&item, &e->ref, sizeof item);
      if (CheckSelEditRight(item, 1, false) != 0) continue;
    }
    return e;
  }
  return nullptr;
}

bool IsSnapElemLive(int16_t kind, int32_t index) {
  if (kind == 41 || kind == 42 || kind == 43) return true;
  const ElemTypeCode type = KindToTypeCode(kind);
  if (type == 0) return true;
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* rec = GetElemRec(type, index);
  return rec != nullptr && rec->state > 0;
}
