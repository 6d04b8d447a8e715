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
#include "edit/edit_dim_procs.h"
#include "edit/split_at_point.h"
#include "edit/undo_redo.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "geom/polygon_orient.h"
#include "geom/splines.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/editor_installs.h"
#include "support/test_output.h"
#include "geom/geom_tolerances.h"
#include "tools/cursor_track.h"
#include "tools/point_script.h"
#include "tools/tool_dispatch.h"
#include "tools/wall_make.h"
#include "undo_redo_fixture.h"

namespace split_command_test {

namespace {

// Runs the whole Split command with its clicks replaced by queued points. A test builds and
// selects elements, brings their checksums up to date, gives the reference line and a side point,
// and runs the menu item. The command ends its own step and drops the split log, so the pieces are
// found afterwards by scanning for live records and by reading the selection. Several tests then
// undo one step and compare the old record's bytes with a copy taken before the command.
class SplitCommand : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
  }
  void TearDown() override {
    // The editor's hooks are installed again before the input window closes and the base fixture
    // takes the database down.
    InstallEditorHooks();
    window_.Close();
    DbOpsFixture::TearDown();
  }
  static int32_t AddSlab(const std::vector<Coord>& outline) {
    std::vector<Coord> pts{{0, 0}};
    // Slot 0 stays unused and the first corner is repeated at the end. For four corners the memo
    // gets six entries, n is 5 and the only contour runs from 1 to 5.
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
  // The tests write record fields directly, which leaves the stored checksums behind. Call this
  // after the last such write and before RecBytes, because the checksum is part of the bytes
  // compared after undo.
  static void FixCheckSums() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  // Returns the memo's array as stored, so slot 0 and the closing point count in its size and
  // loops over it start at 1.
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
      // Contour k runs from the entry after the previous end to its own end. The orientation sum
      // is twice the signed area with the sign reversed, hence the division by -2, which makes
      // counter-clockwise outlines such as those used here positive.
      sum += -ContourOrientSum(e[k - 1] + 1, e[k], c.data(), static_cast<int32_t>(a.size()), a.data()) / 2.0;
    }
    return sum;
  }
  static std::vector<int32_t> LiveSlabs() {
    std::vector<int32_t> out;
    // Removed records stay in the store with a negative state, so the scan covers every index and
    // keeps only the live ones, in rising order.
    for (int32_t i = 1; i <= GetElemCount(kCeilType, nullptr, false); ++i) {
      if (State(kCeilType, i) > 0) out.push_back(i);
    }
    return out;
  }
  static std::vector<int32_t> Selected(ElemTypeCode type) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= SelListCount(); ++i) {
      const SelItem* s = GetSelItemPtr(i);
      // Entries of kind 0 are skipped before the kind is turned into a type.
      if (s != nullptr && s->kind != 0 && KindToTypeCode(s->kind) == type) out.push_back(s->index);
    }
    return out;
  }
  // The command takes the points in this order: both ends of the reference line, then the side
  // point. Points it did not use are cleared so that they cannot feed the next command.
  static void Split(LineSeg line, Coord side) {
    pointscript::Give(line.beg);
    pointscript::Give(line.end);
    pointscript::Give(side);
    DoEditMenu(18, false);
    pointscript::Pending().clear();
  }
  // Copies only the fixed-size record. Polygon points live in memos outside it, so a test that
  // cares about them compares them separately.
  static std::vector<char> RecBytes(ElemTypeCode t, int32_t i) {
    const char* r = reinterpret_cast<const char*>(GetElemRec(t, i));
    return std::vector<char>(r, r + GetElemRecSize(t));
  }
  pointscript::PlanInputWindow window_;
};

// A slab with two arms: the line y = 2 crosses both, so the side above it has two pieces.
const std::vector<Coord> kTwoArms = {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 1}, {2, 1}, {2, 4}, {0, 4}};

