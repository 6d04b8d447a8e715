// The snap grid: the mapping, the point cells with their borrowing and growth, removal, the segment
// slots of segments, circles and arcs, and the element references the database drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "geom/angles_arcs.h"
#include "base/print_state.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_services.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "dialogs/alerts.h"
#include "support/alert_rig.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "geom/elem_edges.h"

namespace snap_grid_test {

namespace {

constexpr tb::Rect kGrid{0, 0, 200, 360};  // 10 x 10 pixels a cell

// The centre pixel of cell (row, col) of kGrid.
tb::Point CellPt(int row, int col, int dv = 0, int dh = 0) {
  return tb::Point{static_cast<int16_t>(row * 10 + 5 + dv), static_cast<int16_t>(col * 10 + 5 + dh)};
}

// Fails the growth of the point array by 200 entries and nothing else.
tb::MemFault FailGrowth(tb::MemCall call, tb::Size requested) {
  const bool growth = call == tb::MemCall::kSetHandleSize && requested == (kSnapPointsInit + kSnapGrowBy) * 12;
  return growth ? tb::MemFault::kFail : tb::MemFault::kNone;
}

SnapKey Key(uint8_t kind, int16_t sub = 0) { return SnapKey{kind, 0, sub}; }

class SnapGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreenMapping();  // one model unit a pixel: x = h, y = -v
    ResetDrawTarget();
    ResetPrintState();
    ASSERT_TRUE(NewSnapGridMap());
    ASSERT_TRUE(InitSnapGrid(&kGrid));
  }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    DisposeSnapGrid();
    DisposeSnapGridMap();
    if (IsAlertRigRunning()) StopAlertRig();
  }

  static void ExpectSpansChained() {
    for (int32_t k = 0; k < kSnapCells; ++k) {
      const SnapCellHdr* a = SnapCellAt(k);
      const SnapCellHdr* b = SnapCellAt(k + 1);
      ASSERT_EQ(b->first, a->first + a->capacity) << "cell " << k;
      ASSERT_LE(a->count, a->capacity) << "cell " << k;
    }
    const SnapCellHdr* end = SnapCellAt(kSnapCells);
    ASSERT_EQ(end->first + end->capacity, SnapPointCapacity());
  }

  // The refs (kind, index, sub) registered in cell k.
  static std::multiset<std::tuple<int, int, int>> CellPoints(int32_t k) {
    std::multiset<std::tuple<int, int, int>> out;
    const SnapCellHdr* c = SnapCellAt(k);
    for (int32_t i = 0; i < c->count; ++i) {
      const SnapPointEntry* e = SnapPointAt(c->first + i);
      out.insert({e->ref.kind, e->ref.index, e->ref.sub});
    }
    return out;
  }

  // Every header, every entry a cell holds and every segment slot.
  static std::vector<int64_t> Layout() {
    std::vector<int64_t> out;
    for (int32_t k = 0; k <= kSnapCells; ++k) {
      const SnapCellHdr* c = SnapCellAt(k);
      out.insert(out.end(), {c->first, c->count, c->capacity});
      for (int32_t i = 0; i < c->count; ++i) {
        const SnapPointEntry* e = SnapPointAt(c->first + i);
        out.insert(out.end(), {e->v, e->h, e->ref.kind, e->ref.sub, e->ref.index});
      }
    }
    for (int32_t i = 0; i < kSnapSegSlots; ++i) {
      const SnapRef& r = SnapCellSegs(i / kSnapCellSlots)[i % kSnapCellSlots];
      out.insert(out.end(), {r.kind, r.flag, r.sub, r.index});
    }
    return out;
  }

  static bool CellHolds(int row, int col, uint8_t kind, int32_t index) {
    const SnapRef* s = SnapCellSegs(row * kSnapCols + col);
    for (int i = 0; i < kSnapCellSlots; ++i) {
      if (s[i].kind == kind && s[i].index == index) return true;
    }
    return false;
  }

  static std::set<std::pair<int, int>> CellsHolding(uint8_t kind, int32_t index) {
    std::set<std::pair<int, int>> out;
    for (int r = 0; r < kSnapRows; ++r) {
      for (int c = 0; c < kSnapCols; ++c) {
        if (CellHolds(r, c, kind, index)) out.insert({r, c});
      }
    }
    return out;
  }
};

TEST_F(SnapGridTest, MappingAndEmptyCells) {
  const SnapGridMapRec* m = GetSnapGridMap();
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->colsPerPix, 0.1);
  EXPECT_DOUBLE_EQ(m->rowsPerPix, 0.1);
  EXPECT_DOUBLE_EQ(m->pixPerCol, 360 * 0.027777777777777776);
  EXPECT_DOUBLE_EQ(m->pixPerRow, 10.0);
  EXPECT_EQ(SnapPointCapacity(), 5047);
  for (int32_t i = 0; i <= kSnapCells; ++i) {
    EXPECT_EQ(SnapCellAt(i)->first, 7 * i);
    EXPECT_EQ(SnapCellAt(i)->count, 0);
    EXPECT_EQ(SnapCellAt(i)->capacity, 7);
  }
  // Pixels outside map to the border cells.
  EXPECT_EQ(SnapGridRow(-50), 0);
  EXPECT_EQ(SnapGridRow(500), 19);
  EXPECT_EQ(SnapGridCol(-1), 0);
  EXPECT_EQ(SnapGridCol(359), 35);
  EXPECT_EQ(SnapGridCol(4000), 35);

  // An empty rectangle zeroes the mapping and no segment is registered afterwards.
  const tb::Rect empty{10, 10, 10, 50};
  SetSnapGridRect(&empty);
  EXPECT_EQ(GetSnapGridMap()->colsPerPix, 0.0);
  EXPECT_EQ(GetSnapGridMap()->pixPerRow, 0.0);
  AddSnapSegment(tb::Point{5, 5}, tb::Point{5, 100}, Coord{5, -5}, Coord{100, -5}, SnapRef{26, 0, 0, 1});
  EXPECT_TRUE(CellsHolding(26, 1).empty());
}

TEST_F(SnapGridTest, PointsOnTheEdgeTwiceAndRemoved) {
  AddSnapPoint(tb::Point{100, 360}, Key(1), 1);  // right edge: outside the rectangle
  AddSnapPoint(tb::Point{200, 100}, Key(1), 2);  // bottom edge
  for (int32_t k = 0; k < kSnapCells; ++k) ASSERT_EQ(SnapCellAt(k)->count, 0);

  const tb::Point p = CellPt(3, 4);
  AddSnapPoint(p, Key(1, 2), 7);
  AddSnapPoint(p, Key(1, 2), 7);
  AddSnapPoint(CellPt(3, 4, 1, 1), Key(1, 3), 7);
  AddSnapPoint(CellPt(3, 4, 2, 2), SnapKey{1, 9, 2}, 7);  // another flag byte: still the same point
  const int32_t cell = 3 * kSnapCols + 4;
  EXPECT_EQ(SnapCellAt(cell)->count, 4);
  RemoveSnapPoint(CellPt(3, 4, -2, -2), Key(1, 2), 7);
  EXPECT_EQ(CellPoints(cell), (std::multiset<std::tuple<int, int, int>>{{1, 7, 3}}));
}

TEST_F(SnapGridTest, PassFlagsKeepTheGridUntouched) {
  SetPrintState(true, 300, 100);
  AddSnapPoint(CellPt(1, 1), Key(1), 1);
  ResetPrintState();
  SetPictureCapture(true);
  AddSnapPoint(CellPt(1, 1), Key(1), 1);
  AddSnapSegment(CellPt(0, 0), CellPt(0, 5), Coord{5, -5}, Coord{55, -5}, SnapRef{26, 0, 0, 1});
  SetPictureCapture(false);
  gDrawTarget() = 5;
  AddSnapPoint(CellPt(1, 1), Key(1), 1);
  gDrawTarget() = 0;
  EXPECT_EQ(SnapCellAt(kSnapCols + 1)->count, 0);
  EXPECT_TRUE(CellsHolding(26, 1).empty());
}

