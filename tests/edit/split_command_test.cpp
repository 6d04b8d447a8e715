// The Split command of the Edit menu with its reference line and side point given by the scripted
// input: slabs cut into pieces on both sides (a multi record when a side has several), exactly the
// pieces on the side point's side selected, undo giving the old slab back byte for byte; slabs and
// walls the line misses or touches only at an end. The pieces of the two-arm slab are written to
// the test output folder for the geometry oracle (split_oracle.py), which checks that they cover the
// old polygon.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "edit/split_at_point.h"
#include "edit/undo_redo.h"
#include "platform/toolbox/misc.h"
#include "geom/polygon_orient.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/editor_installs.h"
#include "support/test_output.h"
#include "geom/geom_tolerances.h"
#include "tools/cursor_track.h"
#include "tools/point_script.h"
#include "tools/tool_dispatch.h"
#include "undo_redo_fixture.h"

namespace split_command_test {

namespace {

class SplitCommand : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
  }
  void TearDown() override {
    InstallEditorHooks();
    window_.Close();
    DbOpsFixture::TearDown();
  }
  static int32_t AddSlab(const std::vector<Coord>& outline) {
    std::vector<Coord> pts{{0, 0}};
    pts.insert(pts.end(), outline.begin(), outline.end());
    pts.push_back(outline[0]);
    const int32_t n = static_cast<int32_t>(pts.size()) - 1;
    const int32_t ends[2] = {0, n};
    const int32_t block = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts.data(), ends, nullptr, n, 1, 0));
    const int32_t s = AddElem(kCeilType);
    Ceil* c = R<Ceil>(kCeilType, s);
    c->poly.poly = block;
    c->poly.pointCount = n;
    c->poly.contourCount = 1;
    c->thick = 0.2;
    return s;
  }
  static void FixCheckSums() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  static std::vector<Coord> Points(int32_t slab) {
    std::vector<Coord> c;
    std::vector<int32_t> e;
    std::vector<PolyArc> a;
    EXPECT_TRUE(ReadPolyMemo(R<Ceil>(kCeilType, slab)->poly.poly, &c, &e, &a));
    return c;
  }
  static double Area(int32_t slab) {
    std::vector<Coord> c;
    std::vector<int32_t> e;
    std::vector<PolyArc> a;
    if (!ReadPolyMemo(R<Ceil>(kCeilType, slab)->poly.poly, &c, &e, &a)) return 0;
    double sum = 0;
    for (size_t k = 1; k < e.size(); ++k) {
      sum += -ContourOrientSum(e[k - 1] + 1, e[k], c.data(), static_cast<int32_t>(a.size()), a.data()) / 2.0;
    }
    return sum;
  }
  static std::vector<int32_t> LiveSlabs() {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= GetElemCount(kCeilType, nullptr, false); ++i) {
      if (State(kCeilType, i) > 0) out.push_back(i);
    }
    return out;
  }
  static std::vector<int32_t> Selected(ElemTypeCode type) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= SelListCount(); ++i) {
      const SelItem* s = GetSelItemPtr(i);
      if (s != nullptr && s->kind != 0 && KindToTypeCode(s->kind) == type) out.push_back(s->index);
    }
    return out;
  }
  static void Split(LineSeg line, Coord side) {
    pointscript::Give(line.beg);
    pointscript::Give(line.end);
    pointscript::Give(side);
    DoEditMenu(18, false);
    pointscript::Pending().clear();
  }
  static std::vector<char> RecBytes(ElemTypeCode t, int32_t i) {
    const char* r = reinterpret_cast<const char*>(GetElemRec(t, i));
    return std::vector<char>(r, r + GetElemRecSize(t));
  }
  pointscript::PlanInputWindow window_;
};

// A slab with two arms: the line y = 2 crosses both, so the side above it has two pieces.
const std::vector<Coord> kTwoArms = {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 1}, {2, 1}, {2, 4}, {0, 4}};

