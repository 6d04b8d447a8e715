// The transform and resize commands of the 3D window, on a floor plan made by the test and seen from
// the top (one model unit a pixel): the wall frames that decide which openings move along, the
// selected flags prepared for the operation, and whole commands whose points are given on the input
// plane, carried out in the floor plan in one undo step with the new records selected.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "M/store/body_elems.h"
#include "M/store/model_arrays.h"
#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/3d/hotspots_3d.h"
#include "edit/3d/input_plane.h"
#include "edit/3d/xform_3d_cmds.h"
#include "edit/edit_xform.h"
#include "edit/undo_redo.h"
#include "edit/xform_commands.h"
#include "geom/view_projections.h"
#include "tools/cursor_track.h"
#include "tools/point_script.h"
#include "tools/tool_dispatch.h"
#include "undo_redo_fixture.h"
#include "windows/snap_grid.h"

namespace xform_3d_cmds_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

class Xform3DCmds : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
    ResetMultiplySettings();
    saved_ = *CurViewProj();
    SetView({1, 0, 0, 0, 1, 0, 0, 0, 1});  // from the top
    const tb::Rect rect{0, 0, 300, 400};
    if (SnapGridMap() == nullptr) ownMap_ = NewSnapGridMap();
    ASSERT_TRUE(InitSnapGrid(&rect));
    ResetModel3D();
    ResetBodyElems();
    Init3DEditState();
    ClearStandInCalls();
  }
  void TearDown() override {
    ResetModel3D();
    ResetBodyElems();
    *CurViewProj() = saved_;
    DisposeSnapGrid();
    if (ownMap_) DisposeSnapGridMap();
    CursorHit() = SelItem{};
    Cursor3D() = Coord3D{};
    window_.Close();
    ClearEditXform();
    ResetMultiplySettings();
    DbOpsFixture::TearDown();
  }
  // A standard view whose matrix (by rows) maps model to view coordinates.
  static void SetView(std::initializer_list<double> m) {
    ViewProj* p = CurViewProj();
    std::memset(p, 0, sizeof *p);
    p->kind = 1;
    int k = 0;
    for (double v : m) p->b1.matrix[k++] = v;
  }
  static int32_t Wall3D(Coord a, Coord b, double arcAngle = 0.0) {
    const int32_t w = AddWallAt(a, b);
    Wall* r = R<Wall>(kWallType, w);
    r->thick = 0.3;
    r->height = 3.0;
    r->arcAngle = arcAngle;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    r->dirX = (b.x - a.x) / len;
    r->dirY = (b.y - a.y) / len;
    UpdElemCheckSum(r, false);
    return w;
  }
  static void Stamp() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  static int32_t LastStepName() {
    int32_t name = 0;
    for (int32_t i = 0; i < CurUndoLog().count; ++i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code == kStepBegCode) name = e.cmdId;
    }
    return name;
  }
  static Coord Beg(int32_t wall) { return R<Node>(kNodeType, R<Wall>(kWallType, wall)->begNode)->pos; }
  static Coord End(int32_t wall) { return R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos; }
  // The live walls as (begin, end) pairs in table order.
  static std::vector<std::pair<Coord, Coord>> LiveWalls() {
    std::vector<std::pair<Coord, Coord>> out;
    for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
      if (State(kWallType, i) > 0) out.emplace_back(Beg(i), End(i));
    }
    return out;
  }
  // A drag from a wall's point: the tracking left the cursor on it.
  static void DragFrom(int32_t wall, Coord3D at) {
    CursorHit() = SelItem{1, 0, 1, wall};
    Cursor3D() = at;
  }

  pointscript::PlanInputWindow window_;
  ViewProj saved_{};
  bool ownMap_ = false;
};

