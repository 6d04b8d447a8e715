// The 3D window's hotspots and input plane on a small model made by the test (one model unit a
// pixel, the window's pixels at negative model y): points that fall on one
// pixel are registered once, arc edges become 5-degree chords, a changed body loses its hotspots once,
// and the input plane's usable planes, cursor point and origin snap point.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "M/store/body_elems.h"
#include "M/store/model_arrays.h"
#include "base/screen_mapping.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "edit/3d/hotspots_3d.h"
#include "edit/3d/input_plane.h"
#include "geom/view_projections.h"
#include "tools/point_script.h"
#include "undo_redo_fixture.h"
#include "windows/snap_grid.h"

namespace hotspots_3d_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives each test an open input window, a snap grid over a 300 by 400 rectangle and an emptied 3D
// model. The current projection is shared state that the tests overwrite through SetView, so SetUp
// saves it and TearDown puts it back.
class Hotspots3DTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
    saved_ = *CurViewProj();
    SetView({1, 0, 0, 0, 1, 0, 0, 0, 1});  // from the top
    const tb::Rect rect{0, 0, 300, 400};
    // A map that already exists is reused; ownMap_ records that this fixture made one, so that
    // TearDown disposes only its own.
    if (SnapGridMap() == nullptr) ownMap_ = NewSnapGridMap();
    ASSERT_TRUE(InitSnapGrid(&rect));
    ResetModel3D();
    ResetBodyElems();
    Init3DEditState();
  }
  void TearDown() override {
    ResetModel3D();
    ResetBodyElems();
    *CurViewProj() = saved_;
    DisposeSnapGrid();
    if (ownMap_) DisposeSnapGridMap();
    window_.Close();
    DbOpsFixture::TearDown();
  }
  // A standard view whose matrix (by rows) maps model to view coordinates.
  static void SetView(std::initializer_list<double> m) {
    ViewProj* p = CurViewProj();
    // Clearing the record first leaves every field other than the kind and the matrix values at
    // zero. Callers pass nine values, row by row.
    std::memset(p, 0, sizeof *p);
    p->kind = 1;
    int k = 0;
    for (double v : m) p->b1.matrix[k++] = v;
  }
  // The registered points of the element, as (pixel, number) pairs.
  static std::multiset<std::pair<std::pair<int, int>, int>> Registered(uint8_t kind, int32_t ind) {
    // A multiset keeps a point that was registered twice as two entries, which the one-pixel test
    // relies on. The pixel pair is (v, h), vertical first.
    std::multiset<std::pair<std::pair<int, int>, int>> out;
    for (int32_t cell = 0; cell < kSnapCells; ++cell) {
      const SnapCellHdr* h = SnapCellAt(cell);
      for (int32_t i = 0; h != nullptr && i < h->count; ++i) {
        const SnapPointEntry* e = SnapPointAt(h->first + i);
        if (e != nullptr && e->ref.kind == kind && e->ref.index == ind) out.insert({{e->v, e->h}, e->ref.sub});
      }
    }
    return out;
  }
  // The ends must differ, because the direction is divided by their distance: (100 -200)-(200
  // -200) has length 100 and gives the direction (1 0). The checksum is renewed last, after the
  // fields it follows have changed.
  static int32_t Wall3D(Coord a, Coord b, double arcAngle) {
    const int32_t w = AddWallAt(a, b);
    Wall* r = R<Wall>(kWallType, w);
    r->thick = 30;
    r->height = 20;
    r->arcAngle = arcAngle;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    r->dirX = (b.x - a.x) / len;
    r->dirY = (b.y - a.y) / len;
    UpdElemCheckSum(r, false);
    return w;
  }
  // Links a new body to the element. Its box of -1000 to 1000 on each axis encloses the walls
  // these tests use.
  static int32_t AddBody(int16_t kind, int32_t elem) {
    ModelBody b{};
    b.type = kind;
    b.vertFirst = b.vertLast = 1;
    const float box[6] = {-1000, -1000, -1000, 1000, 1000, 1000};
    std::memcpy(b.box, box, sizeof box);
    const int32_t body = AddModelBody(false, &b);
    ModelBext ext{};
    AddModelBext(&ext);
    SetBodyElemIndex(body, elem);
    return body;
  }

  pointscript::PlanInputWindow window_;
  ViewProj saved_{};
  bool ownMap_ = false;
};

