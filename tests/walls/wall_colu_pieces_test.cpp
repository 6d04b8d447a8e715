// The cutting routines of a wall piece at a column: skin boundaries and end lines cut at the
// column's outline (straight and curved), the points of the piece, and the piece of a wall with a
// column inside, across and at its end drawn through the real wall drawing.
#include <cmath>
#include <vector>

#include "plandraw/plan_draw_rig.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_colu_pieces.h"
#include "walls/wall_geom_work.h"

namespace wall_colu_pieces_test {

namespace {

// The column x 1 .. 1.4, y -0.2 .. 0.2, corners counter-clockwise.
constexpr Coord kQuad[4] = {{1, -0.2}, {1.4, -0.2}, {1.4, 0.2}, {1, 0.2}};

class ColumnSkinCut : public planrig::PlanDrawRig {
 protected:
  // The segments a cut collected, taken out of the work state's list.
  std::vector<LineSegRec> Take() {
    std::vector<LineSegRec> out;
    out.swap(WallGeom().segList);
    return out;
  }
};

TEST_F(ColumnSkinCut, StraightLinesKeepThePartsOutsideTheColumn) {
  const struct {
    const char* name;
    Coord a, b;
    std::vector<LineSeg> want;
  } cases[] = {
      {"across the column", {0, 0}, {3, 0}, {{{0, 0}, {1, 0}}, {{1.4, 0}, {3, 0}}}},
      {"the other way", {3, 0.1}, {0, 0.1}, {{{3, 0.1}, {1.4, 0.1}}, {{1, 0.1}, {0, 0.1}}}},
      {"beside it", {0, 1}, {3, 1}, {{{0, 1}, {3, 1}}}},
      {"inside it", {1.1, 0}, {1.3, 0.1}, {}},
      {"ending in it (a covered wall end)", {0, 0}, {1.2, 0}, {{{0, 0}, {1, 0}}}},
      {"starting in it", {1.2, -0.1}, {3, -0.1}, {{{1.4, -0.1}, {3, -0.1}}}},
      {"along its edge", {1, -0.2}, {1, 0.2}, {}},
      {"touching a corner only", {0.9, 0.1}, {1.1, 0.3}, {{{0.9, 0.1}, {1.1, 0.3}}}},
  };
  WallGeom().segList.clear();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColuSkinCut(c.a, c.b, kQuad, 3);
    const std::vector<LineSegRec> got = Take();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].pen, 3);
      EXPECT_NEAR(got[i].beg.x, c.want[i].beg.x, 1e-9) << i;
      EXPECT_NEAR(got[i].beg.y, c.want[i].beg.y, 1e-9) << i;
      EXPECT_NEAR(got[i].end.x, c.want[i].end.x, 1e-9) << i;
      EXPECT_NEAR(got[i].end.y, c.want[i].end.y, 1e-9) << i;
    }
  }
}

TEST_F(ColumnSkinCut, InColuBoxTakesTheOutlineWithItsTolerance) {
  EXPECT_TRUE(InColuBox({1.2, 0}, kQuad));
  EXPECT_TRUE(InColuBox({1.4, 0.2}, kQuad)) << "a corner";
  EXPECT_TRUE(InColuBox({1.40005, 0}, kQuad)) << "within 0.0001";
  EXPECT_FALSE(InColuBox({1.4002, 0}, kQuad));
  EXPECT_FALSE(InColuBox({0, 0}, kQuad));
  const Coord turned[4] = {kQuad[3], kQuad[2], kQuad[1], kQuad[0]};
  EXPECT_TRUE(InColuBox({1.2, 0}, turned)) << "either orientation";
}

TEST_F(ColumnSkinCut, CurvedBoundariesStopOnTheColumnsEdges) {
  // A quarter circle of radius 5 about the origin from (5, 0) to (0, 5): a column over its middle
  // (x and y 3.3 .. 3.8) and one over its end (x -0.2 .. 0.2 about (0, 5)).
  WallGeom().arcCentre = Coord{0, 0};
  const Coord middle[4] = {{3.3, 3.3}, {3.8, 3.3}, {3.8, 3.8}, {3.3, 3.8}};
  const Coord atEnd[4] = {{-0.2, 4.8}, {0.2, 4.8}, {0.2, 5.2}, {-0.2, 5.2}};
  WallGeom().segList.clear();
  for (const Coord* quad : {middle, atEnd}) {
    ColuSkinArcCut({5, 0}, std::acos(-1.0) / 2.0, quad, 2);
    const std::vector<LineSegRec> got = Take();
    ASSERT_GE(got.size(), 2u);
    EXPECT_NEAR(got.front().beg.x, 5.0, 1e-9);
    EXPECT_NEAR(got.front().beg.y, 0.0, 1e-9);
    for (const LineSegRec& s : got) {
      // No piece runs inside the column; every point lies near the arc.
      const Coord mid{(s.beg.x + s.end.x) / 2, (s.beg.y + s.end.y) / 2};
      EXPECT_FALSE(InColuBox(mid, quad) && !InColuBox(s.beg, quad) && !InColuBox(s.end, quad));
      double lo = 0, hi = 1;
      EXPECT_FALSE(SegInQuad(s.beg, s.end, quad, &lo, &hi) && hi - lo > 1e-6) << s.beg.x << " " << s.beg.y;
      EXPECT_NEAR(std::hypot(s.beg.x, s.beg.y), 5.0, 0.01);
    }
    if (quad == atEnd) {
      EXPECT_NEAR(got.back().end.x, 0.2, 1e-9) << "the covered end stops on the column's edge";
    } else {
      // Two runs: the arc is open over the column.
      bool gap = false;
      for (size_t i = 1; i < got.size(); ++i) {
        if (std::hypot(got[i].beg.x - got[i - 1].end.x, got[i].beg.y - got[i - 1].end.y) > 0.3) gap = true;
      }
      EXPECT_TRUE(gap);
      EXPECT_NEAR(got.back().end.x, 0.0, 1e-6);
      EXPECT_NEAR(got.back().end.y, 5.0, 1e-6);
    }
  }
}

