// Polygon edits by the element tools, driven through the nested point input with scripted points:
// the moves that merge vertices (a triangle left, a contour gone with a beep), the first vertex and
// its closing point, edges straightened, curved and split, offsets, the element replaced by a new
// record that undo takes back, the selection's vertex marks following inserted vertices, and the
// gates of tools that have no action.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/poly_edit_installs.h"
#include "edit/undo_redo.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/point_script.h"
#include "tools/poly_blocks.h"
#include "tools/poly_edge_offset.h"
#include "tools/poly_edit_state.h"
#include "tools/poly_elem_edit.h"
#include "tools/tool_dispatch.h"
#include "tools/poly_input.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"

namespace poly_elem_edit_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;
constexpr double kPi = 3.14159265358979323846;

// Slot 0 is unused and the first point is repeated at the end, so vertex numbers in the tests
// start at 1 and a contour of four corners has five points.
PolyBufs MakePoly(const std::vector<std::vector<Coord>>& contours, const std::vector<PolyArc>& arcs = {}) {
  PolyBufs p;
  for (const std::vector<Coord>& c : contours) {
    p.coords.insert(p.coords.end(), c.begin(), c.end());
    p.coords.push_back(c.front());
    p.ends.push_back(p.PointCount());
  }
  p.arcs = arcs;
  return p;
}

// A signed sum from entry 1 on: a clockwise contour counts as negative, so a hole turning against
// its outline is subtracted.
double Area(const PolyBufs& p) {
  double s = 0.0;
  std::vector<double> a = ContourAreas(p);
  for (size_t i = 1; i < a.size(); ++i) s += a[i];
  return s;
}

// Counter-clockwise, area 10000. Vertex 3 is the corner (200, 200) that the vertex tests drag, and
// vertex 5 is the closing copy of vertex 1.
const std::vector<Coord> kSquare{{100, 100}, {200, 100}, {200, 200}, {100, 200}};

}  // namespace

class PolyElemEditTest : public UndoFixture {
 protected:
  // The window must be open before SetCurWin, which takes whatever window is in front. The tool
  // code is set last, so that each test starts with the slab tool whatever the resets before it
  // did; tests of other elements change it themselves.
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(9);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDispatch();
    InstallProbeDrawers();
    ResetPromptStack();
    InitMemoHeap();
    InstallPolyEditHooks();
    InstallPolyElemEdit();
    ResetPolyEditChoices();
    SetToolCode(9);
  }
  // Points left in the script are dropped first, so none reaches a later input. The current window
  // is cleared before the window is closed, or it would point to a disposed one, and the base
  // fixture goes last, as it was set up first.
  void TearDown() override {
    Pending().clear();
    SetToolCode(0);
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    window_.Close();
    ResetToolDispatch();
    UndoFixture::TearDown();
  }

  // A live slab on layer 1 with the polygon, selected (the entry marks vertex `mark` when not 0).
  static int32_t Slab(const std::vector<std::vector<Coord>>& contours, const std::vector<PolyArc>& arcs = {},
                      int16_t mark = 0) {
    // The record is made before its polygon, and the selection entry last, once the slab is
    // complete.
    const int32_t ind = AddRecord(kCeilType, 1);
    Ceil* c = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, ind));
    c->head.layer = 1;
    c->poly = NewPolySub(contours, arcs);
    AppendSelEntry(11, ind, mark != 0 ? mark : 1);
    // The new entry is the last one, so the list count is its index. With inHole set, the entry's
    // part is read as a marked vertex that later edits must renumber.
    if (mark != 0) GetSelItemPtr(SelListCount())->inHole = 1;
    return ind;
  }
  // The record is looked up by index on every call, so the result reflects the table as it is
  // after the edit. A failed read is reported but does not stop the test.
  static PolyBufs PolyOf(int32_t ind) {
    PolyBufs p;
    EXPECT_TRUE(ReadPolyBufs(reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, ind))->poly, &p));
    return p;
  }
  // An edit adds a new record and leaves the old one in the table with a state of 0 or below, so
  // the live slab has to be searched for. The result is 0 when none is live, and a second live
  // slab is reported as a failure.
  static int32_t LiveSlab() {
    int32_t live = 0;
    for (int32_t i = 1; i <= GetElemCount(kCeilType, nullptr, false); ++i) {
      if (GetElemRec(kCeilType, i)->state > 0) {
        EXPECT_EQ(live, 0) << "two live slabs";
        live = i;
      }
    }
    return live;
  }
  static PolyBufs PolyOf2(const PolySubRec& sub) {
    PolyBufs p;
    EXPECT_TRUE(ReadPolyBufs(sub, &p));
    return p;
  }
  // For ToolActOnElem the part is the vertex that was hit; for ToolActOnEdge it is the vertex at
  // which the edge ends, so part 3 names the edge from 2 to 3.
  static SelItem Hit(int32_t ind, int16_t part) { return SelItem{11, 0, part, ind}; }
  // DoUndoRedo takes the position by pointer, so it gets a local copy of the log's own; -1 steps
  // back.
  static void Undo() {
    int32_t pos = CurUndoLog().position;
    DoUndoRedo(-1, &pos);
  }

  pointscript::PlanInputWindow window_;
};

