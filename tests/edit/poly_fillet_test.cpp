// The fillet of a polygon vertex, the largest radius that fits, the sideways move of a vertex's
// edges and the arc angle helper. Areas are checked with the geometry library's contour sum, which
// counts arc edges with their bulge.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "edit/edit_command_services.h"
#include "edit/edit_xform.h"
#include "edit/poly_fillet.h"
#include "geom/geom_tolerances.h"
#include "geom/polygon_orient.h"
#include "platform/toolbox/misc.h"
#include "support/database_fixture.h"

namespace poly_fillet_test {

namespace {

// Builds a polygon in the layout the memo blocks use: points are numbered from 1 and slot 0 of
// coords and ends is a filler. ends[k] is the index of the last point of contour k, so contour k
// runs from ends[k - 1] + 1 to ends[k]. Arcs name their edge by its two point indices.
struct PolyIn {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  void Contour(const std::vector<Coord>& pts) {
    for (const Coord& p : pts) coords.push_back(p);
    // A contour is closed by repeating its first point. Four corners thus take points 1 to 5 and
    // end at 5; a second contour of four takes 6 to 10.
    coords.push_back(pts[0]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
};

// Put writes a PolyIn to a memo block, the code under test changes the polygon through its
// PolySubRec, and Get reads the result back. A fillet may move the polygon to another block, so
// Get must be given the updated record. The radius, the memory flag and the beep count are global
// state: tests set the radius before a fillet, and SetUp clears the other two.
class PolyFillet : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    // The heap must exist before Put can ask it for a block.
    InitMemoHeap();
    ClearMemFullFlag();
    tb::ResetSysBeepCount();
  }
  static PolySubRec Put(const PolyIn& p) {
    PolySubRec sub{};
    sub.poly = NewPolyMemoInd();
    // Slot 0 is not counted but the closing point is, so a square has a pointCount of 5 while its
    // coords vector has 6 entries.
    sub.pointCount = static_cast<int32_t>(p.coords.size()) - 1;
    sub.contourCount = static_cast<int32_t>(p.ends.size()) - 1;
    sub.arcCount = static_cast<int32_t>(p.arcs.size());
    EXPECT_TRUE(WritePolyMemoFromPtrs(sub.poly, p.coords.data(), p.ends.data(), p.arcs.data(),
                                      sub.pointCount, sub.contourCount, sub.arcCount));
    return sub;
  }
  struct Read {
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    // The area enclosed by contour k (1-based), arcs counted.
    double Area(int32_t k) const {
      // The contour sum is twice the area and negative for a counter-clockwise contour. Negating
      // and halving it gives a positive area for an outline and a negative one for a clockwise
      // hole.
      return -ContourOrientSum(ends[k - 1] + 1, ends[k], coords.data(), static_cast<int32_t>(arcs.size()),
                               arcs.data()) /
             2.0;
    }
  };
  static Read Get(const PolySubRec& sub) {
    Read r;
    EXPECT_TRUE(ReadPolyMemo(sub.poly, &r.coords, &r.ends, &r.arcs));
    return r;
  }
  static void ExpectNear(Coord a, Coord b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
  }
};

// Counter-clockwise from the origin, so vertex 2 is the bottom right corner (s, 0).
PolyIn Square(double s) {
  PolyIn p;
  p.Contour({{0, 0}, {s, 0}, {s, s}, {0, s}});
  return p;
}

TEST_F(PolyFillet, RightAngleCornerLosesOneMinusQuarterPi) {
  PolySubRec sub = Put(Square(4));
  // Kept because the fillet writes a new block and replaces the number in sub.
  const int32_t oldBlock = sub.poly;
  FilletRadius() = 1.0;
  ASSERT_EQ(FilletPolyVertex(&sub, 2), kFilletDone);
  EXPECT_NE(sub.poly, oldBlock);
  EXPECT_EQ(GetMemoBlockAddr(oldBlock), nullptr) << "the old block is freed after the new one is written";
  // The corner is replaced by two tangent points: 5 - 1 + 2 = 6.
  EXPECT_EQ(sub.pointCount, 6);
  EXPECT_EQ(sub.arcCount, 1);
  const Read r = Get(sub);
  ASSERT_EQ(r.coords.size(), 7u);
  ExpectNear(r.coords[2], {3, 0});
  ExpectNear(r.coords[3], {4, 1});
  ExpectNear(r.coords[6], r.coords[1]);
  ASSERT_EQ(r.arcs.size(), 1u);
  EXPECT_EQ(r.arcs[0].begInd, 2);
  EXPECT_EQ(r.arcs[0].endInd, 3);
  EXPECT_NEAR(r.arcs[0].arcAng, kHalfPi, 1e-12);
  // The fillet cuts a 1 x 1 square off the corner and gives back a quarter disc, so the area drops
  // by 1 - pi/4, about 0.215.
  EXPECT_NEAR(16.0 - r.Area(1), 1.0 - kPi / 4.0, 1e-9);
  EXPECT_EQ(LastChangedItem().item.part, 2);
  // Code that holds point indices needs these to follow the edit: the vertex that changed and by
  // how many places the later points moved.
  EXPECT_EQ(LastChangedItem().vertexShift, 1);
  EXPECT_EQ(CurPolyEdit().firstVertex, 2);
  EXPECT_EQ(CurPolyEdit().countChange, 1);
  EXPECT_EQ(MemFullFlag(), 0);
}

TEST_F(PolyFillet, MaximumRadiusConsumesTheShorterEdge) {
  PolyIn p;
  p.Contour({{0, 0}, {4, 0}, {4, 1}, {0, 1}});
  PolySubRec sub = Put(p);
  // At a right angle the tangent points lie one radius from the corner, so the edge of length 1
  // limits the radius to 1.
  const double r = MaxFilletRadius(&sub, 2);
  EXPECT_NEAR(r, 1.0, 1e-12);
  FilletRadius() = r;
  ASSERT_EQ(FilletPolyVertex(&sub, 2), kFilletDone);
  EXPECT_EQ(sub.pointCount, 5) << "B is replaced by J only: the point count stays";
  EXPECT_EQ(LastChangedItem().vertexShift, 0);
  const Read rd = Get(sub);
  ExpectNear(rd.coords[2], {3, 0});
  // The second tangent point falls on the existing vertex 3, which is used as it is instead of
  // being doubled.
  ExpectNear(rd.coords[3], {4, 1});
  EXPECT_NEAR(4.0 - rd.Area(1), 1.0 - kPi / 4.0, 1e-9);
}

TEST_F(PolyFillet, FirstPointOfAContourKeepsItClosed) {
  PolyIn p = Square(4);
  p.Contour({{1, 1}, {1, 2}, {2, 2}, {2, 1}});  // a hole after it, whose ends move
  PolySubRec sub = Put(p);
  FilletRadius() = 1.0;
  // Vertex 1 is stored twice, at the start and as the closing point. Both copies must become the
  // first tangent point (0, 1), or the contour would be left open.
  ASSERT_EQ(FilletPolyVertex(&sub, 1), kFilletDone);
  const Read r = Get(sub);
  ASSERT_EQ(r.ends.size(), 3u);
  EXPECT_EQ(r.ends[1], 6);
  // The outline grew by one point, so the hole's end moves from 10 to 11 as well.
  EXPECT_EQ(r.ends[2], 11);
  ExpectNear(r.coords[1], {0, 1});
  ExpectNear(r.coords[2], {1, 0});
  ExpectNear(r.coords[6], r.coords[1]);
  ASSERT_EQ(r.arcs.size(), 1u);
  EXPECT_EQ(r.arcs[0].begInd, 1);
  EXPECT_NEAR(16.0 - r.Area(1), 1.0 - kPi / 4.0, 1e-9);
  EXPECT_NEAR(r.Area(2), -1.0, 1e-9) << "the hole is untouched";
}

TEST_F(PolyFillet, UsedUpPreviousEdgeAtTheFirstPointStartsTheArcAtTheLastPoint) {
  PolyIn p;
  p.Contour({{4, 0}, {4, 4}, {0, 4}, {3, 0}});  // vertex 1's previous edge (3,0)-(4,0) is 1 long
  PolySubRec sub = Put(p);
  // The tangent point on the previous edge falls on (3, 0), which is already point 4, so that
  // point serves as the start of the arc.
  const double r = MaxFilletRadius(&sub, 1);
  EXPECT_NEAR(r, 1.0, 1e-12);
  FilletRadius() = r;
  ASSERT_EQ(FilletPolyVertex(&sub, 1), kFilletDone);
  EXPECT_EQ(sub.pointCount, 5) << "B replaced by O: the count stays";
  const Read rd = Get(sub);
  ASSERT_EQ(rd.ends[1], 5);
  ExpectNear(rd.coords[1], {4, 1});
  ExpectNear(rd.coords[4], {3, 0});
  ExpectNear(rd.coords[5], rd.coords[1]);
  ASSERT_EQ(rd.arcs.size(), 1u);
  // The arc goes from point 4 to the closing point 5, not from a point before index 1.
  EXPECT_EQ(rd.arcs[0].begInd, 4) << "the arc runs from A, the contour's last point";
  EXPECT_NEAR(rd.arcs[0].arcAng, kHalfPi, 1e-12);
  EXPECT_NEAR(10.0 - rd.Area(1), 1.0 - kPi / 4.0, 1e-9);
}

TEST_F(PolyFillet, CornersWithoutALimitAdmitNoFillet) {
  struct Case {
    const char* name;
    PolyIn poly;
    int32_t vertex;
  };
  PolyIn collinear;
  collinear.Contour({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}});
  // The half circle leaves (2, 0) heading east, just as the bottom edge arrives, so there is no
  // corner to round.
  PolyIn tangent;  // the straight bottom edge runs on into a half circle about (2, 1)
  tangent.Contour({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  tangent.arcs.push_back(PolyArc{2, 3, kPi});
  PolyIn tangentIn;  // the same, arriving from the arc
  tangentIn.Contour({{0, 2}, {0, 0}, {2, 0}, {2, 2}});
  tangentIn.arcs.push_back(PolyArc{3, 4, kPi});
  const Case cases[] = {{"straight through", collinear, 2},
                        {"straight into arc", tangent, 2},
                        {"arc into straight", tangentIn, 4}};
  for (const Case& c : cases) {
    PolySubRec sub = Put(c.poly);
    // CoordEps means that nothing fits: it is also the largest radius that FilletPolyVertex
    // refuses.
    EXPECT_EQ(MaxFilletRadius(&sub, c.vertex), CoordEps) << c.name;
  }
}

TEST_F(PolyFillet, RefusalsBeepAndLeaveThePolygonAndTheMemoryFlag) {
  struct Case {
    const char* name;
    double radius;
    int32_t vertex;
  };
  // Radius 5 would need tangent points 5 from the corner on edges 4 long. Vertex 5 is the closing
  // copy of vertex 1 and is not accepted in its place.
  const Case cases[] = {{"radius at the smallest", CoordEps, 2},
                        {"radius zero", 0.0, 2},
                        {"radius beyond both edges", 5.0, 2},
                        {"closing point", 1.0, 5},
                        {"no such vertex", 1.0, 40}};
  for (const Case& c : cases) {
    PolySubRec sub = Put(Square(4));
    const PolySubRec before = sub;
    tb::ResetSysBeepCount();
    FilletRadius() = c.radius;
    EXPECT_EQ(FilletPolyVertex(&sub, c.vertex), kFilletRefused) << c.name;
    EXPECT_EQ(tb::GetSysBeepCount(), 1) << c.name;
    // The flag tells the two outcomes apart: a refusal beeps and leaves it at 0, while an
    // unreadable polygon sets it.
    EXPECT_EQ(MemFullFlag(), 0) << c.name;
    EXPECT_EQ(sub.poly, before.poly) << c.name;
    EXPECT_EQ(Get(sub).coords.size(), 6u) << c.name;
  }
}

TEST_F(PolyFillet, UnreadablePolygonIsAFailure) {
  PolySubRec sub{};
  // No block with this number was made in the test, so reading the polygon fails.
  sub.poly = 777;
  FilletRadius() = 1.0;
  EXPECT_EQ(FilletPolyVertex(&sub, 2), kFilletFailed);
  EXPECT_EQ(MemFullFlag(), 1);
  // Cleared so that a flag left by one call is not taken for the outcome of the next.
  ClearMemFullFlag();
  // When the polygon cannot be read the result is 1000, so a caller cannot take the number alone
  // as proof that a fillet will fit.
  EXPECT_EQ(MaxFilletRadius(&sub, 2), 1000.0);
  ClearMemFullFlag();
  // Ends that do not match the points are not a polygon either.
  PolyIn bad = Square(4);
  // The contour claims to end at point 9 of 5. Writing accepts this; the mismatch shows up when
  // the fillet reads the block.
  bad.ends.back() = 9;
  PolySubRec sub2{};
  sub2.poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(sub2.poly, bad.coords.data(), bad.ends.data(), nullptr, 5, 1, 0));
  EXPECT_EQ(FilletPolyVertex(&sub2, 2), kFilletFailed);
}

TEST_F(PolyFillet, CornerOfStraightEdgeAndArcGetsATangentArc) {
  // A square whose top edge bulges upwards: the fillet at the top right corner touches both edges.
  PolyIn p;
  p.Contour({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  // The chord from (4, 4) to (0, 4) with a quarter turn gives a circle about (2, 2) that passes
  // through both corners.
  p.arcs.push_back(PolyArc{3, 4, kHalfPi});
  PolySubRec sub = Put(p);
  // Measured now, because the fillet changes sub.
  const double before = [&] { return Get(sub).Area(1); }();
  const double maxR = MaxFilletRadius(&sub, 3);
  EXPECT_GT(maxR, 0.5);
  EXPECT_LT(maxR, 1000.0);
  FilletRadius() = 0.5;
  ASSERT_EQ(FilletPolyVertex(&sub, 3), kFilletDone);
  const Read r = Get(sub);
  ASSERT_EQ(r.arcs.size(), 2u);
  // The bulging arc still ends at (0, 4) and still turns counter-clockwise, by less than before.
  const PolyArc& top = r.arcs[0];
  // The extra point before it moves the arc's start from 3 to 4. The arc keeps its place in the
  // table and the fillet's arc is added after it.
  EXPECT_EQ(top.begInd, 4);
  EXPECT_GT(top.arcAng, 0.0);
  EXPECT_LT(top.arcAng, kHalfPi);
  ExpectNear(r.coords[5], {0, 4});
  // The fillet arc is tangent to both: its centre lies 0.5 from the side and 0.5 inside the circle.
  const PolyArc& fil = r.arcs[1];
  EXPECT_EQ(fil.begInd, 3);
  EXPECT_GT(fil.arcAng, 0.0);
  EXPECT_NEAR(r.coords[3].x, 4.0, 1e-9);
  const double removed = before - r.Area(1);
  EXPECT_GT(removed, 0.0);
  // A loose upper bound, the radius squared; the corner is blunt, so much less than that is cut
  // off.
  EXPECT_LT(removed, 0.25);
}

// The -1 with an empty centre and a zero angle marks an edge as straight. The two flags after the
// arcs tell whether the previous and the next edge move, and m is the distance.
TEST_F(PolyFillet, OffsetOfAVertexMovesIntoTheCorner) {
  struct Case {
    const char* name;
    Coord a, b, c;
    double m;
    Coord want;
  };
  // In the first case the edges move to y = 1 and x = 3 and meet at (3, 1). In the second the path
  // turns right, so the first edge moves down to y = -1 instead.
  const Case cases[] = {
      {"convex corner", {0, 0}, {4, 0}, {4, 4}, 1.0, {3, 1}},
      {"reflex corner", {0, 0}, {4, 0}, {4, -4}, 1.0, {3, -1}},
      // No corner: the next edge does not turn left, so the side rule moves to the right.
      {"straight through", {0, 0}, {4, 0}, {8, 0}, 2.0, {4, -2}},
  };
  for (const Case& c : cases) {
    Coord out{};
    ASSERT_TRUE(OffsetPolyVertex(c.a, c.b, c.c, -1, {}, 0, -1, {}, 0, true, true, c.m, true, &out)) << c.name;
    EXPECT_NEAR(out.x, c.want.x, 1e-12) << c.name;
    EXPECT_NEAR(out.y, c.want.y, 1e-12) << c.name;
  }
  // Only the next edge moves: the vertex slides along the previous edge.
  Coord out{};
  // The previous edge stays on y = 0 and the next one moves to x = 3, which gives (3, 0).
  ASSERT_TRUE(OffsetPolyVertex({0, 0}, {4, 0}, {4, 4}, -1, {}, 0, -1, {}, 0, false, true, 1.0, true, &out));
  EXPECT_NEAR(out.x, 3.0, 1e-12);
  EXPECT_NEAR(out.y, 0.0, 1e-12);
}

TEST_F(PolyFillet, OffsetAgainstAnArcKeepsTheDistanceFromBoth) {
  // A straight edge heading east into a counter-clockwise arc about (5, 3) through B = (4, 0).
  const Coord centre{5, 3};
  // The distance from (5, 3) to (4, 0), so B lies on the circle; c is its rightmost point.
  const double r = std::sqrt(10.0);
  const Coord c{5 + r, 3};
  Coord out{};
  // With the side flag false the edges move to the left of their direction, which for a
  // counter-clockwise arc is towards its centre. The shifted line meets the shrunken circle twice,
  // and the point nearer B is wanted.
  ASSERT_TRUE(OffsetPolyVertex({0, 0}, {4, 0}, c, -1, {}, 0, 0, centre, 2.0, true, true, 0.5, false, &out));
  EXPECT_NEAR(out.y, 0.5, 1e-9) << "0.5 left of the straight edge";
  EXPECT_NEAR(std::hypot(out.x - centre.x, out.y - centre.y), r - 0.5, 1e-9) << "0.5 inside the circle";
  EXPECT_LT(out.x, 5.0) << "the point on B's side of the foot of the centre";
  // Two arcs: the point keeps its distance from both centres, on B's side of their line.
  const double r2 = std::sqrt(8.0);
  ASSERT_TRUE(OffsetPolyVertex({0, 0}, {4, 0}, {8, 0}, 0, {2, -2}, 1.0, 0, {6, -2}, 1.0, true, true, 0.5,
                               false, &out));
  EXPECT_NEAR(std::hypot(out.x - 2, out.y + 2), r2 - 0.5, 1e-9);
  EXPECT_NEAR(std::hypot(out.x - 6, out.y + 2), r2 - 0.5, 1e-9);
  EXPECT_GT(out.y, -2.0);
  // A circle shrunk below nothing has no vertex.
  EXPECT_FALSE(OffsetPolyVertex({0, 0}, {4, 0}, c, -1, {}, 0, 0, centre, 2.0, true, true, 3.5, false, &out));
}

// The sign of the old angle chooses the way round and the points give the size. From (1, 0) to (0,
// 1) is a quarter turn counter-clockwise, but three quarters clockwise.
TEST_F(PolyFillet, RecalcArcAngleKeepsTheTurningSense) {
  struct Case {
    Coord beg, end;
    double old, want;
  };
  const Case cases[] = {
      {{1, 0}, {0, 1}, 1.0, kHalfPi},
      {{1, 0}, {0, 1}, -1.0, -3 * kHalfPi},
      {{1, 0}, {0, -1}, 1.0, 3 * kHalfPi},
      {{1, 0}, {0, -1}, -0.1, -kHalfPi},
      {{0, -1}, {1, 0}, 6.0, kHalfPi},
      {{-1, 0}, {1, 0}, -kPi, -kPi},
  };
  for (const Case& c : cases) {
    double out = 99.0;
    RecalcArcAngle({0, 0}, c.beg, c.end, c.old, 3, &out);
    EXPECT_NEAR(out, c.want, 1e-12);
    EXPECT_LE(std::fabs(out), kTwoPi);
    EXPECT_GE(out * c.old, 0.0);
  }
  double untouched = 5.0;
  // An arc index of -1 means a straight edge, so the output is left as it was.
  RecalcArcAngle({0, 0}, {1, 0}, {0, 1}, 1.0, -1, &untouched);
  EXPECT_EQ(untouched, 5.0);
}

TEST_F(PolyFillet, EdgeArcGivesCentreAndAngle) {
  const PolyArc arcs[] = {{1, 2, kPi}};
  // The 9s are marker values that show whether a call wrote anything.
  Coord centre{9, 9};
  double ang = 9;
  GetPolyEdgeArc(arcs, 1, -1, {0, 0}, {2, 0}, &centre, &ang);
  EXPECT_EQ(ang, 9.0);
  GetPolyEdgeArc(arcs, 1, 3, {0, 0}, {2, 0}, &centre, &ang);
  EXPECT_EQ(ang, 9.0) << "an index past the table writes nothing";
  // The arc table is counted from 0, unlike the points. For a half circle the centre is the middle
  // of the chord, here (1, 0).
  GetPolyEdgeArc(arcs, 1, 0, {0, 0}, {2, 0}, &centre, &ang);
  EXPECT_EQ(ang, kPi);
  EXPECT_NEAR(centre.x, 1.0, 1e-12);
  EXPECT_NEAR(centre.y, 0.0, 1e-12);
}

}  // namespace

}  // namespace poly_fillet_test
