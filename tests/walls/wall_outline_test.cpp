// Outline corners of real wall layouts: a free wall, an L corner, walls in line, a T of three walls at
// one node, a cross of four, a curved wall meeting a straight one, a wall ending on another's face.
#include <cmath>
#include <string>

#include "walls/wall_fixture.h"

namespace wall_outline_test {

namespace {

class WallOutline : public WallFixture {};

TEST_F(WallOutline, FreeWallKeepsItsBandCornersAndCachesThem) {
  const int32_t w = WallAt({1, 1}, {5, 1}, 0.1, 0.3);
  const auto c = Outline(w);
  // Face A 0.1 to the left of the reference line (y up), face B 0.3 further.
  EXPECT_AT(c[1], 1, 1.1);
  EXPECT_AT(c[2], 5, 1.1);
  EXPECT_AT(c[3], 5, 1.4);
  EXPECT_AT(c[4], 1, 1.4);
  const Wall* rec = Rec<Wall>(kWallType, w);
  for (int i = 0; i < 4; ++i) EXPECT_AT(rec->polyCorners[i], c[static_cast<size_t>(i) + 1].x, c[static_cast<size_t>(i) + 1].y);
  EXPECT_DOUBLE_EQ(WallGeom().begParamA, 0.0);
  EXPECT_DOUBLE_EQ(WallGeom().endParamB, 1.0);
}

TEST_F(WallOutline, LCornerIsMitredOnBothWalls) {
  // Along x, then up; both bodies lie on the inner side of the corner (face A on the reference line).
  const int32_t corner = Node({4, 0});
  const int32_t w1 = WallOn(Node({0, 0}), corner, 0.0, 0.2);
  const int32_t w2 = WallOn(corner, Node({4, 3}), 0.0, 0.2);
  const auto c1 = Outline(w1);
  EXPECT_AT(c1[2], 4, 0) << "outer face to the outer corner";
  EXPECT_AT(c1[3], 3.8, 0.2) << "inner face to the inner corner";
  EXPECT_AT(c1[1], 0, 0);
  EXPECT_AT(c1[4], 0, 0.2);
  const auto c2 = Outline(w2);
  EXPECT_AT(c2[1], 4, 0);
  EXPECT_AT(c2[4], 3.8, 0.2);
  EXPECT_AT(c2[2], 4, 3);
  EXPECT_AT(c2[3], 3.8, 3);
}

TEST_F(WallOutline, LCornerMeetingAtTheOtherWallsEnd) {
  // The same corner entered from the other side: the second wall ends at the corner node.
  const int32_t corner = Node({0, 0});
  const int32_t up = WallOn(Node({0, 3}), corner, 0.0, 0.2);   // runs down, body at x 0..0.2
  const int32_t along = WallOn(corner, Node({4, 0}), 0.0, 0.2);  // runs along x, body y 0..0.2
  const auto a = Outline(along);
  EXPECT_AT(a[1], 0, 0);
  EXPECT_AT(a[4], 0.2, 0.2);
  const auto u = Outline(up);
  EXPECT_AT(u[2], 0, 0);
  EXPECT_AT(u[3], 0.2, 0.2);
}

TEST_F(WallOutline, WallsInLineKeepSquareEndsAtTheirNode) {
  const int32_t mid = Node({4, 0});
  const int32_t w1 = WallOn(Node({0, 0}), mid, -0.1, 0.2);
  const int32_t w2 = WallOn(mid, Node({8, 0}), -0.1, 0.2);
  const auto c1 = Outline(w1);
  EXPECT_AT(c1[2], 4, -0.1);
  EXPECT_AT(c1[3], 4, 0.1);
  const auto c2 = Outline(w2);
  EXPECT_AT(c2[1], 4, -0.1);
  EXPECT_AT(c2[4], 4, 0.1);
}

TEST_F(WallOutline, FarMitreCornersSurviveOnlyAtRightAngles) {
  // Folding back by 2 degrees: the inner faces would cross 11 wall lengths away; the end is squared.
  const double a = 178.0 * kPi / 180.0;
  const int32_t fold = Node({4, 0});
  const int32_t w1 = WallOn(Node({0, 0}), fold, 0.0, 0.2);
  WallOn(fold, Node({4 + 4 * std::cos(a), 4 * std::sin(a)}), 0.0, 0.2);
  const auto c = Outline(w1);
  EXPECT_AT(c[2], 4, 0);
  EXPECT_AT(c[3], 4, 0.2);
  // A very thick wall across the end of a short one at a right angle: the corner 9 lengths before
  // the begin is kept.
  const int32_t corner = Node({10.1, 0});
  const int32_t shortWall = WallOn(Node({10, 0}), corner, 0.0, 0.2);
  WallOn(corner, Node({10.1, 3}), 0.0, 1.0);
  const auto s = Outline(shortWall);
  EXPECT_AT(s[3], 9.1, 0.2);
  EXPECT_NEAR(WallGeom().endParamB, -9.0, 1e-9);
}

TEST_F(WallOutline, ThinWallAtANodeOfTwoThickWallsStopsAtTheirFace) {
  const int32_t mid = Node({4, 0});
  const int32_t left = WallOn(Node({0, 0}), mid, -0.15, 0.3);
  const int32_t right = WallOn(mid, Node({8, 0}), -0.15, 0.3);
  const int32_t stem = WallOn(mid, Node({4, 3}), -0.05, 0.1);
  const auto s = Outline(stem);
  EXPECT_AT(s[1], 4.05, 0.15);
  EXPECT_AT(s[4], 3.95, 0.15);
  EXPECT_AT(s[2], 4.05, 3);
  const auto l = Outline(left);
  EXPECT_AT(l[2], 4, -0.15) << "the thick walls join straight through";
  EXPECT_AT(l[3], 4, 0.15);
  const auto r = Outline(right);
  EXPECT_AT(r[1], 4, -0.15);
  EXPECT_AT(r[4], 4, 0.15);
}

TEST_F(WallOutline, CrossOfFourWallsJoinsTheDominantPairThrough) {
  // Four equal walls: the pair with the lower fill (the x walls) goes through, the others stop.
  const int32_t mid = Node({4, 0});
  const int32_t west = WallOn(Node({0, 0}), mid, -0.1, 0.2, 0.0, 1);
  const int32_t east = WallOn(mid, Node({8, 0}), -0.1, 0.2, 0.0, 1);
  const int32_t north = WallOn(mid, Node({4, 3}), -0.1, 0.2, 0.0, 2);
  const int32_t south = WallOn(mid, Node({4, -3}), -0.1, 0.2, 0.0, 2);
  const auto n = Outline(north);
  EXPECT_AT(n[1], 4.1, 0.1);
  EXPECT_AT(n[4], 3.9, 0.1);
  const auto s = Outline(south);
  EXPECT_AT(s[1], 3.9, -0.1);
  EXPECT_AT(s[4], 4.1, -0.1);
  const auto w = Outline(west);
  EXPECT_AT(w[2], 4, -0.1);
  EXPECT_AT(w[3], 4, 0.1);
  const auto e = Outline(east);
  EXPECT_AT(e[1], 4, -0.1);
  EXPECT_AT(e[4], 4, 0.1);
}

TEST_F(WallOutline, CurvedWallMeetingAStraightOneAtItsNode) {
  // A quarter circle of radius 4 about the origin from (4, 0) up to (0, 4), body inside the circle;
  // a straight wall along x ends at (4, 0) with its body above its reference line.
  const int32_t corner = Node({4, 0});
  const int32_t straight = WallOn(Node({1, 0}), corner, 0.0, 0.2);
  const int32_t curved = WallOn(corner, Node({0, 4}), 0.0, 0.2, kHalfPi);
  const double innerX = std::sqrt(3.8 * 3.8 - 0.2 * 0.2);
  const auto s = Outline(straight);
  EXPECT_AT(s[2], 4, 0);
  EXPECT_AT(s[3], innerX, 0.2);
  EXPECT_NEAR(WallGeom().endParamB, (innerX - 1.0) / 3.0, 1e-9);
  const auto c = Outline(curved);
  EXPECT_AT(c[1], 4, 0);
  EXPECT_AT(c[4], innerX, 0.2) << "the inner face starts where the straight wall's inner face meets it";
  EXPECT_NEAR(WallGeom().begParamB, std::asin(0.2 / 3.8) / kHalfPi, 1e-9);
  EXPECT_AT(c[2], 0, 4);
  EXPECT_AT(c[3], 0, 3.8);
}

TEST_F(WallOutline, WallEndingOnAFaceStartsAtThatFace) {
  const int32_t host = WallAt({0, 0}, {6, 0}, 0.0, 0.3);
  // Drawn loosely: its reference line starts 0.2 above the host's face B (y 0.3).
  const int32_t tee = WallAt({3, 0.5}, {3, 3}, -0.1, 0.2);
  Rec<Wall>(kWallType, tee)->conWall1 = host;
  const auto t = Outline(tee);
  EXPECT_AT(t[1], 3.1, 0.3);
  EXPECT_AT(t[4], 2.9, 0.3);
  EXPECT_NEAR(WallGeom().begParamA, -0.2 / 2.5, 1e-9);
  EXPECT_AT(t[2], 3.1, 3);

  // Its end resting on the host, from above: the end corners move onto the face as well.
  const int32_t down = WallAt({5, 2}, {5, 0.6}, -0.1, 0.2);  // runs down: face A at x 4.9, face B 5.1
  Rec<Wall>(kWallType, down)->conWall2 = host;
  const auto d = Outline(down);
  EXPECT_AT(d[2], 4.9, 0.3);
  EXPECT_AT(d[3], 5.1, 0.3);
  EXPECT_AT(d[1], 4.9, 2);
}

TEST_F(WallOutline, WallEndingOnTheInnerFaceOfACurvedWall) {
  // Quarter circle of radius 4 about the origin, body radius 3.8..4 (face B inside). A centred wall
  // runs out from (2, 2) along the diagonal and rests on the inner face.
  const int32_t host = WallAt({4, 0}, {0, 4}, 0.0, 0.2, kHalfPi);
  const int32_t tee = WallAt({2, 2}, {2.6, 2.6}, -0.1, 0.2);
  Rec<Wall>(kWallType, tee)->conWall2 = host;
  const auto t = Outline(tee);
  const double d = std::sqrt(0.5), s = std::sqrt(3.8 * 3.8 - 0.01);
  EXPECT_AT(t[2], (s + 0.1) * d, (s - 0.1) * d);
  EXPECT_AT(t[3], (s - 0.1) * d, (s + 0.1) * d);
  EXPECT_NEAR(std::hypot(t[2].x, t[2].y), 3.8, 1e-9) << "on the inner face, not through the body";
}

TEST_F(WallOutline, TLinksThatCannotHoldAreIgnored) {
  struct Case {
    const char* what;
    void (*spoil)(int32_t host);
  };
  const Case cases[] = {
      {"deleted host", [](int32_t h) { SetRecState(kWallType, h, -1); }},
      {"host above the wall", [](int32_t h) { Rec<Wall>(kWallType, h)->bottom = 3.0; }},
      {"host index outside the table", nullptr},
  };
  for (const Case& c : cases) {
    const int32_t host = WallAt({0, 0}, {6, 0}, 0.0, 0.3);
    const int32_t tee = WallAt({3, 0.5}, {3, 3}, -0.1, 0.2);
    Rec<Wall>(kWallType, tee)->conWall1 = c.spoil != nullptr ? host : 9999;
    if (c.spoil != nullptr) c.spoil(host);
    const auto t = Outline(tee);
    EXPECT_AT(t[1], 3.1, 0.5) << c.what << ": a free end";
    EXPECT_AT(t[4], 2.9, 0.5) << c.what;
  }
}

TEST_F(WallOutline, RefusedWallsLeaveTheCornersAndCacheAlone) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  SetRecState(kWallType, w, -1);
  const auto c = Outline(w);
  EXPECT_DOUBLE_EQ(c[1].x, -999.0) << "deleted wall with liveOnly";
  EXPECT_DOUBLE_EQ(Rec<Wall>(kWallType, w)->polyCorners[0].x, 0.0);