// The result says what a merge leaves: 0 no merge, 1 the outer loop stays, 2 the run between the
// two vertices stays, 3 nothing with an area stays. In the hexagon both loops reach 6.4 from (4,
// 5), which gives 2; with the corner at (-6, 4) the outer loop reaches about 10, which gives 1.
TEST(PolyElemEditSteps, VertexMovesOntoOtherVerticesAreClassified) {
  struct Case {
    const char* name;
    std::vector<Coord> contour;  // closing point included
    int32_t v;
    Coord to;
    int16_t want;
  };
  const std::vector<Coord> sq{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  const std::vector<Coord> hex{{0, 0}, {4, -1}, {8, 0}, {8, 4}, {4, 5}, {0, 4}, {0, 0}};
  const std::vector<Coord> wide{{0, 0}, {4, -1}, {8, 0}, {8, 4}, {4, 5}, {-6, 4}, {0, 0}};
  const std::vector<Case> cases = {
      {"onto nothing", sq, 1, {5, 1}, 0},
      {"onto the next neighbour", sq, 1, {4, 4}, 1},
      {"onto the previous neighbour", sq, 1, {0, 0}, 1},
      {"onto the diagonal", sq, 2, {0, 0}, 3},
      // Both loops reach as far from the merged point: the run between the two is kept.
      {"hexagon onto the opposite vertex", hex, 1, {4, 5}, 2},
      {"hexagon with a far outer loop", wide, 1, {4, 5}, 1},
  };
  for (const Case& c : cases) {
    std::vector<Coord> pts = c.contour;
    // The vertex is put in its new place before the call, so the routine finds the merge by
    // comparing points. Indexes here start at 0, unlike in the polygon buffers.
    pts[c.v] = c.to;
    bool arcs[8] = {};
    int32_t first = -1, last = -1;
    EXPECT_EQ(ClassifyVertexMove(pts.data(), static_cast<int32_t>(pts.size()), c.v, arcs, &first, &last), c.want)
        << c.name;
  }
}

TEST(PolyElemEditSteps, SquareVertexOntoNeighbourLeavesATriangleAndOntoTheDiagonalRemovesTheContour) {
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}});
  int16_t kind = -1;
  int32_t first = 0, last = 0;
  // Vertex 2 lands on vertex 3 and the two become one, leaving (0, 0), (4, 4), (0, 4) and the
  // closing point. The shift of -1 tells the caller that the vertices behind moved down by one.
  MoveVertexInPoly(&p, 2, {4, 4}, &kind, &first, &last);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(p.PointCount(), 4);
  EXPECT_NEAR(Area(p), 8.0, 1e-12);
  EXPECT_EQ(VertexShift(), -1);

  // The first contour folds onto its diagonal and has no area left. Its five points go, and the
  // triangle behind it becomes contour 1, with its end moving from 9 to 4.
  PolyBufs q = MakePoly({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{10, 10}, {11, 10}, {11, 11}}});
  const int32_t beeps = tb::GetSysBeepCount();
  DropVertexMark() = 0;
  MoveVertexInPoly(&q, 1, {4, 4}, &kind, &first, &last);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(q.ContourCount(), 1);
  EXPECT_EQ(q.PointCount(), 4);
  EXPECT_EQ(q.ends[1], 4);
  EXPECT_EQ(DropVertexMark(), 1);
  // The mark and the shift are shared state and no fixture resets them here, so they are put back
  // by hand.
  DropVertexMark() = 0;
  VertexShift() = 0;
}