TEST_F(Xform3DCmds, WallFramesTellWhichOpeningWallsAreParallel) {
  const int32_t base = Wall3D({0, 0}, {5, 0});
  struct Case {
    const char* what;
    Coord a, b;
    double arc;
    bool parallel;
  };
  const Case cases[] = {
      {"the same direction elsewhere", {0, 3}, {2, 3}, 0.0, true},
      {"the opposite direction", {5, -2}, {1, -2}, 0.0, true},
      {"perpendicular", {0, 0}, {0, 5}, 0.0, false},
      {"0.9 degrees off (dot below 0.9999)", {0, 4}, {10, 4 + 10 * std::tan(0.9 * kPi / 180)}, 0.0, false},
      {"0.5 degrees off (dot above 0.9999)", {0, 4}, {10, 4 + 10 * std::tan(0.5 * kPi / 180)}, 0.0, true},
      {"a curved wall against a straight one", {0, 6}, {5, 6}, 0.5, false},
  };
  WallFrame3D frame;
  ASSERT_TRUE(GetWallFrame3D(base, &frame));
  EXPECT_EQ(frame.curved, 0);
  EXPECT_NEAR(frame.axisDir.x, 1.0, 1e-12);
  EXPECT_NEAR(frame.axisDir.y, 0.0, 1e-12);
  EXPECT_EQ(frame.axisDir.z, 0.0);
  for (const Case& c : cases) {
    const int32_t other = Wall3D(c.a, c.b, c.arc);
    EXPECT_EQ(IsOpeningWallParallel(frame, other), c.parallel) << c.what;
  }

  // Curved walls: concentric ones are parallel, others are not; the centre lies at the bottom.
  R<Wall>(kWallType, base)->bottom = 0.5;
  const int32_t arc1 = Wall3D({-2, 0}, {2, 0}, kPi);
  R<Wall>(kWallType, arc1)->bottom = 0.5;
  const int32_t arc2 = Wall3D({-3, 0}, {3, 0}, kPi / 2);  // the centre of this one is elsewhere
  const int32_t arc3 = Wall3D({0, 1}, {0, -1}, -kPi);     // the same centre, the other way round
  WallFrame3D curved;
  ASSERT_TRUE(GetWallFrame3D(arc1, &curved));
  EXPECT_EQ(curved.curved, 1);
  EXPECT_NEAR(curved.arcCentre.x, 0.0, 1e-9);
  EXPECT_NEAR(curved.arcCentre.y, 0.0, 1e-9);
  EXPECT_NEAR(curved.arcCentre.z, GetStoryLevel(R<Wall>(kWallType, arc1)->head.story) + 0.5, 1e-12);
  EXPECT_TRUE(IsOpeningWallParallel(curved, arc3));
  EXPECT_FALSE(IsOpeningWallParallel(curved, arc2));
  EXPECT_FALSE(IsOpeningWallParallel(curved, base));

  // A deleted wall or an index outside the table has no frame.
  R<Wall>(kWallType, arc2)->head.state = -1;
  EXPECT_FALSE(GetWallFrame3D(arc2, &frame));
  EXPECT_FALSE(GetWallFrame3D(0, &frame));
  EXPECT_FALSE(GetWallFrame3D(GetElemCount(kWallType, nullptr, false) + 1, &frame));
  EXPECT_FALSE(IsOpeningWallParallel(curved, 9999));
}

