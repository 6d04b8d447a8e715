// Tubes: rings in the planes that bisect the path's bends, straight and mitred tubes closing into
// solids of the profile's area times the centre line's length, holes in the profile, smoothing by the
// angle between faces, mirrors and the refused paths.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"
#include "scripthost/sweep_body.h"

namespace tube_test {

namespace {

struct Profile {
  std::vector<double> u, w;
  std::vector<int16_t> s;
};
struct Path {
  std::vector<double> x, y, z;
};

Profile Square(double a) { return Profile{{-a / 2, a / 2, a / 2, -a / 2}, {-a / 2, -a / 2, a / 2, a / 2}, {}}; }
Profile Ngon(int n, double r) {
  Profile p;
  for (int i = 0; i < n; i++) p.u.push_back(r * std::cos(2 * M_PI * i / n)), p.w.push_back(r * std::sin(2 * M_PI * i / n));
  return p;
}
Path Straight() { return Path{{-1, 0, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}}; }

class TubeTest : public BodyFixture {
 protected:
  int16_t Make(Profile pr, Path pa, int16_t mask, const Transf* tr = nullptr, std::vector<double> angles = {}) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = 2;
    if (angles.empty()) angles.assign(pa.x.size(), 0.0);
    return MakeTube(0, 1, -5, static_cast<int32_t>(pr.u.size()), pr.u.data(), pr.w.data(),
                    pr.s.empty() ? nullptr : pr.s.data(), static_cast<int32_t>(pa.x.size()), pa.x.data(),
                    pa.y.data(), pa.z.data(), angles.data(), mask, tr, &st_);
  }
  BodyMeasure Measure() {
    ResolveEdgePgons(&st_);
    return MeasureBody(ItemsOf(st_));
  }
};

TEST_F(TubeTest, StraightAndMitredTubesClose) {
  struct Case {
    const char* name;
    Profile pr;
    Path pa;
    int32_t verts, edges, pgons;
    double volume;
  };
  const Case cases[] = {
      {"four path points: two rings", Square(1), Straight(), 8, 12, 6, 1},
      {"a left turn in plan", Square(1), Path{{-1, 0, 1, 1, 1}, {0, 0, 0, 1, 2}, {0, 0, 0, 0, 0}}, 12, 20, 10, 2},
      {"up and over", Square(1), Path{{0, 0, 0, 1, 2}, {0, 0, 0, 0, 0}, {-1, 0, 1, 1, 1}}, 12, 20, 10, 2},
      {"a right angle turned by 45", Square(0.5), Path{{0, 1, 1, 1, 2}, {-1, 0, 1, 2, 3}, {0, 0, 0, 1, 1}}, 12, -1, -1,
       NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make(c.pr, c.pa, 0x03), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(st_.bodyType, kTubeBodyType);
    EXPECT_EQ(st_.hasSolid, 1);
    EXPECT_EQ(b.Verts(), c.verts);
    if (c.edges >= 0) {
      EXPECT_EQ(b.Edges(), c.edges);
      EXPECT_EQ(b.Pgons(), c.pgons);
    }
    const BodyMeasure m = Measure();
    ExpectClosedOutward(m);
    if (!std::isnan(c.volume)) {
      EXPECT_NEAR(m.volume, c.volume, 1e-9);
    }
  }
  // The profile's u runs to the left of the path, w upwards; at the mitre it is stretched.
  ASSERT_EQ(Make(Square(1), Path{{-1, 0, 1, 1, 1}, {0, 0, 0, 1, 2}, {0, 0, 0, 0, 0}}, 0x03), 0);
  const BodyItems b = ItemsOf(st_);
  const ModelVert inner = b.Vert(4 + 2);  // second ring, point (0.5, 0.5)
  EXPECT_NEAR(inner.x, 0.5, 1e-12);
  EXPECT_NEAR(inner.y, 0.5, 1e-12);
  EXPECT_NEAR(inner.z, 0.5, 1e-12);
}

TEST_F(TubeTest, HoleInTheProfile) {
  // An outline and a clockwise hole, each repeating its start with a negative status.
  Profile p{{-1, 1, 1, -1, -1, -0.5, -0.5, 0.5, 0.5, -0.5}, {-1, -1, 1, 1, -1, -0.5, 0.5, 0.5, -0.5, -0.5},
            {0, 0, 0, 0, -1, 0, 0, 0, 0, -1}};
  ASSERT_EQ(Make(p, Straight(), 0x03), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 16);
  EXPECT_EQ(b.Pgons(), 8 + 2);
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, 3, 1e-9);
}

TEST_F(TubeTest, FacesMeetingAtSmallAnglesBecomeSmooth) {
  // A 32-gon: neighbouring faces meet at 11.25 degrees, so the edges between them turn smooth; the
  // edges round the caps stay as they are.
  ASSERT_EQ(Make(Ngon(32, 1), Straight(), 0x03), 0);
  BodyItems b = ItemsOf(st_);
  EXPECT_NE(st_.status & kBodyHasFlag2, 0);
  for (int32_t e = 0; e < 64; e++) EXPECT_EQ(b.Edge(e).status, 1);  // the two rings
  for (int32_t e = 64; e < b.Edges(); e++) EXPECT_EQ(b.Edge(e).status, 2);
  for (int32_t p = 0; p < 32; p++) EXPECT_EQ(b.Pgon(p).status & 2, 2);
  // A square: right angles stay sharp. A point in the middle of a side: the two faces there lie in
  // one plane and the edge between them is hidden.
  Profile p{{-0.5, 0, 0.5, 0.5, -0.5}, {-0.5, -0.5, -0.5, 0.5, 0.5}, {}};
  ASSERT_EQ(Make(p, Straight(), 0x03), 0);
  b = ItemsOf(st_);
  EXPECT_EQ(b.Edge(10 + 1).status, 1);  // along the path from the middle point
  EXPECT_EQ(b.Edge(10 + 2).status, 0);
  ExpectClosedOutward(Measure());
  // All sharp.
  ASSERT_EQ(Make(Ngon(32, 1), Straight(), 0x43), 0);
  b = ItemsOf(st_);
  for (int32_t e = 64; e < b.Edges(); e++) EXPECT_EQ(b.Edge(e).status, 0);
}

TEST_F(TubeTest, AnglesTurnTheRingsAndMirrorsStayOutward) {
  ASSERT_EQ(Make(Square(1), Straight(), 0x03, nullptr, {0, M_PI / 2, M_PI / 2, 0}), 0);
  const ModelVert v = ItemsOf(st_).Vert(1);  // (0.5, -0.5) turned by a quarter: (-0.5, -0.5)
  EXPECT_NEAR(v.y, -0.5, 1e-12);
  EXPECT_NEAR(v.z, -0.5, 1e-12);
  ExpectClosedOutward(Measure());
  Transf mirror;
  InitTransf(&mirror);
  mirror.m11 = -1;
  CalcTransfStatus3D(&mirror);
  ASSERT_EQ(Make(Square(1), Path{{-1, 0, 1, 1, 1}, {0, 0, 0, 1, 2}, {0, 0, 0, 0, 0}}, 0x03, &mirror), 0);
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, 2, 1e-9);
}

TEST_F(TubeTest, RefusedPathsAddNothing) {
  EXPECT_EQ(Make(Square(1), Path{{0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0x03), -1111);  // turns back
  EXPECT_EQ(Make(Square(1), Path{{0, 1, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0x03), -1111);  // null segment
  EXPECT_EQ(Make(Square(1), Path{{0, 1, 2}, {0, 0, 0}, {0, 0, 0}}, 0x03), -1111);           // three points
  EXPECT_EQ(Make(Square(1), Path{{0, 1, 2, NAN}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0x03), -1111);
  EXPECT_EQ(Make(Profile{{0, 1}, {0, 0}, {}}, Straight(), 0x03), -1111);
  EXPECT_EQ(GetVertNum(), 0);
}

}  // namespace

}  // namespace tube_test