TEST(PolyElemEditSteps, MovingTheFirstVertexMovesTheClosingPoint) {
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}});
  int16_t kind = -1;
  int32_t first = 0, last = 0;
  // The first vertex is stored twice, as points 1 and 5; both must move or the contour would no
  // longer be closed.
  MoveVertexInPoly(&p, 1, {-1, -1}, &kind, &first, &last);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(p.coords[5].x, -1);
  EXPECT_EQ(p.coords[5].y, -1);
}

TEST(PolyElemEditSteps, EdgesAreSplitCurvedAndStraightened) {
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, {{3, 4, kPi / 2}});
  // The new point becomes vertex 2, so the points from the old 2 on move up by one and the arc
  // from 3 to 4 now runs from 4 to 5.
  InsertPolyVertex(&p, 2, {2, -1});  // into the edge from 1 to 2
  EXPECT_EQ(p.PointCount(), 6);
  EXPECT_EQ(p.ends[1], 6);
  ASSERT_EQ(p.ArcCount(), 1);
  EXPECT_EQ(p.arcs[0].begInd, 4);  // the arc after the insertion moved up
  // EdgeHasArc takes the vertex where the edge begins, while StraightenEdge and SetEdgeArc take
  // the one where it ends: the same arc is 4 here and 5 when it is straightened.
  EXPECT_TRUE(EdgeHasArc(p, 4));
  EXPECT_TRUE(VertexTouchesArc(p, 5));
  StraightenEdge(&p, 5);
  EXPECT_EQ(p.ArcCount(), 0);
  ASSERT_TRUE(SetEdgeArc(&p, 4, {5, 2}));  // the edge from (4, 0) to (4, 4) through (5, 2)
  ASSERT_EQ(p.ArcCount(), 1);
  EXPECT_EQ(p.arcs[0].begInd, 3);
  EXPECT_GT(p.arcs[0].arcAng, 0.0);
  // A point on the chord gives no circle, so the call returns false and the arc set before stays.
  EXPECT_FALSE(SetEdgeArc(&p, 4, {4, 2}));  // three points on a line
  EXPECT_EQ(p.ArcCount(), 1);
}

TEST_F(PolyElemEditTest, VertexMoveReplacesTheSlabAndUndoBringsTheOldOneBack) {
  const int32_t old = Slab({kSquare});
  // The point is queued before the tool is called, because the tool waits for its input inside
  // that call and returns when the edit is finished.
  Give({250, 250});
  ToolActOnElem(Hit(old, 3));  // a plain click: the remembered choice, move the vertex
  const int32_t now = LiveSlab();
  // The edit goes into a new record behind the old one, so the index must be higher. The old
  // record stays in the table with its polygon, which is how undo can bring it back.
  ASSERT_GT(now, old);
  PolyBufs p = PolyOf(now);
  EXPECT_EQ(p.coords[3].x, 250);
  EXPECT_EQ(p.coords[3].y, 250);
  EXPECT_EQ(EditedItem().index, now);
  // The selection passed to the new slab.
  ASSERT_EQ(SelListCount(), 1);
  EXPECT_EQ(GetSelItemPtr(1)->index, now);
  Undo();
  EXPECT_EQ(LiveSlab(), old);
  EXPECT_EQ(PolyOf(old).coords[3].x, 200);
}

TEST_F(PolyElemEditTest, CancelledInputChangesNothingAndLogsNothing) {
  const int32_t old = Slab({kSquare});
  // The log position is taken before the cancelled input; an equal position afterwards shows that
  // no step was recorded.
  const int32_t pos = CurUndoLog().position;
  Cancel();
  ToolActOnElem(Hit(old, 2));
  EXPECT_EQ(LiveSlab(), old);
  EXPECT_EQ(CurUndoLog().position, pos);
}

