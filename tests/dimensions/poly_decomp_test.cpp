// Cutting room polygons into rectangles and right triangles for the area calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dimensions/poly_decomp.h"
#include "support/polygon_shapes.h"

namespace poly_decomp_test {

namespace {

using Pieces = std::vector<AreaPoly>;

// Walks the flat point list once. Each run starts at index at and takes its first point and the
// repeat that closes it, so a rectangle uses five entries and a triangle four. A negative count
// makes no pieces.
Pieces Split(const std::vector<Coord>& pts, int32_t count) {
  Pieces out;
  size_t at = 0;
  for (int32_t k = 0; k < count && at < pts.size(); ++k) {
    // A run closes where it comes back to its first point, three or more points on.
    size_t end = at + 3;
    while (end < pts.size() && std::hypot(pts[end].x - pts[at].x, pts[end].y - pts[at].y) >= 1e-4) ++end;
    // The slice is clipped to the list, so a last run that never closes still gives a valid piece.
    // In that case at ends up past pts.size() and the check after the loop fails.
    out.emplace_back(pts.begin() + static_cast<std::ptrdiff_t>(at), pts.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, pts.size())));
    at = end + 1;
  }
  EXPECT_EQ(at, pts.size()) << "the list holds exactly the pieces";
  return out;
}

// Rings are written open in the tests, but DecomposeContour is given a closed contour, so the
// first point is appended. The count starts at -1 so that a call that never sets it can't pass for
// a result of zero pieces.
Pieces Decompose(const std::vector<Coord>& ring) {
  AreaPoly poly(ring);
  poly.push_back(ring.front());
  int32_t n = -1;
  std::vector<Coord> list;
  DecomposeContour(poly, &n, &list);
  return Split(list, n);
}