// The line y = 2 cuts the slab into the lower part, which joins the arms, and two separate arm
// tops. The side point (3, 3) lies in the gap between the arms, inside neither piece, so the
// choice goes by the side of the line and not by which piece holds the point.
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
  // The base is 6 by 1 and each arm above it 2 by 3, so the pieces must add up to 6 + 6 + 6 = 18.
  EXPECT_NEAR(area, 18.0, 1e-9);
  // Exactly the two arm tops are selected.
  const std::vector<int32_t> sel = Selected(kCeilType);
  ASSERT_EQ(sel.size(), 2u);
  for (int32_t p : sel) {
    // Slot 0 is skipped because it is no vertex. The small margin allows for rounding in corners
    // that lie on the cut.
    for (size_t i = 1; i < Points(p).size(); ++i) EXPECT_GE(Points(p)[i].y, 2.0 - 1e-9);
    EXPECT_NE(R<Ceil>(kCeilType, p)->head.unId, R<Ceil>(kCeilType, slab)->head.unId);
  }
  // The command ends with no split log left, so the tests cannot look the pieces up there.
  EXPECT_EQ(SplitLogHdl(), nullptr);

  // The pieces for the oracle: the old outline first, then each piece's contours.
  std::ofstream dump(TestOutputPath("split_two_arms.txt"));
  auto write = [&](const char* tag, const std::vector<Coord>& pts) {
    dump << tag;
    for (size_t i = 1; i < pts.size(); ++i) dump << ' ' << pts[i].x << ' ' << pts[i].y;
    dump << '\n';
  };
  // Seventeen significant digits are enough to read a double back exactly. The precision has to be
  // set before the first write.
  dump.precision(17);
  write("old", oldPts);
  for (int32_t p : pieces) write("piece", Points(p));
  dump.close();

  // One step back must undo the whole command: all three pieces leave the live list and the old
  // slab becomes live again under its old index.
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveSlabs(), std::vector<int32_t>{slab});
  EXPECT_EQ(RecBytes(kCeilType, slab), oldRec) << "undo gives the old slab back byte for byte";
  // The record comparison does not reach the polygon memo, so the outline's size is checked as
  // well.
  EXPECT_EQ(Points(slab).size(), oldPts.size());
}