TEST_F(PolyElemEditTest, EdgeChoiceOneStraightensACurvedEdgeWithoutAPoint) {
  const int32_t old = Slab({kSquare}, {{2, 3, kPi / 2}});
  // On a curved edge this choice needs no input, so no point is queued. The arc is removed and the
  // five points stay.
  PolyEditEdgeChoice() = 1;
  ToolActOnEdge({210, 150}, Hit(old, 3));  // the edge that ends at vertex 3
  const int32_t now = LiveSlab();
  ASSERT_NE(now, old);
  PolyBufs p = PolyOf(now);
  EXPECT_EQ(p.ArcCount(), 0);
  EXPECT_EQ(p.PointCount(), 5);
}

TEST_F(PolyElemEditTest, EdgeChoiceOneReleasedOnTheClickInsertsTheVertexAndMovesTheMarks) {
  const int32_t old = Slab({kSquare}, {}, 3);  // the selection marks vertex 3
  PolyEditEdgeChoice() = 1;
  // On a straight edge the same choice asks for a point. A point equal to the click puts a new
  // vertex there instead of curving the edge.
  Give({150, 100});
  ToolActOnEdge({150, 100}, Hit(old, 2));  // on the edge from vertex 1 to 2
  const int32_t now = LiveSlab();
  ASSERT_NE(now, old);
  PolyBufs p = PolyOf(now);
  ASSERT_EQ(p.PointCount(), 6);
  EXPECT_EQ(p.coords[2].x, 150);
  EXPECT_EQ(p.coords[2].y, 100);
  ASSERT_EQ(SelListCount(), 1);
  EXPECT_EQ(GetSelItemPtr(1)->index, now);
  // The new vertex takes number 2, in front of the marked one, so the mark must go from 3 to 4 to
  // stay on the corner (200, 200).
  EXPECT_EQ(GetSelItemPtr(1)->part, 4);  // the marked vertex moved up by one
  EXPECT_NE(GetSelItemPtr(1)->inHole, 0);
}

