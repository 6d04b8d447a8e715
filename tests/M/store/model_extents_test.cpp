// Boxes and extents of the model and the fitting of a view record: the frame and scale for an image,
// the input the fit refuses, the box of a light cone, projected and turned extents of small bodies,
// and the processing box's order.
#include "M/store/model_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "geom/geom_tolerances.h"

namespace model_extents_test {

namespace {

// Checks the box arithmetic of the model store against numbers that can be worked out by hand.
// Bodies go in as eight vertices each, and the tests that need view data also write a box into the
// body's uBody entry. There the order matters: bodies first, then PrepareViewArrays, then
// SetViewBox, which writes through a pointer to an entry that must exist. A double[6] passed by a
// caller holds the three minimums and then the three maximums, while the model record pairs
// minimum and maximum per axis. Model and environment are shared state, so each test begins by
// resetting both.
class ModelExtents : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on an
    // environment that did not start.
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
  }
  void TearDown() override { ResetEnv3D(); }
  // A body of the eight corners of the box (lo, hi), of type; its index.
  static int32_t AddBoxBody(Coord3D lo, Coord3D hi, int16_t type = 5, uint16_t status = 0) {
    // Vertex indexes count from 1, so the body's first vertex is one past the present count. It
    // has to be read before the loop adds the eight corners.
    const int32_t first = GetVertNum() + 1;
    for (int c = 0; c < 8; ++c) {
      // Bits 0, 1 and 2 of c choose hi over lo for x, y and z: c = 5, binary 101, gives (hi.x,
      // lo.y, hi.z).
      AddModelVert(false, (c & 1) != 0 ? hi.x : lo.x, (c & 2) != 0 ? hi.y : lo.y, (c & 4) != 0 ? hi.z : lo.z);
    }
    ModelBody b{};
    b.status = status;
    b.type = type;
    b.vertFirst = first;
    b.vertLast = first + 7;
    return AddModelBody(false, &b);
  }
  // The model extent in model coordinates, as the body build keeps it.
  static void SetModelExtent(Coord3D lo, Coord3D hi) {
    m3d::Model3D* m = m3d::CurModel();
    // The corners (0, 0, 0) and (2, 4, 6) are stored as 0, 2, 0, 4, 0, 6.
    const double b[6] = {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z};
    for (int i = 0; i < 6; ++i) m->box[i] = b[i];
  }
};

TEST_F(ModelExtents, AParallelFrameIsWidenedToTheImageAndScaled) {
  View3DRec rec{};
  const double box[6] = {0, 0, 0, 10, 10, 10};
  // The fit holds back 4 pixels in each direction, so 304 by 204 leaves 300 by 200. The box is 10
  // by 10, and 200 / 10 = 20 pixels per unit is the tighter scale. At that scale 300 pixels show
  // 15 units, and the 5 extra are split into 2.5 on either side.
  ASSERT_EQ(FitViewFrame(&rec, box, &CurView3DState()->proj, 7, 304, 204), 0);
  EXPECT_DOUBLE_EQ(rec.boxMax[0] - rec.boxMin[0], 15.0);
  EXPECT_DOUBLE_EQ(rec.boxMax[1] - rec.boxMin[1], 10.0);
  EXPECT_DOUBLE_EQ(rec.boxMin[0], -2.5) << "widened on both sides";
  EXPECT_DOUBLE_EQ(rec.scale, 20.0);
  EXPECT_EQ(rec.flag & 0x4000, 0x4000);
  EXPECT_EQ(rec.width, 304);
  EXPECT_EQ(rec.height, 204);
  // A tall box widens y instead: the same scale for a box 10 wide and 2 high.
  const double flat[6] = {0, 0, 0, 15, 2, 1};
  // Here the width decides: 300 / 15 = 20 pixels per unit, and 200 / 20 = 10 units of height fill
  // the image.
  ASSERT_EQ(FitViewFrame(&rec, flat, &CurView3DState()->proj, 7, 304, 204), 0);
  EXPECT_DOUBLE_EQ(rec.boxMax[1] - rec.boxMin[1], 10.0);
  EXPECT_DOUBLE_EQ(rec.scale, 20.0);
}