TEST_F(SplitCommand, SlabCrossedTwiceKeepsThePiecesOnTheSidePointsSide) {
  const int32_t slab = AddSlab(kTwoArms);
  ASSERT_EQ(AppendSelElem(kCeilType, slab, 1), 0);
  FixCheckSums();
  const std::vector<char> oldRec = RecBytes(kCeilType, slab);
  const std::vector<Coord> oldPts = Points(slab);

  Split(LineSeg{{-1, 2}, {7, 2}}, Coord{3, 3});

  EXPECT_LT(State(kCeilType, slab), 0) << "the old slab is removed undoably";
  const std::vector<int32_t> pieces = LiveSlabs();
  ASSERT_EQ(pieces.size(), 3u);
  double area = 0;
  for (int32_t p : pieces) area += Area(p);
  EXPECT_NEAR(area, 18.0, 1e-9);
  // Exactly the two arm tops are selected.
  const std::vector<int32_t> sel = Selected(kCeilType);
  ASSERT_EQ(sel.size(), 2u);
  for (int32_t p : sel) {
    for (size_t i = 1; i < Points(p).size(); ++i) EXPECT_GE(Points(p)[i].y, 2.0 - 1e-9);
    EXPECT_NE(R<Ceil>(kCeilType, p)->head.unId, R<Ceil>(kCeilType, slab)->head.unId);
  }
  EXPECT_EQ(SplitLogHdl(), nullptr);

  // The pieces for the oracle: the old outline first, then each piece's contours.
  std::ofstream dump(TestOutputPath("split_two_arms.txt"));
  auto write = [&](const char* tag, const std::vector<Coord>& pts) {
    dump << tag;
    for (size_t i = 1; i < pts.size(); ++i) dump << ' ' << pts[i].x << ' ' << pts[i].y;
    dump << '\n';
  };
  dump.precision(17);
  write("old", oldPts);
  for (int32_t p : pieces) write("piece", Points(p));
  dump.close();

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveSlabs(), std::vector<int32_t>{slab});
  EXPECT_EQ(RecBytes(kCeilType, slab), oldRec) << "undo gives the old slab back byte for byte";
  EXPECT_EQ(Points(slab).size(), oldPts.size());
}

TEST_F(SplitCommand, SlabNotCrossedIsSelectedOnlyOnTheSidePointsSide) {
  struct Case {
    const char* what;
    Coord side;
    bool selected;
  };
  for (const Case& c : {Case{"side point beside it", {1, 1}, true}, Case{"side point across", {1, 9}, false}}) {
    ClearSelList();
    const int32_t slab = AddSlab({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    ASSERT_EQ(AppendSelElem(kCeilType, slab, 1), 0);
    FixCheckSums();
    Split(LineSeg{{-1, 5}, {7, 5}}, c.side);
    const std::vector<int32_t> sel = Selected(kCeilType);
    EXPECT_EQ(sel.size(), c.selected ? 1u : 0u) << c.what;
    if (!sel.empty()) {
      EXPECT_NEAR(Area(sel[0]), 4.0, 1e-12) << c.what;
      EXPECT_EQ(Points(sel[0]).size(), 6u) << c.what << ": the single piece is the slab";
    }
  }
}

TEST_F(SplitCommand, WallTouchedAtItsEndIsNotSplit) {
  const int32_t crossed = AddWallAt({0, 0}, {4, 0});
  const int32_t touched = AddWallAt({0, 5}, {2, 5});
  R<Wall>(kWallType, crossed)->dirX = 1;
  R<Wall>(kWallType, touched)->dirX = 1;
  ASSERT_EQ(AppendSelElem(kWallType, crossed, 1), 0);
  ASSERT_EQ(AppendSelElem(kWallType, touched, 1), 0);
  FixCheckSums();
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  Split(LineSeg{{2, -1}, {2, 6}}, Coord{3, 1});
  EXPECT_LT(State(kWallType, crossed), 0);
  EXPECT_EQ(State(kWallType, touched), 1) << "a crossing at its end is no split";
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), walls + 2);
  // Kept: the crossed wall's piece on the side point's side only; the touched wall's begin node lies
  // on the other side.
  const std::vector<int32_t> sel = Selected(kWallType);
  ASSERT_EQ(sel.size(), 1u) << SelListCount();
  EXPECT_EQ(R<Node>(kNodeType, R<Wall>(kWallType, sel[0])->begNode)->pos.x, 2.0);
}

TEST_F(SplitCommand, ArcReferenceCutsWallsButLeavesSlabsAlone) {
  // An arc about (0, 0) of radius 5 from 0 to pi, picked with the first click.
  const int32_t arc = AddElem(kArcType);
  Arc* a = R<Arc>(kArcType, arc);
  a->centre = {0, 0};
  a->radius = 5;
  a->beg = {5, 0};
  a->end = {-5, 0};
  a->begAng = 0;
  a->endAng = kPi;
  const int32_t wall = AddWallAt({0, 1}, {0, 9});  // crosses the arc at (0, 5)
  R<Wall>(kWallType, wall)->dirY = 1;
  const int32_t farSlab = AddSlab({{20, 20}, {22, 20}, {22, 22}, {20, 22}});
  const int32_t crossedSlab = AddSlab({{-1, 4}, {1, 4}, {1, 6}, {-1, 6}});
  ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
  ASSERT_EQ(AppendSelElem(kCeilType, farSlab, 1), 0);
  ASSERT_EQ(AppendSelElem(kCeilType, crossedSlab, 1), 0);
  FixCheckSums();
  CursorHit() = SelItem{28, 0, 1, arc};
  CursorTrack().snapCode = 2;
  pointscript::Give(Coord{0, 5});
  pointscript::Give(Coord{0, 2});  // the side point, inside the arc's circle
  DoEditMenu(18, false);
  pointscript::Pending().clear();
  CursorHit() = SelItem{};
  EXPECT_LT(State(kWallType, wall), 0) << "the wall is cut where it crosses the arc";
  EXPECT_EQ(State(kCeilType, farSlab), 1);
  EXPECT_EQ(State(kCeilType, crossedSlab), 1) << "slabs are not cut by an arc";
  const std::vector<int32_t> slabs = Selected(kCeilType);
  EXPECT_EQ(slabs, (std::vector<int32_t>{farSlab, crossedSlab})) << "nor deselected";
  const std::vector<int32_t> walls = Selected(kWallType);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_NEAR(R<Node>(kNodeType, R<Wall>(kWallType, walls[0])->endNode)->pos.y, 5.0, 1e-9)
      << "the piece inside the arc stays selected";
}

