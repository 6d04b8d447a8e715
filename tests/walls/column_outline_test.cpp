// The outline of a column against the walls that run into it: the free rectangle, the veneer, the
// points where a wall's faces cross the column's sides with the statuses that hide the faces inside
// walls, two crossing walls, the settling of corners on a wall's boundary, and merged points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geom/angles_arcs.h"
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

// A column whose veneer is a skin of its own stands in the core of a composite wall (skins 0.05,
// core 0.2, 0.05; body y 0 .. 0.3). The wall's outer skins run on over the column, so in the model
// its veneer takes up the gap between it and each face of the wall it stops short of: the outline
// reaches that face, with the face's material on the edge along it and the edges inside the wall
// hidden. The plan's outline, a column that cuts the whole wall, one that reaches past a face and
// one turned to the wall take no offsets.
TEST_F(ColumnOutlineTest, AVeneerSkinInACompositesCoreReachesTheWallsFaces) {
  struct Case {
    const char* what;
    double cy, sizeY;  // the column's centre (x 2) and size across the wall; 0.4 along it
    bool coreCut, plan;
    double angle;
    double yLo, yHi;  // the outline's extent across the wall, in the column's frame
    int faces;        // edges along a face of the wall
  };
  const double kTurn = 0.5235987755982988;
  const Case cases[] = {
      {"across the core, short of both faces", 0.15, 0.26, true, false, 0.0, -0.15, 0.15, 2},
      {"past face y 0, short of the other", 0.12, 0.30, true, false, 0.0, -0.15, 0.18, 1},
      {"the plan's outline", 0.15, 0.26, true, true, 0.0, -0.13, 0.13, 0},
      {"cutting the whole wall", 0.15, 0.26, false, false, 0.0, -0.13, 0.13, 0},
      {"turned to the wall", 0.15, 0.26, true, false, kTurn, -0.13, 0.13, 0},
  };
  for (const Case& c : cases) {
    // A fresh database for each case.
    TearDown();
    SetUp();
    const int16_t comp = Composite({{1, 0.05f}, {2, 0.2f, kSkinCoreFlag}, {1, 0.05f}});
    const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3, 0.0, static_cast<int16_t>(-comp));
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->skinOrder = 1;
    wall->material1 = 21;
    wall->material2 = 22;
    wall->material3 = 23;
    Outline(w);
    const int32_t col = Column({2, c.cy}, 0.4, c.sizeY, c.angle);
    Rec<Colu>(kColuType, col)->bytes126[0] = c.coreCut ? 1 : 0;
    Rec<Colu>(kColuType, col)->material = 5;
    const ColumnOutline o = ColOutline(col, c.plan);
    ASSERT_GE(o.Count(), 5) << c.what;
    double lo = 1e9, hi = -1e9, alongMax = 0.0;
    for (int32_t i = 0; i < o.Count(); ++i) {
      lo = std::min(lo, o.y[static_cast<size_t>(i)]);
      hi = std::max(hi, o.y[static_cast<size_t>(i)]);
      alongMax = std::max(alongMax, std::fabs(o.x[static_cast<size_t>(i)]));
    }
    if (c.angle == 0.0) {
      EXPECT_NEAR(lo, c.yLo, 1e-6) << c.what;
      EXPECT_NEAR(hi, c.yHi, 1e-6) << c.what;
      // Along the wall the outline keeps the column's own length: the veneer only fills across.
      EXPECT_NEAR(alongMax, 0.2, 1e-9) << c.what;
    } else {
      // Turned, the rectangle keeps its own extent along its axes.
      EXPECT_NEAR(hi - lo, 0.26, 1e-6) << c.what;
    }
    if (c.plan || !c.coreCut || c.angle != 0.0) continue;
    // The edges along the wall's faces: free, with the material of that face; the column's ends
    // between them run inside the wall.
    int faces = 0;
    for (int32_t i = 0; i + 1 < o.Count(); ++i) {
      const size_t k = static_cast<size_t>(i);
      const bool alongFace = std::fabs(o.y[k] - o.y[k + 1]) < 1e-9 && std::fabs(o.x[k] - o.x[k + 1]) > 0.3;
      const bool onFace0 = alongFace && std::fabs(o.y[k] + c.cy) < 1e-6;
      const bool onFace1 = alongFace && std::fabs(o.y[k] - (0.3 - c.cy)) < 1e-6;
      if (onFace0 || onFace1) {
        ++faces;
        EXPECT_EQ(o.status[k], kColuFree) << c.what << " " << i;
        EXPECT_EQ(o.materials[k], onFace0 ? wall->material1 : wall->material2) << c.what << " " << i;
      }
      if (std::fabs(o.x[k] - o.x[k + 1]) < 1e-9 && std::fabs(o.y[k] - o.y[k + 1]) > 0.2 &&
          o.y[k] > -c.cy - 1e-6 && o.y[k + 1] > -c.cy - 1e-6) {
        EXPECT_NE(o.status[k], kColuFree) << c.what << " the column's end inside the wall, point " << i;
      }
    }
    EXPECT_EQ(faces, c.faces) << c.what;
  }
}