TEST_F(SnapGridTest, FullCellBorrowsForwardThenBackwardThenGrows) {
  // Forward: cell 100's eighth point takes the last slot of cell 101.
  for (int i = 0; i < 8; ++i) AddSnapPoint(CellPt(2, 28), Key(1, static_cast<int16_t>(i)), 1);
  const int32_t c = 2 * kSnapCols + 28;
  EXPECT_EQ(SnapCellAt(c)->capacity, 8);
  EXPECT_EQ(SnapCellAt(c + 1)->capacity, 6);
  EXPECT_EQ(SnapCellAt(c)->count, 8);
  ExpectSpansChained();

  // Backward: the last cell has nothing after it; cell 718 lends instead.
  for (int i = 0; i < 8; ++i) AddSnapPoint(CellPt(19, 35), Key(1, static_cast<int16_t>(i)), 2);
  EXPECT_EQ(SnapCellAt(719)->capacity, 8);
  EXPECT_EQ(SnapCellAt(718)->capacity, 6);
  ExpectSpansChained();
  std::multiset<std::tuple<int, int, int>> want;
  for (int i = 0; i < 8; ++i) want.insert({1, 2, i});
  EXPECT_EQ(CellPoints(719), want);

  // Growth: with every cell within 20 either way full, the array grows by 200.
  const int32_t g = 10 * kSnapCols;  // row 10, column 0
  for (int32_t k = g - 20; k <= g + 20; ++k) {
    for (int i = 0; i < 7; ++i) AddSnapPoint(CellPt(k / kSnapCols, k % kSnapCols), Key(2, static_cast<int16_t>(i)), k);
  }
  const auto before = CellPoints(g + 21);
  AddSnapPoint(CellPt(10, 0), Key(3), 99);
  EXPECT_EQ(SnapPointCapacity(), 5247);
  EXPECT_EQ(SnapCellAt(g)->capacity, 207);
  EXPECT_EQ(SnapCellAt(g)->count, 8);
  EXPECT_EQ(CellPoints(g + 21), before);
  ExpectSpansChained();

  // The next reset brings the array back.
  ResetSnapGrid(&kGrid);
  EXPECT_EQ(SnapPointCapacity(), 5047);
  ExpectSpansChained();
}

TEST_F(SnapGridTest, RandomInsertionsAndRemovalsKeepTheSpansChained) {
  std::mt19937 rng(23);
  std::multiset<std::tuple<int, int, int>> want[kSnapCells];
  for (int n = 0; n < 6000; ++n) {
    // A few crowded rows so that borrowing and growth both happen.
    const int row = (rng() % 4 == 0) ? static_cast<int>(rng() % 20) : 7;
    const int col = static_cast<int>(rng() % 36);
    const int32_t cell = row * kSnapCols + col;
    const auto kind = static_cast<uint8_t>(1 + rng() % 3);
    const int32_t index = static_cast<int32_t>(1 + rng() % 5);
    if (rng() % 5 == 0) {
      RemoveSnapPoint(CellPt(row, col), Key(kind), index);
      want[cell].erase(std::make_tuple(static_cast<int>(kind), static_cast<int>(index), 0));
    } else {
      AddSnapPoint(CellPt(row, col), Key(kind), index);
      want[cell].insert({kind, index, 0});
    }
  }
  ExpectSpansChained();
  EXPECT_GT(SnapPointCapacity(), 5047);
  for (int32_t k = 0; k < kSnapCells; ++k) ASSERT_EQ(CellPoints(k), want[k]) << "cell " << k;
}

// The point array as the insertion rules lay it out, moved slot by slot in one vector: the reference
// for the grid, which keeps the entries by cell while points are added.
struct ArrayModel {
  std::vector<SnapCellHdr> cells = std::vector<SnapCellHdr>(kSnapCells + 1);
  std::vector<SnapPointEntry> pts = std::vector<SnapPointEntry>(kSnapPointsInit);
  ArrayModel() {
    for (int32_t i = 0; i <= kSnapCells; ++i) cells[i] = SnapCellHdr{kSnapCellSlots * i, 0, kSnapCellSlots};
  }
  void Insert(int32_t c, const SnapPointEntry& e) {
    SnapCellHdr& cell = cells[c];
    if (cell.count < cell.capacity) {
      pts[cell.first + cell.count++] = e;
      return;
    }
    for (int32_t j = c + 1; j <= std::min(c + kSnapBorrowReach, kSnapCells - 1); ++j) {
      if (cells[j].capacity <= cells[j].count) continue;
      const int32_t from = cells[c + 1].first;
      for (int32_t s = cells[j + 1].first - 1; s > from; --s) pts[s] = pts[s - 1];
      for (int32_t k = c + 1; k <= j; ++k) ++cells[k].first;
      --cells[j].capacity;
      ++cell.capacity;
      ++cell.count;
      pts[from] = e;
      return;
    }
    for (int32_t k = c - 1; k >= std::max(c - kSnapBorrowReach, 0); --k) {
      if (cells[k].capacity <= cells[k].count) continue;
      for (int32_t s = cells[k + 1].first - 1; s < cell.first - 1; ++s) pts[s] = pts[s + 1];
      for (int32_t m = k + 1; m <= c; ++m) --cells[m].first;
      --cells[k].capacity;
      ++cell.capacity;
      ++cell.count;
      pts[cell.first] = e;
      return;
    }
    const int32_t from = cells[c + 1].first;
    pts.insert(pts.begin() + from, kSnapGrowBy, SnapPointEntry{});
    cells[c].capacity += kSnapGrowBy;
    ++cells[c].count;
    for (int32_t m = c + 1; m <= kSnapCells; ++m) cells[m].first += kSnapGrowBy;
    pts[from] = e;
  }
  void Remove(int32_t c, const SnapRef& want) {
    SnapCellHdr& cell = cells[c];
    int32_t i = 0;
    while (i < cell.count) {
      const SnapRef& r = pts[cell.first + i].ref;
      if (r.kind == want.kind && r.index == want.index && r.sub == want.sub) {
        pts[cell.first + i] = pts[cell.first + cell.count - 1];
        --cell.count;
      } else {
        ++i;
      }
    }
  }
};

bool SameEntry(const SnapPointEntry& a, const SnapPointEntry& b) {
  return a.v == b.v && a.h == b.h && a.ref.kind == b.ref.kind && a.ref.flag == b.ref.flag && a.ref.sub == b.ref.sub &&
         a.ref.index == b.ref.index;
}

// Every header, and every slot a cell uses, as the model has them.
void ExpectLayoutOf(const ArrayModel& model, const char* when) {
  ASSERT_EQ(SnapPointCapacity(), static_cast<int32_t>(model.pts.size())) << when;
  for (int32_t k = 0; k <= kSnapCells; ++k) {
    const SnapCellHdr* c = SnapCellAt(k);
    const SnapCellHdr& m = model.cells[k];
    ASSERT_TRUE(c->first == m.first && c->count == m.count && c->capacity == m.capacity) << when << ", cell " << k;
    for (int32_t i = 0; i < m.count; ++i) {
      ASSERT_TRUE(SameEntry(*SnapPointAt(m.first + i), model.pts[m.first + i])) << when << ", cell " << k << ", slot " << i;
    }
  }
}