TEST_F(ModelExtents, TheFitRefusesWhatItCannotFit) {
  View3DRec rec{};
  // A recognisable value, so that a refused fit that still wrote to the record would show.
  rec.scale = 3.0;
  const double box[6] = {0, 0, 0, 10, 10, 10};
  // With 4 pixels held back, a width of 4 leaves none to draw in, and the height of 3 below leaves
  // fewer still.
  EXPECT_EQ(FitViewFrame(&rec, box, &CurView3DState()->proj, 7, 4, 200), -1111);
  EXPECT_EQ(FitViewFrame(&rec, box, &CurView3DState()->proj, 7, 300, 3), -1111);
  ProjRec camera = CurView3DState()->proj;
  camera.kind = kProjPersp;
  // The tangent is usable, which leaves the zero distance as the reason for the refusal.
  camera.b2.lens.projDist = 0.0;
  camera.b2.lens.tangent = 1.0;
  EXPECT_EQ(FitViewFrame(&rec, box, &camera, kProjPersp, 300, 200), -1111);
  // A box without width or height gives nothing to divide the image size by.
  const double point[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(FitViewFrame(&rec, point, &CurView3DState()->proj, 7, 300, 200), -1111);
  EXPECT_EQ(rec.scale, 3.0) << "the record unchanged";
  EXPECT_EQ(FitViewRecToModel(&rec), -1111) << "no bodies";

  // A perspective frame comes from the camera's cone.
  camera.b2.lens.projDist = 2.0;
  camera.b2.lens.tangent = 0.5;
  ASSERT_EQ(FitViewFrame(&rec, box, &camera, kProjPersp, 300, 200), 0);
  EXPECT_DOUBLE_EQ(rec.boxMax[0], 0.5) << "half width tangent x distance over the distance";
  // A half width of 0.5 makes the frame 1 unit wide, and 300 pixels over 1 unit give 300. The full
  // image width counts here, without the 4 pixels held back in the parallel case.
  EXPECT_NEAR(rec.scale, 300.0, 1e-9);
}

TEST_F(ModelExtents, TheLightConeBoxHoldsItsThirtyTwoCorners) {
  const Coord3D position{1, 2, 3}, axis{0, 0, 1};
  const double tangent = 0.5, nearDist = 1.0, farDist = 5.0, radius = 0.25;
  double b[6];
  // The results come back as minimum and maximum for each axis in turn. The pointers spread them
  // so that b has the minimums in 0 to 2 and the maximums in 3 to 5, which the loop below relies
  // on.
  ASSERT_EQ(GetLightConeBox(&position, &axis, tangent, nearDist, farDist, radius, &b[0], &b[3], &b[1], &b[4], &b[2],
                            &b[5]),
            0);
  // Sixteen corners stand for the circle, 22.5 degrees apart. For the flat sides to touch the
  // circle the corners must lie further out, by 1 / cos(11.25 degrees), about 1.0196.
  const double grow = 1.0 / std::cos(kPi / 16.0);
  // The far radius before growing is 0.25 + 0.5 * (5 - 1) = 2.25.
  const double radii[2] = {radius * grow, (radius + tangent * (farDist - nearDist)) * grow};
  const double depths[2] = {nearDist, farDist};
  for (int i = 0; i < 32; ++i) {
    // Corners 0 to 15 form the near ring and 16 to 31 the far one. Corner 20 is at 4 * 22.5 = 90
    // degrees on the far ring.
    const double phi = (i % 16) * kPi / 8.0, r = radii[i / 16];
    const double p[3] = {position.x + r * std::cos(phi), position.y + r * std::sin(phi), position.z + depths[i / 16]};
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(p[a], b[a] - 1e-9) << "corner " << i;
      EXPECT_LE(p[a], b[a + 3] + 1e-9) << "corner " << i;
    }
  }
  // Corner 16 lies at angle 0 on the far ring, so the maximum x must be reached exactly: 1 + 2.25
  // * 1.0196, about 3.294.
  EXPECT_NEAR(b[3], position.x + radii[1], 1e-9) << "the box is no larger than the corners";
  EXPECT_NEAR(b[2], position.z + nearDist, 1e-12);
  EXPECT_NEAR(b[5], position.z + farDist, 1e-12);
}