// The line y = 5 passes above the slab, so nothing is cut and the side point alone decides. (1, 1)
// is below the line like the slab and keeps it selected; (1, 9) is above and drops it.
TEST_F(SplitCommand, SlabNotCrossedIsSelectedOnlyOnTheSidePointsSide) {
  struct Case {
    const char* what;
    Coord side;
    bool selected;
  };
  for (const Case& c : {Case{"side point beside it", {1, 1}, true}, Case{"side point across", {1, 9}, false}}) {
    // The first pass leaves its slab selected, which would spoil the count of the second.
    ClearSelList();
    const int32_t slab = AddSlab({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    ASSERT_EQ(AppendSelElem(kCeilType, slab, 1), 0);
    FixCheckSums();
    Split(LineSeg{{-1, 5}, {7, 5}}, c.side);
    const std::vector<int32_t> sel = Selected(kCeilType);
    EXPECT_EQ(sel.size(), c.selected ? 1u : 0u) << c.what;
    if (!sel.empty()) {
      EXPECT_NEAR(Area(sel[0]), 4.0, 1e-12) << c.what;
      // Six entries are the unused slot, four corners and the closing point, so no vertex was
      // added where the line passes by.
      EXPECT_EQ(Points(sel[0]).size(), 6u) << c.what << ": the single piece is the slab";
    }
  }
}

// The line x = 2 cuts the first wall in its middle but meets the second only at its end node (2,
// 5).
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
  // The old wall's record is still counted after its removal, so two pieces raise the count by
  // two.
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), walls + 2);
  // Kept: the crossed wall's piece on the side point's side only; the touched wall's begin node lies
  // on the other side.
  const std::vector<int32_t> sel = Selected(kWallType);
  ASSERT_EQ(sel.size(), 1u) << SelListCount();
  // The side point (3, 1) picks the piece from x = 2 to x = 4, and its begin node stands at the
  // cut.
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
  // The hit names the arc under the cursor, so the first click picks it as the reference. One
  // point then stands for the whole reference and only the side point follows, which is why the
  // Split helper with its three points is not used.
  CursorHit() = SelItem{28, 0, 1, arc};
  CursorTrack().snapCode = 2;
  pointscript::Give(Coord{0, 5});
  pointscript::Give(Coord{0, 2});  // the side point, inside the arc's circle
  DoEditMenu(18, false);
  pointscript::Pending().clear();
  // The hit is shared state outside the fixture, so it is reset for whatever runs next.
  CursorHit() = SelItem{};
  EXPECT_LT(State(kWallType, wall), 0) << "the wall is cut where it crosses the arc";
  EXPECT_EQ(State(kCeilType, farSlab), 1);
  EXPECT_EQ(State(kCeilType, crossedSlab), 1) << "slabs are not cut by an arc";
  const std::vector<int32_t> slabs = Selected(kCeilType);
  // Both slabs stay selected, although farSlab lies outside the circle and the side point inside
  // it. With an arc as reference the side test does not touch slabs.
  EXPECT_EQ(slabs, (std::vector<int32_t>{farSlab, crossedSlab})) << "nor deselected";
  const std::vector<int32_t> walls = Selected(kWallType);
  ASSERT_EQ(walls.size(), 1u);
  // The wall runs from y = 1 to y = 9 and the cut is at y = 5. The piece that ends at the cut is
  // the one inside the circle, on the side of the point (0, 2).
  EXPECT_NEAR(R<Node>(kNodeType, R<Wall>(kWallType, walls[0])->endNode)->pos.y, 5.0, 1e-9)
      << "the piece inside the arc stays selected";
}