TEST_F(SnapGridTest, TheArrayHoldsWhatTheInsertionRulesLayOutWhateverReadsItBetween) {
  std::mt19937 rng(41);
  ArrayModel model;
  for (int n = 0; n < 20000; ++n) {
    // Most points in a few crowded cells of row 7, so that borrowing both ways and growth happen.
    const int row = rng() % 5 == 0 ? static_cast<int>(rng() % 20) : 7;
    const int col = rng() % 5 == 0 ? static_cast<int>(rng() % 36) : static_cast<int>(10 + rng() % 3);
    const int32_t cell = row * kSnapCols + col;
    const tb::Point pt = CellPt(row, col, static_cast<int>(rng() % 9) - 4, static_cast<int>(rng() % 9) - 4);
    const auto sub = static_cast<int16_t>(rng() % 4);
    const auto index = static_cast<int32_t>(1 + rng() % 50);
    const uint32_t what = rng() % 200;
    if (what < 12) {
      RemoveSnapPoint(pt, Key(41, sub), index);
      model.Remove(cell, SnapRef{41, 0, sub, index});
    } else if (what < 14) {
      // A scan of the cell, as the cursor snap makes, sees the cell's entries in their order.
      int32_t pos = 0;
      const SnapCellHdr& m = model.cells[cell];
      for (int32_t i = 0; i < m.count; ++i) {
        const SnapPointEntry* e = NextSnapPoint(static_cast<int16_t>(row), static_cast<int16_t>(col), nullptr, &pos, false);
        ASSERT_NE(e, nullptr) << "insertion " << n;
        ASSERT_TRUE(SameEntry(*e, model.pts[m.first + i])) << "insertion " << n << ", slot " << i;
      }
      EXPECT_EQ(NextSnapPoint(static_cast<int16_t>(row), static_cast<int16_t>(col), nullptr, &pos, false), nullptr);
    } else if (what == 14) {
      // Another window's stores for a while.
      SnapGridStores other;
      SelectSnapGrid(&other);
      ASSERT_TRUE(InitSnapGrid(&kGrid));
      for (int i = 0; i < 300; ++i) AddSnapPoint(CellPt(7, 11), Key(41), 7);
      DisposeSnapGrid();
      SelectSnapGrid(nullptr);
    } else {
      AddSnapPoint(pt, Key(41, sub), index);
      model.Insert(cell, SnapPointEntry{pt.v, pt.h, SnapRef{41, 0, sub, index}});
    }
    if (n == 10000) ExpectLayoutOf(model, "half way");
  }
  EXPECT_GT(SnapPointCapacity(), kSnapPointsInit + 5 * kSnapGrowBy) << "the array grew several times";
  ExpectLayoutOf(model, "at the end");
  // A reset empties the cells; what is added next is laid out afresh.
  ResetSnapGrid(&kGrid);
  ArrayModel fresh;
  for (int i = 0; i < 40; ++i) {
    AddSnapPoint(CellPt(3, 3), Key(41, static_cast<int16_t>(i)), 1);
    fresh.Insert(3 * kSnapCols + 3, SnapPointEntry{CellPt(3, 3).v, CellPt(3, 3).h, SnapRef{41, 0, static_cast<int16_t>(i), 1}});
  }
  ExpectLayoutOf(fresh, "after the reset");
}

TEST_F(SnapGridTest, PointsRegisteredTogetherLieAsWhenRegisteredOneByOne) {
  // Crowded cells (so that slots are borrowed and the array grows) and points outside the grid.
  std::mt19937 rng(7);
  std::vector<tb::Point> pts;
  std::vector<SnapKey> keys;
  for (int i = 0; i < 900; ++i) {
    const bool outside = rng() % 10 == 0;
    pts.push_back(outside ? tb::Point{static_cast<int16_t>(-1 - static_cast<int>(rng() % 5)), 40}
                          : CellPt(static_cast<int>(rng() % 3), static_cast<int>(rng() % 4)));
    keys.push_back(Key(static_cast<uint8_t>(25 + rng() % 3), static_cast<int16_t>(i)));
  }
  auto layout = [] {
    std::vector<std::tuple<int, int, int, int, int, int, int>> out;
    for (int32_t k = 0; k <= kSnapCells; ++k) {
      const SnapCellHdr* c = SnapCellAt(k);
      out.push_back({k, c->first, c->count, c->capacity, -1, 0, 0});
      for (int32_t i = 0; i < c->count; ++i) {
        const SnapPointEntry* e = SnapPointAt(c->first + i);
        out.push_back({k, e->v, e->h, e->ref.kind, e->ref.sub, e->ref.index, 0});
      }
    }
    return out;
  };
  for (size_t i = 0; i < pts.size(); ++i) AddSnapPoint(pts[i], keys[i], 3);
  const auto oneByOne = layout();
  ResetSnapGrid(&kGrid);
  // In batches of three, as a line registers its ends and middle, and one large batch.
  for (size_t i = 0; i + 3 <= 600; i += 3) AddSnapPoints(&pts[i], &keys[i], 3, 3);
  AddSnapPoints(&pts[600], &keys[600], static_cast<int32_t>(pts.size() - 600), 3);
  EXPECT_EQ(layout(), oneByOne);
  EXPECT_GT(SnapPointCapacity(), kSnapPointsInit) << "the array grew";
}

TEST_F(SnapGridTest, EveryPixelOfTheRectangleGoesToTheCellTheMappingGives) {
  // Cells of 27.8 x 34.95 pixels away from the window's corner, cells of 10 pixels, and cells smaller
  // than a pixel around the window's corner; the grid's mapping changed between the batches as a
  // window's context does. Every pixel row and column, and those just outside, once each.
  const tb::Rect rects[] = {{13, 7, 712, 1007}, kGrid, {-40, -25, 3, 11}, {13, 7, 712, 1007}};
  for (const tb::Rect& rect : rects) {
    SetSnapGridRect(&rect);
    EmptySnapPointCells();
    int32_t inside = 0;
    auto put = [&](int32_t v, int32_t h) {
      const tb::Point p{static_cast<int16_t>(v), static_cast<int16_t>(h)};
      AddSnapPoint(p, Key(41), 1);
      inside += (v >= rect.top && v < rect.bottom && h >= rect.left && h < rect.right) ? 1 : 0;
    };
    for (int32_t v = rect.top - 2; v < rect.bottom + 2; ++v) put(v, (rect.left + rect.right) / 2);
    for (int32_t h = rect.left - 2; h < rect.right + 2; ++h) put(rect.top + 1, h);
    int32_t found = 0;
    for (int32_t k = 0; k < kSnapCells; ++k) {
      const SnapCellHdr* c = SnapCellAt(k);
      for (int32_t i = 0; i < c->count; ++i) {
        const SnapPointEntry* e = SnapPointAt(c->first + i);
        ASSERT_EQ(k, SnapGridRow(e->v) * kSnapCols + SnapGridCol(e->h)) << "pixel " << e->v << "," << e->h;
        ++found;
      }
    }
    EXPECT_EQ(found, inside) << "grid " << rect.right;
    ExpectSpansChained();
  }
}

