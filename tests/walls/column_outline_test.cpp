// The outline of a column against the walls that run into it: the free rectangle, the veneer, the
// points where a wall's faces cross the column's sides with the statuses that hide the faces inside
// walls, two crossing walls, the settling of corners on a wall's boundary, and merged points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "walls/column_outline.h"
#include "walls/wall_fixture.h"

namespace column_outline_test {

namespace {

class ColumnOutlineTest : public WallFixture {
 protected:
  static ColumnOutline ColOutline(int32_t col, bool plan = false) {
    Colu colu;
    std::memcpy(&colu, GetColuRec(col), sizeof colu);
    std::vector<JunctionPoint> pts;
    std::vector<uint8_t> open;
    std::vector<ColumnJunction> js;
    int32_t n = -1;
    EXPECT_TRUE(ColumnJunctionPoints(col, colu, &pts, &open, plan ? &js : nullptr, &n));
    ColumnOutline out;
    Conv_Columns(colu, pts, static_cast<int32_t>(pts.size()) + 5, open, !plan, plan, &out);
    return out;
  }
};

TEST_F(ColumnOutlineTest, FreeColumnIsItsRectangle) {
  const int32_t col = Column({3, 4}, 0.5, 0.3, 0.7);
  Rec<Colu>(kColuType, col)->material = 6;
  const ColumnOutline o = ColOutline(col);
  ASSERT_EQ(o.Count(), 5);
  const double xs[5] = {-0.25, 0.25, 0.25, -0.25, -0.25}, ys[5] = {-0.15, -0.15, 0.15, 0.15, -0.15};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(o.x[i], xs[i], 1e-12) << i;
    EXPECT_NEAR(o.y[i], ys[i], 1e-12) << i;
    EXPECT_EQ(o.status[i], kColuFree) << i;
    EXPECT_EQ(o.materials[i], 6) << i;
  }
}

TEST_F(ColumnOutlineTest, VeneerWidensTheRectangle) {
  const int32_t col = Column({0, 0}, 0.5, 0.3, 0.0, 0.02);
  const ColumnOutline o = ColOutline(col);
  ASSERT_EQ(o.Count(), 5);
  EXPECT_NEAR(o.x[1], 0.27, 1e-12);
  EXPECT_NEAR(o.y[2], 0.17, 1e-12);
  EXPECT_NEAR(o.x[3], -0.27, 1e-12);
  EXPECT_NEAR(o.y[0], -0.17, 1e-12);
}

// A wall from the left ends inside the column: its faces cross side 3 (x = -0.25). Going round from
// corner 0, the outline enters the wall at face B and leaves it at face A; the edge between lies
// inside the wall.
TEST_F(ColumnOutlineTest, WallRunningIntoASideHidesTheEdgeInsideIt) {
  Outline(WallAt({-3, -0.1}, {0, -0.1}, 0.0, 0.2));  // body y -0.1 .. 0.1 (face A at -0.1)
  const int32_t col = Column({0, 0}, 0.5, 0.5);
  const ColumnOutline o = ColOutline(col);
  ASSERT_EQ(o.Count(), 7);
  // Corners 0..3, then on side 3 (from corner 3 down to corner 0) the wall's two faces.
  EXPECT_EQ(o.status[0], kColuFree);
  EXPECT_EQ(o.status[3], kColuFree);
  EXPECT_NEAR(o.x[4], -0.25, 1e-9);
  EXPECT_NEAR(o.y[4], 0.1, 1e-9);
  EXPECT_EQ(o.status[4], kColuEnters) << "the edge from here runs inside the wall";
  EXPECT_NEAR(o.y[5], -0.1, 1e-9);
  EXPECT_EQ(o.status[5], kColuFree) << "the outline leaves the wall";
  EXPECT_EQ(o.status[6], o.status[0]);
}

// Two walls crossing; the column's corner 0 lies in their crossing. Where one wall ends while the
// other is still open, points and corners keep status 8.
TEST_F(ColumnOutlineTest, ColumnInACrossingKeepsInsideStatusWhileAWallIsOpen) {
  const int32_t a = WallAt({-3, -0.1}, {3, -0.1}, 0.0, 0.2);  // body y -0.1 .. 0.1
  const int32_t b = WallAt({0.1, -3}, {0.1, 3}, 0.0, 0.2);    // body x -0.1 .. 0.1
  Outline(a);
  Outline(b);
  const int32_t col = Column({0.2, 0.2}, 0.3, 0.3);  // corners (0.05, 0.05) .. (0.35, 0.35)
  const ColumnOutline o = ColOutline(col);
  // Corner 0 (in both), B's face on side 0, corner 1 (in A), A's face on side 1, corner 2 (free),
  // B's face on side 2, corner 3 (in B), A's face on side 3, the closing point.
  EXPECT_EQ(o.status, (std::vector<int16_t>{8, 8, 8, 15, 15, 10, 8, 8, 8}));
  ASSERT_EQ(o.Count(), 9);
  EXPECT_NEAR(o.x[1], 0.1 - 0.2, 1e-9) << "B's face on side 0, in the column's frame";
  EXPECT_NEAR(o.y[3], 0.1 - 0.2, 1e-9) << "A's face on side 1";
}

TEST_F(ColumnOutlineTest, PlanPointsNameTheWallAndTheBareRectangle) {
  Outline(WallAt({-3, -0.1}, {0, -0.1}, 0.0, 0.2));
  const int32_t col = Column({0, 0}, 0.5, 0.5, 0.0, 0.05);
  const ColumnOutline o = ColOutline(col, true);
  ASSERT_EQ(o.Count(), 7);
  ASSERT_EQ(o.plan.size(), 7u);
  EXPECT_EQ(o.plan[0].corner, 1);
  EXPECT_NEAR(o.plan[0].bare.x, -0.3, 1e-12);
  EXPECT_EQ(o.plan[4].corner, 0);
  EXPECT_EQ(o.plan[4].wallInto, 1) << "the outline runs into junction 0 from here";
  EXPECT_EQ(o.plan[4].junction, 0);
  EXPECT_EQ(o.plan[5].wallInto, 0);
  EXPECT_TRUE(o.materials.empty());
}

TEST(ColumnJunctionFlags, CornersOnTheBoundaryAreSettled) {
  ColumnJunction j{};
  // Corners 0 and 3 lie in the wall, corner 0 on its face; corners 1 and 2 outside. Side 0 has two
  // face points, the first at corner 0; side 2 crosses the face once.
  j.flags = (kJuncCornerOut0 | kJuncUnsettled0) | (kJuncCornerOut0 << 1) | (kJuncCornerOut0 << 2);
  j.faces[0][0] = {kFaceA, 0.00001};
  j.faces[0][1] = {kFaceA, 0.6};
  j.faces[2][0] = {kFaceA, 0.4};
  EXPECT_TRUE(ResolveJunctionFlags(&j));
  EXPECT_EQ(j.flags & (0xF * kJuncUnsettled0), 0);
  EXPECT_EQ(j.flags & kJuncCornerOut0, 0) << "the settled corner counts as inside";
  EXPECT_EQ(j.faces[0][0].kind, kFaceA);
  EXPECT_NEAR(j.faces[0][0].t, 0.6, 1e-12) << "the point at the corner went, the other moved up";
  EXPECT_EQ(j.faces[0][1].kind, 0);

  // A side whose corners differ but which has no face point: the junction is left out.
  ColumnJunction k{};
  k.flags = kJuncUnsettled0 << 2 | (kJuncCornerOut0 << 1);
  EXPECT_FALSE(ResolveJunctionFlags(&k));

  // A curved wall is taken as it is.
  ColumnJunction c{};
  c.flags = kJuncCurved | kJuncUnsettled0;
  EXPECT_TRUE(ResolveJunctionFlags(&c));
  EXPECT_NE(c.flags & kJuncUnsettled0, 0);
}

TEST(ColumnDuplicates, PointsCloserThanATenthOfAMillimetreMerge) {
  ColumnOutline o;
  o.x = {0, 1, 1.000005, 1, 0};
  o.y = {0, 0, 0.000001, 1, 0};
  o.status = {15, 10, 8, 15, 15};
  o.materials = {1, 2, 3, 4, 1};
  EXPECT_EQ(DropDuplicatePoints(&o), 3);
  ASSERT_EQ(o.Count(), 4);
  EXPECT_EQ(o.x[1], 1.000005);
  EXPECT_EQ(o.status[1], 8 | 2) << "the later point takes on bit 1 of the removed one";
  EXPECT_EQ(o.materials[1], 3);
}

// A veneered column's 3D outline: a point that lies beyond its side's corner slides along its wall
// onto the corner's line; next to the corner it changes places with it (round the first corner it
// goes to the other end of the outline), and the corner takes the status before it, 10 as 8.
TEST(ColumnVeneerPoints, PointsBeyondACornerSlideOntoItsLineAndChangePlaces) {
  const double r = std::sqrt(0.5);
  struct Case {
    const char* what;
    int side;        // the point's side
    Coord at;        // where it lies
    Coord dir;       // its wall's direction
    int16_t status;  // its status
    std::vector<double> x, y;
    std::vector<int16_t> statuses;
    std::vector<int32_t> corners, source;
  };
  const Case cases[] = {
      {"before corner 0 on side 0: to the end", 0, {-0.35, -0.2}, {r, r}, 10,
       {-0.3, 0.3, 0.3, -0.3, -0.3, -0.3}, {-0.2, -0.2, 0.2, 0.2, -0.15, -0.2}, {8, 15, 15, 15, 10, 8},
       {0, 1, 2, 3}, {-1, -1, -1, -1, 0, -1}},
      {"past corner 2 on side 1: they change places", 1, {0.35, 0.25}, {r, r}, 10,
       {-0.3, 0.3, 0.3, 0.3, -0.3, -0.3}, {-0.2, -0.2, 0.2, 0.2, 0.2, -0.2}, {15, 15, 15, 10, 15, 15},
       {0, 1, 2, 4}, {-1, -1, -1, 0, -1, -1}},
      {"within its side: stays", 1, {0.3, 0.1}, {r, r}, 10,
       {-0.3, 0.3, 0.3, 0.3, -0.3, -0.3}, {-0.2, -0.2, 0.1, 0.2, 0.2, -0.2}, {15, 15, 10, 15, 15, 15},
       {0, 1, 3, 4}, {-1, -1, 0, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    ColumnOutline o;
    std::vector<int32_t> source;
    const Coord corners[4] = {{-0.3, -0.2}, {0.3, -0.2}, {0.3, 0.2}, {-0.3, 0.2}};
    int32_t at[4] = {};
    for (int k = 0; k < 4; ++k) {
      at[k] = o.Count();
      o.x.push_back(corners[k].x);
      o.y.push_back(corners[k].y);
      o.status.push_back(kColuFree);
      source.push_back(-1);
      if (k == c.side) {
        o.x.push_back(c.at.x);
        o.y.push_back(c.at.y);
        o.status.push_back(c.status);
        source.push_back(0);
      }
    }
    o.x.push_back(o.x[0]);
    o.y.push_back(o.y[0]);
    o.status.push_back(o.status[0]);
    source.push_back(-1);
    JunctionPoint p{};
    p.side = static_cast<uint8_t>(c.side);
    p.dx = c.dir.x;
    p.dy = c.dir.y;
    AdjustVeneerPoints(&o, at, &source, {p});
    ASSERT_EQ(o.Count(), 6) << c.what;
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(o.x[i], c.x[i], 1e-12) << c.what << " " << i;
      EXPECT_NEAR(o.y[i], c.y[i], 1e-12) << c.what << " " << i;
    }
    EXPECT_EQ(o.status, c.statuses) << c.what;
    EXPECT_EQ(std::vector<int32_t>(at, at + 4), c.corners) << c.what;
    EXPECT_EQ(source, c.source) << c.what;
  }
}

}  // namespace

}  // namespace column_outline_test