TEST_F(Xform3DCmds, FlagsForOpeningsKeepThoseInParallelWallsAndOtherwiseTakeTheSelectedWallsOpenings) {
  const int32_t a = Wall3D({0, 0}, {5, 0});
  const int32_t b = Wall3D({0, 3}, {5, 3});
  const int32_t c = Wall3D({6, 0}, {6, 5});
  const int32_t inA = AddOpening(a, 2);
  const int32_t inB = AddOpening(b, 2);
  const int32_t doorC = AddOpening(c, 1);
  const int32_t alsoA = AddOpening(a, 1);  // not selected
  Stamp();
  ASSERT_EQ(AppendSelElem(kWindType, inA, 1), 0);
  ASSERT_EQ(AppendSelElem(kWindType, inB, 1), 0);
  ASSERT_EQ(AppendSelElem(kDoorType, doorC, 1), 0);
  ASSERT_EQ(AppendSelElem(kWallType, c, 1), 0);

  auto prepare = [&](int16_t op, int32_t wall) {
    DisposeConstrSelFlags();
    ASSERT_EQ(NewConstrSelFlags(), 0);
    ASSERT_TRUE(SelListToFlags(true, false, false, false));
    PrepXform3DSelFlags(op, wall);
  };
  // Openings within wall a: the window of the parallel wall b moves along, the door of c does not,
  // and the selected wall c is no longer flagged.
  prepare(kXformOpOpenings, a);
  EXPECT_TRUE(IsElemSelFlagged(kWindType, inA));
  EXPECT_TRUE(IsElemSelFlagged(kWindType, inB));
  EXPECT_FALSE(IsElemSelFlagged(kDoorType, doorC));
  EXPECT_FALSE(IsElemSelFlagged(kDoorType, alsoA));
  EXPECT_FALSE(IsElemSelFlagged(kWallType, c));
  // Without a wall the openings' flags stay as the selection set them.
  prepare(kXformOpOpenings, 0);
  EXPECT_TRUE(IsElemSelFlagged(kWindType, inA));
  EXPECT_TRUE(IsElemSelFlagged(kDoorType, doorC));
  EXPECT_FALSE(IsElemSelFlagged(kWallType, c));
  // Every selected element: the openings are those of the selected walls, whatever was selected.
  prepare(kXformOpGeneral, 0);
  EXPECT_TRUE(IsElemSelFlagged(kWallType, c));
  EXPECT_TRUE(IsElemSelFlagged(kDoorType, doorC));
  EXPECT_FALSE(IsElemSelFlagged(kWindType, inA));
  EXPECT_FALSE(IsElemSelFlagged(kWindType, inB));
  DisposeConstrSelFlags();
}

// A wall dragged in the 3D window: the second point is given on the horizontal input plane through
// the grabbed point; the wall moves in the plan in one undo step named 1002, its new record is
// selected in place of the old one, and the 3D window is rebuilt. Undo brings it back.
TEST_F(Xform3DCmds, AWallDraggedOnTheInputPlaneMovesInThePlanInOneUndoStep) {
  const int32_t w = Wall3D({10, 10}, {20, 10});
  Stamp();
  ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  DragFrom(w, Coord3D{15, 10, 3});
  pointscript::Give(Coord{18, 14});
  DoXform3DCmd(kXformMove, 1, true, false, true);

  const auto live = LiveWalls();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NEAR(live[0].first.x, 13, 1e-9);
  EXPECT_NEAR(live[0].first.y, 14, 1e-9);
  EXPECT_NEAR(live[0].second.x, 23, 1e-9);
  EXPECT_NEAR(live[0].second.y, 14, 1e-9);
  EXPECT_EQ(LastStepName(), 1002);
  const auto sel = SelPairs();
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].first, 1);
  EXPECT_EQ(State(kWallType, sel[0].second), 1) << "the selected wall is the live one";
  EXPECT_GE(CountStandInCalls("Rebuild3DWindow"), 1);
  EXPECT_EQ(CurEditXform().kind, kXformNone);
  EXPECT_EQ(ToolCode(), 1) << "the tool is given back";

  DoUndoRedo(-1, &CurUndoLog().position);
  const auto back = LiveWalls();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NEAR(back[0].first.x, 10, 1e-9);
  EXPECT_NEAR(back[0].second.x, 20, 1e-9);
  EXPECT_NEAR(back[0].first.y, 10, 1e-9);
  EXPECT_GE(GetElemCount(kWallType, nullptr, false), walls);
}

// Copies: the original stays, a copy lands at the vector; a cancelled second point and a view from
// straight above for elevating (no vertical plane) change nothing.
TEST_F(Xform3DCmds, DragCopyMakesACopyAndACancelOrAnUnusablePlaneChangesNothing) {
  const int32_t w = Wall3D({10, 10}, {20, 10});
  Stamp();
  ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);

  DragFrom(w, Coord3D{15, 10, 0});
  pointscript::Cancel();
  DoXform3DCmd(kXformMove, 1, true, false, true);
  ASSERT_EQ(LiveWalls().size(), 1u);
  EXPECT_NEAR(LiveWalls()[0].first.y, 10, 1e-9) << "cancelled";

  // Elevating asks its reference point; seen from the top no vertical plane can take the input.
  pointscript::Give(Coord{15, 10});
  DoXform3DCmd(kXformElevate, 1, true, true, true);
  pointscript::Pending().clear();
  EXPECT_EQ(LiveWalls().size(), 1u) << "no vertical plane from the top";
  EXPECT_EQ(R<Wall>(kWallType, w)->bottom, 0.0);

  DragFrom(w, Coord3D{15, 10, 0});
  pointscript::Give(Coord{15, 16});
  DoXform3DCmd(kXformMove, 1, false, false, true);
  const auto live = LiveWalls();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_NEAR(live[0].first.y, 10, 1e-9);
  EXPECT_NEAR(live[1].first.y, 16, 1e-9);
  EXPECT_NEAR(live[1].second.x, 20, 1e-9);
  EXPECT_EQ(LastStepName(), 1007);
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveWalls().size(), 1u);
}

