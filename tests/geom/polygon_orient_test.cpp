// Orientation of contours with their maps and arcs, containment of chains, building polygons from
// chains, and the clean-up of cut results.
#include "geom/polygon_orient.h"

#include <gtest/gtest.h>

#include <vector>

#include "geom/geom_tolerances.h"

namespace polygon_orient_test {

namespace {

// Coordinates with entry 0 unused.
std::vector<Coord> Pts(std::initializer_list<Coord> pts) {
  std::vector<Coord> v{{0, 0}};
  // The listed points land at 1..n, which is the numbering the contour ends, arcs, maps and chain
  // lists in these tests rely on.
  v.insert(v.end(), pts);
  return v;
}

TEST(NormPolyOrient, ClockwiseOutlineIsReversedWithMapsAndArc) {
  // Clockwise square, closed; an arc on the first edge.
  std::vector<Coord> c = Pts({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
  // Contour k covers points ends[k-1] + 1 to ends[k], closing point included, so {0, 5} is one
  // contour of points 1 to 5.
  int32_t ends[] = {0, 5};
  PolyArc arcs[] = {{1, 2, 0.5}};
  int32_t edgeMap[6], vertexMap[6];
  for (int i = 0; i < 6; i++) edgeMap[i] = vertexMap[i] = i;
  // A positive sum means clockwise here and a negative one counter-clockwise; the arc is part of
  // the sum.
  EXPECT_LT(0.0, ContourOrientSum(1, 5, c.data(), 1, arcs));
  ASSERT_EQ(NormPolyOrient(1, ends, 5, c.data(), 1, arcs, edgeMap, vertexMap), 0);
  EXPECT_LT(ContourOrientSum(1, 5, c.data(), 1, arcs), 0.0) << "now counter-clockwise";
  const Coord want[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(c[i + 1].x, want[i].x);
    EXPECT_EQ(c[i + 1].y, want[i].y);
  }
  // Vertex maps name the source vertex, negated; point 2 is the old point 4.
  EXPECT_EQ(vertexMap[2], -4);
  EXPECT_EQ(vertexMap[3], -3);
  // Reversal sends new point i to old point 6 - i: the ends 1 and 5 swap, while point 3 stays put
  // and only gets the minus sign.
  EXPECT_EQ(vertexMap[1], -5);
  EXPECT_EQ(vertexMap[5], -1);
  for (int i = 1; i <= 5; i++) {
    // Undoing the sign gives an index into the source points, so this ties each map entry to the
    // coordinate that moved with it.
    int v = -vertexMap[i];
    EXPECT_EQ(c[i].x, (std::vector<Coord>{{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}})[v].x);
  }
  // The edge leaving new point 2 ((1,0) -> (1,1)) was the source edge 3 -> 4, begun at 3.
  EXPECT_EQ(edgeMap[2], 3);
  // Edge entries stay positive, unlike vertex entries: new edge 1 runs from old 5 to old 4, which
  // is the source edge begun at 4.
  EXPECT_EQ(edgeMap[1], 4) << "the first point's edge is the source's last edge";
  // The arc of the first edge (0,0)-(0,1) is now on the last edge (0,1)-(0,0), turned the other way.
  EXPECT_EQ(arcs[0].begInd, 4);
  EXPECT_EQ(arcs[0].endInd, 5);
  // Old points 1 and 2 become 5 and 4. The indices are swapped to keep begin before end, so the
  // sign of the angle has to flip with the direction.
  EXPECT_DOUBLE_EQ(arcs[0].arcAng, -0.5);
}

TEST(NormPolyOrient, HolesEndClockwise) {
  // Outline counter-clockwise, first hole counter-clockwise (to be reversed), second clockwise.
  std::vector<Coord> c = Pts({{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0},
                              {1, 1}, {2, 1}, {2, 2}, {1, 1},
                              {5, 5}, {6, 6}, {6, 5}, {5, 5}});
  // Outline 1-5, first hole 6-9, second hole 10-13.
  int32_t ends[] = {0, 5, 9, 13};
  std::vector<Coord> before = c;
  ASSERT_EQ(NormPolyOrient(3, ends, 13, c.data(), 0, nullptr, nullptr, nullptr), 0);
  for (int i = 1; i <= 5; i++) EXPECT_EQ(c[i].x, before[i].x);
  EXPECT_GT(ContourOrientSum(6, 9, c.data(), 0, nullptr), 0.0);
  // Reversing 6-9 swaps points 7 and 8. Both have x = 2, so only the y check, 1 before and 2 now,
  // shows the swap.
  EXPECT_EQ(c[7].x, 2.0);
  EXPECT_EQ(c[7].y, 2.0);
  for (int i = 10; i <= 13; i++) EXPECT_EQ(c[i].x, before[i].x) << "clockwise hole untouched";
}

TEST(NormPolyOrient, ZeroAreaContourGivesFourAfterEarlierContours) {
  // The second contour, points 5-8, lies wholly on y = 0 and so has no orientation to normalise.
  std::vector<Coord> c = Pts({{0, 0}, {0, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 0}});
  int32_t ends[] = {0, 4, 8};
  // A failure does not roll back: contours handled before the bad one stay changed, so a caller
  // cannot count on its input after a 4.
  EXPECT_EQ(NormPolyOrient(2, ends, 8, c.data(), 0, nullptr, nullptr, nullptr), 4);
  EXPECT_EQ(c[2].x, 1.0) << "the clockwise outline before it was already reversed";
}

TEST(IsChainInside, WindingDecidesAndBoundaryPointsDefer) {
  std::vector<Coord> c = Pts({{0, 0}, {4, 0}, {4, 4}, {0, 4},   // 1-4: B
                              {1, 1}, {2, 1}, {2, 2},           // 5-7: inside
                              {5, 5}, {6, 5}, {6, 6},           // 8-10: outside
                              {4, 2}, {3, 2}, {3, 3}});         // 11-13: first point on B's edge
  // A chain is a list of point numbers with a 0 at both ends. The count passed along is the index
  // of the closing 0, so four points give 5.
  int32_t b[] = {0, 1, 2, 3, 4, 0};
  int32_t in[] = {0, 5, 6, 7, 0};
  int32_t out[] = {0, 8, 9, 10, 0};
  int32_t touch[] = {0, 11, 12, 13, 0};
  int32_t onB[] = {0, 2, 3, 0};
  EXPECT_TRUE(IsChainInside(4, in, 5, b, c.data(), 0, nullptr));
  EXPECT_FALSE(IsChainInside(4, out, 5, b, c.data(), 0, nullptr));
  // Point 11 lies on the edge x = 4 and decides nothing; point 12 at (3, 2) is inside and settles
  // it.
  EXPECT_TRUE(IsChainInside(4, touch, 5, b, c.data(), 0, nullptr));
  int32_t touchOut[] = {0, 11, 9, 0};
  EXPECT_FALSE(IsChainInside(3, touchOut, 5, b, c.data(), 0, nullptr)) << "decided by the next point";
  // Points 2 and 3 are corners of B, so no point is left to decide and the answer falls to inside.
  EXPECT_TRUE(IsChainInside(3, onB, 5, b, c.data(), 0, nullptr)) << "wholly on the boundary";
}

TEST(IsChainInside, ArcEdgesCountWithTheirBulge) {
  // Square B with its top edge (point 3 -> 4) an arc; points 5 and 6 just above y = 2.
  std::vector<Coord> c = Pts({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 2.3}, {1, 2.3}});
  int32_t b[] = {0, 1, 2, 3, 4, 0};
  int32_t t[] = {0, 5, 0};
  // The chord is 2 long and the arc a quarter turn, so the radius is sqrt(2) and the rise sqrt(2)
  // - 1 = 0.414. That puts (1, 2.3) under the arc.
  PolyArc bulge[] = {{3, 4, kPi / 2}};    // counter-clockwise: bulges outward, up to y = 2.41
  // The same rise downwards brings the arc to y = 1.586, below (1, 1.8).
  PolyArc notch[] = {{3, 4, -kPi / 2}};   // clockwise: cuts in
  // Points 9 and 10 form no edge of B, so the arc must be ignored and the top edge stays straight
  // at y = 2.
  PolyArc none[] = {{9, 10, 1.0}};
  EXPECT_TRUE(IsChainInside(2, t, 5, b, c.data(), 1, bulge));
  EXPECT_FALSE(IsChainInside(2, t, 5, b, c.data(), 1, none));
  c[5] = {1, 1.8};
  EXPECT_FALSE(IsChainInside(2, t, 5, b, c.data(), 1, notch)) << "inside the chord, outside the arc";
  EXPECT_TRUE(IsChainInside(2, t, 5, b, c.data(), 1, bulge));
}

// Buffers for the results together with the PolyOut that points into them. Do not copy an object
// of this type: the copy's out would still point into the source's arrays.
struct OutArrays {
  int32_t polyEnds[16] = {0};
  int32_t contourEnds[16] = {0};
  Coord coords[64] = {};
  PolyArc arcs[16] = {};
  int32_t edgeMap[64] = {0};
  int32_t vertexMap[64] = {0};
  PolyOut out{0, polyEnds, 0, contourEnds, 0, coords, 0, arcs, edgeMap, vertexMap};
};

TEST(AssembleCutPolys, NestsHolesAndSplitsOutlines) {
  std::vector<Coord> c = Pts({{0, 0}, {4, 0}, {4, 4}, {0, 4},      // 1-4 outline A
                              {1, 1}, {1, 2}, {2, 2},              // 5-7 hole of A (clockwise)
                              {10, 0}, {12, 0}, {12, 2},           // 8-10 outline B
                              {11, 0.5}, {11.5, 0.5}, {11.5, 0.8}});  // 11-13 hole of B
  // Identity maps, so an entry in the output map directly names the input point it came from.
  std::vector<int32_t> em(14), vm(14);
  for (int i = 0; i < 14; i++) em[i] = vm[i] = i;
  PolyArc arcs[] = {{9, 10, 0.3}};
  // Four chains separated by zeros. The entries -4 and -9 still stand for points 4 and 9. Chain
  // 11-13 runs counter-clockwise like the outlines, so only its position inside B can make it a
  // hole.
  int32_t list[] = {0, 1, 2, 3, -4, 0, 5, 6, 7, 0, 8, -9, 10, 0, 11, 12, 13, 0};
  OutArrays o;
  ASSERT_EQ(AssembleCutPolys(2, 17, list, c.data(), 1, arcs, em.data(), vm.data(), &o.out), 2);
  ASSERT_EQ(o.out.nPolys, 2);
  EXPECT_EQ(o.out.polyEnds[1], 2);
  EXPECT_EQ(o.out.polyEnds[2], 4);
  EXPECT_EQ(o.out.contourEnds[1], 5);
  // Each chain gains a closing point: 4 + 1 = 5, then 3 + 1 more gives 9, and two further
  // triangles bring the total to 17.
  EXPECT_EQ(o.out.contourEnds[2], 9);
  EXPECT_EQ(o.out.nPoints, 17);
  EXPECT_EQ(o.out.coords[5].x, 0.0) << "closing point repeats the first";
  // The closing point of A takes number 5, so source point 5 becomes output point 6.
  EXPECT_EQ(o.out.vertexMap[6], 5);
  ASSERT_EQ(o.out.nArcs, 1);
  // Outline B starts at output point 10, so source points 8, 9, 10 become 10, 11, 12 and the arc
  // follows its edge.
  EXPECT_EQ(o.out.arcs[0].begInd, 11);
  EXPECT_EQ(o.out.arcs[0].endInd, 12);
}

TEST(AssembleCutPolys, RefusesShortOrBadLists) {
  std::vector<Coord> c = Pts({{0, 0}, {1, 0}, {1, 1}});
  // Two points only and no closing 0.
  int32_t shortList[] = {0, 1, 2};
  // The two leading zeros enclose an empty chain.
  int32_t zeroFirst[] = {0, 0, 1, 2, 3, 0};
  OutArrays o;
  EXPECT_EQ(AssembleCutPolys(0, 2, shortList, c.data(), 0, nullptr, nullptr, nullptr, &o.out), -1111);
  EXPECT_EQ(AssembleCutPolys(0, 5, zeroFirst, c.data(), 0, nullptr, nullptr, nullptr, &o.out), -1111);
  EXPECT_EQ(o.out.nPoints, 0);
}

TEST(CleanCutPolys, DropsRepeatsSliversAndEmptyPolygons) {
  OutArrays o;
  PolyOut& p = o.out;
  // Polygon 1: a square with a repeated corner, then a straight two-point sliver.
  // Polygon 2: a two-point contour whose edge is an arc (kept), then a triangle.
  const Coord pts[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0},   // 1-6
                       {5, 5}, {6, 5}, {5, 5},                           // 7-9
                       {8, 8}, {9, 8}, {8, 8},                           // 10-12
                       {20, 0}, {21, 0}, {20, 1}, {20, 0}};              // 13-16
  for (int i = 0; i < 16; i++) {
    p.coords[i + 1] = pts[i];
    p.vertexMap[i + 1] = i + 1;
  }
  p.nPoints = 16;
  p.nContours = 4;
  int32_t ends[] = {0, 6, 9, 12, 16};
  for (int i = 0; i <= 4; i++) p.contourEnds[i] = ends[i];
  p.nPolys = 2;
  p.polyEnds[1] = 2;
  p.polyEnds[2] = 4;
  // This arc gives the two-point contour 10-12 an area, which is what separates it from the
  // straight sliver 7-9.
  p.arcs[0] = {10, 11, 1.0};
  p.arcs[1] = {14, 15, 0.2};
  p.nArcs = 2;
  CleanCutPolys(&p);
  ASSERT_EQ(p.nPolys, 2);
  ASSERT_EQ(p.nContours, 3);
  EXPECT_EQ(p.polyEnds[1], 1) << "the sliver went, polygon 1 keeps one contour";
  EXPECT_EQ(p.polyEnds[2], 3) << "polygon 2 moved down by one contour";
  EXPECT_EQ(p.contourEnds[1], 5);
  // Contour 1 shrinks from 6 points to 5 and the sliver's 3 go, so the next contours end at 5 + 3
  // = 8 and 8 + 4 = 12.
  EXPECT_EQ(p.contourEnds[2], 8);
  EXPECT_EQ(p.contourEnds[3], 12);
  EXPECT_EQ(p.nPoints, 12);
  EXPECT_EQ(p.vertexMap[1], 2) << "the first of the two equal points went";
  ASSERT_EQ(p.nArcs, 2);
  // Points after the sliver move down by 1 + 3 = 4, and arc indices must move with them: 10
  // becomes 6 and 14 becomes 10.
  EXPECT_EQ(p.arcs[0].begInd, 6);
  EXPECT_EQ(p.arcs[1].begInd, 10);
  EXPECT_EQ(p.coords[10].x, 21.0);
}

TEST(CleanCutPolys, PolygonOfOnlySliversDisappears) {
  OutArrays o;
  PolyOut& p = o.out;
  const Coord pts[] = {{0, 0}, {1, 0}, {0, 0}, {3, 3}, {4, 3}, {4, 4}, {3, 3}};
  for (int i = 0; i < 7; i++) p.coords[i + 1] = pts[i];
  p.nPoints = 7;
  p.nContours = 2;
  p.contourEnds[1] = 3;
  p.contourEnds[2] = 7;
  p.nPolys = 2;
  p.polyEnds[1] = 1;
  p.polyEnds[2] = 2;
  CleanCutPolys(&p);
  ASSERT_EQ(p.nPolys, 1);
  EXPECT_EQ(p.polyEnds[1], 1);
  EXPECT_EQ(p.nContours, 1);
  // Old points 4-7 are now 1-4, and the former polygon 2 has taken the place of polygon 1.
  EXPECT_EQ(p.contourEnds[1], 4);
  EXPECT_EQ(p.coords[1].x, 3.0);
}

}  // namespace

}  // namespace polygon_orient_test