TEST_F(SplitCommand, PolygonTheCutRefusesKeepsItsElement) {
  // More points than the cut takes: the slab must not be lost.
  std::vector<Coord> star;
  for (int32_t i = 0; i < 16400; ++i) {
    const double a = 2 * kPi * i / 16400;
    star.push_back(Coord{10 * std::cos(a), 10 * std::sin(a)});
  }
  const int32_t slab = AddSlab(star);
  ASSERT_EQ(AppendSelElem(kCeilType, slab, 1), 0);
  FixCheckSums();
  Split(LineSeg{{-20, 0}, {20, 0}}, Coord{0, -5});
  EXPECT_EQ(State(kCeilType, slab), 1);
  EXPECT_EQ(LiveSlabs(), std::vector<int32_t>{slab});
  EXPECT_EQ(Selected(kCeilType), std::vector<int32_t>{slab}) << "its first point lies on the line, which counts as the side point's (non-positive) side";
}

TEST_F(SplitCommand, RoomsStaySelectedOnlyOnTheSidePointsSide) {
  auto room = [](Coord first) {
    const int32_t r = AddElem(kRoomType);
    std::vector<Coord> pts{{0, 0}, first, {first.x + 1, first.y}, {first.x + 1, first.y + 1}, first};
    const int32_t ends[2] = {0, 4};
    const int32_t block = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts.data(), ends, nullptr, 4, 1, 0));
    R<Room>(kRoomType, r)->poly.poly = block;
    R<Room>(kRoomType, r)->poly.pointCount = 4;
    R<Room>(kRoomType, r)->poly.contourCount = 1;
    return r;
  };
  const int32_t near = room({0, 0}), across = room({0, 10});
  ASSERT_EQ(AppendSelElem(kRoomType, near, 1), 0);
  ASSERT_EQ(AppendSelElem(kRoomType, across, 1), 0);
  FixCheckSums();
  Split(LineSeg{{-5, 5}, {5, 5}}, Coord{0, 1});
  EXPECT_EQ(Selected(kRoomType), std::vector<int32_t>{near});
  EXPECT_EQ(State(kRoomType, near), 1) << "rooms are not cut";
}

TEST_F(SplitCommand, WallSplitCommandSplitsTheHitWallAtThePoint) {
  const int32_t wall = AddWallAt({0, 0}, {6, 0});
  R<Wall>(kWallType, wall)->dirX = 1;
  FixCheckSums();
  CursorHit() = SelItem{2, 0, 1, wall};
  pointscript::Give(Coord{2, 0});
  DoSplitWallCmd();
  pointscript::Pending().clear();
  EXPECT_LT(State(kWallType, wall), 0);
  std::vector<double> ends;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    if (State(kWallType, i) > 0) ends.push_back(R<Node>(kNodeType, R<Wall>(kWallType, i)->endNode)->pos.x);
  }
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(ends, (std::vector<double>{2, 6}));
  // Nothing hit: a beep and no change.
  CursorHit() = SelItem{};
  tb::ResetSysBeepCount();
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  pointscript::Give(Coord{9, 9});
  DoSplitWallCmd();
  pointscript::Pending().clear();
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), walls);
}

TEST_F(SplitCommand, CancelledOrEmptyDoesNothing) {
  const int32_t slab = AddSlab(kTwoArms);
  FixCheckSums();
  const int32_t steps = CurUndoLog().count;
  Split(LineSeg{{-1, 2}, {7, 2}}, Coord{3, 3});  // nothing selected
  EXPECT_EQ(CurUndoLog().count, steps);
  ASSERT_EQ(AppendSelElem(kCeilType, slab, 1), 0);
  pointscript::Cancel();
  DoEditMenu(18, false);
  pointscript::Pending().clear();
  EXPECT_EQ(State(kCeilType, slab), 1);
  EXPECT_EQ(CurUndoLog().count, steps);
}

}  // namespace

}  // namespace split_command_test
