// Sweeps: a plain extrusion along a vertical path closing into a solid, the start frame kept from the
// first segment with a length in plan, the turn and scale per path point, smooth longitudinal edges,
// mirrors and the refused values.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"
#include "scripthost/sweep_body.h"

namespace sweep_test {

namespace {

struct Path {
  std::vector<double> x, y, z;
};

class SweepTest : public BodyFixture {
 protected:
  int16_t Make(Path p, double alpha, double scale, int16_t mask, std::vector<int16_t> s = {},
               const Transf* tr = nullptr) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = 2;
    std::vector<double> u{0, 1, 1, 0}, w{0, 0, 1, 1};
    return MakeSweep(0, 1, -5, 4, u.data(), w.data(), s.empty() ? nullptr : s.data(),
                     static_cast<int32_t>(p.x.size()), p.x.data(), p.y.data(), p.z.data(), alpha, scale, mask, tr,
                     &st_);
  }
  BodyMeasure Measure() {
    ResolveEdgePgons(&st_);
    return MeasureBody(ItemsOf(st_));
  }
  void ExpectVert(int32_t k, int32_t j, double x, double y, double z) {
    const ModelVert v = ItemsOf(st_).Vert(4 * k + j);
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
  }
};

TEST_F(SweepTest, StraightUpIsAnExtrusion) {
  ASSERT_EQ(Make(Path{{0, 0}, {0, 0}, {0, 2}}, 0, 1, 0x03), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(st_.bodyType, kSweepBodyType);
  EXPECT_EQ(st_.hasSolid, 1);
  EXPECT_EQ(b.Verts(), 8 + 4);
  EXPECT_EQ(b.Edges(), 8 + 4 + 4);
  EXPECT_EQ(b.Pgons(), 8 + 2);
  ExpectVert(1, 2, 1, 1, 2);
  for (int32_t e = 0; e < 8; e++) EXPECT_EQ(b.Edge(e).status, 1);  // both rings hidden
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, 2, 1e-12);
  // Without caps: an open band.
  ASSERT_EQ(Make(Path{{0, 0}, {0, 0}, {0, 2}}, 0, 1, 0x30), 0);
  EXPECT_EQ(st_.hasOpen, 1);
  EXPECT_EQ(ItemsOf(st_).Pgons(), 8);
  for (int32_t e = 0; e < 8; e++) EXPECT_EQ(ItemsOf(st_).Edge(e).status, 0);
}

TEST_F(SweepTest, VerticalStartKeepsTheAngleOfTheFirstSegmentInPlan) {
  // Up first, then along x: the profile stays as given at the second point.
  ASSERT_EQ(Make(Path{{2, 2, 3}, {1, 1, 1}, {0, 1, 1}}, 0, 1, 0x03), 0);
  ExpectVert(1, 0, 0 - 2 + 2, 0 - 1 + 1, 1);
  ExpectVert(1, 2, 1, 1, 1);
  ExpectClosedOutward(Measure());
}

TEST_F(SweepTest, TurnAndScaleGrowPerPoint) {
  // Straight up: each point turns the profile by alpha about the path and scales it by scale.
  ASSERT_EQ(Make(Path{{0, 0, 0}, {0, 0, 0}, {0, 1, 2}}, M_PI / 2, 0.5, 0x03), 0);
  ExpectVert(0, 1, 1, 0, 0);
  ExpectVert(1, 1, 0, 0.5, 1);
  ExpectVert(2, 1, -0.25, 0, 2);
  ExpectVert(2, 2, -0.25, -0.25, 2);
  ExpectClosedOutward(Measure());
  EXPECT_NE(st_.status & kBodyHasFlag2, 0);
}

TEST_F(SweepTest, SmoothProfilePointsAndMirror) {
  ASSERT_EQ(Make(Path{{0, 0, 0}, {0, 0, 0}, {0, 1, 2}}, 0, 1, 0x03, {1, 0, 0, 0}), 0);
  const BodyItems b = ItemsOf(st_);
  // Rings 0..11, then the longitudinal edges of point 0 (a run of two), point 1 ...
  EXPECT_EQ(b.Edge(12).status, 6);
  EXPECT_EQ(b.Edge(13).status, 10);
  EXPECT_EQ(b.Edge(14).status, 0);
  EXPECT_EQ(b.Edge(4).status, 6);  // the middle ring is a smooth run
  EXPECT_EQ(b.Edge(5).status, 2);
  Transf mirror;
  InitTransf(&mirror);
  mirror.m22 = -1;
  CalcTransfStatus3D(&mirror);
  ASSERT_EQ(Make(Path{{0, 1}, {0, 0}, {0, 1}}, 0.3, 1, 0x03, {}, &mirror), 0);
  ExpectClosedOutward(Measure());
}

TEST_F(SweepTest, RefusedValuesAddNothing) {
  EXPECT_EQ(Make(Path{{0, 0}, {0, 0}, {0, 1}}, 0, 0, 0x03), -1111);
  EXPECT_EQ(Make(Path{{0, 0}, {0, 0}, {0, NAN}}, 0, 1, 0x03), -1111);
  EXPECT_EQ(Make(Path{{0, 0}, {0, 0}, {0, 1}}, INFINITY, 1, 0x03), -1111);
  EXPECT_EQ(Make(Path{{0}, {0}, {0}}, 0, 1, 0x03), -1111);
  EXPECT_EQ(GetVertNum(), 0);
}

}  // namespace

}  // namespace sweep_test