TEST_F(ModelExtents, ProjectedAndTurnedExtentsOfBodies) {
  AddBoxBody({0, 0, 0}, {2, 4, 6});
  // Both bodies to be ignored lie far from the first, so counting either would push the box out to
  // 60 or to -70.
  AddBoxBody({50, 50, 50}, {60, 60, 60}, m3d::kTypeShadow, m3d::kBodyTemporary);
  AddBoxBody({-70, 0, 0}, {-60, 1, 1}, 5, kBodyDeleted);
  SetModelExtent({0, 0, 0}, {2, 4, 6});
  // A standard view whose matrix keeps x and y.
  ProjRec plan{};
  // Entries 0, 4 and 8 are the diagonal of a 3 by 3 matrix, so this is the identity.
  for (int i = 0; i < 3; ++i) plan.b1.matrix[4 * i] = 1.0;
  double box[6];
  ASSERT_TRUE(GetProjExtent(0, &plan, box));
  EXPECT_NEAR(box[0], 0.0, 1e-12);
  EXPECT_NEAR(box[3], 2.0, 1e-12);
  EXPECT_NEAR(box[4], 4.0, 1e-12) << "the shadow and the deleted body are left out";

  // Seen along z the turned frame is the model's own, from the extent's minimum corner.
  ASSERT_TRUE(GetTurnedExtent(box, 0, 0, 1));
  EXPECT_NEAR(box[3], 2.0, 1e-12);
  EXPECT_NEAR(box[4], 4.0, 1e-12);
  EXPECT_NEAR(box[5], 6.0, 1e-12);
  // Seen along x: x' runs along -z.
  ASSERT_TRUE(GetTurnedExtent(box, 1, 0, 0));
  // The body's depth of 6 along z becomes the width, and its y size of 4 stays the height.
  EXPECT_NEAR(box[3] - box[0], 6.0, 1e-9);
  EXPECT_NEAR(box[4] - box[1], 4.0, 1e-9);
  // The flag stays on the current model until it is cleared, so it is taken off again before the
  // view record is fetched below.
  m3d::SetModelFlags(m3d::kModelProjFailed);
  EXPECT_FALSE(GetTurnedExtent(box, 0, 0, 1));
  EXPECT_EQ(box[3], 0.0) << "zeroed";
  m3d::ClearModelFlags(m3d::kModelProjFailed);

  // Fitting to the model with the view state's projection and image size: kind 7 at 270 degrees.
  // The view record of the current entry is fitted so.
  View3DRec rec{};
  ASSERT_EQ(GetView3DRec(&rec), 0);
  EXPECT_EQ(rec.proj.kind, 7);
  EXPECT_EQ(rec.width, 300);
  EXPECT_EQ(rec.height, 200);
  EXPECT_EQ(rec.flag & 0x4000, 0x4000);
  const double fw = rec.boxMax[0] - rec.boxMin[0], fh = rec.boxMax[1] - rec.boxMin[1];
  // The image is 300 by 200, less 4 each way: 296 by 196. Multiplying crosswise compares the two
  // shapes without a division.
  EXPECT_NEAR(fw * 196.0, fh * 296.0, 1e-9) << "the frame has the image's shape";
  EXPECT_NEAR(rec.scale * fw, 296.0, 1e-9);
}

TEST_F(ModelExtents, TheProcessingBoxKeepsTheBoxOrder) {
  const double box[6] = {1, 2, 3, 4, 5, 6};
  SetModelProcBox(box);
  double back[6];
  GetModelProcBox(back);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], box[i]);
  // Index 1 of the record is the maximum of x, 4, where the caller's order has the minimum of y,
  // 2.
  EXPECT_EQ(m3d::CurModel()->thirdBox[1], 4.0) << "stored as minimum and maximum per axis";
  double limits[6];
  m3d::GetModelLimits(limits);
  EXPECT_NE(limits[3], 4.0) << "the model limits are another box";
}


// View boxes of bodies: uBody i takes the box (lo, hi) with view data.
void SetViewBox(int32_t i, Coord3D lo, Coord3D hi) {
  m3d::UBodyRec* u = nullptr;
  // Write access is set before the pointer is fetched, because the entry is changed through that
  // pointer.
  m3d::SetUBodyMode(kBigArrReadWrite);
  m3d::GetUBody(&u, i);
  *u = m3d::UBodyRec{};
  // The entry keeps floats. The whole numbers and halves the tests pass survive the conversion
  // exactly, so results can be compared closely.
  const float b[6] = {static_cast<float>(lo.x), static_cast<float>(lo.y), static_cast<float>(lo.z),
                      static_cast<float>(hi.x), static_cast<float>(hi.y), static_cast<float>(hi.z)};
  for (int a = 0; a < 6; ++a) u->box[a] = b[a];
}