TEST_F(PolyElemEditTest, VertexOntoTheDiagonalRemovesTheOnlyContourAndTheSlab) {
  const int32_t old = Slab({kSquare});
  const int32_t beeps = tb::GetSysBeepCount();
  // Vertex 1 dropped on vertex 3 folds the square flat. With no other contour to keep, no
  // replacement is made and the slab itself goes, so the search for a live one finds 0.
  Give({200, 200});
  ToolActOnElem(Hit(old, 1));
  EXPECT_GE(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(LiveSlab(), 0);
}

TEST_F(PolyElemEditTest, EdgeOffsetMovesTheEdgeOut) {
  const int32_t old = Slab({kSquare});
  PolyEditEdgeChoice() = 3;
  // The point sets the distance by how far it lies from the edge: 240 - 200 is 40, so the slab
  // becomes 140 by 100.
  Give({240, 150});  // 40 out from the edge x = 200
  ToolActOnEdge({200, 150}, Hit(old, 3));
  const int32_t now = LiveSlab();
  ASSERT_NE(now, old);
  EXPECT_NEAR(Area(PolyOf(now)), 140.0 * 100.0, 1e-6);
}

TEST_F(PolyElemEditTest, ContourOffsetInwardPastItsMiddleIsRejected) {
  const int32_t old = Slab({kSquare});
  // Choice 7 moves the whole contour. Opposite sides of the square are 100 apart and meet after 50
  // inward, so a larger distance turns it inside out; the rejected edit must leave the same record
  // live.
  PolyEditVertexChoice() = 7;
  Give({100, 100});
  ToolActOnElem(Hit(old, 2));  // from vertex 2: the edge from 1 to 2, moved 100 inward
  EXPECT_EQ(LiveSlab(), old);
}

TEST_F(PolyElemEditTest, ToolsWithoutAnActionOpenNoUndoStep) {
  const int32_t old = Slab({kSquare});
  struct Case {
    int16_t tool;
    int16_t part;
  };
  for (const Case& c : std::vector<Case>{{4, 1}, {7, 1}, {8, 1}, {14, 1}, {17, 1}, {21, 1}, {22, 1}, {24, 1},
                                         {6, 6}, {6, 21}, {5, 6}, {13, 0}}) {
    SetToolCode(c.tool);
    // Both numbers are compared, because a step opened and left empty could show in the count as
    // well as in the position. No point is queued, since these combinations are expected to return
    // before asking for one.
    const int32_t pos = CurUndoLog().position, count = CurUndoLog().count;
    ToolActOnElem(SelItem{11, 0, c.part, old});
    EXPECT_EQ(CurUndoLog().position, pos) << c.tool;
    EXPECT_EQ(CurUndoLog().count, count) << c.tool;
  }
  EXPECT_EQ(LiveSlab(), old);
}

TEST_F(PolyElemEditTest, AContourDrawnInsideASelectedSlabBecomesAHole) {
  const int32_t old = Slab({kSquare});
  GetToolMethods().slabMethod = 1;
  PolyCloseTolerance() = 3;
  // The click at (120, 120) is the first corner and the four points continue from it. The last
  // falls on the start again, within the closing tolerance, which ends the contour as a square of
  // 30 by 30.
  for (Coord p : {Coord{150, 120}, Coord{150, 150}, Coord{120, 150}, Coord{120, 120}}) Give(p);
  ToolActInPoly({120, 120}, Hit(old, 1));
  Pending().clear();
  const int32_t now = LiveSlab();
  ASSERT_NE(now, old);
  PolyBufs p = PolyOf(now);
  EXPECT_EQ(p.ContourCount(), 2);
  // The absolute value is taken because the turning sense of the hole is not what is checked here;
  // its size of 900 is.
  EXPECT_NEAR(std::fabs(ContourAreas(p)[2]), 900.0, 1e-6);
  Undo();
  EXPECT_EQ(LiveSlab(), old);
}

TEST_F(PolyElemEditTest, TheRoomToolInsideASelectedRoomDoesNothingWithTheAutomaticMethod) {
  SetToolCode(19);
  GetToolMethods().roomMethod = 1;
  const int32_t room = AddRecord(kRoomType, 1);
  reinterpret_cast<Room*>(GetElemRec(kRoomType, room))->poly = NewPolySub({kSquare});
  // The log is read after the room has been set up, so that any change found below comes from the
  // tool.
  const int32_t pos = CurUndoLog().position, count = CurUndoLog().count;
  ToolActInPoly({150, 150}, SelItem{47, 0, 1, room});
  EXPECT_EQ(CurUndoLog().position, pos);
  EXPECT_EQ(CurUndoLog().count, count);
  GetToolMethods().roomMethod = 0;
}

TEST_F(PolyElemEditTest, ReplacedRoomKeepsItsNameParametersAndTheDataOfTheVerticesThatStay) {
  SetToolCode(19);
  const int32_t old = AddRecord(kRoomType, 1);
  Room* r = reinterpret_cast<Room*>(GetElemRec(kRoomType, old));
  r->head.layer = 1;
  std::strcpy(r->idText, "R-12");
  r->poly = NewPolySub({kSquare});
  tb::Handle pars = nullptr;
  int32_t parCount = 0;
  ASSERT_TRUE(MakeAbParHeader(&pars, &parCount));
  const int32_t addPar = NewPolyMemoInd();
  ASSERT_TRUE(PutAddParMemo(addPar, &pars, true));
  // Room data take 32 bytes a point: an unused slot 0, four vertices and the closing point make
  // six slots, while the count passed with them is 5.
  std::vector<uint8_t> data(6 * 32, 0);
  data[2 * 32] = 7;  // a reference kind on vertex 2, which stays
  data[3 * 32] = 7;  // and on vertex 3, which is moved off every wall
  const int32_t roomData = NewPolyMemoInd();
  ASSERT_TRUE(PutRoomDataMemoFrom(roomData, data.data(), 5));
  // The record is looked up again after the memo blocks are made, so no pointer is kept across
  // calls that allocate.
  r = reinterpret_cast<Room*>(GetElemRec(kRoomType, old));
  r->addPar = addPar;
  r->roomData = roomData;
  AppendSelEntry(47, old, 1);
  Give({250, 250});
  ToolActOnElem(SelItem{47, 0, 3, old});
  int32_t now = 0;
  // The old record is still in the table but no longer live, so the search goes by state; the last
  // live room found is the replacement.
  for (int32_t i = 1; i <= GetElemCount(kRoomType, nullptr, false); ++i) {
    if (GetElemRec(kRoomType, i)->state > 0) now = i;
  }
  ASSERT_GT(now, old);
  const Room* n = reinterpret_cast<const Room*>(GetElemRec(kRoomType, now));
  EXPECT_STREQ(n->idText, "R-12");
  EXPECT_GT(n->addPar, 0);
  // The new room must have its own copy of the parameters. Sharing the block would tie it to the
  // old record, which undo may bring back.
  EXPECT_NE(n->addPar, addPar);
  tb::Handle h = nullptr;
  ASSERT_TRUE(GetRoomDataMemo(n->roomData, &h));
  ASSERT_EQ(tb::GetHandleSize(h), 6 * 32);
  // Vertex 2 kept its place, so its 32 bytes are carried over, starting with the 7.
  EXPECT_EQ(static_cast<uint8_t>((*h)[2 * 32]), 7);
  // The moved vertex takes its references from the walls at its new place: there are none.
  for (int i = 3 * 32; i < 4 * 32; ++i) EXPECT_EQ((*h)[i], 0) << "byte " << i;
  KillHandle(&h);
}

TEST_F(PolyElemEditTest, ReplacedFillTakesACopyOfItsAreaTextWithItsPlaceAndAngle) {
  SetToolCode(20);
  const int32_t old = AddRecord(kHatchType, 1);
  const int32_t note = AddRecord(kNoteType, 1);
  Note* t = reinterpret_cast<Note*>(GetElemRec(kNoteType, note));
  // The fill and its text refer to each other: the note's owner is the fill and the fill's
  // areaNote is the note. A replacement must renew both links.
  t->pos = Coord{150, 150};
  t->angle = 0.5;
  t->owner = old;
  Hatch* f = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, old));
  f->head.layer = 1;
  f->poly = NewPolySub({kSquare});
  f->areaNote = note;
  AppendSelEntry(22, old, 1);
  Give({250, 250});
  ToolActOnElem(SelItem{22, 0, 3, old});
  int32_t now = 0;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    if (GetElemRec(kHatchType, i)->state > 0) now = i;
  }
  ASSERT_GT(now, old);
  const Hatch* n = reinterpret_cast<const Hatch*>(GetElemRec(kHatchType, now));
  ASSERT_GT(n->areaNote, 0);
  // A copy is expected, with its owner set to the new fill, so that the old fill keeps its own
  // note for undo. Place and angle are carried over unchanged although the polygon has grown.
  EXPECT_NE(n->areaNote, note);
  const Note* nt = reinterpret_cast<const Note*>(GetElemRec(kNoteType, n->areaNote));
  EXPECT_EQ(nt->owner, now);
  EXPECT_EQ(nt->pos.x, 150);
  EXPECT_EQ(nt->angle, 0.5);
}