TEST_F(Hotspots3DTest, PointsOnOnePixelAreRegisteredOnce) {
  const int32_t w = Wall3D({100, -200}, {200, -200}, 0.0);
  ASSERT_EQ(CollectElem3DPoints(kWallType, w, kCollectRegister), 0);
  const auto top = Registered(1, w);
  std::set<std::pair<int, int>> pixels;
  for (const auto& e : top) pixels.insert(e.first);
  // The set drops repeated pixels, so the two sizes agree only if no pixel occurs twice.
  EXPECT_EQ(pixels.size(), top.size()) << "no pixel holds two of the wall's points";
  EXPECT_LT(top.size(), 10u) << "from the top the upper corners fall on the lower ones";
  // Seen obliquely the upper corners stand apart.
  ResetSnapGrid(nullptr);
  const tb::Rect rect{0, 0, 300, 400};
  // Points left over from the top view would inflate the second count and could make the
  // comparison below pass by themselves.
  ResetSnapGrid(&rect);
  // The third column moves a point by half its height in both view directions, so the upper
  // corners, 20 units up, land 10 units away from the lower ones.
  SetView({1, 0, 0.5, 0, 1, 0.5, 0, 0, 1});
  ASSERT_EQ(CollectElem3DPoints(kWallType, w, kCollectRegister), 0);
  EXPECT_GT(Registered(1, w).size(), top.size());
  EXPECT_EQ(CollectElem3DPoints(kWallType, 999, kCollectRegister), -1111) << "an index outside the table";
}

TEST_F(Hotspots3DTest, ArcEdgesAreFiveDegreeChords) {
  struct Case {
    const char* what;
    double arcAngle;
    int32_t edges;
  };
  const double deg = kPi / 180;
  const Case cases[] = {
      {"an arc angle of 0.00005 is straight", 0.00005, 1},
      {"12 degrees: two 5-degree chords and one of 2", 12 * deg, 3},
      {"a clockwise 12 degrees", -12 * deg, 3},
      {"10 degrees: two chords, no third", 10 * deg, 2},
  };
  for (const Case& c : cases) {
    const int32_t w = Wall3D({100, -200}, {200, -200}, c.arcAngle);
    ASSERT_EQ(CollectElem3DPoints(kWallType, w, kCollectRegister), 0) << c.what;
    // The counts describe the latest collecting call, so they are read before the next wall is
    // collected. 12 degrees gives 5 + 5 + 2, three chords in either direction of turn; 10 degrees
    // gives 5 + 5 and no empty remainder.
    EXPECT_EQ(Last3DCollectCounts().edges, c.edges) << c.what;
  }
}

TEST_F(Hotspots3DTest, FindBoxAndAreaTest) {
  const int32_t w = Wall3D({100, -200}, {200, -200}, 0.0);
  Coord3D p{};
  ASSERT_TRUE(Find3DHotspot(kWallType, w, 2, &p));
  EXPECT_EQ(p.x, 200.0);
  EXPECT_FALSE(Find3DHotspot(kWallType, w, 77, &p));
  // The box starts inverted, minimums at 1e30 and maximums at -1e30, so that the starting values
  // cannot pass for limits of the wall.
  Box3D box{1e30, 1e30, -1e30, -1e30, 1e30, -1e30};
  ASSERT_TRUE(GetElem3DBox(kWallType, w, &box, nullptr));
  EXPECT_EQ(box.zMax - box.zMin, 20.0) << "the wall's height";
  AreaShape area{};
  area.kind = 1;
  // The first area is a 20-unit square around the wall's end at (200 -200); the second lies at
  // positive y, hundreds of units away from the wall.
  area.box = Box{190, -210, 210, -190};
  EXPECT_TRUE(Elem3DHitsSelArea(kWallType, w, &area, 5));
  area.box = Box{300, 300, 310, 310};
  EXPECT_FALSE(Elem3DHitsSelArea(kWallType, w, &area, 5));
}