TEST_F(ColumnSkinCut, CurvedRunsEndExactlyWhereTheArcMeetsTheColumnsEdges) {
  // Radius 5 about the origin, the quarter from (5, 0) counter-clockwise; the column x and y 3.3 .. 3.8
  // is crossed by the arc on its edges y = 3.3 (at x = sqrt(25 - 3.3^2)) and x = 3.3.
  WallGeom().arcCentre = Coord{0, 0};
  const Coord middle[4] = {{3.3, 3.3}, {3.8, 3.3}, {3.8, 3.8}, {3.3, 3.8}};
  const double h = std::sqrt(25 - 3.3 * 3.3);
  WallGeom().segList.clear();
  ColuSkinArcCut({5, 0}, std::acos(-1.0) / 2.0, middle, 2);
  std::vector<LineSegRec> got = Take();
  ASSERT_GE(got.size(), 2u);
  size_t gapAt = 0;
  for (size_t i = 1; i < got.size(); ++i) {
    if (std::hypot(got[i].beg.x - got[i - 1].end.x, got[i].beg.y - got[i - 1].end.y) > 1e-9) gapAt = i;
  }
  ASSERT_GT(gapAt, 0u);
  EXPECT_NEAR(got[gapAt - 1].end.x, h, 1e-9);
  EXPECT_NEAR(got[gapAt - 1].end.y, 3.3, 1e-9);
  EXPECT_NEAR(got[gapAt].beg.x, 3.3, 1e-9);
  EXPECT_NEAR(got[gapAt].beg.y, h, 1e-9);

  // The same arc run clockwise from (0, 5) gives the same runs the other way round.
  ColuSkinArcCut({0, 5}, -std::acos(-1.0) / 2.0, middle, 2);
  got = Take();
  ASSERT_GE(got.size(), 2u);
  EXPECT_NEAR(got.front().beg.y, 5.0, 1e-9);
  EXPECT_NEAR(got.back().end.x, 5.0, 1e-9);
  bool stopsAtEdge = false;
  for (const LineSegRec& sgm : got) stopsAtEdge = stopsAtEdge || (std::fabs(sgm.end.x - 3.3) < 1e-9 && std::fabs(sgm.end.y - h) < 1e-9);
  EXPECT_TRUE(stopsAtEdge);

  // A column the arc passes by: the arc is collected whole.
  const Coord away[4] = {{0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 1}};
  ColuSkinArcCut({5, 0}, std::acos(-1.0) / 2.0, away, 2);
  got = Take();
  ASSERT_FALSE(got.empty());
  EXPECT_NEAR(got.front().beg.x, 5.0, 1e-9);
  EXPECT_NEAR(got.back().end.y, 5.0, 1e-9);
}

TEST_F(ColumnSkinCut, ArcCrossingsAreKeptOnlyOnTheArc) {
  WallGeom().arcCentre = Coord{0, 0};
  const double q = std::acos(-1.0) / 2.0;
  const struct {
    const char* name;
    LineSeg edge;
    Coord p;
    double sweep;
    int count;
    Coord first;
  } cases[] = {
      // The line y = 3 crosses the circle at x = 4 and x = -4; the quarter from (5, 0) has only x = 4.
      {"one of two on the arc", {{-6, 3}, {6, 3}}, {5, 0}, q, 1, {4, 3}},
      {"both on a half circle", {{-6, 3}, {6, 3}}, {5, 0}, 2 * q, 2, {4, 3}},
      {"clockwise quarter from (0, 5)", {{-6, 3}, {6, 3}}, {0, 5}, -q, 1, {4, 3}},
      {"segment short of the circle", {{0, 3}, {3, 3}}, {5, 0}, q, 0, {0, 0}},
      {"crossing off the arc", {{-6, -3}, {6, -3}}, {5, 0}, q, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Coord out[2];
    ASSERT_EQ(ArcSegCut(c.edge, c.p, c.sweep, out), c.count);
    if (c.count > 0) {
      EXPECT_NEAR(out[0].x, c.first.x, 1e-9);
      EXPECT_NEAR(out[0].y, c.first.y, 1e-9);
    }
  }
  // ColuArcCut puts the crossing nearer the given point first.
  Coord out[2];
  ASSERT_EQ(ColuArcCut({{-6, 3}, {6, 3}}, {5, 0}, 2 * q, {-5, 0}, out), 2);
  EXPECT_NEAR(out[0].x, -4, 1e-9);
  ASSERT_EQ(ColuArcCut({{-6, 3}, {6, 3}}, {5, 0}, 2 * q, {5, 0}, out), 2);
  EXPECT_NEAR(out[0].x, 4, 1e-9);
}

}  // namespace

}  // namespace wall_colu_pieces_test