// A line through the centre of a 16400-point circle would normally give two halves. Since the cut
// refuses the polygon, the old slab has to stay live, with no piece beside it.
TEST_F(SplitCommand, PolygonTheCutRefusesKeepsItsElement) {
  // More points than the cut takes: the slab must not be lost.
  std::vector<Coord> star;
  for (int32_t i = 0; i < 16400; ++i) {
    // For i = 0 the angle is 0, so the first point is exactly (10, 0), which lies on the reference
    // line y = 0.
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

TEST_F(SplitCommand, RoomsAreCutLikeSlabsAndTheirPiecesKeepTheRoomsId) {
  // Builds a square room from its lower left corner and side length. The wall data runs parallel
  // to the polygon's entries, so it also has an unused slot 0 and needs 6 records for 5 points.
  auto room = [](Coord first, double side) {
    const int32_t r = AddElem(kRoomType);
    std::vector<Coord> pts{{0, 0}, first, {first.x + side, first.y}, {first.x + side, first.y + side},
                           {first.x, first.y + side}, first};
    const int32_t ends[2] = {0, 5};
    const int32_t block = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts.data(), ends, nullptr, 5, 1, 0));
    // One 32-byte wall-data record per vertex, each marked with its vertex number.
    std::vector<char> data(6 * 32, 0);
    for (int v = 1; v <= 5; ++v) data[static_cast<size_t>(v) * 32] = static_cast<char>(v);
    const int32_t dataBlock = NewRoomDataMemoInd();
    EXPECT_TRUE(PutRoomDataMemoFrom(dataBlock, data.data(), 5));
    Room* rec = R<Room>(kRoomType, r);
    rec->poly.poly = block;
    rec->poly.pointCount = 5;
    rec->poly.contourCount = 1;
    rec->roomData = dataBlock;
    // An id derived from the index differs between the two rooms, which lets the test find the
    // pieces of one of them.
    rec->head.unId = 700 + r;
    return r;
  };
  // The first square spans y = 0 to 2 and is cut by the line y = 1. The second lies entirely below
  // it, on the far side from the side point (0, 5).
  const int32_t crossed = room({0, 0}, 2), across = room({0, -10}, 1);
  ASSERT_EQ(AppendSelElem(kRoomType, crossed, 1), 0);
  ASSERT_EQ(AppendSelElem(kRoomType, across, 1), 0);
  FixCheckSums();
  const std::vector<char> oldRec = RecBytes(kRoomType, crossed);

  Split(LineSeg{{-5, 1}, {5, 1}}, Coord{0, 5});

  EXPECT_LT(State(kRoomType, crossed), 0) << "the crossed room is replaced by its pieces";
  std::vector<int32_t> pieces;
  for (int32_t i = 1; i <= GetElemCount(kRoomType, nullptr, false); ++i) {
    // Rooms differ from slabs here: their pieces take over the old id instead of getting new ones.
    // The state check leaves out the replaced room, which has the same id.
    if (State(kRoomType, i) > 0 && R<Room>(kRoomType, i)->head.unId == 700 + crossed) pieces.push_back(i);
  }
  ASSERT_EQ(pieces.size(), 2u) << "both pieces keep the room's unique id";
  const std::vector<int32_t> sel = Selected(kRoomType);
  ASSERT_EQ(sel.size(), 1u) << "the far room is dropped, the crossed one keeps its piece on the side";
  const Room* kept = R<Room>(kRoomType, sel[0]);
  EXPECT_EQ(kept->head.unId, 700 + crossed);
  // The kept upper half is a rectangle, so it has four corners and the closing point.
  EXPECT_EQ(kept->poly.pointCount, 5);
  // The kept piece covers y = 1 to 2, so its middle is at 1.5.
  EXPECT_NEAR(kept->pos.y, 1.5, 1e-9) << "the stamp stands at the centre of the piece";
  // Every edge of the piece that comes from an old edge carries that edge's wall data.
  tb::Handle h = nullptr;
  ASSERT_TRUE(GetRoomDataMemo(kept->roomData, &h));
  // The data must be sized for the piece's own polygon: five points and slot 0, at 32 bytes each.
  ASSERT_EQ(tb::GetHandleSize(h), 6 * 32);
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ASSERT_TRUE(ReadPolyMemo(kept->poly.poly, &pts, &ends, &arcs));
  int carried = 0;
  // Vertices 1 to 4 each start an edge; vertex 5 only closes the outline. The record at v * 32
  // belongs to the edge that starts at vertex v.
  for (int v = 1; v <= 4; ++v) {
    const char mark = (*h)[v * 32];
    if (mark != 0) ++carried;
    // The old top edge from (2, 2) to (0, 2) started at vertex 3.
    if (pts[static_cast<size_t>(v)].y == 2.0 && pts[static_cast<size_t>(v)].x == 2.0) { EXPECT_EQ(mark, 3); }
  }
  // At least one edge must have brought its mark along, so a piece with blank wall data throughout
  // would fail here.
  EXPECT_GE(carried, 1);
  KillHandle(&h);

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(RecBytes(kRoomType, crossed), oldRec) << "undo gives the old room back byte for byte";
}

// A tapered band Wall2 from (0, 0) to (6, 0), 0.2 thick at its begin and 0.8 at its end.
int32_t AddTaperedWall2() {
  // All fields not set below stay zero. The two end points are passed separately to NewWall2Rec.
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.refKind = 1;
  rec.begThick = 0.2;
  rec.endThick = 0.8;
  rec.outlineKind = 1;
  rec.height = 3.0;
  rec.forwardFlag = 1;
  rec.refFaceVertex = 1;
  rec.faceVertex1 = 1;
  rec.faceVertex2 = 3;
  const Coord a{0, 0}, b{6, 0};
  return NewWall2Rec(&rec, &a, &b);
}

