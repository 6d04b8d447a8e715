// Crossings of straight and curved wall faces and their parameters along each face.
#include <cmath>

#include "geom/wall_geometry.h"
#include "walls/wall_face_inters.h"
#include "walls/wall_fixture.h"

namespace wall_face_inters_test {

namespace {

TEST(FaceParams, StraightFaceParametersRunFromTheBeginCorner) {
  const LineSeg face{{0, 0}, {4, 0}};
  struct Case {
    Coord pt;
    bool anySide;
    double t;
  };
  const Case cases[] = {
      {{-1, 0}, false, -0.25}, {{5, 0}, false, 1.25}, {{2, 0}, false, 0.5}, {{0, 0}, false, 0.0},
      {{4, 0}, true, 1.0},     {{-1, 0}, true, -0.25},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SegParam(&face, &c.pt, c.anySide), c.t) << c.pt.x;
  const LineSeg point{{1, 1}, {1, 1}};
  const Coord p{3, 3};
  EXPECT_DOUBLE_EQ(SegParam(&point, &p, false), 0.0) << "a face of no length";
}

TEST(FaceParams, ArcParametersRunInTheTurningSense) {
  const Circle unit{{0, 0}, 1};
  const double h = std::sqrt(0.5);
  const LineSeg ccw{{1, 0}, {0, 1}}, cw{{0, 1}, {1, 0}};
  struct Case {
    bool clockwise;
    Coord pt;
    double t;
  };
  const Case cases[] = {
      {false, {1, 0}, 0.0}, {false, {0, 1}, 1.0}, {false, {h, h}, 0.5},
      {true, {0, 1}, 0.0},  {true, {1, 0}, 1.0},  {true, {h, h}, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ArcParam(c.clockwise, c.clockwise ? &cw : &ccw, &unit, &c.pt), c.t, 1e-12)
        << (c.clockwise ? "cw " : "ccw ") << c.pt.x << ", " << c.pt.y;
  }
  const LineSeg none{{1, 0}, {1, 0}};
  const Coord p{0, 1};
  EXPECT_DOUBLE_EQ(ArcParam(false, &none, &unit, &p), 0.0) << "an arc of no length";
}

TEST(FaceCrossings, StraightFaces) {
  double t1 = 9, t2 = 9;
  const Coord p{0, 0}, q{4, 0};
  const Coord r{1, -1}, s{1, 3};
  EXPECT_EQ(IntersectWallFaces(&p, &q, &r, &s, &t1, &t2, nullptr, nullptr, false, false, 0), 1);
  EXPECT_DOUBLE_EQ(t1, 0.25);
  EXPECT_DOUBLE_EQ(t2, 0.25);
  // Parallel, and half a degree from parallel: no crossing, both parameters 0.
  const double a = 0.5 * kPi / 180.0;
  const Coord rs[2][2] = {{{0, 1}, {4, 1}}, {{0, 1}, {4 * std::cos(a), 1 + 4 * std::sin(a)}}};
  for (const auto& f : rs) {
    t1 = t2 = 9;
    EXPECT_EQ(IntersectWallFaces(&p, &q, &f[0], &f[1], &t1, &t2, nullptr, nullptr, false, false, 0), 0);
    EXPECT_EQ(t1, 0.0);
    EXPECT_EQ(t2, 0.0);
  }
}

TEST(FaceCrossings, LineAgainstArcPicksTheCrossingAndKeepsTheFaceOrder) {
  // The upper half of the unit circle from (1, 0) to (-1, 0), and the line y = 0.5 from x -2 to 2.
  const Circle unit{{0, 0}, 1};
  const Coord a0{1, 0}, a1{-1, 0};
  const Coord l0{-2, 0.5}, l1{2, 0.5};
  const double x = std::sqrt(0.75);
  struct Case {
    bool arcFirst;
    int16_t pick;
    double tLine, tArc;
  };
  const Case cases[] = {
      {false, 1, (2 - x) / 4, 5.0 / 6.0},  // nearer the line's begin: (-x, 0.5)
      {false, 2, (2 + x) / 4, 1.0 / 6.0},  // nearer the arc's begin: (x, 0.5)
      {true, 1, (2 + x) / 4, 1.0 / 6.0},   // the arc is face 1 now
      {true, 2, (2 - x) / 4, 5.0 / 6.0},
  };
  for (const Case& c : cases) {
    double t1, t2;
    int16_t r;
    if (c.arcFirst) r = IntersectWallFaces(&a0, &a1, &l0, &l1, &t1, &t2, &unit, nullptr, false, false, c.pick);
    else r = IntersectWallFaces(&l0, &l1, &a0, &a1, &t1, &t2, nullptr, &unit, false, false, c.pick);
    ASSERT_EQ(r, 1);
    EXPECT_NEAR(c.arcFirst ? t2 : t1, c.tLine, 1e-9) << c.arcFirst << " pick " << c.pick;
    EXPECT_NEAR(c.arcFirst ? t1 : t2, c.tArc, 1e-9) << c.arcFirst << " pick " << c.pick;
  }
  // A line that misses the circle.
  const Coord m0{-2, 3}, m1{2, 3};
  double t1, t2;
  EXPECT_EQ(IntersectWallFaces(&m0, &m1, &a0, &a1, &t1, &t2, nullptr, &unit, false, false, 0), 0);
}

TEST(FaceCrossings, TwoArcsEquallyNearAreResolvedByTheArcs) {
  // Upper halves of unit circles about (0, 0) and (1, 0): they cross at (0.5, +-0.866); both
  // candidates lie 1 from the first face's begin corner, only the upper one on both arcs.
  const Circle c1{{0, 0}, 1}, c2{{1, 0}, 1};
  const Coord p{1, 0}, q{-1, 0}, r{2, 0}, s{0, 0};
  double t1, t2;
  ASSERT_EQ(IntersectWallFaces(&p, &q, &r, &s, &t1, &t2, &c1, &c2, false, false, 0), 1);
  EXPECT_NEAR(t1, 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(t2, 2.0 / 3.0, 1e-9);
  // Concentric faces never meet.
  const Circle c3{{0, 0}, 2};
  const Coord u{2, 0}, v{-2, 0};
  EXPECT_EQ(IntersectWallFaces(&p, &q, &u, &v, &t1, &t2, &c1, &c3, false, false, 0), 0);
}

TEST(FaceSide, RestingWallSideOfStraightAndCurvedWalls) {
  struct Host {
    const char* what;
    Coord beg, end;
    double arc;
  };
  // Straight: body y 0..0.3 (face A y 0). Curved counter-clockwise about the origin, radius 4: face
  // A at radius 4, face B inside at 3.8. Clockwise the other way round: face A at 4, face B at 4.2.
  const Host hosts[] = {{"straight", {0, 0}, {6, 0}, 0.0},
                        {"ccw", {4, 0}, {0, 4}, kHalfPi},
                        {"cw", {0, 4}, {4, 0}, -kHalfPi}};
  struct Case {
    int host;
    Coord nearPt, farPt;
    bool onA;
  };
  const double d = std::sqrt(0.5);
  const Case cases[] = {
      {0, {3, 0.3}, {3, 3}, false},  {0, {3, 0}, {3, -3}, true},
      {1, {3.8 * d, 3.8 * d}, {1, 1}, false}, {1, {4 * d, 4 * d}, {5, 5}, true},
      {2, {4 * d, 4 * d}, {1, 1}, true},      {2, {4.2 * d, 4.2 * d}, {5, 5}, false},
  };
  for (const Case& c : cases) {
    const Host& h = hosts[c.host];
    Coord aB, aE, bB, bE, centre{0, 0};
    CalcBandCorners(&h.beg, &h.end, &aB, &aE, &bB, &bE, 0.0, 0.2, h.arc);
    if (c.host == 0) CalcBandCorners(&h.beg, &h.end, &aB, &aE, &bB, &bE, 0.0, 0.3, h.arc);
    EXPECT_EQ(TWallOnFaceA(aB, aE, bB, bE, centre, h.arc, c.nearPt, c.farPt, {0, 0}, 0.0), c.onA)
        << h.what << " from " << c.farPt.x << ", " << c.farPt.y;
  }
}

}  // namespace

}  // namespace wall_face_inters_test
