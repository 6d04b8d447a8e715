// Revolved bodies: full and partial turns closing into solids with their item counts and the volume
// of the faceted solid, profile points on the axis, closed profiles, sharp corners split into smooth
// neighbours, shared normals, mirrors, wire models and the refused values.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"
#include "scripthost/revolve_body.h"

namespace revolve_test {

namespace {

struct Profile {
  std::vector<double> x, r;
  std::vector<int16_t> s;
};

class RevolveTest : public BodyFixture {
 protected:
  int16_t Make(Profile pr, double angleDeg, int16_t mask, int16_t segs = 12, const Transf* tr = nullptr,
               int16_t modelKind = 2) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = modelKind;
    if (pr.s.empty()) pr.s.assign(pr.x.size(), 0);
    return MakeRevolve(0, 1, -5, static_cast<int32_t>(pr.x.size()), pr.x.data(), pr.r.data(), pr.s.data(),
                       angleDeg * M_PI / 180, mask, segs, tr, &st_);
  }
  BodyMeasure Measure() {
    ResolveEdgePgons(&st_);
    return MeasureBody(ItemsOf(st_));
  }
};

// Area of the regular n-gon of circumradius 1, and of the fan of k such triangles.
double Fan(int k, int n) { return k / 2.0 * std::sin(2 * M_PI / n); }

TEST_F(RevolveTest, ProfilesTurnIntoSolids) {
  struct Case {
    const char* name;
    Profile pr;
    double angle;
    int16_t mask;
    int16_t type;
    int32_t verts, edges, pgons;  // vertices include the four texture frame points
    double volume;
  };
  const Profile tube{{1, 0}, {1, 1}, {}};
  const Profile cone{{1, 0}, {1, 0}, {}};
  // Closed profiles run counter-clockwise in the (x, r) plane.
  const Profile square{{1, 2, 2, 1, 1}, {1, 1, 2, 2, 1}, {}};
  const Case cases[] = {
      {"cylinder, full turn, both disks", tube, 360, 0x03, 5112, 24 + 4, 36, 14, Fan(12, 12)},
      {"cylinder, quarter turn, disks and caps", tube, 90, 0x0F, 5104, 8 + 2 + 4, 15, 7, Fan(3, 12)},
      {"cone to a point on the axis", cone, 360, 0x02, 5112, 13 + 4, 24, 13, Fan(12, 12) / 3},
      {"cone, half turn with caps", cone, 180, 0x0E, 5107, 7 + 1 + 1 + 4, 6 + 7 + 2 + 1, 6 + 1 + 2, Fan(6, 12) / 3},
      {"closed square profile, full turn", square, 360, 0x00, 5112, 48 + 4, 96, 48, Fan(12, 12) * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make(c.pr, c.angle, c.mask), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(st_.bodyType, c.type);
    EXPECT_EQ(b.Verts(), c.verts);
    EXPECT_EQ(b.Edges(), c.edges);
    EXPECT_EQ(b.Pgons(), c.pgons);
    EXPECT_EQ(st_.hasSolid, 1);
    EXPECT_NE(st_.status & kBodyHasFlag2, 0);
    for (int32_t e = 0; e < b.Edges(); e++) EXPECT_NE(b.Edge(e).v1, b.Edge(e).v2);
    const BodyMeasure m = Measure();
    ExpectClosedOutward(m);
    EXPECT_NEAR(m.volume, c.volume, 1e-9);
  }
}

TEST_F(RevolveTest, FullTurnStartsAtTwoPi) {
  std::vector<double> x{1, 0}, r{1, 1};
  std::vector<int16_t> s{0, 0};
  ASSERT_EQ(MakeRevolve(0, 1, 0, 2, x.data(), r.data(), s.data(), 2 * M_PI, 0x03, 12, nullptr, &st_), 0);
  EXPECT_EQ(st_.bodyType, 5112);
  // Just short of a full turn: positions at both ends of the angle, and the planar caps count.
  ResetModel3D();
  ResetBody3D(&st_);
  ASSERT_EQ(MakeRevolve(0, 1, 0, 2, x.data(), r.data(), s.data(), 6.2831, 0x0F, 12, nullptr, &st_), 0);
  EXPECT_EQ(st_.bodyType, 5113);
  EXPECT_EQ(ItemsOf(st_).Pgons(), 12 + 2 + 2);
  ExpectClosedOutward(Measure());
}

TEST_F(RevolveTest, HalfTurnOfACylinderSharesOppositeNormals) {
  // With an even number of positions the band normals of the second half are the first half's
  // negated: 6 vectors for 12 bands, and one for both disks.
  ASSERT_EQ(Make(Profile{{1, 0}, {1, 1}, {}}, 360, 0x03), 0);
  EXPECT_EQ(ItemsOf(st_).Vects(), 6 + 1);
  // A profile of two equal segments shares one set.
  ASSERT_EQ(Make(Profile{{2, 1, 0}, {1, 1, 1}, {}}, 360, 0x03), 0);
  EXPECT_EQ(ItemsOf(st_).Vects(), 6 + 1);
  ExpectClosedOutward(Measure());
}

TEST_F(RevolveTest, SharpPointsAreFramedBySmoothOnes) {
  std::vector<double> x, r;
  std::vector<int16_t> s;
  SplitSharpProfilePoints(3, std::vector<double>{2, 1, 0}.data(), std::vector<double>{1, 2, 2}.data(),
                          std::vector<int16_t>{0, 2, 0}.data(), &x, &r, &s);
  const std::vector<double> wantX{2, 1 + 0.0001, 1, 1 - 0.0001, 0}, wantR{1, 2 - 0.0001, 2, 2, 2};
  ASSERT_EQ(x.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_NEAR(x[i], wantX[i], 1e-15);
    EXPECT_NEAR(r[i], wantR[i], 1e-15);
  }
  EXPECT_EQ(s, (std::vector<int16_t>{0, 1, 0, 1, 0}));
  // An end point has one side; a neighbour closer than the step in both coordinates none.
  SplitSharpProfilePoints(3, std::vector<double>{2, 1, 1.00005}.data(), std::vector<double>{2, 1, 1}.data(),
                          std::vector<int16_t>{2, 0, 2}.data(), &x, &r, &s);
  EXPECT_EQ(s, (std::vector<int16_t>{0, 1, 0, 0}));
  ASSERT_EQ(Make(Profile{{2, 1, 0}, {1, 2, 2}, {0, 2, 0}}, 360, 0x03), 0);
  EXPECT_EQ(ItemsOf(st_).Verts(), 5 * 12 + 4);
  ExpectClosedOutward(Measure());
}

TEST_F(RevolveTest, MirrorAndWireModel) {
  Transf mirror;
  InitTransf(&mirror);
  mirror.m33 = -1;
  CalcTransfStatus3D(&mirror);
  ASSERT_EQ(Make(Profile{{1, 0}, {1, 1}, {}}, 90, 0x0F, 12, &mirror), 0);
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, Fan(3, 12), 1e-9);
  ASSERT_EQ(Make(Profile{{1, 0}, {1, 1}, {}}, 360, 0x03, 12, nullptr, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 0);
  EXPECT_EQ(b.Vects(), 0);
  EXPECT_EQ(b.Edges(), 36);
}

TEST_F(RevolveTest, RefusedValuesAddNothing) {
  struct Case {
    const char* name;
    Profile pr;
    double angle;
    int16_t segs;
  };
  const Case cases[] = {
      {"no angle", {{1, 0}, {1, 1}, {}}, 0, 12},
      {"angle not a number", {{1, 0}, {1, 1}, {}}, NAN, 12},
      {"point not a number", {{1, NAN}, {1, 1}, {}}, 360, 12},
      {"negative distance", {{1, 0}, {1, -1}, {}}, 360, 12},
      {"two points on the axis in a row", {{2, 1, 0}, {1, 0, 0}, {}}, 360, 12},
      {"repeated point", {{1, 1, 0}, {1, 1, 1}, {}}, 360, 12},
      {"no segments", {{1, 0}, {1, 1}, {}}, 360, 0},
      {"one point", {{1}, {1}, {}}, 360, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Make(c.pr, c.angle, 0x03, c.segs), -1111);
    EXPECT_EQ(GetVertNum(), 0);
  }
}

}  // namespace

}  // namespace revolve_test