// The cut at x = 2 lies a third of the way along the band, so its width there is 0.2 + (0.8 - 0.2)
// * 2 / 6 = 0.4. Both pieces must have that width at the cut and keep the old widths at their
// outer ends.
TEST_F(SplitCommand, Wall2BandIsCutWithItsWidthsInterpolatedAndUndoneByteForByte) {
  const int32_t w = AddTaperedWall2();
  ASSERT_GT(w, 0);
  ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
  FixCheckSums();
  const std::vector<char> oldRec = RecBytes(kWall2Type, w);

  Split(LineSeg{{2, -3}, {2, 3}}, Coord{5, 1});

  EXPECT_LT(State(kWall2Type, w), 0);
  std::vector<int32_t> pieces;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    if (State(kWall2Type, i) > 0) pieces.push_back(i);
  }
  ASSERT_EQ(pieces.size(), 2u);
  // The piece at the old begin has the lower index, so pieces[0] ends at the cut and pieces[1]
  // starts there.
  const Wall2* first = R<Wall2>(kWall2Type, pieces[0]);
  const Wall2* second = R<Wall2>(kWall2Type, pieces[1]);
  EXPECT_EQ(first->endC.x, 2.0);
  EXPECT_EQ(second->begC.x, 2.0);
  EXPECT_NEAR(first->endThick, 0.4, 1e-12) << "the width at the cut follows the taper";
  EXPECT_NEAR(second->begThick, 0.4, 1e-12);
  EXPECT_NEAR(second->endThick, 0.8, 1e-12);
  // Each piece's outline is its own band.
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ASSERT_TRUE(ReadPolyMemo(second->baseOutline.poly, &pts, &ends, &arcs));
  double minX = 1e9, maxX = -1e9;
  for (size_t i = 1; i < pts.size(); ++i) {
    minX = std::min(minX, pts[i].x);
    maxX = std::max(maxX, pts[i].x);
  }
  // The outline must reach from the cut to the old end and no further. A copy of the old outline
  // would start at x = 0.
  EXPECT_NEAR(minX, 2.0, 1e-9);
  EXPECT_NEAR(maxX, 6.0, 1e-9);
  EXPECT_EQ(Selected(kWall2Type), std::vector<int32_t>{pieces[1]}) << "the piece on the side point's side";

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(RecBytes(kWall2Type, w), oldRec);
}