TEST_F(SnapGridTest, ALineRegisteredInOneCallLiesAsItsPointsAndSegmentDo) {
  // Lines crowded into a few cells (slots borrowed, the array grown), some with an end outside the
  // grid, one with no points; registered as a line drawer does, each line's three points and then
  // its segment, and the same lines in one call each and in batches.
  std::mt19937 rng(17);
  struct LineCase {
    tb::Point pts[3];
    SnapKey keys[3];
    SnapRef ref;
  };
  std::vector<LineCase> lines;
  for (int i = 0; i < 700; ++i) {
    LineCase l{};
    l.pts[0] = CellPt(static_cast<int>(rng() % 4), static_cast<int>(rng() % 5), static_cast<int>(rng() % 9) - 4, 0);
    l.pts[1] = rng() % 8 == 0 ? tb::Point{-30, static_cast<int16_t>(rng() % 300)}
                              : CellPt(static_cast<int>(rng() % 6), static_cast<int>(rng() % 7), 0, static_cast<int>(rng() % 9) - 4);
    l.pts[2] = tb::Point{static_cast<int16_t>((l.pts[0].v + l.pts[1].v) / 2), static_cast<int16_t>((l.pts[0].h + l.pts[1].h) / 2)};
    for (int16_t k = 0; k < 3; ++k) l.keys[k] = Key(25, static_cast<int16_t>(k + 1));
    l.ref = SnapRef{kSnapKindLine, 0, 0, 1 + i % 90};
    lines.push_back(l);
  }
  for (const LineCase& l : lines) {
    AddSnapPoints(l.pts, l.keys, l.pts[1].v < 0 ? 1 : 3, l.ref.index);
    AddSnapSegment(l.pts[0], l.pts[1], PtToCoord(l.pts[0]), PtToCoord(l.pts[1]), l.ref);
  }
  const auto apart = Layout();
  EXPECT_GT(SnapPointCapacity(), kSnapPointsInit) << "the array grew";
  ResetSnapGrid(&kGrid);
  for (const LineCase& l : lines) {
    AddSnapLine(l.pts, l.keys, l.pts[1].v < 0 ? 1 : 3, l.ref.index, l.pts[0], l.pts[1], PtToCoord(l.pts[0]), PtToCoord(l.pts[1]),
                l.ref);
  }
  EXPECT_EQ(Layout(), apart);
  // In batches of 50 lines.
  ResetSnapGrid(&kGrid);
  std::vector<SnapLineIn> batch;
  for (const LineCase& l : lines) {
    batch.push_back(SnapLineIn{{l.pts[0], l.pts[1], l.pts[2]}, {l.keys[0], l.keys[1], l.keys[2]}, l.pts[1].v < 0 ? 1 : 3,
                               l.ref.index, l.pts[0], l.pts[1], PtToCoord(l.pts[0]), PtToCoord(l.pts[1]), l.ref});
  }
  for (size_t i = 0; i < batch.size(); i += 50) AddSnapLines(&batch[i], static_cast<int32_t>(std::min<size_t>(50, batch.size() - i)));
  EXPECT_EQ(Layout(), apart);
  // A run's batch, which registers as it fills, when it ends and before whatever else is registered
  // or read in between: as each line registered in turn.
  auto other = [](size_t i) { AddSnapPoint(CellPt(1, 1), Key(5, static_cast<int16_t>(i)), 9); };
  ResetSnapGrid(&kGrid);
  std::vector<int64_t> halfway;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineCase& l = lines[i];
    AddSnapLine(l.pts, l.keys, 3, l.ref.index, l.pts[0], l.pts[1], PtToCoord(l.pts[0]), PtToCoord(l.pts[1]), l.ref);
    if (i % 37 == 0) other(i);
    if (i == 350) halfway = Layout();
  }
  const auto inTurn = Layout();
  ResetSnapGrid(&kGrid);
  {
    SnapLineBatch run;
    for (size_t i = 0; i < lines.size(); ++i) {
      const LineCase& l = lines[i];
      run.Add(l.pts, l.keys, l.ref.index, PtToCoord(l.pts[0]), PtToCoord(l.pts[1]), l.ref);
      if (i % 37 == 0) other(i);
      if (i == 350) {
        EXPECT_EQ(Layout(), halfway);
      }
    }
  }
  EXPECT_EQ(Layout(), inTurn);
  // Nothing at all while the pass registers nothing.
  ResetSnapGrid(&kGrid);
  const auto empty = Layout();
  SetPictureCapture(true);
  const LineCase& l = lines[0];
  AddSnapLine(l.pts, l.keys, 3, 1, l.pts[0], l.pts[1], PtToCoord(l.pts[0]), PtToCoord(l.pts[1]), l.ref);
  AddSnapLines(batch.data(), static_cast<int32_t>(batch.size()));
  SetPictureCapture(false);
  EXPECT_EQ(Layout(), empty);
}

TEST_F(SnapGridTest, FiguresRegisteredInOneCallLieAsTheirPartsDo) {
  // Circles and arcs with their points, runs of segments, and outlines of points and segments,
  // crowded into a few cells (slots borrowed, the array grown), some reaching out of the grid: each
  // registered in parts (the points, then the figure, or the segments one by one) and the same in
  // one call.
  std::mt19937 rng(29);
  auto near = [&] {
    return Coord{static_cast<double>(rng() % 70), -static_cast<double>(rng() % 60) + (rng() % 10 == 0 ? 80 : 0)};
  };
  struct Figure {
    int what;  // 0 circle, 1 arc, 2 segments, 3 points and segments
    std::vector<tb::Point> pts;
    std::vector<SnapKey> keys;
    Circle circle;
    ElemEdge edge;
    std::vector<SnapSegIn> segs;
    SnapRef ref;
  };
  std::vector<Figure> figures;
  for (int i = 0; i < 600; ++i) {
    Figure f{};
    f.what = static_cast<int>(rng() % 4);
    f.ref = SnapRef{static_cast<uint8_t>(f.what == 0 ? kSnapKindCirc : f.what == 1 ? kSnapKindArc : 23), 0,
                    static_cast<int16_t>(rng() % 3), 1 + i % 40};
    for (int k = static_cast<int>(rng() % 8); k > 0; --k) {
      f.pts.push_back(rng() % 10 == 0 ? CoordToPt(near()) : CellPt(static_cast<int>(rng() % 2), static_cast<int>(rng() % 3)));
      f.keys.push_back(Key(static_cast<uint8_t>(27 + f.what), static_cast<int16_t>(k)));
    }
    f.circle = Circle{near(), 3.0 + rng() % 40};
    f.edge.centre = f.circle.centre;
    f.edge.begPt = Coord{f.circle.centre.x + f.circle.radius, f.circle.centre.y};
    f.edge.endPt = Coord{f.circle.centre.x, f.circle.centre.y - f.circle.radius};
    f.edge.begAng = CalcAng(&f.edge.centre, &f.edge.begPt);
    f.edge.endAng = CalcAng(&f.edge.centre, &f.edge.endPt);
    for (int k = static_cast<int>(rng() % 40); k > 0; --k) {
      const Coord a = near(), b = near();
      f.segs.push_back(SnapSegIn{CoordToPt(a), CoordToPt(b), a, b, SnapRef{f.ref.kind, 0, static_cast<int16_t>(k), f.ref.index}});
    }
    figures.push_back(f);
  }
  auto n = [](const Figure& f) { return static_cast<int32_t>(f.pts.size()); };
  for (const Figure& f : figures) {
    if (f.what == 3) AddSnapPoints(f.pts.data(), f.keys.data(), n(f), f.ref.index);
    if (f.what >= 2) {
      for (const SnapSegIn& s : f.segs) AddSnapSegment(s.p1, s.p2, s.c1, s.c2, s.ref);
      continue;
    }
    AddSnapPoints(f.pts.data(), f.keys.data(), n(f), f.ref.index);
    if (f.what == 0) AddSnapCircle(f.circle, f.ref);
    if (f.what == 1) AddSnapArc(f.edge, f.ref);
  }
  const auto apart = Layout();
  EXPECT_GT(SnapPointCapacity(), kSnapPointsInit) << "the array grew";
  ResetSnapGrid(&kGrid);
  for (const Figure& f : figures) {
    if (f.what == 0) AddSnapCircleElem(f.pts.data(), f.keys.data(), n(f), f.ref.index, f.circle, f.ref);
    if (f.what == 1) AddSnapArcElem(f.pts.data(), f.keys.data(), n(f), f.ref.index, f.edge, f.ref);
    if (f.what == 2) AddSnapSegments(f.segs.data(), static_cast<int32_t>(f.segs.size()));
    if (f.what == 3) {
      AddSnapPointsAndSegments(f.pts.data(), f.keys.data(), n(f), f.ref.index, f.segs.data(),
                               static_cast<int32_t>(f.segs.size()));
    }
  }
  EXPECT_EQ(Layout(), apart);
  // Nothing at all while the pass registers nothing.
  ResetSnapGrid(&kGrid);
  const auto empty = Layout();
  SetPrintState(true, 72, 0);
  for (const Figure& f : figures) {
    if (f.what == 0) AddSnapCircleElem(f.pts.data(), f.keys.data(), n(f), f.ref.index, f.circle, f.ref);
    if (f.what == 1) AddSnapArcElem(f.pts.data(), f.keys.data(), n(f), f.ref.index, f.edge, f.ref);
    if (f.what == 2) AddSnapSegments(f.segs.data(), static_cast<int32_t>(f.segs.size()));
    if (f.what == 3) {
      AddSnapPointsAndSegments(f.pts.data(), f.keys.data(), n(f), f.ref.index, f.segs.data(),
                               static_cast<int32_t>(f.segs.size()));
    }
  }
  ResetPrintState();
  EXPECT_EQ(Layout(), empty);
}