// Mirroring asks a second point for the axis on the horizontal plane through the reference; two
// points on one vertical line give no axis in the plan: the command beeps and nothing changes. A
// proper axis mirrors the wall.
TEST_F(Xform3DCmds, AMirrorAxisOfOneVerticalLineIsRefused) {
  const int32_t w = Wall3D({10, 10}, {20, 10});
  Stamp();
  ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  SetView({1, 0, 0.3, 0, 1, 1, 0, 0, 1});  // an axonometric view: every plane usable
  const DbSnapshot before = TakeSnapshot();
  DragFrom(w, Coord3D{12, 10, 0});
  pointscript::Give(ProjectToView(Coord3D{12, 10, 0}));
  DoXform3DCmd(kXformMirror, 1, true, false, true);
  EXPECT_EQ(SnapshotDiff(before, TakeSnapshot(), false), "");
  EXPECT_EQ(CurEditXform().kind, kXformNone);

  DragFrom(w, Coord3D{12, 10, 0});
  pointscript::Give(ProjectToView(Coord3D{12, 20, 0}));
  DoXform3DCmd(kXformMirror, 1, true, false, true);
  const auto live = LiveWalls();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NEAR(std::min(live[0].first.x, live[0].second.x), 4, 1e-9);
  EXPECT_NEAR(std::max(live[0].first.x, live[0].second.x), 14, 1e-9);
  EXPECT_NEAR(live[0].first.y, 10, 1e-9);
  EXPECT_EQ(LastStepName(), 1004);
}

// A rotation about the reference: a start point and an end point on the horizontal plane, a quarter
// turn counterclockwise.
TEST_F(Xform3DCmds, ARotationTurnsFromTheStartPointToTheEndPoint) {
  const int32_t w = Wall3D({10, 10}, {20, 10});
  Stamp();
  ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  DragFrom(w, Coord3D{10, 10, 0});
  pointscript::Give(Coord{20, 10});
  pointscript::Give(Coord{10, 30});
  DoXform3DCmd(kXformRotate, 1, true, false, true);
  const auto live = LiveWalls();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NEAR(live[0].first.x, 10, 1e-9);
  EXPECT_NEAR(live[0].first.y, 10, 1e-9);
  EXPECT_NEAR(live[0].second.x, 10, 1e-9);
  EXPECT_NEAR(live[0].second.y, 20, 1e-9);
  EXPECT_EQ(LastStepName(), 1003);
}

// The 3D resize: the grabbed wall end is dragged on the plane and the wall follows.
TEST_F(Xform3DCmds, AResizeDragsTheGrabbedWallEnd) {
  const int32_t w = Wall3D({10, 10}, {20, 10});
  Stamp();
  ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  DragFrom(w, Coord3D{20, 10, 0});
  pointscript::Give(Coord{24, 10});
  DoResize3D(true);
  const auto live = LiveWalls();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NEAR(live[0].first.x, 10, 1e-9);
  EXPECT_NEAR(live[0].second.x, 24, 1e-9);
  EXPECT_EQ(LastStepName(), 1006);
}

