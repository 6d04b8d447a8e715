// The completion of an offset by the polygon edit palette: a roof cut in two keeps each edge's side
// kind on the piece that holds the edge and gets its pivot line re-cut to its own outline; a room
// offset gets fresh vertex data and its stamp at the centre; a piece that holds another separated
// piece takes it as its hole; the pivot line fit on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/point_script.h"
#include "tools/poly_blocks.h"
#include "tools/poly_edge_offset.h"
#include "tools/poly_edit_finish.h"
#include "tools/poly_elem_edit.h"
#include "tools/roof_sides.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace poly_edit_finish_test {

namespace {

using pointscript::Give;
using pointscript::Pending;

// A U open at the top: its inner base edge (from point 5 to 6) pushed down through the base cuts
// the two arms apart.
const std::vector<Coord> kU{{100, 100}, {200, 100}, {200, 160}, {180, 160}, {180, 120},
                            {120, 120}, {120, 160}, {100, 160}};

std::vector<int32_t> Live(ElemTypeCode type) {
  std::vector<int32_t> live;
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    if (GetElemRec(type, i)->state > 0) live.push_back(i);
  }
  return live;
}

}  // namespace

TEST(PolyEditFinishSteps, ThePivotLineIsCutToTheFirstContour) {
  const std::vector<Coord> square{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  struct Case {
    const char* name;
    Coord pivot[2];
    Coord point;
    Coord want[2];
  };
  const std::vector<Case> cases = {
      {"across the square", {{-50, 2}, {-40, 2}}, {5, 5}, {{0, 2}, {10, 2}}},
      {"beside the square", {{0, -5}, {1, -5}}, {5, 5}, {{4, -5}, {6, -5}}},
      {"slanted, through the centre", {{0, 0}, {1, 1}}, {5, 5}, {{0, 0}, {10, 10}}},
  };
  for (const Case& c : cases) {
    Coord pivot[2] = {c.pivot[0], c.pivot[1]};
    FitPivotLineToPoly(5, {}, pivot, c.point, square);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(pivot[k].x, c.want[k].x, 1e-9) << c.name;
      EXPECT_NEAR(pivot[k].y, c.want[k].y, 1e-9) << c.name;
    }
  }
  // A half circle over a chord (clockwise from its left end): the line y = 12 meets the arc twice.
  const std::vector<Coord> dome{{0, 0}, {0, 10}, {10, 10}, {0, 10}};
  const std::vector<PolyArc> arcs{{1, 2, -3.14159265358979323846}};
  Coord pivot[2] = {{-5, 12}, {-4, 12}};
  FitPivotLineToPoly(3, arcs, pivot, {5, 12}, dome);
  EXPECT_NEAR(pivot[1].x - pivot[0].x, 2 * std::sqrt(25.0 - 4.0), 1e-9);
}

class PolyEditFinishTest : public UndoFixture {
 protected:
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
  }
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
  static void Undo() {
    int32_t pos = CurUndoLog().position;
    DoUndoRedo(-1, &pos);
  }
  pointscript::PlanInputWindow window_;
};

TEST_F(PolyEditFinishTest, ARoofCutInTwoKeepsEachEdgesSideKindOnItsPieceAndFitsBothPivotLines) {
  SetToolCode(11);
  const int32_t old = AddRecord(kNewRoofType, 1);
  NewRoof* r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, old));
  r->head.layer = 1;
  r->pivotBeg = {0, 100};
  r->pivotEnd = {300, 100};
  r->side = 1;
  r->slopeAngle = 30;
  r->poly = NewPolySub({kU});
  // The right arm's outer edge (from point 2) vertical, the left arm's (from point 8) level.
  std::vector<uint8_t> sides(10 * kRoofSideEntryBytes, 0);
  const int16_t vertical = 1, level = 2;
  std::memcpy(sides.data() + 2 * kRoofSideEntryBytes + 6, &vertical, 2);
  std::memcpy(sides.data() + 8 * kRoofSideEntryBytes + 6, &level, 2);
  const int32_t memo = NewPolyMemoInd();
  ASSERT_TRUE(PutRoofSideMemoFrom(memo, sides.data(), 9));
  r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, old));
  r->roofSide = memo;
  RoofSideSummary(r) = 3;
  AppendSelEntry(15, old, 1);
  PolyEditEdgeChoice() = 3;
  Give({150, 80});
  ToolActOnEdge({150, 120}, SelItem{15, 0, 6, old});
  const std::vector<int32_t> live = Live(kNewRoofType);
  ASSERT_EQ(live.size(), 2u);
  int found = 0;
  for (int32_t ind : live) {
    NewRoof n;
    std::memcpy(&n, GetElemRec(kNewRoofType, ind), sizeof n);
    PolyBufs p;
    ASSERT_TRUE(ReadPolyBufs(n.poly, &p));
    ASSERT_GT(n.roofSide, 0);
    ASSERT_EQ(GetRoofSideMemoCount(n.roofSide), n.poly.pointCount);
    std::vector<uint8_t> e(static_cast<size_t>(n.poly.pointCount + 1) * kRoofSideEntryBytes);
    std::memcpy(e.data(), GetRoofSideMemoData(n.roofSide), e.size());
    const bool right = p.coords[1].x > 150;
    // The arm's outer edge keeps its kind: it runs along x = 200 (right) or x = 100 (left).
    for (int32_t k = 1; k < p.PointCount(); ++k) {
      const int16_t kind = RoofSideKindAt(e, k);
      if (kind == 0) continue;
      ++found;
      EXPECT_EQ(kind, right ? vertical : level);
      EXPECT_EQ(p.coords[k].x, right ? 200 : 100);
      EXPECT_EQ(p.coords[k + 1].x, right ? 200 : 100);
    }
    // The pivot line stays on y = 100 and spans the piece's own width.
    EXPECT_NEAR(n.pivotBeg.y, 100, 1e-9);
    EXPECT_NEAR(n.pivotEnd.y, 100, 1e-9);
    EXPECT_NEAR(std::fabs(n.pivotEnd.x - n.pivotBeg.x), 20.0, 1e-9);
  }
  EXPECT_EQ(found, 2);
  Undo();
  ASSERT_EQ(Live(kNewRoofType).size(), 1u);
  EXPECT_EQ(Live(kNewRoofType)[0], old);
}