TEST_F(SnapGridTest, FailedGrowthWarnsOncePerRedrawAndLosesOnlyThePoint) {
  StartAlertRig();
  ClearShownAlerts();
  for (int32_t k = 0; k <= 20; ++k) {
    for (int i = 0; i < 7; ++i) AddSnapPoint(CellPt(0, k), Key(1, static_cast<int16_t>(i)), k + 1);
  }
  tb::SetMemFaultHook(FailGrowth);
  for (int i = 0; i < 5; ++i) AddSnapPoint(CellPt(0, 0), Key(5), 50 + i);
  EXPECT_EQ(SnapCellAt(0)->count, 7);  // (the points are taken in by the time anything reads the grid)
  EXPECT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(SnapPointCapacity(), 5047);
  ExpectSpansChained();
  // A new redraw (in a later pass of the event loop) may warn again.
  tb::SetMemFaultHook(nullptr);
  ClearAlertShown();
  ResetSnapGrid(&kGrid);
  for (int32_t k = 0; k <= 20; ++k) {
    for (int i = 0; i < 7; ++i) AddSnapPoint(CellPt(0, k), Key(1, static_cast<int16_t>(i)), k + 1);
  }
  tb::SetMemFaultHook(FailGrowth);
  AddSnapPoint(CellPt(0, 0), Key(5), 50);
  EXPECT_EQ(SnapCellAt(0)->count, 7);
  EXPECT_EQ(ShownAlerts().size(), 2u);
}