// One body of one square face at height 2 (normal up) or, with the edge list starting with a 0
// reference, a face whose edges cannot be walked; the body's index and its polygon's.
std::pair<int32_t, int32_t> AddSquareFaceBody(bool brokenEdges) {
  const Coord corners[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  int32_t vf = 0, ef = 0, pf = 0;
  for (int i = 0; i < 4; ++i) {
    const int32_t v = AddModelVert(false, corners[i].x, corners[i].y, 2);
    if (i == 0) vf = v;
  }
  const int32_t vect = AddModelVect(false, 0, 0, 1);
  for (int i = 0; i < 4; ++i) {
    const ModelEdge e{0, 1, i, (i + 1) % 4, 0, -1};
    const int32_t at = AddModelEdge(false, &e);
    if (i == 0) ef = at;
  }
  for (int i = 0; i < 4; ++i) {
    const int32_t at = AddModelPedg(false, i == 0 && brokenEdges ? 0 : i + 1);
    if (i == 0) pf = at;
  }
  ModelPgon pg{};
  pg.ivect = 1;
  pg.pedgFirst = 0;
  pg.pedgLast = 3;
  const int32_t pgon = AddModelPgon(false, &pg);
  ModelBody b{};
  b.type = 1;
  b.pgonFirst = b.pgonLast = pgon;
  b.pedgFirst = pf;
  b.pedgLast = pf + 3;
  b.edgeFirst = ef;
  b.edgeLast = ef + 3;
  b.vertFirst = vf;
  b.vertLast = vf + 3;
  b.vectFirst = b.vectLast = vect;
  const int32_t body = AddModelBody(false, &b);
  ModelBext ext{};
  AddModelBext(&ext);
  return {body, pgon};
}

TEST_F(Xform3DCmds, TheFacePlaneUnderTheCursor) {
  // The clicked face of a body in the model: the point under the cursor on its plane.
  const auto [body, pgon] = AddSquareFaceBody(false);
  ASSERT_GT(body, 0);
  Coord3D hit{};
  ASSERT_TRUE(FacePointUnderCursor(Coord{1, 3}, body, pgon, &hit));
  EXPECT_NEAR(hit.x, 1, 1e-9);
  EXPECT_NEAR(hit.y, 3, 1e-9);
  EXPECT_NEAR(hit.z, 2, 1e-9);
  EXPECT_FALSE(FacePointUnderCursor(Coord{1, 3}, body, pgon + 1, &hit)) << "a polygon of no body";
  EXPECT_FALSE(FacePointUnderCursor(Coord{1, 3}, body + 5, pgon, &hit)) << "no such body";
  const auto broken = AddSquareFaceBody(true);
  EXPECT_FALSE(FacePointUnderCursor(Coord{1, 3}, broken.first, broken.second, &hit)) << "a 0 reference ends the walk";


  // A face in the plane z = 2 seen from the top: the point under the cursor has z = 2.
  Coord3D out{};
  ASSERT_TRUE(EdgePlanePoint(Coord{3, 4}, Coord3D{0, 0, 2}, Coord3D{1, 0, 2}, Coord3D{0, 0, 1}, &out));
  EXPECT_NEAR(out.x, 3, 1e-9);
  EXPECT_NEAR(out.y, 4, 1e-9);
  EXPECT_NEAR(out.z, 2, 1e-9);
  // A vertical face (x = 5) seen from the top is seen edge-on: no point.
  EXPECT_FALSE(EdgePlanePoint(Coord{3, 4}, Coord3D{5, 0, 0}, Coord3D{5, 1, 0}, Coord3D{1, 0, 0}, &out));
  // A degenerate edge gives none.
  EXPECT_FALSE(EdgePlanePoint(Coord{3, 4}, Coord3D{5, 0, 0}, Coord3D{5, 0, 0}, Coord3D{0, 0, 1}, &out));
  // Seen from the south, the vertical face y = 7: the view's x and y are the model's x and z.
  SetView({1, 0, 0, 0, 0, 1, 0, 1, 0});
  ASSERT_TRUE(EdgePlanePoint(Coord{3, 4}, Coord3D{0, 7, 0}, Coord3D{1, 7, 0}, Coord3D{0, -1, 0}, &out));
  EXPECT_NEAR(out.x, 3, 1e-9);
  EXPECT_NEAR(out.y, 7, 1e-9);
  EXPECT_NEAR(out.z, 4, 1e-9);
}

}  // namespace

}  // namespace xform_3d_cmds_test