double Len(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A piece is a rectangle (5 points) or a triangle with its right angle at its second point (4); its
// area by the one multiplication a reader makes.
double PieceArea(const AreaPoly& p) {
  // Both edges run outward from the second point, so their dot product is zero exactly when that
  // corner is square. The same two edges are the sides of the rectangle or the legs of the
  // triangle.
  const Coord u{p[0].x - p[1].x, p[0].y - p[1].y}, v{p[2].x - p[1].x, p[2].y - p[1].y};
  EXPECT_NEAR(u.x * v.x + u.y * v.y, 0.0, 1e-6) << "a right angle at the second point";
  // For the run (1,2), (1,0), (0,0), (1,2) the legs are 2 and 1, so the product is 2 and the
  // triangle's area 1.
  const double a = Len(p[0], p[1]) * Len(p[1], p[2]);
  if (p.size() == 5) {
    EXPECT_TRUE(IsRectangle(p));
    return a;
  }
  EXPECT_EQ(p.size(), 4u);
  return a / 2.0;
}

// Every piece passes through PieceArea, so adding up the area also checks the shape of each piece.
double TotalArea(const Pieces& ps) {
  double s = 0.0;
  for (const AreaPoly& p : ps) s += PieceArea(p);
  return s;
}

::testing::AssertionResult SamePoints(const AreaPoly& got, const std::vector<Coord>& want) {
  // The sizes are compared first because want[i] is read for every index of got. Points are then
  // matched by index, so the same corners from another start or in the other direction count as
  // different.
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " points, not " << want.size();
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::fabs(got[i].x - want[i].x) > 1e-9 || std::fabs(got[i].y - want[i].y) > 1e-9) {
      return ::testing::AssertionFailure() << "point " << i << " is (" << got[i].x << ", " << got[i].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PolyDecomp, RectangleIsOnePiece) {
  const Pieces ps = Decompose({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_NEAR(TotalArea(ps), 12.0, 1e-9);
}

// The concave corner (2, 2) limits the first rectangle to a height of 2 on the bottom edge, giving
// 4 x 2 = 8. The 2 x 2 square above it is left over, which makes 12 in total.
TEST(PolyDecomp, LShapeGivesTheRectangleOnItsLongestEdgeUpToTheConcaveCornerThenTheRest) {
  const Pieces ps = Decompose({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}});
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_TRUE(SamePoints(ps[0], {{0, 2}, {0, 0}, {4, 0}, {4, 2}, {0, 2}}));
  EXPECT_EQ(ps[1].size(), 5u);
  EXPECT_NEAR(PieceArea(ps[1]), 4.0, 1e-9);
}

// The slanted side from (4, 0) to (2, 2) leaves a 2 x 2 rectangle and a triangle with legs of 2.
// Only the triangle's second point is pinned, since its other two corners may come in either
// order.
TEST(PolyDecomp, RightTrapezoidGivesARectangleAndARightTriangle) {
  const Pieces ps = Decompose({{0, 0}, {4, 0}, {2, 2}, {0, 2}});
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_TRUE(SamePoints(ps[0], {{0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  ASSERT_EQ(ps[1].size(), 4u);
  EXPECT_NEAR(PieceArea(ps[1]), 2.0, 1e-9);
  EXPECT_NEAR(ps[1][1].x, 2.0, 1e-9) << "the right angle at (2, 0)";
  EXPECT_NEAR(ps[1][1].y, 0.0, 1e-9);
}

// The foot of the altitude from (1, 2) falls at (1, 0), inside the side of length 4. The two right
// triangles have areas 2 x 1 / 2 = 1 and 2 x 3 / 2 = 3.
TEST(PolyDecomp, GeneralTriangleIsSplitAtTheFootOfItsAltitudeOnTheLongestSide) {
  const Pieces ps = Decompose({{0, 0}, {4, 0}, {1, 2}});
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_TRUE(SamePoints(ps[0], {{1, 2}, {1, 0}, {0, 0}, {1, 2}}));
  EXPECT_TRUE(SamePoints(ps[1], {{1, 2}, {1, 0}, {4, 0}, {1, 2}}));
  EXPECT_NEAR(TotalArea(ps), 4.0, 1e-9);
}

TEST(PolyDecomp, PointsOnStraightEdgesAndZeroWidthSpikesArePrunedFirst) {
  // A rectangle with a point in the middle of its bottom edge and a spike out of its top edge.
  AreaPoly p{{0, 0}, {2, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 5}, {2, 3}, {0, 3}, {0, 0}};
  PrunePolyPoints(&p);
  // Nine points go in. The midpoint (2, 0) and the three spike points go, which leaves four
  // corners and the closing repeat.
  EXPECT_EQ(p.size(), 5u);
  // Here the unpruned ring goes in, so the decomposition itself has to drop the extra points to
  // come out with a single rectangle.
  const Pieces ps = Decompose({{0, 0}, {2, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 5}, {2, 3}, {0, 3}});
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_NEAR(TotalArea(ps), 12.0, 1e-9);
}

// Only the total area is compared, so a different but complete cutting of a shape still passes.
// The T, for example, must give 6 x 1 + 2 x 3 = 12 however it is cut.
TEST(PolyDecomp, ShapesAreCoveredByRectanglesAndRightTrianglesOfTheirWholeArea) {
  struct Case {
    const char* what;
    std::vector<Coord> ring;
  } cases[] = {
      {"T", {{0, 0}, {6, 0}, {6, 1}, {4, 1}, {4, 4}, {2, 4}, {2, 1}, {0, 1}}},
      {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"clockwise L", {{0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}, {0, 0}}},
      {"slanted quadrilateral", {{0, 0}, {5, 0}, {4, 3}, {1, 2}}},
      {"pentagon", {{0, 0}, {4, 0}, {5, 2}, {2, 4}, {-1, 2}}},
      {"turned rectangle", {{0, 0}, {3, 4}, {-1, 7}, {-4, 3}}},
      {"cut corner", {{0, 0}, {5, 0}, {5, 3}, {4, 4}, {0, 4}}},
      {"octagon", {{1, 0}, {4, 0}, {5, 1}, {5, 3}, {4, 4}, {1, 4}, {0, 3}, {0, 1}}},
      {"bay", {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {3.5, 5}, {2.5, 5}, {2, 4}, {0, 4}}},
      {"slanted L", {{0, 0}, {6, 0}, {6, 2}, {3, 3}, {3, 6}, {0, 6}}},
      {"Z", {{0, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 4}, {2, 4}, {2, 2}, {0, 2}}},
      {"stairs", {{0, 0}, {5, 0}, {5, 1}, {4, 1}, {4, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 4}, {0, 4}}},
      {"hexagon", shapes::RegularPolygon(6).Contour(0)},
      {"comb", shapes::Comb(12).Contour(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pieces ps = Decompose(c.ring);
    ASSERT_FALSE(ps.empty());
    shapes::Poly p;
    p.Add(c.ring);
    EXPECT_NEAR(TotalArea(ps), shapes::CoveredArea(p), 1e-6);
  }
}

// A 6 x 6 room with holes, cut by the line a x + b y = c.
struct HoleCase {
  std::vector<std::vector<Coord>> holes;
  // With a = 0, b = 1, c = 3 the line is y = 3; with a = 1, b = 0, c = 1.5 it is x = 1.5.
  double a, b, c;
};

std::pair<int32_t, std::vector<Coord>> DecomposeWithHoles(const HoleCase& h) {
  shapes::Poly p;
  p.Add({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
  for (const auto& hole : h.holes) p.Add(hole);
  // The polygon's coordinates have a spare element at index 0, while DecomposeAreaPoly takes its
  // points from index 0, so the copy starts one further on.
  std::vector<Coord> pts(p.coords.begin() + 1, p.coords.end());
  int32_t n = -1;
  std::vector<Coord> list;
  DecomposeAreaPoly(p.nContours(), p.ends.data(), h.a, h.b, h.c, p.nPoints(), pts.data(), &n, &list);
  return {n, list};
}

TEST(PolyDecomp, HoleInTheMiddleIsCutByOneLineAndEachSideDecomposedInTurn) {
  // The line y = 3 runs through the hole, so neither side has a hole left inside it. The pieces
  // must cover 36 - 4 = 32.
  const auto [n, list] = DecomposeWithHoles({{{{2, 2}, {4, 2}, {4, 4}, {2, 4}}}, 0, 1, 3});
  const Pieces ps = Split(list, n);
  ASSERT_GE(ps.size(), 2u);
  EXPECT_NEAR(TotalArea(ps), 32.0, 1e-9);
  // The part below the line comes first: once a piece lies above it, no later piece lies below.
  bool above = false;
  for (const AreaPoly& piece : ps) {
    double yMin = 1e9, yMax = -1e9;
    for (const Coord& q : piece) {
      yMin = std::min(yMin, q.y);
      yMax = std::max(yMax, q.y);
    }
    EXPECT_TRUE(yMax <= 3 + 1e-9 || yMin >= 3 - 1e-9) << "no piece crosses the line";
    if (yMin >= 3 - 1e-9) above = true;
    else EXPECT_FALSE(above) << "a piece below the line after one above it";
  }
  // Without at least one piece above the line, the order check in the loop would have had nothing
  // to test.
  EXPECT_TRUE(above);
}

TEST(PolyDecomp, HolesThatShareNoBandWithTheLineLeaveNoPieces) {
  // Two holes side by side under a vertical line through both, and the same two cut by a
  // horizontal line through only one of them.
  const std::vector<std::vector<Coord>> two = {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {{4, 4}, {5, 4}, {5, 5}, {4, 5}}};
  // The line y = 1.5 crosses the first hole but misses the second, which spans y 4 to 5 and would
  // remain a hole in the upper part. The result is then zero pieces.
  EXPECT_EQ(DecomposeWithHoles({two, 0, 1, 1.5}).first, 0);
  // Both holes span x 1 to 2, so x = 1.5 opens them both and the pieces cover 36 - 1 - 1 = 34.
  const auto [n, list] = DecomposeWithHoles({{{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {{1, 4}, {2, 4}, {2, 5}, {1, 5}}}, 1, 0, 1.5});
  EXPECT_GT(n, 0) << "holes sharing a vertical band are both cut";
  EXPECT_NEAR(TotalArea(Split(list, n)), 34.0, 1e-9);
}

TEST(PolyDecomp, TooFewPointsOrBadContourEndsGiveNoPieces) {
  const Coord pts[] = {{0, 0}, {1, 0}, {0, 0}};
  const int32_t ends[] = {0, 3};
  int32_t n = -1;
  // The list starts with a stray point so that the check below shows it is emptied even when
  // nothing is decomposed.
  std::vector<Coord> list{{9, 9}};
  DecomposeAreaPoly(1, ends, 0, 1, 0, 3, pts, &n, &list);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(list.empty());
  const Coord sq[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const int32_t bad[] = {0, 9};
  DecomposeAreaPoly(1, bad, 0, 1, 0, 5, sq, &n, &list);
  EXPECT_EQ(n, 0);
}

TEST(PolyDecomp, GeometryHelpers) {
  EXPECT_NEAR(SegDeviation({1, 0}, {0, 0}, {2, 0}), 0.0, 1e-12);
  EXPECT_GT(SegDeviation({1, 0.01}, {0, 0}, {2, 0}), 0.0001);
  // The point (3, 0) is on the line through the segment but beyond its end, and that too must
  // count as a deviation.
  EXPECT_GT(SegDeviation({3, 0}, {0, 0}, {2, 0}), 0.0001);
  EXPECT_EQ(EdgeSlope({1, 0}, {1, 5}), 1e6);
  EXPECT_DOUBLE_EQ(EdgeSlope({0, 0}, {2, 1}), 0.5);
  // A slope of 1e6 stands for a vertical line and must be treated as exactly vertical. Used as an
  // ordinary slope it would put the crossing at x = 3 - 5 / 1e6, which fails the comparison.
  const Coord x = SlopeLinesInters({0, 0}, 0.0, {3, 5}, 1e6);
  EXPECT_DOUBLE_EQ(x.x, 3);
  EXPECT_DOUBLE_EQ(x.y, 0);
  EXPECT_NEAR(CosAt({0, 0}, {1, 0}, {0, 1}), 0.0, 1e-12);
  EXPECT_NEAR(CosAt({0, 0}, {1, 0}, {1, 1}), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(SinAt({0, 0}, {1, 0}, {0, 1}), 1.0, 1e-12);
  // The first argument is the vertex. The sign is positive when the turn from the second point to
  // the third is counter-clockwise, and swapping the two flips it.
  EXPECT_NEAR(SinAt({0, 0}, {0, 1}, {1, 0}), -1.0, 1e-12);
  const AreaPoly sq{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  EXPECT_NEAR(WindingAngle(sq, {1, 1}), 2 * M_PI, 1e-9);
  EXPECT_NEAR(WindingAngle(sq, {3, 1}), 0.0, 1e-9);
  EXPECT_NEAR(WindingAngle(sq, {1, 0}), M_PI, 1e-9) << "on an edge";
  EXPECT_GT(WindingAngle(sq, CornerProbe({0, 0}, {0, 2}, {2, 0})), 0.95 * M_PI);
  EXPECT_TRUE(IsRectangle(sq));
  EXPECT_FALSE(IsRectangle({{0, 0}, {2, 0}, {3, 2}, {1, 2}, {0, 0}}));
  // Both diagonals of this trapezoid are the square root of 10 long, so equal diagonals alone must
  // not be taken as proof of a rectangle.
  EXPECT_FALSE(IsRectangle({{1, 4}, {0, 3}, {0, 1}, {1, 0}, {1, 4}})) << "an isosceles trapezoid";
  // A negative product shows that the two directions around the same square give opposite signs,
  // and that neither sum is zero.
  EXPECT_LT(TurnSum(sq) * TurnSum({{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}), 0.0);
}

}  // namespace

}  // namespace poly_decomp_test