TEST_F(PolyEditFinishTest, AnOffsetRoofWithARepeatedPointKeepsEachEdgesSideKind) {
  // A square roof whose second point is repeated: the edge from the repeat (the right edge) is
  // vertical, the bottom edge level, the zero-length edge between the two equal points another
  // kind. Its top edge is moved 20 up; the clean pass drops the repeated point first.
  SetToolCode(11);
  const int32_t old = AddRecord(kNewRoofType, 1);
  NewRoof* r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, old));
  r->head.layer = 1;
  r->pivotBeg = {0, 100};
  r->pivotEnd = {300, 100};
  r->side = 1;
  r->slopeAngle = 30;
  r->poly = NewPolySub({{{100, 100}, {200, 100}, {200, 100}, {200, 200}, {100, 200}}});
  std::vector<uint8_t> sides(7 * kRoofSideEntryBytes, 0);
  const int16_t level = 2, zero = 3, vertical = 1;
  std::memcpy(sides.data() + 1 * kRoofSideEntryBytes + 6, &level, 2);
  std::memcpy(sides.data() + 2 * kRoofSideEntryBytes + 6, &zero, 2);
  std::memcpy(sides.data() + 3 * kRoofSideEntryBytes + 6, &vertical, 2);
  const int32_t memo = NewPolyMemoInd();
  ASSERT_TRUE(PutRoofSideMemoFrom(memo, sides.data(), 6));
  r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, old));
  r->roofSide = memo;
  RoofSideSummary(r) = 3;
  AppendSelEntry(15, old, 1);
  PolyEditEdgeChoice() = 3;
  Give({150, 220});
  ToolActOnEdge({150, 200}, SelItem{15, 0, 5, old});
  const std::vector<int32_t> live = Live(kNewRoofType);
  ASSERT_EQ(live.size(), 1u);
  NewRoof n;
  std::memcpy(&n, GetElemRec(kNewRoofType, live[0]), sizeof n);
  PolyBufs p;
  ASSERT_TRUE(ReadPolyBufs(n.poly, &p));
  ASSERT_EQ(p.PointCount(), 5) << "the repeated point went";
  ASSERT_GT(n.roofSide, 0);
  ASSERT_EQ(GetRoofSideMemoCount(n.roofSide), 5);
  std::vector<uint8_t> e(6 * kRoofSideEntryBytes);
  std::memcpy(e.data(), GetRoofSideMemoData(n.roofSide), e.size());
  // Each edge by its place: the bottom one level, the right one vertical, the others plain.
  for (int32_t k = 1; k < p.PointCount(); ++k) {
    const Coord a = p.coords[k], b = p.coords[k + 1];
    const int16_t want = a.y == 100 && b.y == 100 ? level : a.x == 200 && b.x == 200 ? vertical : 0;
    EXPECT_EQ(RoofSideKindAt(e, k), want) << "edge from (" << a.x << ", " << a.y << ")";
  }
  EXPECT_NEAR(p.coords[3].y, 220, 1e-9);
}