TEST_F(PolyElemEditTest, PolygonWall2VertexMovesWithTheWallToolAndBandsAreLeftAlone) {
  SetToolCode(3);
  const int32_t wall = AddRecord(kWall2Type, 1);
  Wall2* w = reinterpret_cast<Wall2*>(GetElemRec(kWall2Type, wall));
  w->head.state = 1;
  w->head.layer = 1;
  // An outlineKind of 2 gives the Wall2 a free polygon, which the vertex edit accepts; the band
  // further down has 0 and is refused.
  w->outlineKind = 2;
  w->refFaceVertex = 1;
  w->faceVertex1 = 1;
  w->faceVertex2 = 3;
  w->baseOutline = NewPolySub({kSquare});
  AppendSelEntry(56, wall, 1);
  Give({250, 250});
  ToolActOnElem(SelItem{56, 0, 3, wall});
  int32_t now = 0;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    if (GetElemRec(kWall2Type, i)->state > 0) now = i;
  }
  ASSERT_GT(now, wall);
  const Wall2* n = reinterpret_cast<const Wall2*>(GetElemRec(kWall2Type, now));
  PolyBufs p;
  ASSERT_TRUE(ReadPolyBufs(n->baseOutline, &p));
  EXPECT_EQ(p.coords[3].x, 250);
  // The move adds and removes no vertex, so the face vertices must keep their numbers.
  EXPECT_EQ(n->faceVertex2, 3);
  // A band along its reference line has no polygon to edit.
  const int32_t band = AddRecord(kWall2Type, 1);
  Wall2* b = reinterpret_cast<Wall2*>(GetElemRec(kWall2Type, band));
  b->head.layer = 1;
  b->outlineKind = 0;
  b->baseOutline = NewPolySub({kSquare});
  // A replaced Wall2 would add a record, so an unchanged count shows that the band was left alone.
  // It is given a polygon all the same, which makes outlineKind the reason for the refusal.
  const int32_t count = GetElemCount(kWall2Type, nullptr, false);
  ToolActOnElem(SelItem{56, 0, 3, band});
  EXPECT_EQ(GetElemCount(kWall2Type, nullptr, false), count);
}