// This wall is described by its polygon, a 6 by 1 rectangle, instead of by two widths. The cut
// goes through the polygon, and each piece then needs a reference edge that exists in its own
// outline.
TEST_F(SplitCommand, PolygonalWall2IsCutAlongTheLineAndItsPiecesKeepAReferenceEdge) {
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.height = 3.0;
  rec.forwardFlag = 1;
  rec.outlineKind = 2;
  rec.refFaceVertex = 1;
  rec.faceVertex1 = 1;
  rec.faceVertex2 = 3;
  std::vector<Coord> pts{{0, 0}, {0, 0}, {6, 0}, {6, 1}, {0, 1}, {0, 0}};
  const int32_t ends[2] = {0, 5};
  const int32_t block = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(block, pts.data(), ends, nullptr, 5, 1, 0));
  const int32_t w = AddElem(kWall2Type);
  rec.baseOutline.poly = block;
  rec.baseOutline.pointCount = 5;
  rec.baseOutline.contourCount = 1;
  rec.begC = {0, 0};
  rec.endC = {6, 0};
  // The whole record is overwritten on the next line, so the unique id given by AddElem is put
  // into rec first.
  rec.head.unId = R<Wall2>(kWall2Type, w)->head.unId;
  std::memcpy(GetElemRec(kWall2Type, w), &rec, sizeof rec);
  ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
  FixCheckSums();
  const std::vector<char> oldRec = RecBytes(kWall2Type, w);

  Split(LineSeg{{2, -3}, {2, 3}}, Coord{5, 0.5});

  EXPECT_LT(State(kWall2Type, w), 0);
  std::vector<int32_t> pieces;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    if (State(kWall2Type, i) > 0) pieces.push_back(i);
  }
  ASSERT_EQ(pieces.size(), 2u);
  for (int32_t p : pieces) {
    const Wall2* piece = R<Wall2>(kWall2Type, p);
    std::vector<Coord> c;
    std::vector<int32_t> e;
    std::vector<PolyArc> a;
    ASSERT_TRUE(ReadPolyMemo(piece->baseOutline.poly, &c, &e, &a));
    const int32_t n = static_cast<int32_t>(c.size()) - 1;
    ASSERT_GE(piece->refFaceVertex, 1);
    // The reference edge runs from this vertex to the next one. n is the closing point, so the
    // start has to stay below it for refFaceVertex + 1 to be a valid index.
    ASSERT_LT(piece->refFaceVertex, n);
    // The reference edge is the piece's edge from its reference start.
    EXPECT_EQ(piece->begC.x, c[static_cast<size_t>(piece->refFaceVertex)].x);
    EXPECT_EQ(piece->endC.x, c[static_cast<size_t>(piece->refFaceVertex + 1)].x);
    // The old reference started at vertex 1, on the edge along y = 0. Both pieces contain part of
    // that edge and must use it, not the new edge at the cut.
    EXPECT_EQ(piece->begC.y, 0.0) << "the bottom face, which carried the reference, keeps it";
  }
  const std::vector<int32_t> sel = Selected(kWall2Type);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_NEAR(R<Wall2>(kWall2Type, sel[0])->box3D.xMax, 6.0, 1e-9) << "the piece on the side point's side";

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(RecBytes(kWall2Type, w), oldRec);
}