TEST_F(Hotspots3DTest, AChangedBodyLosesItsHotspotsOnce) {
  const int32_t w = Wall3D({100, -200}, {200, -200}, 0.0);
  const int32_t body = AddBody(1, w);
  const tb::Rect rect{0, 0, 300, 400};
  ASSERT_EQ(Register3DHotspots(&rect, true), 0);
  const auto registered = Registered(1, w);
  ASSERT_FALSE(registered.empty());
  ModelBody* b = nullptr;
  GetBody(&b, body);
  // Marks the body as changed. The test never clears this bit itself, so the point put back below
  // survives only if the removal is not repeated for the same change.
  b->status |= 0x8000;
  Register3DHotspots(&rect, false);
  EXPECT_TRUE(Registered(1, w).empty()) << "the changed body's points are gone";
  // A point of the same key put back is left alone by the next redraws.
  const auto& first = *registered.begin();
  AddSnapPoint(tb::Point{static_cast<int16_t>(first.first.first), static_cast<int16_t>(first.first.second)},
               SnapKey{1, 0, static_cast<int16_t>(first.second)}, w);
  Register3DHotspots(&rect, false);
  Register3DHotspots(&rect, false);
  EXPECT_EQ(Registered(1, w).size(), 1u);
}

TEST_F(Hotspots3DTest, SelectionByBodiesFollowsTheTool) {
  const int32_t w = Wall3D({100, -200}, {200, -200}, 0.0);
  AddBody(1, w);
  AddBody(30100, w);  // a kind that stands for no element
  // The flags must exist before the selection writes into them, and they are disposed only after
  // Flagged has read them.
  ASSERT_EQ(NewSelFlags(), 0);
  SelectElemsBy3DBodies(true);
  EXPECT_TRUE(Flagged(kWallType, w));
  DisposeSelFlags();
}

// The 8 and 12 degree cases bracket the angle below which a plane counts as seen edge-on. In the
// flat view the z axis shrinks to a point, so both planes that contain it collapse to lines.
TEST_F(Hotspots3DTest, UsablePlanesOfTheInputPlane) {
  const double deg = kPi / 180;
  struct Case {
    const char* what;
    double yAngle;  // the y axis's screen angle with the z axis pointing straight up the screen
    bool flat;      // top view: z projects onto a point
    uint8_t planes;
  };
  const Case cases[] = {
      {"a top view gives only the x-y plane", 90, true, kPlaneXY},
      {"x and y 8 degrees apart: the x-y plane is not usable", 8, false, kPlaneXZ | kPlaneYZ},
      {"12 degrees apart: usable", 12, false, kPlaneXY | kPlaneXZ | kPlaneYZ},
  };
  for (const Case& c : cases) {
    const double cy = std::cos(c.yAngle * deg), sy = std::sin(c.yAngle * deg);
    // Columns are the screen images of the model axes (x to the right, y at yAngle, z up the screen).
    if (c.flat) SetView({1, cy, 0, 0, sy, 0, 0, 0, 1});
    else SetView({1, cy, 0.3, 0, sy, 1, 0, 0, 1});
    SnapDirSettings saved{};
    const bool ok = SetInputPlane(Coord3D{0, 0, 0}, Coord3D{1, 0, 0}, Coord3D{0, 1, 0}, Coord3D{0, 0, 1}, false,
                                  false, false, &saved);
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(CurInputPlane().planeSet & 7, c.planes) << c.what;
    // Each successful start is paired with an end that takes back the saved snap directions, so
    // one case does not leak into the next.
    EndInputPlane(&saved);
  }
  // Restricted to the x-y plane, the other choices beep.
  SetView({1, 0, 0.3, 0, 1, 1, 0, 0, 1});
  ASSERT_TRUE(SetInputPlane(Coord3D{0, 0, 0}, Coord3D{1, 0, 0}, Coord3D{0, 1, 0}, Coord3D{0, 0, 1}, true, false, false,
                            nullptr));
  EXPECT_EQ(CurInputPlane().curPlane & 7, kPlaneXY);
  // The same view accepts choice 2 in the cursor test below, so the refusal here comes from the
  // restriction and not from the projection.
  EXPECT_FALSE(ChooseInputPlane(2));
  EXPECT_FALSE(ChooseInputPlane(1));
  EndInputPlane(nullptr);
}

