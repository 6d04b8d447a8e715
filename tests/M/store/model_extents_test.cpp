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
#include "geom/geom_tolerances.h"

namespace model_extents_test {

namespace {

class ModelExtents : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
  }
  void TearDown() override { ResetEnv3D(); }
  // A body of the eight corners of the box (lo, hi), of type; its index.
  static int32_t AddBoxBody(Coord3D lo, Coord3D hi, int16_t type = 5, uint16_t status = 0) {
    const int32_t first = GetVertNum() + 1;
    for (int c = 0; c < 8; ++c) {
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
    const double b[6] = {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z};
    for (int i = 0; i < 6; ++i) m->box[i] = b[i];
  }
};

TEST_F(ModelExtents, AParallelFrameIsWidenedToTheImageAndScaled) {
  View3DRec rec{};
  const double box[6] = {0, 0, 0, 10, 10, 10};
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
  ASSERT_EQ(FitViewFrame(&rec, flat, &CurView3DState()->proj, 7, 304, 204), 0);
  EXPECT_DOUBLE_EQ(rec.boxMax[1] - rec.boxMin[1], 10.0);
  EXPECT_DOUBLE_EQ(rec.scale, 20.0);
}

TEST_F(ModelExtents, TheFitRefusesWhatItCannotFit) {
  View3DRec rec{};
  rec.scale = 3.0;
  const double box[6] = {0, 0, 0, 10, 10, 10};
  EXPECT_EQ(FitViewFrame(&rec, box, &CurView3DState()->proj, 7, 4, 200), -1111);
  EXPECT_EQ(FitViewFrame(&rec, box, &CurView3DState()->proj, 7, 300, 3), -1111);
  ProjRec camera = CurView3DState()->proj;
  camera.kind = kProjPersp;
  camera.b2.lens.projDist = 0.0;
  camera.b2.lens.tangent = 1.0;
  EXPECT_EQ(FitViewFrame(&rec, box, &camera, kProjPersp, 300, 200), -1111);
  const double point[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(FitViewFrame(&rec, point, &CurView3DState()->proj, 7, 300, 200), -1111);
  EXPECT_EQ(rec.scale, 3.0) << "the record unchanged";
  EXPECT_EQ(FitViewRecToModel(&rec), -1111) << "no bodies";

  // A perspective frame comes from the camera's cone.
  camera.b2.lens.projDist = 2.0;
  camera.b2.lens.tangent = 0.5;
  ASSERT_EQ(FitViewFrame(&rec, box, &camera, kProjPersp, 300, 200), 0);
  EXPECT_DOUBLE_EQ(rec.boxMax[0], 0.5) << "half width tangent x distance over the distance";
  EXPECT_NEAR(rec.scale, 300.0, 1e-9);
}

TEST_F(ModelExtents, TheLightConeBoxHoldsItsThirtyTwoCorners) {
  const Coord3D position{1, 2, 3}, axis{0, 0, 1};
  const double tangent = 0.5, nearDist = 1.0, farDist = 5.0, radius = 0.25;
  double b[6];
  ASSERT_EQ(GetLightConeBox(&position, &axis, tangent, nearDist, farDist, radius, &b[0], &b[3], &b[1], &b[4], &b[2],
                            &b[5]),
            0);
  const double grow = 1.0 / std::cos(kPi / 16.0);
  const double radii[2] = {radius * grow, (radius + tangent * (farDist - nearDist)) * grow};
  const double depths[2] = {nearDist, farDist};
  for (int i = 0; i < 32; ++i) {
    const double phi = (i % 16) * kPi / 8.0, r = radii[i / 16];
    const double p[3] = {position.x + r * std::cos(phi), position.y + r * std::sin(phi), position.z + depths[i / 16]};
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(p[a], b[a] - 1e-9) << "corner " << i;
      EXPECT_LE(p[a], b[a + 3] + 1e-9) << "corner " << i;
    }
  }
  EXPECT_NEAR(b[3], position.x + radii[1], 1e-9) << "the box is no larger than the corners";
  EXPECT_NEAR(b[2], position.z + nearDist, 1e-12);
  EXPECT_NEAR(b[5], position.z + farDist, 1e-12);
}

TEST_F(ModelExtents, ProjectedAndTurnedExtentsOfBodies) {
  AddBoxBody({0, 0, 0}, {2, 4, 6});
  AddBoxBody({50, 50, 50}, {60, 60, 60}, m3d::kTypeShadow, m3d::kBodyTemporary);
  AddBoxBody({-70, 0, 0}, {-60, 1, 1}, 5, kBodyDeleted);
  SetModelExtent({0, 0, 0}, {2, 4, 6});
  // A standard view whose matrix keeps x and y.
  ProjRec plan{};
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
  EXPECT_NEAR(box[3] - box[0], 6.0, 1e-9);
  EXPECT_NEAR(box[4] - box[1], 4.0, 1e-9);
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
  EXPECT_NEAR(fw * 196.0, fh * 296.0, 1e-9) << "the frame has the image's shape";
  EXPECT_NEAR(rec.scale * fw, 296.0, 1e-9);
}

TEST_F(ModelExtents, TheProcessingBoxKeepsTheBoxOrder) {
  const double box[6] = {1, 2, 3, 4, 5, 6};
  SetModelProcBox(box);
  double back[6];
  GetModelProcBox(back);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], box[i]);
  EXPECT_EQ(m3d::CurModel()->thirdBox[1], 4.0) << "stored as minimum and maximum per axis";
  double limits[6];
  m3d::GetModelLimits(limits);
  EXPECT_NE(limits[3], 4.0) << "the model limits are another box";
}

}  // namespace

}  // namespace model_extents_test