TEST_F(ModelExtents, TheBodiesBoxLeavesOutWhatItShould) {
  // Each body that may be left out sticks out in a direction of its own: shadow to -x, shadow
  // lines to -y, kTypeNoBox to -z, the deleted one to +x and the one without view data to +y. A
  // body counted by mistake therefore shows in one known value. The two plain bodies together span
  // 0 to 3.
  struct Body {
    int16_t type;
    uint16_t status;
    bool view;
    Coord3D lo, hi;
  } const bodies[] = {
      {5, 0, true, {0, 0, 0}, {1, 1, 1}},
      {m3d::kTypeShadow, 0, true, {-10, 0, 0}, {0, 1, 1}},
      {m3d::kTypeShadowLines, 0, true, {0, -10, 0}, {1, 0, 1}},
      {m3d::kTypeNoBox, 0, true, {0, 0, -10}, {1, 1, 0}},
      {5, kBodyDeleted, true, {0, 0, 0}, {10, 1, 1}},
      {5, 0, false, {0, 0, 0}, {1, 10, 1}},
      {5, 0, true, {2, 2, 2}, {3, 3, 3}},
  };
  for (const Body& b : bodies) AddBoxBody(b.lo, b.hi, b.type, b.status);
  ASSERT_EQ(m3d::PrepareViewArrays(true), 0);
  for (int32_t i = 1; i <= 7; ++i) {
    const Body& b = bodies[i - 1];
    if (b.view) {
      SetViewBox(i, b.lo, b.hi);
    } else {
      m3d::InitUBody(i);
    }
  }
  // With first = 2 the plain body 1 is skipped, and the z minimum of 0 then comes from the shadow
  // bodies 2 and 3. With first = 7 the last body stands alone.
  struct Case {
    bool shadows, shadowLines;
    int32_t first;
    double want[6];
  } const cases[] = {
      {false, false, 1, {0, 0, 0, 3, 3, 3}},
      {true, false, 1, {-10, 0, 0, 3, 3, 3}},
      {false, true, 1, {0, -10, 0, 3, 3, 3}},
      {true, true, 2, {-10, -10, 0, 3, 3, 3}},
      {false, false, 7, {2, 2, 2, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    double box[6];
    ASSERT_TRUE(GetBodiesBox(box, c.shadows, c.shadowLines, c.first));
    for (int a = 0; a < 6; ++a) EXPECT_DOUBLE_EQ(box[a], c.want[a]) << a;
  }
  double box[6] = {7, 7, 7, 7, 7, 7};
  // Index 8 is past the seven bodies, so no box is found. The caller's array keeps its values,
  // unlike GetTurnedExtent, which zeroes it on failure.
  EXPECT_FALSE(GetBodiesBox(box, false, false, 8));
  EXPECT_EQ(box[0], 7.0) << "untouched";
}

TEST_F(ModelExtents, FlatBodiesBoxesAreWidened) {
  // A box flat in both x and y grows by 1 each way: x = 4 becomes 3 to 5. If one of them is flat,
  // it grows by 0.00001 of the other's length: 100 gives 0.001 and 10 gives 0.0001. A flat z stays
  // flat, as the last row shows.
  struct Case {
    const char* name;
    Coord3D lo, hi;
    double want[6];
  } const cases[] = {
      {"a vertical line", {4, 5, 0}, {4, 5, 3}, {3, 4, 0, 5, 6, 3}},
      {"a line along y", {4, 0, 1}, {4, 100, 2}, {4 - 1e-3, 0, 1, 4 + 1e-3, 100, 2}},
      {"a line along x", {0, 5, 1}, {10, 5, 1}, {0, 5 - 1e-4, 1, 10, 5 + 1e-4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset the bodies of the previous case would join the box, and the new ones would
    // not be numbers 1 and 2.
    ResetModel3D();
    // Two bodies on the line, one at each end.
    AddBoxBody(c.lo, c.lo);
    AddBoxBody(c.hi, c.hi);
    ASSERT_EQ(m3d::PrepareViewArrays(true), 0);
    SetViewBox(1, c.lo, c.lo);
    SetViewBox(2, c.hi, c.hi);
    double box[6];
    ASSERT_TRUE(GetBodiesBox(box, false, false, 1));
    for (int a = 0; a < 6; ++a) EXPECT_NEAR(box[a], c.want[a], 1e-9) << a;
  }
}

TEST_F(ModelExtents, TheModelLimitsComeFromTheBodies) {
  AddBoxBody({0, 0, 0}, {1, 1, 1});
  AddBoxBody({0, 0, 0}, {1, 1, 1}, m3d::kTypeShadowLines);
  ASSERT_EQ(m3d::PrepareViewArrays(true), 0);
  m3d::InitUBody(1);
  m3d::InitUBody(2);
  // Starting from fives shows that the unit box is really written and not merely left over.
  double limits[6] = {5, 5, 5, 5, 5, 5};
  m3d::SetModelLimits(limits);
  LimitsFromBodies();
  m3d::GetModelLimits(limits);
  const double unit[6] = {0, 0, 0, 1, 1, 1};
  for (int a = 0; a < 6; ++a) EXPECT_EQ(limits[a], unit[a]) << "no view data: the unit box";

  SetViewBox(1, {0, 0, 0}, {2, 2, 2});
  // The two boxes differ in their x minimum alone, so limits[0] tells whether the shadow lines
  // were counted.
  SetViewBox(2, {-4, 0, 0}, {2, 2, 2});
  LimitsFromBodies();
  m3d::GetModelLimits(limits);
  EXPECT_EQ(limits[0], 0.0) << "shadow lines left out while shadows are not shown";
  SetView3DFlags(static_cast<uint16_t>(GetView3DFlags() | kViewShadowsShown));
  ASSERT_TRUE(ShadowsShown());
  LimitsFromBodies();
  m3d::GetModelLimits(limits);
  EXPECT_EQ(limits[0], -4.0);
  // Shadows are still switched on at this point, so the -4 disappears because of the routine
  // called, not because of the view flag.
  LimitsFromAllBodies();
  m3d::GetModelLimits(limits);
  EXPECT_EQ(limits[0], 0.0) << "a stored model's limits never hold them";
}

TEST_F(ModelExtents, AddingABodyToTheProcessingBoxTakesItsViewData) {
  for (int i = 0; i < 3; ++i) AddBoxBody({0, 0, 0}, {1, 1, 1});
  ASSERT_EQ(m3d::PrepareViewArrays(true), 0);
  SetViewBox(1, {0, 0, 0}, {1, 2, 3});
  SetViewBox(2, {-1, 1, 1}, {0.5, 4, 2});
  SetViewBox(3, {5, 5, 5}, {6, 6, 6});
  // The old box encloses all the bodies. If the next call joined boxes instead of replacing, the
  // hundreds would remain.
  const double old[6] = {-100, -100, -100, 100, 100, 100};
  SetModelProcBox(old);
  AddBodyProcBox(1, 3, true);
  double box[6];
  GetModelProcBox(box);
  // Each side is moved out by 0.001 from body 1's box.
  const double first[6] = {-0.001, -0.001, -0.001, 1.001, 2.001, 3.001};
  for (int a = 0; a < 6; ++a) EXPECT_DOUBLE_EQ(box[a], first[a]) << "replaced: " << a;
  AddBodyProcBox(2, 3, false);
  GetModelProcBox(box);
  // Body 2 reaches past the box only at its x minimum, -1, and its y maximum, 4, so just these two
  // sides move.
  const double grown[6] = {-1.001, -0.001, -0.001, 1.001, 4.001, 3.001};
  for (int a = 0; a < 6; ++a) EXPECT_NEAR(box[a], grown[a], 1e-6) << "grown: " << a;
  ASSERT_TRUE(GetBodiesBox(box, false, false, 1));
  // Bodies 1 and 2 reach down to 0 and -1, so a minimum of 5 means that body 3 alone still counts.
  EXPECT_EQ(box[0], 5.0) << "the bodies added have no view data any more";
  m3d::UBodyRec* u = nullptr;
  m3d::GetUBody(&u, 1);
  EXPECT_EQ(u->status & m3d::kUBodyNoView, m3d::kUBodyNoView);
}

}  // namespace

}  // namespace model_extents_test