TEST_F(Hotspots3DTest, CursorPointsAndTheOriginSnapPoint) {
  SetView({1, 0, 0.3, 0, 1, 1, 0, 0, 1});
  SnapDirSettings saved{};
  const Coord3D origin{100, -200, 0};
  ASSERT_TRUE(SetInputPlane(origin, Coord3D{10, 0, 0}, Coord3D{0, 10, 0}, Coord3D{0, 0, 10}, false, false, false,
                            &saved));
  ASSERT_TRUE(ChooseInputPlane(2));  // the x-z plane
  // The point shares the origin's y of -200, so it lies in the x-z plane. It projects to (130 +
  // 0.3 * 40, -200 + 40) = (142 -160), which is (42 40) from the projected origin: 3 x axes of (10
  // 0) plus 4 z axes of (3 10), and so x = 130 and z = 40 again.
  const Coord3D want{130, -200, 40};
  Coord3D got{};
  CursorToPlane3D(ProjectToView(want), &got);
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
  EXPECT_TRUE(IsOnInputPlane(got));
  EXPECT_FALSE(IsOnInputPlane(Coord3D{130, -199, 40}));

  const tb::Point o = CoordToPt(ProjectToView(origin));
  // Counts the origin's entries at exactly its pixel; only the grid cell that contains the pixel
  // needs searching.
  auto originSnaps = [&] {
    int n = 0;
    const SnapCellHdr* h = SnapCellAt(SnapGridRow(o.v) * kSnapCols + SnapGridCol(o.h));
    for (int32_t i = 0; h != nullptr && i < h->count; ++i) {
      const SnapPointEntry* e = SnapPointAt(h->first + i);
      if (e->ref.kind == '+' && e->ref.index == 1 && e->v == o.v && e->h == o.h) ++n;
    }
    return n;
  };
  // Starting the input and choosing a plane do not register the origin; showing the axes does.
  EXPECT_EQ(originSnaps(), 0);
  ShowInputAxes(false);
  EXPECT_EQ(originSnaps(), 1) << "the origin is a snap point while the input runs";
  EndInputPlane(&saved);
  EXPECT_EQ(originSnaps(), 0) << "and stops being one when it ends";
  EXPECT_FALSE(CurInputPlane().active);
}

TEST(Solve2x2Test, SolvesOrGivesZero) {
  double u = 0, v = 0;
  // Finds u and v with u * (1 0) + v * (1 1) = (3 2), which gives u = 1 and v = 2.
  Solve2x2(Coord{1, 0}, Coord{1, 1}, Coord{3, 2}, &u, &v);
  EXPECT_DOUBLE_EQ(u, 1.0);
  EXPECT_DOUBLE_EQ(v, 2.0);
  // Parallel vectors have the determinant 1 * 2 - 1 * 2 = 0. Both results must be overwritten with
  // zero, since u and v still hold 1 and 2 from the first call.
  Solve2x2(Coord{1, 1}, Coord{2, 2}, Coord{3, 2}, &u, &v);
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(v, 0.0);
}

}  // namespace

}  // namespace hotspots_3d_test