  const int32_t broken = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  Rec<Wall>(kWallType, broken)->endNode = 5000;  // a node index read from a damaged plan
  const auto b = Outline(broken);
  EXPECT_DOUBLE_EQ(b[1].x, -999.0);
  std::vector<Coord> none(5);
  CalcWallPoly(4000, none.data(), nullptr, nullptr, 1);  // no such wall: nothing happens
}

TEST_F(WallOutline, CompositeSeparatorsFollowTheReferenceSide) {
  const int16_t comp = Composite({{1, 0.1f}, {2, 0.2f}, {3, 0.1f}});
  struct Case {
    uint8_t side;
    double first, second;  // fractions of the thickness from face A
  };
  const Case cases[] = {{1, 0.25, 0.75}, {3, 0.25, 0.75}, {0, 0.75, 0.25}, {2, 0.75, 0.25}};
  for (const Case& k : cases) {
    const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.4, 0.0, static_cast<int16_t>(-comp));
    Rec<Wall>(kWallType, w)->skinOrder = k.side;
    const auto c = Outline(w, 9);
    EXPECT_NEAR(c[5].y, 0.4 * k.first, 1e-6) << "side " << int(k.side);
    EXPECT_NEAR(c[5].x, 0.0, 1e-9);
    EXPECT_NEAR(c[6].x, 4.0, 1e-9);
    EXPECT_NEAR(c[7].y, 0.4 * k.second, 1e-6) << "side " << int(k.side);
  }
  // An array of five corners gets no separator points and nothing written beyond it.
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.4, 0.0, static_cast<int16_t>(-comp));
  std::vector<Coord> c(7, Coord{-1, -1});
  CalcWallPoly(w, c.data(), nullptr, nullptr, 1, 5);
  EXPECT_DOUBLE_EQ(c[5].x, -1.0);
  EXPECT_DOUBLE_EQ(c[6].x, -1.0);
}