// A spline picked with the first click serves as the reference, in the same way as the arc above:
// one point for the pick, then the side point. The wall at x = 1 meets the spline at (1, 2).
TEST_F(SplitCommand, ASplinePickedAsTheReferenceCutsAWallWhereItCrossesIt) {
  // A straight open spline along y = 2 from x = -5 to 5, and an upright wall across it.
  const int32_t spline = AddElem(kSplineType);
  // Spline points start at index 0, so there is no unused slot in front of them as there is in the
  // polygon arrays.
  const std::vector<Coord> pts{{-5, 2}, {0, 2}, {5, 2}};
  const std::vector<SplineDir> dirs{{0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  const int32_t bez = NewBezierMemoInd();
  ASSERT_TRUE(PutBezierMemoPtrs(bez, pts.data(), dirs.data(), 3 * sizeof(Coord), 3 * sizeof(SplineDir)));
  R<Spline>(kSplineType, spline)->bezier = bez;
  const int32_t wall = AddWallAt({1, 0}, {1, 6});
  R<Wall>(kWallType, wall)->dirY = 1;
  ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
  FixCheckSums();
  CursorHit() = SelItem{9, 0, 1, spline};  // the click on its second segment
  CursorTrack().snapCode = 2;
  pointscript::Give(Coord{3, 2});
  pointscript::Give(Coord{1, 5});  // the side point above the spline
  DoEditMenu(18, false);
  pointscript::Pending().clear();
  CursorHit() = SelItem{};
  EXPECT_LT(State(kWallType, wall), 0) << "the wall is cut where the spline crosses it";
  const std::vector<int32_t> walls = Selected(kWallType);
  ASSERT_EQ(walls.size(), 1u);
  // The side point (1, 5) lies above the spline, so the kept piece runs from the crossing at y = 2
  // to the wall's old end at y = 6.
  EXPECT_NEAR(R<Node>(kNodeType, R<Wall>(kWallType, walls[0])->begNode)->pos.y, 2.0, 1e-6)
      << "the piece above the spline stays selected";
  EXPECT_NEAR(R<Node>(kNodeType, R<Wall>(kWallType, walls[0])->endNode)->pos.y, 6.0, 1e-9);
}

// The line x = 1 cuts the 4 by 2 fill into pieces 1 and 3 wide. The old area text would be wrong
// for both, so each piece needs a note of its own and a call to recompute its text.
TEST_F(SplitCommand, FillPiecesShowTheirOwnArea) {
  const int32_t fill = AddElem(kHatchType);
  std::vector<Coord> pts{{0, 0}, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
  const int32_t ends[2] = {0, 5};
  const int32_t block = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(block, pts.data(), ends, nullptr, 5, 1, 0));
  const int32_t note = AddElem(kNoteType);
  Hatch* h = R<Hatch>(kHatchType, fill);
  h->poly.poly = block;
  h->poly.pointCount = 5;
  h->poly.contourCount = 1;
  h->areaNote = note;
  // The link goes both ways: the fill names its note, and the note names the fill as its owner.
  R<Note>(kNoteType, note)->owner = fill;
  R<Note>(kNoteType, note)->ownerKind = 3;
  ASSERT_EQ(AppendSelElem(kHatchType, fill, 1), 0);
  FixCheckSums();
  std::vector<int32_t> areaTexts;
  const EditDimProcs saved = GetEditDimProcs();
  EditDimProcs procs = saved;
  // The replacement procedure captures nothing, so it reaches this test's list through a static
  // pointer.
  static std::vector<int32_t>* seen = nullptr;
  seen = &areaTexts;
  procs.updHatchAreaText = [](int32_t hatch) { seen->push_back(hatch); };
  SetEditDimProcs(procs);

  Split(LineSeg{{1, -1}, {1, 3}}, Coord{3, 1});
  // The saved procedures go back right after the command, so the replacement does not outlast the
  // list it writes to.
  SetEditDimProcs(saved);

  std::vector<int32_t> pieces;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    if (State(kHatchType, i) > 0) pieces.push_back(i);
  }
  ASSERT_EQ(pieces.size(), 2u);
  // The order of the calls does not matter, so the list is sorted to match the rising order of
  // pieces. The exact comparison also fails if a piece is recomputed twice.
  std::sort(areaTexts.begin(), areaTexts.end());
  EXPECT_EQ(areaTexts, pieces) << "each piece's area text is recomputed";
  for (int32_t p : pieces) {
    const Hatch* piece = R<Hatch>(kHatchType, p);
    ASSERT_GT(piece->areaNote, 0);
    EXPECT_NE(piece->areaNote, note) << "each piece has its own area text";
    const Coord at = R<Note>(kNoteType, piece->areaNote)->pos;
    EXPECT_NEAR(at.x, piece->textPt.x, 1e-12);
    // Both pieces span y = 0 to 2, so their centres share y = 1. Their x differs and is compared
    // with the piece's own text point.
    EXPECT_NEAR(at.y, 1.0, 1e-12) << "the area text stands at the piece's centre";
  }
}

// Unlike the Split command, this one needs no selection and no reference line: the wall comes from
// the cursor's hit and the cut from a single point.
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
  // The pieces run from 0 to 2 and from 2 to 6. The ends are sorted first, so the check does not
  // depend on which piece was stored first.
  EXPECT_EQ(ends, (std::vector<double>{2, 6}));
  // Nothing hit: a beep and no change.
  CursorHit() = SelItem{};
  // The earlier part of the test may have beeped, so counting starts again before the command that
  // must beep once.
  tb::ResetSysBeepCount();
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  pointscript::Give(Coord{9, 9});
  DoSplitWallCmd();
  pointscript::Pending().clear();
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), walls);
}

// Two ways for the command to end early: nothing is selected, or the user cancels instead of
// giving the first point. In both cases the number of undo steps must stay the same, so not even
// an empty step is left behind.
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
