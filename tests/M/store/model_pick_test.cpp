// Picking a polygon of the projected model: the nearest of two overlapping polygons, one-sided bodies
// facing away, polygons seen edge-on, points outside every body, and the hidden-line result polygons
// that take the place of the bodies when a pass made them.
#include "M/store/model_pick.h"

#include <gtest/gtest.h>

#include <cstring>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/CP/region_cut.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"
#include "geom/view_projections.h"

namespace model_pick_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

int gHitTests = 0;

class ModelPick : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    gHitTests = 0;
    ModelStoreHooks hooks{};
    hooks.hitTestPolygon = [](const double box[4], int32_t n, const PlanEdgeRec* edges, double x,
                              double y) -> int16_t {
      ++gHitTests;
      return HitTestPolygonDefault(box, n, edges, x, y);
    };
    SetModelStoreHooks(&hooks);
    // A parallel view from high above.
    const Coord3D eye{0.5, 0.5, 50}, target{0.5, 0.5, 0};
    SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  }
  void TearDown() override {
    SetModelStoreHooks(nullptr);
    ResetEnv3D();
    ReleaseModelStore();
  }
  // The projection of a model point into the picture plane.
  static void At(double x, double y, double z, double* px, double* py) {
    ProjCoord3DVis(&x, &y, &z);
    *px = x;
    *py = y;
  }
  static int32_t TopFace(int32_t body) {
    ModelBody* b;
    return GetBody(&b, body)->pgonFirst + 1;  // cut_test_bodies: bottom, then top
  }
};

TEST_F(ModelPick, TheNearestOfTwoOverlappingPolygonsIsPicked) {
  const int32_t low = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const int32_t high = AddMesh(BoxMesh(0.25, 0.25, 0, 2, 2, 3));
  const int32_t lower = AddMesh(BoxMesh(-2, -2, -5, 3, 3, -4));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  double x = 0, y = 0;
  At(0.5, 0.5, 0, &x, &y);
  int32_t body = 0, pgon = 0;
  ASSERT_TRUE(PickModelPolygon(&body, &pgon, x, y));
  EXPECT_EQ(body, high);
  EXPECT_EQ(pgon, TopFace(high));
  At(0.1, 0.1, 0, &x, &y);
  ASSERT_TRUE(PickModelPolygon(&body, &pgon, x, y));
  EXPECT_EQ(body, low) << "outside the high box";
  EXPECT_EQ(pgon, TopFace(low));
  At(2.5, 2.5, 0, &x, &y);
  ASSERT_TRUE(PickModelPolygon(&body, &pgon, x, y));
  EXPECT_EQ(body, lower);
}

TEST_F(ModelPick, APointOutsideEveryBodyRunsNoHitTest) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  double x = 0, y = 0;
  At(10, 10, 0, &x, &y);
  int32_t body = 5, pgon = 5;
  EXPECT_FALSE(PickModelPolygon(&body, &pgon, x, y));
  EXPECT_EQ(gHitTests, 0);
  EXPECT_EQ(body, 0);
}

// A face turned away from the eye: never picked on a one-sided body, picked on a two-sided one; a
// face seen edge-on gives no depth and is passed over.
TEST_F(ModelPick, FacesAwayAndEdgeOn) {
  struct Case {
    const char* name;
    uint16_t status;
    Coord3D normal;
    bool vertical;
    bool picked;
  } const cases[] = {
      {"one-sided, facing away", 0x0001, {0, 0, -1}, false, false},
      {"two-sided, facing away", 0x0000, {0, 0, -1}, false, true},
      {"one-sided, facing the eye", 0x0001, {0, 0, 1}, false, true},
      {"edge-on", 0x0000, {0, -1, 0}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseModelStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    Mesh m;
    if (c.vertical) {
      m.verts = {{0, 0.5, 0}, {1, 0.5, 0}, {1, 0.5, 1}, {0, 0.5, 1}};
    } else {
      m.verts = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    }
    if (c.normal.z < 0) {
      AddFace(&m, {{0, 3, 2, 1}}, c.normal);
    } else {
      AddFace(&m, {{0, 1, 2, 3}}, c.normal);
    }
    m.status = c.status;
    const int32_t face = AddMesh(m);
    ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
    double x = 0, y = 0;
    At(0.5, 0.5, 0.5, &x, &y);
    int32_t body = 0, pgon = 0;
    EXPECT_EQ(PickModelPolygon(&body, &pgon, x, y), c.picked);
    if (c.picked) {
      EXPECT_EQ(body, face);
    }
  }
}

// Result polygons of a hidden-line pass answer alone: the last one drawn that holds the point wins.
TEST_F(ModelPick, HiddenLineResultPolygonsTakeThePlaceOfTheBodies) {
  // A body away from the result polygons (the picture's x is the model's y, its y minus x).
  AddMesh(BoxMesh(-50, -50, 0, -49, -49, 1));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  UseOHPgons();
  struct Result {
    int32_t body, pgon;
    double lo, hi;
    int16_t flags;
  } const results[] = {{7, 70, 0, 10, 1}, {8, 80, 0, 4, 1}, {9, 90, 0, 10, int16_t(0x8001)}, {6, 60, 20, 30, 1}};
  for (const Result& r : results) {
    const int32_t i = NewOHPgon();
    ASSERT_GT(i, 0);
    const int32_t v = AddOHPvers(4);
    ASSERT_GT(v, 0);
    const double pts[4][2] = {{r.lo, r.lo}, {r.hi, r.lo}, {r.hi, r.hi}, {r.lo, r.hi}};
    for (int k = 0; k < 4; ++k) {
      // The visibility pass's vertex record: flags, pen, a zero word, x, y.
      HPverRec* p;
      uint8_t vert[24] = {};
      std::memcpy(vert + 8, pts[k], sizeof pts[k]);
      std::memcpy(GetOHPver(&p, v + k), vert, sizeof vert);
    }
    uint8_t rec[88] = {};
    const int32_t ints[4] = {v, v + 3, r.body, r.pgon};
    const double box[4] = {r.lo, r.lo, r.hi, r.hi};
    std::memcpy(rec, &r.flags, 2);
    std::memcpy(rec + 8, ints, sizeof ints);
    std::memcpy(rec + 24, box, sizeof box);
    HPgonRec* h;
    std::memcpy(GetOHPgon(&h, i)->bytes, rec, sizeof rec);
  }
  int32_t body = 0, pgon = 0;
  ASSERT_TRUE(PickModelPolygon(&body, &pgon, 2, 2));
  EXPECT_EQ(body, 8) << "the later of the two that hold the point; the hidden one passed over";
  EXPECT_EQ(pgon, 80);
  gHitTests = 0;
  ASSERT_TRUE(PickModelPolygon(&body, &pgon, 5, 5));
  EXPECT_EQ(body, 7);
  EXPECT_EQ(gHitTests, 1) << "only the result polygons whose box holds the point are tested";
  // A point outside the results: false, though the body lies there.
  double x = 0, y = 0;
  At(-49.5, -49.5, 0.5, &x, &y);
  ASSERT_LT(x, 0.0);
  EXPECT_FALSE(PickModelPolygon(&body, &pgon, x, y));
  // A result polygon whose vertex range lies beyond the vertices is not walked.
  HPgonRec* h;
  const int32_t bad[2] = {1, GetHPverNum() + 5};
  std::memcpy(GetOHPgon(&h, 2)->bytes + 8, bad, sizeof bad);
  ASSERT_TRUE(PickModelPolygon(&body, &pgon, 2, 2));
  EXPECT_EQ(body, 7);
}

}  // namespace

}  // namespace model_pick_test