TEST_F(SnapGridTest, SegmentsMarkTheCellsTheyCross) {
  struct Case {
    tb::Point a, b;
    std::set<std::pair<int, int>> cells;
  };
  const Case cases[] = {
      // Along row 0, left to right and back.
      {CellPt(0, 0), CellPt(0, 3), {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {CellPt(0, 3), CellPt(0, 0), {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      // Down column 2.
      {CellPt(1, 2), CellPt(4, 2), {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      // A shallow diagonal down-right: from (5,5) to (25,35) pixels.
      {tb::Point{5, 5}, tb::Point{25, 35}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}}},
      // Up-left through a cell corner: the column steps first.
      {tb::Point{15, 15}, tb::Point{5, 5}, {{1, 1}, {1, 0}, {0, 0}}},
  };
  int32_t index = 1;
  for (const Case& t : cases) {
    ResetSnapGrid(&kGrid);
    AddSnapSegment(t.a, t.b, PtToCoord(t.a), PtToCoord(t.b), SnapRef{26, 0, 0, index});
    EXPECT_EQ(CellsHolding(26, index), t.cells) << index;
    ++index;
  }
  // Coinciding pixel ends register nothing.
  ResetSnapGrid(&kGrid);
  AddSnapSegment(CellPt(2, 2), CellPt(2, 2), Coord{25, -25}, Coord{25.2, -25}, SnapRef{26, 0, 0, 9});
  EXPECT_TRUE(CellsHolding(26, 9).empty());
}

// The segment slots as the walk rules fill them, cell edges worked out at every step: the reference
// for the grid, which walks with edges worked out once.
struct SegModel {
  std::vector<SnapRef> slots = std::vector<SnapRef>(kSnapSegSlots);
  void Mark(int32_t row, int32_t col, const SnapRef& ref) {
    if (row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return;
    SnapRef* s = &slots[(row * kSnapCols + col) * kSnapCellSlots];
    for (int i = 0; i < kSnapCellSlots; ++i) {
      if (s[i].kind == ref.kind && s[i].index == ref.index && s[i].sub == ref.sub) return;
    }
    for (int i = 0; i < kSnapCellSlots - 1; ++i) {
      if (s[i].kind == 0) {
        s[i] = ref;
        return;
      }
    }
    s[kSnapCellSlots - 1] = ref;
  }
  // Both ends inside the grid rectangle.
  void Add(tb::Point p1, tb::Point p2, const SnapRef& ref) {
    if (p1.h == p2.h && p1.v == p2.v) return;
    const SnapGridMapRec& m = *GetSnapGridMap();
    int32_t row = SnapGridRow(p1.v), col = SnapGridCol(p1.h);
    const int32_t h1 = p1.h - m.rect.left, v1 = p1.v - m.rect.top;
    const int32_t h2 = p2.h - m.rect.left, v2 = p2.v - m.rect.top;
    auto left = [&] { return RoundL(col * m.pixPerCol); };
    auto right = [&] { return RoundL((col + 1) * m.pixPerCol); };
    auto top = [&] { return RoundL(row * m.pixPerRow); };
    auto bottom = [&] { return RoundL((row + 1) * m.pixPerRow); };
    Mark(row, col, ref);
    const int32_t dh = h2 < left() ? -1 : (h2 > right() ? 1 : 0);
    const int32_t dv = v2 < top() ? -1 : (v2 > bottom() ? 1 : 0);
    if (dh != 0 && dv != 0 && h2 != h1) {
      const double s = static_cast<double>(v2 - v1) / (h2 - h1);
      auto bound = [&] { return dh < 0 ? left() : right(); };
      int32_t b = RoundL(v1 + s * (bound() - h1));
      while (dh < 0 ? h2 < bound() : h2 > bound()) {
        if (dv < 0 ? b < top() : b > bottom()) {
          row += dv;
        } else {
          col += dh;
          b = RoundL(v1 + s * (bound() - h1));
        }
        Mark(row, col, ref);
      }
    } else if (dh != 0) {
      while (dh < 0 ? h2 < left() : h2 > right()) {
        col += dh;
        Mark(row, col, ref);
      }
    }
    while (dv < 0 ? v2 < top() : (dv > 0 && v2 > bottom())) {
      row += dv;
      Mark(row, col, ref);
    }
  }
};

TEST_F(SnapGridTest, SegmentSlotsHoldWhatTheWalkRulesLayOut) {
  // Cells of 27.8 x 34.95 pixels, the grid away from the window's corner: edges that round both ways.
  const tb::Rect grid{13, 7, 712, 1007};
  for (const tb::Rect& rect : {grid, kGrid}) {
    ResetSnapGrid(&rect);
    SegModel model;
    std::mt19937 rng(23);
    auto pt = [&](int32_t spread, tb::Point near) {
      if (spread == 0) {
        return tb::Point{static_cast<int16_t>(rect.top + static_cast<int32_t>(rng() % (rect.bottom - rect.top))),
                         static_cast<int16_t>(rect.left + static_cast<int32_t>(rng() % (rect.right - rect.left)))};
      }
      auto near1 = [&](int32_t x, int32_t lo, int32_t hi) {
        return static_cast<int16_t>(std::clamp<int32_t>(x + static_cast<int32_t>(rng() % (2 * spread + 1)) - spread, lo, hi - 1));
      };
      return tb::Point{near1(near.v, rect.top, rect.bottom), near1(near.h, rect.left, rect.right)};
    };
    for (int n = 0; n < 6000; ++n) {
      // Long segments across the grid, short ones, horizontal, vertical and along a cell's edge; few
      // elements, so that references come again (with other flag bytes) and cells overflow.
      const tb::Point a = pt(0, {});
      tb::Point b = pt(n % 3 == 0 ? 0 : 60, a);
      if (n % 7 == 0) b.v = a.v;
      if (n % 11 == 0) b.h = a.h;
      const SnapRef ref{static_cast<uint8_t>(n % 5 == 0 ? kSnapKindArc : kSnapKindLine), static_cast<uint8_t>(n % 3),
                        static_cast<int16_t>(n % 2), static_cast<int32_t>(1 + rng() % 400)};
      AddSnapSegment(a, b, PtToCoord(a), PtToCoord(b), ref);
      model.Add(a, b, ref);
      if (n % 1500 == 0 || n == 5999) {
        for (int32_t i = 0; i < kSnapSegSlots; ++i) {
          const SnapRef& got = SnapCellSegs(i / kSnapCellSlots)[i % kSnapCellSlots];
          const SnapRef& want = model.slots[i];
          ASSERT_TRUE(got.kind == want.kind && got.flag == want.flag && got.sub == want.sub && got.index == want.index)
              << "grid " << rect.right << ", segment " << n << ", cell " << i / kSnapCellSlots << ", slot "
              << i % kSnapCellSlots;
        }
      }
    }
  }
}

// The model's slots equal the grid's, slot by slot and byte by byte.
void ExpectSlotsOf(const SegModel& model, const char* what, int step) {
  for (int32_t i = 0; i < kSnapSegSlots; ++i) {
    const SnapRef& got = SnapCellSegs(i / kSnapCellSlots)[i % kSnapCellSlots];
    const SnapRef& want = model.slots[i];
    ASSERT_TRUE(got.kind == want.kind && got.flag == want.flag && got.sub == want.sub && got.index == want.index)
        << what << ", step " << step << ", cell " << i / kSnapCellSlots << ", slot " << i % kSnapCellSlots;
  }
}

TEST_F(SnapGridTest, SegmentSlotsFollowTheRulesThroughForgetsRoundFiguresAndOtherStores) {
  // Few elements in a small part of the grid, so that cells fill up, references come again and the
  // forgotten ones leave gaps (emptied slots that keep the rest of the reference, which a reference of
  // kind 0 equals). Between the segments: the three ways of forgetting, circles and arcs (whose
  // slots are then taken over by the model as the grid has them), another window's stores selected
  // for a while, and the stores swapped out and back as a window's drawing state is.
  std::mt19937 rng(31);
  SegModel model;
  auto pt = [&] {
    return tb::Point{static_cast<int16_t>(rng() % 80), static_cast<int16_t>(rng() % 90)};  // cells (0..7, 0..8)
  };
  auto randomRef = [&] {
    static const uint8_t kinds[] = {0, kSnapKindLine, kSnapKindArc, 12};
    return SnapRef{kinds[rng() % 4], static_cast<uint8_t>(rng() % 2), static_cast<int16_t>(rng() % 3),
                   static_cast<int32_t>(1 + rng() % 12)};
  };
  auto forgetIn = [&](auto match, auto clear) {
    for (SnapRef& r : model.slots) {
      if (match(r)) {
        r.kind = 0;
        clear(r);
      }
    }
  };
  auto takeOver = [&] {
    for (int32_t i = 0; i < kSnapSegSlots; ++i) model.slots[i] = SnapCellSegs(i / kSnapCellSlots)[i % kSnapCellSlots];
  };
  for (int n = 0; n < 5000; ++n) {
    const SnapRef ref = randomRef();
    switch (rng() % 24) {
      case 0:
        ForgetSnapElem(ref);
        forgetIn([&](const SnapRef& r) { return r.kind == ref.kind && r.flag == ref.flag && r.sub == ref.sub && r.index == ref.index; },
                 [](SnapRef& r) { r.flag = 0, r.sub = 0; });
        break;
      case 1:
        ForgetSnapElem16(ref);
        forgetIn([&](const SnapRef& r) { return r.kind == ref.kind && r.flag == ref.flag && r.index == ref.index; },
                 [](SnapRef& r) { r.flag = 0; });
        break;
      case 2:
        ForgetSnapElemKind(ref);
        forgetIn([&](const SnapRef& r) { return r.kind == ref.kind && r.index == ref.index; }, [](SnapRef&) {});
        break;
      case 3: {
        const tb::Point c = pt();
        AddSnapCircle(Circle{PtToCoord(c), 5.0 + rng() % 30}, SnapRef{kSnapKindCirc, 0, 0, ref.index});
        takeOver();
        break;
      }
      case 4: {
        const tb::Point c = pt();
        ElemEdge arc{};
        arc.centre = PtToCoord(c);
        arc.begPt = Coord{arc.centre.x + 20, arc.centre.y};
        arc.endPt = Coord{arc.centre.x - 20, arc.centre.y};
        AddSnapArc(arc, SnapRef{kSnapKindArc, 0, 1, ref.index});
        takeOver();
        break;
      }
      case 5: {
        SnapGridStores other;
        SelectSnapGrid(&other);
        ASSERT_TRUE(InitSnapGrid(&kGrid));
        for (int i = 0; i < 20; ++i) {
          const tb::Point a = pt(), b = pt();
          AddSnapSegment(a, b, PtToCoord(a), PtToCoord(b), randomRef());
        }
        DisposeSnapGrid();
        SelectSnapGrid(nullptr);
        break;
      }
      case 6: {
        const SnapGridStores mine = CurSnapGrid();
        CurSnapGrid() = SnapGridStores{};
        ASSERT_TRUE(InitSnapGrid(&kGrid));
        const tb::Point a = pt(), b = pt();
        AddSnapSegment(a, b, PtToCoord(a), PtToCoord(b), ref);
        DisposeSnapGrid();
        CurSnapGrid() = mine;
        break;
      }
      default: {
        const tb::Point a = pt(), b = pt();
        AddSnapSegment(a, b, PtToCoord(a), PtToCoord(b), ref);
        model.Add(a, b, ref);
      }
    }
    if (n % 250 == 0 || n == 4999) {
      ExpectSlotsOf(model, "mixed", n);
      if (HasFatalFailure()) return;
    }
  }
}

// Circles and arcs as the outline rules register them, worked out plainly: the seventh slot of the
// cells 3 pixels about each extreme point and arc end within the figure's box, and about each crossing
// of a cell edge, then the seventh slots moved into the first six where there is room. The reference
// for the grid's round figures, over SegModel's slots.
struct RoundModel {
  SegModel& seg;
  static int16_t Clamp(int32_t x) { return static_cast<int16_t>(std::clamp<int32_t>(x, -32768, 32767)); }
  void MarkLast(int32_t row, int32_t col, const SnapRef& ref) {
    if (row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return;
    seg.slots[(row * kSnapCols + col) * kSnapCellSlots + kSnapCellSlots - 1] = ref;
  }
  void NearPt(int32_t v, int32_t h, const SnapRef& ref) {
    for (int32_t dv : {-3, 3}) {
      for (int32_t dh : {-3, 3}) MarkLast(SnapGridRow(Clamp(v + dv)), SnapGridCol(Clamp(h + dh)), ref);
    }
  }
  void RowCrossing(int32_t i, int32_t h, const SnapRef& ref) {
    for (int32_t dh : {0, -3, 3}) {
      const int32_t col = SnapGridCol(Clamp(h + dh));
      if (i > 0) MarkLast(i - 1, col, ref);
      if (i < kSnapRows) MarkLast(i, col, ref);
    }
  }
  void ColCrossing(int32_t j, int32_t v, const SnapRef& ref) {
    for (int32_t dv : {0, -3, 3}) {
      const int32_t row = SnapGridRow(Clamp(v + dv));
      if (j > 0) MarkLast(row, j - 1, ref);
      if (j < kSnapCols) MarkLast(row, j, ref);
    }
  }
  void Compact(int32_t row1, int32_t row2, int32_t col1, int32_t col2, const SnapRef& ref) {
    for (int32_t r = std::max(row1, 0); r <= std::min<int32_t>(row2, kSnapRows - 1); ++r) {
      for (int32_t c = std::max(col1, 0); c <= std::min<int32_t>(col2, kSnapCols - 1); ++c) {
        SnapRef* s = &seg.slots[(r * kSnapCols + c) * kSnapCellSlots];
        const SnapRef last = s[kSnapCellSlots - 1];
        if (last.kind != ref.kind || last.index != ref.index) continue;
        for (int i = 0; i < kSnapCellSlots - 1; ++i) {
          if (s[i].kind == last.kind && s[i].index == last.index && s[i].sub == last.sub) {
            s[kSnapCellSlots - 1] = SnapRef{};
            break;
          }
          if (s[i].kind == 0) {
            s[i] = last;
            s[kSnapCellSlots - 1] = SnapRef{};
            break;
          }
        }
      }
    }
  }
  // The figure through its pixel box; an arc runs counter-clockwise from begAng to endAng.
  void Add(Coord centre, double r, const tb::Rect& pixBox, bool arc, double begAng, double endAng, const Coord* ends,
           const SnapRef& ref) {
    const SnapGridMapRec& m = *GetSnapGridMap();
    tb::Rect box;
    if (!tb::SectRect(&pixBox, &m.rect, &box)) return;
    auto inBox = [&](int32_t v, int32_t h) { return v >= box.top && v <= box.bottom && h >= box.left && h <= box.right; };
    auto angleOk = [&](double dx, double dy) {
      if (!arc) return true;
      double a = SafeArcTan2(dy, dx);
      if (a < 0) a += 2 * M_PI;
      return IsAngBetween(begAng, endAng, a);
    };
    const int32_t row1 = SnapGridRow(box.top), col1 = SnapGridCol(box.left);
    const int32_t row2 = SnapGridRow(box.bottom), col2 = SnapGridCol(box.right);
    if (arc) {
      for (int i = 0; i < 2; ++i) {
        const tb::Point p = CoordToPt(ends[i]);
        if (inBox(p.v, p.h)) NearPt(p.v, p.h, ref);
      }
    }
    const int32_t vc = YToPix(centre.y), hc = XToPix(centre.x);
    const int32_t extremes[4][2] = {{vc, arc ? XToPix(centre.x + r) : pixBox.right},
                                    {vc, arc ? XToPix(centre.x - r) : pixBox.left},
                                    {arc ? YToPix(centre.y + r) : pixBox.top, hc},
                                    {arc ? YToPix(centre.y - r) : pixBox.bottom, hc}};
    const double extremeAng[4] = {0, M_PI, M_PI / 2, 3 * M_PI / 2};
    for (int i = 0; i < 4; ++i) {
      if (inBox(extremes[i][0], extremes[i][1]) && (!arc || IsAngBetween(begAng, endAng, extremeAng[i]))) {
        NearPt(extremes[i][0], extremes[i][1], ref);
      }
    }
    if (row1 != row2 || col1 != col2) {
      for (int32_t i = row1; i <= row2 + 1; ++i) {
        const int32_t v = RoundL(i * (m.rect.bottom - m.rect.top) * 0.05 + m.rect.top);
        if (v < box.top || v > box.bottom) continue;
        const double dy = PixToY(Clamp(v)) - centre.y;
        if (r * r - dy * dy <= 1e-12) continue;
        const double s = std::sqrt(r * r - dy * dy);
        for (double dx : {s, -s}) {
          const int32_t h = XToPix(centre.x + dx);
          if (h >= box.left && h <= box.right && angleOk(dx, dy)) RowCrossing(i, h, ref);
        }
      }
      for (int32_t j = col1; j <= col2 + 1; ++j) {
        const int32_t h = RoundL(j * (m.rect.right - m.rect.left) * 0.027777777777777776 + m.rect.left);
        if (h < box.left || h > box.right) continue;
        const double dx = PixToX(Clamp(h)) - centre.x;
        if (r * r - dx * dx <= 1e-12) continue;
        const double s = std::sqrt(r * r - dx * dx);
        for (double dy : {s, -s}) {
          const int32_t v = YToPix(centre.y + dy);
          if (v >= box.top && v <= box.bottom && angleOk(dx, dy)) ColCrossing(j, v, ref);
        }
      }
    }
    Compact(row1 - 1, row2 + 1, col1 - 1, col2 + 1, ref);
  }
  void AddCircle(const Circle& c, const SnapRef& ref) {
    const double r = c.radius;
    const tb::Rect pixBox{YToPix(c.centre.y + r), XToPix(c.centre.x - r), YToPix(c.centre.y - r), XToPix(c.centre.x + r)};
    Add(c.centre, r, pixBox, false, 0, 0, nullptr, ref);
  }
  void AddArc(const ElemEdge& e, const SnapRef& ref) {
    Box b;
    CalcArcBox(&e.begPt, &e.endPt, &e.centre, &b);
    const tb::Rect pixBox{YToPix(b.yMax), XToPix(b.xMin), YToPix(b.yMin), XToPix(b.xMax)};
    const Coord ends[2] = {e.begPt, e.endPt};
    Add(e.centre, std::hypot(e.begPt.x - e.centre.x, e.begPt.y - e.centre.y), pixBox, true, CalcAng(&e.centre, &e.begPt),
        CalcAng(&e.centre, &e.endPt), ends, ref);
  }
};

TEST_F(SnapGridTest, RoundFiguresMarkWhatTheOutlineRulesLayOut) {
  // Small and large circles and arcs, inside, across the edge of and outside the grid, among
  // segments of the same few elements so that cells are full or already hold the figure; the grid
  // away from the window's corner with edges that round both ways, and a grid of 10-pixel cells. Half
  // of the figures come with points, through the one-call entry points.
  const tb::Rect grids[] = {{13, 7, 712, 1007}, kGrid};
  for (const tb::Rect& rect : grids) {
    ResetSnapGrid(&rect);
    SegModel model;
    RoundModel round{model};
    std::mt19937 rng(rect.right);
    auto coord = [&](int32_t margin) {
      return Coord{static_cast<double>(rect.left - margin + static_cast<int32_t>(rng() % (rect.right - rect.left + 2 * margin))),
                   -static_cast<double>(rect.top - margin + static_cast<int32_t>(rng() % (rect.bottom - rect.top + 2 * margin)))};
    };
    const tb::Point pts[3] = {CellPt(1, 1), CellPt(2, 2), CellPt(3, 3)};
    const SnapKey keys[3] = {Key(29), Key(29, 1), Key(29, 2)};
    for (int n = 0; n < 3000; ++n) {
      const int32_t index = 1 + static_cast<int32_t>(rng() % 30);
      const double radius = rng() % 4 == 0 ? 1.0 + rng() % 400 : 2.0 + rng() % 40 + (rng() % 100) / 100.0;
      const bool withPoints = rng() % 2 == 0;
      switch (rng() % 3) {
        case 0: {
          const Circle c{coord(60), radius};
          const SnapRef ref{kSnapKindCirc, 0, 0, index};
          if (withPoints) {
            AddSnapCircleElem(pts, keys, 3, index, c, ref);
          } else {
            AddSnapCircle(c, ref);
          }
          round.AddCircle(c, ref);
          break;
        }
        case 1: {
          ElemEdge e{};
          e.centre = coord(60);
          const double a1 = (rng() % 628) / 100.0, a2 = (rng() % 628) / 100.0;
          e.begPt = Coord{e.centre.x + radius * std::cos(a1), e.centre.y + radius * std::sin(a1)};
          e.endPt = Coord{e.centre.x + radius * std::cos(a2), e.centre.y + radius * std::sin(a2)};
          e.begAng = CalcAng(&e.centre, &e.begPt);
          e.endAng = CalcAng(&e.centre, &e.endPt);
          const SnapRef ref{kSnapKindArc, 0, static_cast<int16_t>(rng() % 2), index};
          if (withPoints) {
            AddSnapArcElem(pts, keys, 3, index, e, ref);
          } else {
            AddSnapArc(e, ref);
          }
          round.AddArc(e, ref);
          break;
        }
        default: {
          const Coord a = coord(0), b = Coord{a.x + static_cast<double>(rng() % 200) - 100, a.y + static_cast<double>(rng() % 200) - 100};
          const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
          if (pb.v < rect.top || pb.v >= rect.bottom || pb.h < rect.left || pb.h >= rect.right) break;
          const SnapRef ref{static_cast<uint8_t>(rng() % 2 == 0 ? kSnapKindCirc : kSnapKindLine), 0, 0, index};
          AddSnapSegment(pa, pb, a, b, ref);
          model.Add(pa, pb, ref);
        }
      }
      if (n % 300 == 0 || n == 2999) {
        ExpectSlotsOf(model, "round", n);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(SnapGridTest, CellCrossedByEightElementsKeepsTheFirstSixAndTheLatest) {
  for (int32_t i = 1; i <= 8; ++i) {
    AddSnapSegment(CellPt(5, 5, -3, 0), CellPt(5, 7), PtToCoord(CellPt(5, 5, -3, 0)), PtToCoord(CellPt(5, 7)),
                   SnapRef{26, 0, 0, i});
  }
  const SnapRef* s = SnapCellSegs(5 * kSnapCols + 5);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i].index, i + 1);
  EXPECT_EQ(s[6].index, 8);
  // A reference already held is not taken again.
  AddSnapSegment(CellPt(5, 5), CellPt(5, 6), PtToCoord(CellPt(5, 5)), PtToCoord(CellPt(5, 6)), SnapRef{26, 0, 0, 3});
  EXPECT_EQ(s[6].index, 8);
}

TEST_F(SnapGridTest, CirclesAndArcsRegisterTheCellsOfTheirOutline) {
  // A circle of radius 40 pixels about (100, 100): centre cell (10, 10) is not on the outline.
  AddSnapCircle(Circle{Coord{100, -100}, 40}, SnapRef{30, 0, 0, 1});
  const auto cells = CellsHolding(30, 1);
  EXPECT_TRUE(cells.count({10, 14}));  // the right extreme (v 100, h 140)
  EXPECT_TRUE(cells.count({6, 10}));   // the top extreme (v 60)
  EXPECT_TRUE(cells.count({12, 12}));  // on the outline at 45 degrees below right (128, 128)
  EXPECT_FALSE(cells.count({10, 10}));
  EXPECT_FALSE(cells.count({0, 0}));
  // Compacted: no cell holds the circle only in its seventh slot while one of its first six is free.
  for (auto [r, c] : cells) {
    const SnapRef* s = SnapCellSegs(r * kSnapCols + c);
    EXPECT_EQ(s[0].kind, 30) << r << "," << c;
    EXPECT_EQ(s[6].kind, 0) << r << "," << c;
  }

  // The upper half of the same circle: nothing below the centre row.
  ElemEdge arc{};
  arc.centre = Coord{100, -100};
  arc.begPt = Coord{140, -100};
  arc.endPt = Coord{60, -100};
  AddSnapArc(arc, SnapRef{28, 0, 0, 2});
  const auto arcCells = CellsHolding(28, 2);
  EXPECT_TRUE(arcCells.count({6, 10}));
  EXPECT_FALSE(arcCells.count({12, 12}));
  EXPECT_FALSE(arcCells.count({14, 10}));
  for (auto [r, c] : arcCells) EXPECT_LE(r, 10) << r << "," << c;
}

TEST_F(SnapGridTest, ForgetVariantsClearWhatTheyMatch) {
  auto put = [](int col, SnapRef ref) { AddSnapSegment(CellPt(0, col), CellPt(0, col, 0, 2), PtToCoord(CellPt(0, col)),
                                                       PtToCoord(CellPt(0, col, 0, 2)), ref); };
  put(0, SnapRef{26, 1, 2, 5});
  put(1, SnapRef{26, 1, 3, 5});
  put(2, SnapRef{26, 0, 2, 5});
  put(3, SnapRef{26, 1, 2, 6});
  ForgetSnapElem(SnapRef{26, 1, 2, 5});  // all four fields
  EXPECT_EQ(SnapCellSegs(0)[0].kind, 0);
  EXPECT_EQ(SnapCellSegs(0)[0].sub, 0);
  EXPECT_EQ(SnapCellSegs(1)[0].kind, 26);
  EXPECT_EQ(SnapCellSegs(2)[0].kind, 26);
  ForgetSnapElem16(SnapRef{26, 1, 0, 5});  // kind and flag bytes and index: any sub-index
  EXPECT_EQ(SnapCellSegs(1)[0].kind, 0);
  EXPECT_EQ(SnapCellSegs(1)[0].sub, 3);
  EXPECT_EQ(SnapCellSegs(2)[0].kind, 26);
  ForgetSnapElemKind(SnapRef{26, 7, 9, 5});  // kind byte and index only
  EXPECT_EQ(SnapCellSegs(2)[0].kind, 0);
  EXPECT_EQ(SnapCellSegs(3)[0].kind, 26);
}

TEST_F(SnapGridTest, OpeningSnapPointsFollowTheRecordingFlags) {
  const Coord corners[4] = {{10, -10}, {30, -10}, {30, -20}, {10, -20}};
  const Coord jambs[8] = {{10, -10}, {11, -11}, {12, -12}, {13, -13}, {14, -14}, {15, -15}, {16, -16}, {17, -17}};
  AddOpeningSnapPoints(4, 5, corners, 8, jambs);  // not recording: nothing
  int32_t total = 0;
  for (int32_t k = 0; k < kSnapCells; ++k) total += SnapCellAt(k)->count;
  EXPECT_EQ(total, 0);

  gRecording() = 1;
  AddOpeningSnapPoints(4, 5, corners, 8, jambs);
  std::multiset<int> subs;
  for (int32_t k = 0; k < kSnapCells; ++k) {
    for (const auto& [kind, index, sub] : CellPoints(k)) {
      EXPECT_EQ(kind, 5);
      EXPECT_EQ(index, 4);
      subs.insert(sub);
    }
  }
  EXPECT_EQ(subs, (std::multiset<int>{0, 1, 2, 3, 4, 21, 22, 23, 24, 25, 26}));
  // Jamb point 0 equals corner 0, so the jambs start at 1: sub 24 is jamb point 5 at (15, 15) pixels.
  EXPECT_EQ(CellPoints(kSnapCols + 1).count({5, 4, 24}), 1u);
  // Too few jamb points for the last ones: only those given are read.
  ResetSnapGrid(&kGrid);
  AddOpeningSnapPoints(4, 5, corners, 5, jambs);
  total = 0;
  for (int32_t k = 0; k < kSnapCells; ++k) total += SnapCellAt(k)->count;
  EXPECT_EQ(total, 5 + 3);

  gRemoving() = 1;
  AddOpeningSnapPoints(4, 5, corners, 5, jambs);
  total = 0;
  for (int32_t k = 0; k < kSnapCells; ++k) total += SnapCellAt(k)->count;
  EXPECT_EQ(total, 0);
}

TEST_F(SnapGridTest, KindsWithoutATypeAreAlwaysLive) {
  EXPECT_TRUE(IsSnapElemLive(57, 0));
  EXPECT_TRUE(IsSnapElemLive(41, -3));
  EXPECT_FALSE(IsSnapElemLive(1, 0));  // a wall index below 1
}

TEST_F(SnapGridTest, StoresBelongToTheSelectedWindow) {
  AddSnapPoint(CellPt(0, 0), Key(1), 1);
  SnapGridStores other;
  SelectSnapGrid(&other);
  ASSERT_TRUE(InitSnapGrid(&kGrid));
  EXPECT_EQ(SnapCellAt(0)->count, 0);
  DisposeSnapGrid();
  SelectSnapGrid(nullptr);
  EXPECT_EQ(SnapCellAt(0)->count, 1);
}

}  // namespace

}  // namespace snap_grid_test