TEST(WallParamRepair, FarCornersSurviveOnlyAtRightAnglesToThePartner) {
  JunctionEntry partner{};
  struct Case {
    double partnerAngleDeg;  // direction of the partner from the node; the wall runs along +x
    bool isOther;
    double pA, pB;
    double outA, outB;  // expected, begin repair (range -4..1, reset 0)
  };
  const Case cases[] = {
      {90, true, -5.0, 0.5, -5.0, 0.5},  // right angle: kept
      {270, true, -5.0, 2.0, -5.0, 2.0},
      {30, true, -5.0, 0.5, 0.0, 0.5},   // acute: the far one falls back, the other stays
      {170, true, 0.5, -4.5, 0.5, 0.0},
      {90, false, -5.0, 1.5, 0.0, 0.0},  // the wall decided its end itself
      {0, true, -4.0, 1.0, -4.0, 1.0},   // bounds belong to the range
      // The right-angle window is 45..135 and 225..315 degrees, both ends left out.
      {44.9, true, -5.0, 0.5, 0.0, 0.5},
      {45.1, true, -5.0, 0.5, -5.0, 0.5},
      {134.9, true, -5.0, 0.5, -5.0, 0.5},
      {135.1, true, -5.0, 0.5, 0.0, 0.5},
      {224.9, true, 0.5, -5.0, 0.5, 0.0},
      {225.1, true, 0.5, -5.0, 0.5, -5.0},
      {314.9, true, 0.5, -5.0, 0.5, -5.0},
      {315.1, true, 0.5, -5.0, 0.5, 0.0},
  };
  for (const Case& c : cases) {
    const double a = c.partnerAngleDeg * kPi / 180.0;
    partner.farPt = Coord{std::cos(a) * 3.0, std::sin(a) * 3.0};
    double outA = c.pA, outB = c.pB;
    CheckBegParams({0, 0}, {4, 0}, &partner, c.pA, c.pB, &outA, &outB, c.isOther);
    EXPECT_DOUBLE_EQ(outA, c.outA) << c.partnerAngleDeg;
    EXPECT_DOUBLE_EQ(outB, c.outB) << c.partnerAngleDeg;
  }
  // The end: range 0..5, reset to 1.
  partner.farPt = Coord{3.0, 0.2};
  double outA = 6.0, outB = -0.5;
  CheckEndParams({0, 0}, {-4, 0}, &partner, 6.0, -0.5, &outA, &outB, true);
  EXPECT_DOUBLE_EQ(outA, 1.0);
  EXPECT_DOUBLE_EQ(outB, 1.0);
}

}  // namespace