// The Wall2 that takes the edited polygon keeps the old one's door, as a copy of its own: the old
// record's door goes with it when it is removed.
TEST_F(PolyElemEditTest, AWall2WhosePolygonIsEditedKeepsItsDoor) {
  SetToolCode(3);
  const int32_t wall = AddRecord(kWall2Type, 1);
  const int32_t helper = AddWall();
  // The door is made on an ordinary wall and then handed over: the helper's link is cleared, so
  // that just one owner refers to the door.
  const int32_t door = AddOpening(helper, 1);
  R<Wall>(kWallType, helper)->firstDoor = 0;
  Wall2* w = reinterpret_cast<Wall2*>(GetElemRec(kWall2Type, wall));
  w->head.state = 1;
  w->head.layer = 1;
  w->outlineKind = 2;
  w->refFaceVertex = 1;
  w->faceVertex1 = 1;
  w->faceVertex2 = 3;
  w->baseOutline = NewPolySub({kSquare});
  w->firstDoor = door;
  // The door's owner link is the negative of the index when the owner is a Wall2; the copied door
  // must point to the new one in the same way.
  R<Wind>(kDoorType, door)->ownerLink = -wall;
  AppendSelEntry(56, wall, 1);
  Give({250, 250});
  ToolActOnElem(SelItem{56, 0, 3, wall});
  int32_t now = 0;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    if (GetElemRec(kWall2Type, i)->state > 0) now = i;
  }
  ASSERT_GT(now, wall);
  const int32_t newDoor = R<Wall2>(kWall2Type, now)->firstDoor;
  ASSERT_GT(newDoor, 0);
  EXPECT_NE(newDoor, door);
  EXPECT_GT(GetElemRec(kDoorType, newDoor)->state, 0) << "the new Wall2's door is live";
  EXPECT_EQ(R<Wind>(kDoorType, newDoor)->ownerLink, -now);
  EXPECT_LE(GetElemRec(kDoorType, door)->state, 0) << "the old door went with the old Wall2";
  // Counting the live doors catches what the two checks above would miss, such as a second copy
  // left behind by the edit.
  int32_t liveDoors = 0;
  for (int32_t i = 1; i <= GetElemCount(kDoorType, nullptr, false); ++i) liveDoors += GetElemRec(kDoorType, i)->state > 0 ? 1 : 0;
  EXPECT_EQ(liveDoors, 1);
}