// The same on a curved composite wall (skins 0.05, core 0.2, 0.05 on a reference arc of radius 5): a
// column of 0.4 along the wall and 0.26 across, square to the wall at its middle, stops 0.02 short
// of each face. In the model its veneer reaches both curved faces: its outline's points lie on the
// faces' circles (not on a straight line moved out by the gap, which misses the arc by the corners'
// turn), none outside them. The plan's outline and a column turned to the wall keep their own size.
TEST_F(ColumnOutlineTest, AVeneerSkinInACurvedCompositesCoreReachesTheCurvedFaces) {
  struct Case {
    const char* what;
    bool plan;
    double turn;       // the column's angle to the wall's direction at its centre
    bool reachesFaces;
  };
  const Case cases[] = {
      {"square to the wall", false, 0.0, true},
      {"the plan's outline", true, 0.0, false},
      {"turned to the wall", false, 0.05, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    const int16_t comp = Composite({{1, 0.05f}, {2, 0.2f, kSkinCoreFlag}, {1, 0.05f}});
    const double a1 = M_PI / 3, a2 = 2 * M_PI / 3;
    const Coord beg{5 * std::cos(a1), 5 * std::sin(a1)}, end{5 * std::cos(a2), 5 * std::sin(a2)};
    const int32_t w = WallAt(beg, end, 0.0, 0.3, a2 - a1, static_cast<int16_t>(-comp));
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->skinOrder = 1;
    wall->material1 = 21;
    wall->material2 = 22;
    wall->material3 = 23;
    const std::vector<Coord> body = Outline(w);
    Coord centre{};
    ASSERT_TRUE(CalcArcCenter(&beg, &end, a2 - a1, &centre));
    // The wall's faces: the smallest and largest distance of its corners from the arc's centre (the
    // body's points near the reference arc of radius 5; the list may hold others).
    double rIn = 1e9, rOut = -1e9;
    for (const Coord& p : body) {
      const double r = std::hypot(p.x - centre.x, p.y - centre.y);
      if (std::fabs(r - 5.0) > 0.5) continue;
      rIn = std::min(rIn, r);
      rOut = std::max(rOut, r);
    }
    ASSERT_NEAR(rOut - rIn, 0.3, 1e-6);
    // The column at the wall's middle, halfway between the faces, x along the wall.
    const double mid = std::atan2((beg.y + end.y) / 2 - centre.y, (beg.x + end.x) / 2 - centre.x);
    const double rc = (rIn + rOut) / 2;
    const Coord at{centre.x + rc * std::cos(mid), centre.y + rc * std::sin(mid)};
    const int32_t col = Column(at, 0.4, 0.26, mid + M_PI / 2 + c.turn);
    Rec<Colu>(kColuType, col)->bytes126[0] = 1;
    Rec<Colu>(kColuType, col)->material = 5;
    const Colu colu = *Rec<Colu>(kColuType, col);
    const ColumnOutline o = ColOutline(col, c.plan);
    ASSERT_GE(o.Count(), 5) << c.what;
    double lo = 1e9, hi = -1e9, area = 0.0, alongMax = 0.0;
    int onIn = 0, onOut = 0;
    for (int32_t i = 0; i < o.Count(); ++i) {
      const size_t k = static_cast<size_t>(i);
      alongMax = std::max(alongMax, std::fabs(o.x[k]));
      // The outline point in the plan.
      const double px = colu.centre.x + o.x[k] * colu.rotCos - o.y[k] * colu.rotSin;
      const double py = colu.centre.y + o.x[k] * colu.rotSin + o.y[k] * colu.rotCos;
      const double r = std::hypot(px - centre.x, py - centre.y);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
      if (i + 1 < o.Count()) {
        onIn += std::fabs(r - rIn) < 1e-9 ? 1 : 0;
        onOut += std::fabs(r - rOut) < 1e-9 ? 1 : 0;
        area += o.x[k] * o.y[k + 1] - o.x[k + 1] * o.y[k];
      }
    }
    area = std::fabs(area) / 2;
    if (c.reachesFaces) {
      EXPECT_NEAR(lo, rIn, 1e-9) << c.what;
      EXPECT_NEAR(hi, rOut, 1e-9) << c.what;
      EXPECT_GE(onIn, 2) << c.what << ": the inner face's points lie on its circle";
      EXPECT_GE(onOut, 2) << c.what << ": the outer face's points lie on its circle";
      // More than the column's own area: the veneer fills the gaps to both faces, and no more
      // than the column's length along the wall by the gaps (the face points lie radially out from
      // the column's corners, a few tenths of a millimetre further along on the outer circle).
      EXPECT_GT(area, 0.26 * 0.4 + 0.01) << c.what;
      EXPECT_LT(area, 0.4 * 0.3 + 1e-3) << c.what;
      EXPECT_NEAR(alongMax, 0.2, 0.002) << c.what << ": the outline keeps the column's length along the wall";
    } else {
      EXPECT_GT(lo, rIn + 0.005) << c.what;
      EXPECT_LT(hi, rOut - 0.005) << c.what;
      EXPECT_NEAR(area, 0.26 * 0.4, 1e-6) << c.what;
    }
  }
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
