// The Wall2 services: a new segment's ends moved onto Wall2 reference lines, the reference line taken
// back from an outline, and the outline handed to the shared coordinate buffer.
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "wall2_fixture.h"

namespace wall2_services_test {

namespace {

class Wall2Services : public Wall2Fixture {};

TEST_F(Wall2Services, SegmentEndsInsideAWall2MoveOntoItsReferenceLine) {
  // A straight Wall2 along y = 0, 0.4 thick on its left (y up to 0.4), and a curved one.
  Band({{0, 0}, {10, 0}, 0.4});
  BandDef arc{{20, 0}, {24, 0}, 0.4};
  arc.arc = kPi / 2;  // counter-clockwise about (22, 2), radius 2 sqrt 2, through (22, 2 - 2 sqrt 2)
  Band(arc);
  struct Case {
    const char* what;
    Coord p1, p2;
    double ang;
    Coord want1, want2;
    double wantAng;
  };
  const double r = 2.0 * std::sqrt(2.0);
  const Case cases[] = {
      {"begin inside the band", {5, 0.3}, {5, 4}, 0.0, {5, 0}, {5, 4}, 0.0},
      {"end inside the band", {3, 4}, {3, 0.1}, 0.0, {3, 4}, {3, 0}, 0.0},
      {"slanted, onto the line's crossing", {2, 0.2}, {4, 4.2}, 0.0, {1.9, 0}, {4, 4.2}, 0.0},
      {"outside: unchanged", {5, 0.5}, {5, 4}, 0.0, {5, 0.5}, {5, 4}, 0.0},
      // The inner face of the curved band lies 0.4 nearer its centre.
      {"into a curved Wall2", {22, -4}, {22, 2 - r + 0.2}, 0.0, {22, -4}, {22, 2 - r}, 0.0},
  };
  for (const Case& c : cases) {
    Coord p1 = c.p1, p2 = c.p2;
    double ang = c.ang;
    CutSegAtWall2s(&p1, &p2, &ang, 0);
    EXPECT_AT(p1, c.want1.x, c.want1.y) << c.what;
    EXPECT_AT(p2, c.want2.x, c.want2.y) << c.what;
    EXPECT_NEAR(ang, c.wantAng, 1e-9) << c.what;
  }
}

TEST_F(Wall2Services, ACurvedSegmentKeepsItsCentreAndTurn) {
  Band({{0, 0}, {10, 0}, 0.4});
  // Counter-clockwise about (5, 2.5), radius 3, from a point inside the band at y = 0.3 to (8, 2.5).
  const Coord c{5, 2.5};
  Coord p1{c.x - std::sqrt(9.0 - 2.2 * 2.2), 0.3}, p2{8, 2.5};
  double ang = -std::atan2(p1.y - c.y, p1.x - c.x);
  CutSegAtWall2s(&p1, &p2, &ang, 0);
  // The begin moved to the nearer crossing of the circle with y = 0; the sweep is the one from there.
  const Coord want{c.x - std::sqrt(9.0 - 2.5 * 2.5), 0.0};
  EXPECT_AT(p1, want.x, want.y);
  EXPECT_AT(p2, 8, 2.5);
  EXPECT_NEAR(ang, -std::atan2(want.y - c.y, want.x - c.x), 1e-9);
}

TEST_F(Wall2Services, ASegmentLeftWithoutLengthIsNotChanged) {
  Band({{0, 0}, {10, 0}, 0.4});
  // Both ends would land on (5, 0).
  Coord p1{5, 0.1}, p2{5, 0.3};
  double ang = 0.0;
  CutSegAtWall2s(&p1, &p2, &ang, 0);
  EXPECT_AT(p1, 5, 0.1);
  EXPECT_AT(p2, 5, 0.3);
}

TEST_F(Wall2Services, SkippedDeletedAndOtherStoryWall2sDoNotCut) {
  const int32_t skipped = Band({{0, 0}, {10, 0}, 0.4});
  const int32_t dead = Band({{0, 0}, {10, 0}, 0.4});
  SetRecState(kWall2Type, dead, -1);
  BandDef upstairs{{0, 0}, {10, 0}, 0.4};
  upstairs.story = 1;
  Band(upstairs);
  Coord p1{5, 0.3}, p2{5, 4};
  double ang = 0.0;
  CutSegAtWall2s(&p1, &p2, &ang, skipped);
  EXPECT_AT(p1, 5, 0.3);
}

TEST_F(Wall2Services, TheReferenceLineComesBackFromTheOutline) {
  const int32_t w = Band({{0, 0}, {4, 0}, 0.2});
  Wall2 rec;
  std::memcpy(&rec, W2(w), sizeof rec);
  // An edited outline: a quadrilateral whose first edge is curved.
  SetPoly(&rec.baseOutline, PolyBlock({{1, 1}, {5, 1}, {5, 2}, {1, 2}}, {PolyArc{1, 2, 0.5}}));
  SetWall2RefFromOutline(&rec);
  EXPECT_AT(rec.begC, 1, 1);
  EXPECT_AT(rec.endC, 5, 1);
  EXPECT_DOUBLE_EQ(rec.arcAngle, 0.5);
  // On the other face: the straight edge 3-4.
  rec.refFaceVertex = 3;
  SetWall2RefFromOutline(&rec);
  EXPECT_AT(rec.begC, 5, 2);
  EXPECT_AT(rec.endC, 1, 2);
  EXPECT_EQ(rec.arcAngle, 0.0);
  // On neither face: the line stays.
  rec.refFaceVertex = -1;
  SetWall2RefFromOutline(&rec);
  EXPECT_AT(rec.begC, 5, 2);
}

TEST_F(Wall2Services, TheOutlineGoesToTheCoordinateBuffer) {
  const int32_t straight = Band({{0, 0}, {4, 0}, 0.2});
  ASSERT_TRUE(AllocCoordBuf(0));
  Wall2OutlineToCoordBuf(straight);
  ASSERT_EQ(CoordBufCount(), 4);
  Coord pts[4];
  std::memcpy(pts, *CoordBuf(), sizeof pts);
  EXPECT_AT(pts[0], 0, 0);
  EXPECT_AT(pts[1], 4, 0);
  EXPECT_AT(pts[2], 4, 0.2);
  EXPECT_AT(pts[3], 0, 0.2);
  // A curved band is tessellated: more points, every one on one of its two face circles.
  BandDef arc{{0, 0}, {4, 0}, 0.2};
  arc.arc = 1.0;
  const int32_t curved = Band(arc);
  Wall2OutlineToCoordBuf(curved);
  const int32_t n = CoordBufCount();
  ASSERT_GT(n, 6);
  Coord centre;
  ASSERT_TRUE(CalcArcCenter(&W2(curved)->begC, &W2(curved)->endC, 1.0, &centre));
  const double r = std::hypot(centre.x, centre.y);
  std::vector<Coord> all(static_cast<size_t>(n));
  std::memcpy(all.data(), *CoordBuf(), all.size() * sizeof(Coord));
  for (const Coord& p : all) {
    const double d = std::hypot(p.x - centre.x, p.y - centre.y);
    EXPECT_TRUE(std::fabs(d - r) < 1e-6 || std::fabs(d - (r - 0.2)) < 1e-6) << p.x << "," << p.y;
  }
  FreeCoordBuf();
}

}  // namespace

}  // namespace wall2_services_test