TEST_F(PolyElemEditTest, AnOffsetThatCutsTheSlabInTwoMakesThePieceASlabWithItsOwnLabel) {
  // A U: its inner base edge (ending at vertex 6) pushed down through the base cuts the arms apart.
  const int32_t old = Slab({{{100, 100}, {200, 100}, {200, 160}, {180, 160}, {180, 120}, {120, 120}, {120, 160},
                             {100, 160}}});
  const int32_t label = AddRecord(kLabelType, 1);
  Label* l = reinterpret_cast<Label*>(GetElemRec(kLabelType, label));
  l->owner = old;
  l->pointerPt1 = Coord{150, 110};
  reinterpret_cast<Ceil*>(GetElemRec(kCeilType, old))->label = label;
  PolyEditEdgeChoice() = 3;
  // The inner base edge lies at y = 120 and the base at 100, so the point at y = 80 asks for 40
  // down through a body 20 thick. That leaves two arms of 20 by 60, each with an area of 1200.
  Give({150, 80});
  ToolActOnEdge({150, 120}, Hit(old, 6));
  std::vector<int32_t> live;
  for (int32_t i = 1; i <= GetElemCount(kCeilType, nullptr, false); ++i) {
    if (GetElemRec(kCeilType, i)->state > 0) live.push_back(i);
  }
  ASSERT_EQ(live.size(), 2u);
  for (int32_t ind : live) {
    const Ceil* c = reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, ind));
    PolyBufs p = PolyOf(ind);
    EXPECT_EQ(p.ContourCount(), 1);
    EXPECT_NEAR(Area(p), 1200.0, 1e-6);
    ASSERT_GT(c->label, 0);
    // Both slabs are new records, so neither may go on using the old slab's label, which undo
    // needs.
    EXPECT_NE(c->label, label);
  }
  // The cut-off piece's label stands at the centre of its box.
  const Ceil* piece = reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, live[1]));
  const Label* pl = reinterpret_cast<const Label*>(GetElemRec(kLabelType, piece->label));
  PolyBufs p = PolyOf(live[1]);
  // Either arm may be the one cut off, so the expected centre is chosen by where its first point
  // lies: 110 for the arm from 100 to 120, 190 for the one from 180 to 200. Both run from y = 100
  // to 160, which puts the centre at 130.
  const double cx = p.coords[1].x < 150 ? 110 : 190;
  EXPECT_NEAR(pl->pointerPt1.x, cx, 1e-9);
  EXPECT_NEAR(pl->pointerPt1.y, 130, 1e-9);
  Undo();
  // One undo takes back the whole split: LiveSlab also fails if either piece is still live beside
  // the old slab.
  EXPECT_EQ(LiveSlab(), old);
}

TEST_F(PolyElemEditTest, FillAreaTextIsMovedAndTurnedByTheFillTool) {
  SetToolCode(20);
  const int32_t old = AddRecord(kHatchType, 1);
  Hatch* f = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, old));
  f->head.layer = 1;
  f->poly = NewPolySub({kSquare});
  f->textPt = Coord{150, 150};
  f->value205 = 0.0;
  AppendSelEntry(22, old, 1);
  Give({170, 150});
  // A negative part addresses the area text instead of a vertex: -1 moves it and -2 turns it.
  ToolActOnElem(SelItem{22, 0, -1, old});  // move: held on the perpendicular of the text direction
  int32_t moved = 0;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    if (GetElemRec(kHatchType, i)->state > 0) moved = i;
  }
  ASSERT_GT(moved, old);
  const Hatch* m = reinterpret_cast<const Hatch*>(GetElemRec(kHatchType, moved));
  EXPECT_NE(m->textPt.x == 150 && m->textPt.y == 150, true);
  // Moving the text also replaces the record, so the polygon must arrive in the new one with its
  // area unchanged.
  EXPECT_NEAR(Area(PolyOf2(m->poly)), 10000.0, 1e-6);
  // The place is copied out, since the next action adds another record and the pointer should not
  // be relied on after it.
  const Coord placed = m->textPt;
  // The point lies straight up the y axis from the text, so turning towards it gives an angle of a
  // quarter turn, whatever place the move chose.
  Give({placed.x, placed.y + 50});
  ToolActOnElem(SelItem{22, 0, -2, moved});  // turn: towards the point
  int32_t turned = 0;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    if (GetElemRec(kHatchType, i)->state > 0) turned = i;
  }
  ASSERT_GT(turned, moved);
  EXPECT_NEAR(reinterpret_cast<const Hatch*>(GetElemRec(kHatchType, turned))->value205, kPi / 2, 1e-9);
  // Move and turn are separate undo steps, so one undo must bring back the moved fill and not the
  // first one.
  Undo();  // the turn taken back: the moved fill is live again
  EXPECT_GT(GetElemRec(kHatchType, moved)->state, 0);
  EXPECT_LE(GetElemRec(kHatchType, turned)->state, 0);
}

}  // namespace poly_elem_edit_test