namespace {

class DamagedWalls : public WallFixture {};

// Records from a damaged plan: the outline of every wall of the plan is computed without a crash or a
// read outside a table, and a wall with usable nodes still gets finite corners where its own numbers
// are finite.
TEST_F(DamagedWalls, OutlinesOfDamagedRecordsStayInsideTheTables) {
  struct Case {
    const char* what;
    void (*spoil)(Wall*);
    bool finite;
  };
  const Case cases[] = {
      {"thickness not a number", [](Wall* w) { w->thick = std::nan(""); }, false},
      {"huge arc angle", [](Wall* w) { w->arcAngle = 1e6; }, false},
      {"links to itself", [](Wall* w) { w->conWall1 = w->head.index; w->conWall2 = w->head.index; }, true},
      {"links outside the table", [](Wall* w) { w->conWall1 = -5; w->conWall2 = 1 << 30; }, true},
      {"composite index outside the store", [](Wall* w) { w->fillInd = -32768; }, true},
      {"opening chains outside their tables", [](Wall* w) { w->firstWind = 99; w->firstDoor = -3; }, true},
  };
  for (const Case& c : cases) {
    const int32_t corner = Node({4, 0});
    const int32_t w = WallOn(Node({0, 0}), corner, 0.0, 0.2);
    const int32_t other = WallOn(corner, Node({4, 3}), 0.0, 0.2);
    Rec<Wall>(kWallType, w)->head.index = w;
    c.spoil(Rec<Wall>(kWallType, w));
    const auto a = Outline(w);
    const auto b = Outline(other);
    if (c.finite) {
      for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(std::isfinite(a[static_cast<size_t>(i)].x) && std::isfinite(a[static_cast<size_t>(i)].y))
            << c.what << " corner " << i;
      }
      EXPECT_AT(b[1], 4, 0) << c.what;
    }
    SetRecState(kWallType, w, 0);
    SetRecState(kWallType, other, 0);
  }
}

}  // namespace

}  // namespace wall_outline_test