TEST_F(PolyEditFinishTest, AnOffsetRoomGetsFreshVertexDataAndItsStampAtTheCentre) {
  SetToolCode(19);
  const std::vector<Coord> square{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  const int32_t old = AddRecord(kRoomType, 1);
  Room* r = reinterpret_cast<Room*>(GetElemRec(kRoomType, old));
  r->head.layer = 1;
  r->poly = NewPolySub({square});
  std::vector<uint8_t> data(6 * 32, 0);
  data[2 * 32] = 1;  // a wall reference on vertex 2
  const int32_t roomData = NewPolyMemoInd();
  ASSERT_TRUE(PutRoomDataMemoFrom(roomData, data.data(), 5));
  r = reinterpret_cast<Room*>(GetElemRec(kRoomType, old));
  r->roomData = roomData;
  r->pos = {110, 110};
  AppendSelEntry(47, old, 1);
  PolyEditEdgeChoice() = 3;
  Give({240, 150});  // the edge x = 200 moved 40 out
  ToolActOnEdge({200, 150}, SelItem{47, 0, 3, old});
  const std::vector<int32_t> live = Live(kRoomType);
  ASSERT_EQ(live.size(), 1u);
  ASSERT_NE(live[0], old);
  const Room* n = reinterpret_cast<const Room*>(GetElemRec(kRoomType, live[0]));
  EXPECT_NEAR(n->pos.x, 170, 1e-9);
  EXPECT_NEAR(n->pos.y, 150, 1e-9);
  tb::Handle h = nullptr;
  ASSERT_TRUE(GetRoomDataMemo(n->roomData, &h));
  ASSERT_EQ(tb::GetHandleSize(h), (n->poly.pointCount + 1) * 32);
  for (int32_t i = 0; i < tb::GetHandleSize(h); ++i) ASSERT_EQ((*h)[i], 0) << "byte " << i;
  KillHandle(&h);
  // The old room's data are untouched for undo.
  ASSERT_TRUE(GetRoomDataMemo(roomData, &h));
  EXPECT_EQ((*h)[2 * 32], 1);
  KillHandle(&h);
}

TEST_F(PolyEditFinishTest, APieceCutOffWithAHoleInsideItTakesTheHole) {
  // A slab with a small hole in its right arm: the arm cut off takes the hole along.
  SetToolCode(9);
  const int32_t old = AddRecord(kCeilType, 1);
  Ceil* c = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, old));
  c->head.layer = 1;
  c->poly = NewPolySub({kU, {{185, 140}, {195, 140}, {195, 150}, {185, 150}}});
  AppendSelEntry(11, old, 1);
  PolyEditEdgeChoice() = 3;
  Give({150, 80});
  ToolActOnEdge({150, 120}, SelItem{11, 0, 6, old});
  const std::vector<int32_t> live = Live(kCeilType);
  ASSERT_EQ(live.size(), 2u);
  int holes = 0;
  for (int32_t ind : live) {
    PolyBufs p;
    ASSERT_TRUE(ReadPolyBufs(reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, ind))->poly, &p));
    if (p.ContourCount() == 2) {
      ++holes;
      EXPECT_GT(p.coords[1].x, 150) << "the hole goes with the right arm";
    } else {
      EXPECT_EQ(p.ContourCount(), 1);
    }
  }
  EXPECT_EQ(holes, 1);
}

TEST_F(PolyEditFinishTest, ALabelShowingItsOwnersIdShowsEachPiecesOwnId) {
  SetToolCode(9);
  SetUnIdCounter(100);  // as a new plan starts its ids
  const int32_t old = AddRecord(kCeilType, 1);
  const int32_t label = AddRecord(kLabelType, 1);
  Label* l = reinterpret_cast<Label*>(GetElemRec(kLabelType, label));
  l->owner = old;
  l->textMode = 2;  // the text is the owner's unique id
  Ceil* c = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, old));
  c->head.layer = 1;
  c->head.unId = 77;
  std::snprintf(l->text, sizeof l->text, "77");
  c->label = label;
  c->poly = NewPolySub({kU});
  AppendSelEntry(11, old, 1);
  PolyEditEdgeChoice() = 3;
  Give({150, 80});
  ToolActOnEdge({150, 120}, SelItem{11, 0, 6, old});
  const std::vector<int32_t> live = Live(kCeilType);
  ASSERT_EQ(live.size(), 2u);
  std::vector<int32_t> ids;
  for (int32_t ind : live) {
    const Ceil* piece = reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, ind));
    ASSERT_GT(piece->label, 0);
    const Label* pl = reinterpret_cast<const Label*>(GetElemRec(kLabelType, piece->label));
    EXPECT_EQ(pl->owner, ind);
    EXPECT_EQ(std::string(pl->text), std::to_string(piece->head.unId));
    ids.push_back(piece->head.unId);
  }
  EXPECT_NE(ids[0], ids[1]) << "the piece cut off is a new element";
}

}  // namespace poly_edit_finish_test
