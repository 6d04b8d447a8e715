// Point lists of the polygon commands read from an argument frame: the count rule, lists passed on as
// read, and the status-code language with its chord and kept-arc forms.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "script/interp_state.h"
#include "script/poly_args.h"
#include "script/run_block.h"

namespace poly_args_test {

namespace {

// One point as a script gives it. With a status code of 100 or more, x and y need not be
// coordinates: they can be an offset, a length and an angle, or a radius and a sweep.
struct Pt {
  double x, y;
  int16_t s;
};

class PolyArgsTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    // 36 segments to a full circle, so a quarter arc is 9 chords; the point counts expected below
    // rest on this.
    ASSERT_EQ(SetResolution(kResolCount, 36, 0, 0, 0), 0);
  }
  // A frame holding the given values as arguments 1 to n.
  CmdFrame Frame(const std::vector<double>& values) {
    for (double v : values) EXPECT_EQ(PushTempNumber(v), 0);
    pushed_ += static_cast<int32_t>(values.size());
    const int32_t argc = static_cast<int32_t>(values.size());
    // Reckoned after the pushes, so the frame covers just these values even when earlier frames of
    // the same test still lie on the stack.
    return CmdFrame{argc, GetQZLState()->top - argc - 1};
  }
  void TearDown() override {
    // Frames are not popped one by one, so a test may build several; their values all come off
    // here, before the base class tears down.
    PopValues(pushed_);
    CompileTest::TearDown();
  }
  // Builds the list directly, without the argument reader, so that InterpretPolyStatus can be
  // tested on its own.
  static PointList List(const std::vector<Pt>& pts) {
    PointList l;
    l.n = static_cast<int32_t>(pts.size());
    for (const Pt& p : pts) {
      l.x.push_back(p.x);
      l.y.push_back(p.y);
      l.status.push_back(p.s);
    }
    return l;
  }
  // Flattens points to the order a command takes them in: Values(2, {{1, 1, 100}, {1, 0, 0}})
  // gives 2, 1, 1, 100, 1, 0, 0. The count is given apart from the points and is not checked
  // against them.
  static std::vector<double> Values(int32_t countFirst, const std::vector<Pt>& pts) {
    std::vector<double> v{double(countFirst)};
    for (const Pt& p : pts) v.insert(v.end(), {p.x, p.y, double(p.s)});
    return v;
  }
  int32_t pushed_ = 0;
};

void ExpectPoints(const PointList& l, const std::vector<Pt>& want) {
  // The count is asserted first because the loop indexes the list by the size of the wanted
  // points.
  ASSERT_EQ(l.n, static_cast<int32_t>(want.size()));
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_NEAR(l.x[i], want[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(l.y[i], want[i].y, 1e-9) << "point " << i;
    EXPECT_EQ(l.status[i], want[i].s) << "point " << i;
  }
}

TEST_F(PolyArgsTest, CountMustMatchTheValues) {
  struct Case {
    std::vector<double> values;
    bool withZ, withStatus;
    int16_t result;
  };
  // After the count n come n groups of 2 values, plus one for z and one for the status. Two plain
  // points need 4 values: 3 give -26 (too few), 5 give -27 (too many). A negative count also gives
  // -26, and so does 2147483647, whose product with the group size would not fit in 32 bits.
  const Case cases[] = {
      {{2, 0, 0, 1, 1}, false, false, 0},
      {{2, 0, 0, 1}, false, false, -26},
      {{2, 0, 0, 1, 1, 5}, false, false, -27},
      {{2, 0, 0, 0, 1, 1, 1}, true, false, 0},
      {{2, 0, 0, 0, 9, 1, 1, 1, 9}, true, true, 0},
      {{2, 0, 0, 0, 9, 1, 1, 1}, true, true, -26},
      {{-1}, false, true, -26},
      {{2147483647, 0, 0, 1}, false, true, -26},
  };
  for (const Case& c : cases) {
    PointList l;
    // The count is argument 1 and the points start at argument 2.
    EXPECT_EQ(ReadPolyArgs(Frame(c.values), 1, 2, c.withZ, c.withStatus, &l), c.result);
    if (c.result == 0) {
      EXPECT_EQ(l.n, 2);
      EXPECT_EQ(l.z.size(), c.withZ ? 2u : 0u);
      EXPECT_EQ(l.status.size(), c.withStatus ? 2u : 0u);
    }
  }
}

TEST_F(PolyArgsTest, ListsWithoutCodesArePassedOnAsRead) {
  // No status here reaches 100, so nothing is interpreted: even the -1 points keep their own
  // coordinates. Once a list holds a code, a -1 point is moved to the start of its contour
  // instead, as the next test shows.
  const std::vector<Pt> pts = {{0, 0, 15}, {1, 0, 79}, {1, 1, 15}, {0, 0, -1}, {0.2, 0.2, 15}, {0.4, 0.2, 15},
                               {0.2, 0.4, 15}, {0.2, 0.2, -1}, {3, 3, 99}, {4, 4.5, 42}};
  PointList l;
  ASSERT_EQ(ReadPolyArgs(Frame(Values(10, pts)), 1, 2, false, true, &l), 0);
  ExpectPoints(l, pts);
  // 2.7 is kept as 2, -1.5 as -1.
  PointList t;
  ASSERT_EQ(ReadPolyArgs(Frame({2, 0.5, 0.25, 2.7, 1, 2, -1.5}), 1, 2, false, true, &t), 0);
  ExpectPoints(t, {{0.5, 0.25, 2}, {1, 2, -1}});
}

TEST_F(PolyArgsTest, CodesWriteTheirPoints) {
  struct Case {
    const char* name;
    std::vector<Pt> in;
    std::vector<Pt> out;
  };
  // The hundreds of a status are the code and the rest is the flag written out, so 115 is a
  // relative point with flag 15. From (1, 1), the offset (2, 0) gives (3, 1), and length 1 at 90
  // degrees gives (3, 2). Code 302 after (3, 4) goes 10 along the unit direction (0.6, 0.8) to (9,
  // 12); the minus sign of the length has no effect. Code 800 sets the direction and writes no
  // point. Code 700 ignores its own coordinates, and if the last point already lies on the start,
  // that point is marked -1 instead of a second one being added.
  const Case cases[] = {
      {"close writes the start",
       {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 700}},
       {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, -1}}},
      {"close at the start only marks",
       {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {5, 5, 700}},
       {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, -1}}},
      {"relative and polar points",
       {{1, 1, 600}, {2, 0, 115}, {1, 90, 215}, {0, 0, 700}},
       {{1, 1, 0}, {3, 1, 15}, {3, 2, 15}, {1, 1, -1}}},
      {"point along the direction",
       {{0, 0, 1}, {3, 4, 1}, {-10, 0, 302}},
       {{0, 0, 1}, {3, 4, 1}, {9, 12, 2}}},
      {"set direction then along it",
       {{1, 0, 0}, {0, 2, 800}, {3, 0, 300}},
       {{1, 0, 0}, {1, 3, 0}}},
      {"unknown codes are skipped",
       {{0, 0, 0}, {7, 7, 500}, {1, 0, 0}},
       {{0, 0, 0}, {1, 0, 0}}},
      {"contour end with a negative status",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, -1}, {5, 5, 600}, {6, 5, 0}, {5, 6, 0}, {0, 0, 700}},
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {5, 5, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointList l = List(c.in);
    ASSERT_EQ(InterpretPolyStatus(&l, false), 0);
    ExpectPoints(l, c.out);
  }
}

TEST_F(PolyArgsTest, ArcsBecomeChordPoints) {
  struct Case {
    const char* name;
    std::vector<Pt> in;
    double cx, cy, r;      // circle of the arc points
    int32_t arcPoints;     // points written for the arc
    double ex, ey;         // end of the arc
  };
  // Code 1000 ends at the given point and leaves along the current direction, 2000 takes a radius
  // and a sweep, 3000 turns about the centre to the ray through the given point, and 4000 turns
  // about the centre by an angle. Code 900 sets that centre. The tangential arc from (1, 0) to (0,
  // -1) has to go round by (2, -1), which is 270 degrees or 27 chords.
  const Case cases[] = {
      // Sweep 90 with RESOL 36: 9 segments; radius 2 turning left from direction (1, 0).
      {"radius and angle", {{0, 0, 0}, {1, 0, 0}, {2, 90, 2000}}, 1, 2, 2, 9, 3, 2},
      {"radius and negative angle", {{0, 0, 0}, {1, 0, 0}, {2, -90, 2000}}, 1, -2, 2, 9, 3, -2},
      {"tangential to a point", {{0, 0, 0}, {1, 0, 0}, {2, 1, 1000}}, 1, 1, 1, 9, 2, 1},
      {"tangential the long way", {{0, 0, 0}, {1, 0, 0}, {0, -1, 1000}}, 1, -1, 1, 27, 0, -1},
      {"around a centre to a ray", {{2, 0, 900}, {3, 0, 0}, {2, 5, 3000}}, 2, 0, 1, 9, 2, 1},
      {"around a centre the short way", {{0, 0, 900}, {1, 0, 0}, {1, -0.01, 3000}}, 0, 0, 1, 1,
       std::cos(std::atan2(-0.01, 1)), std::sin(std::atan2(-0.01, 1))},
      {"around a centre by an angle", {{0, 0, 900}, {0, 3, 0}, {0, 180, 4000}}, 0, 0, 3, 18, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointList l = List(c.in);
    ASSERT_EQ(InterpretPolyStatus(&l, false), 0);
    // The cases around a centre are told by the first letter of their name: their 900 entry writes
    // no point, which leaves one plain point instead of two. A new or renamed case must keep to
    // this.
    const int32_t before = c.name[0] == 'a' ? 1 : 2;  // plain points written before the arc
    ASSERT_EQ(l.n, before + c.arcPoints);
    for (int32_t i = before; i < l.n; i++) {
      EXPECT_NEAR(std::hypot(l.x[i] - c.cx, l.y[i] - c.cy), c.r, 1e-9) << i;
    }
    EXPECT_NEAR(l.x[l.n - 1], c.ex, 1e-9);
    EXPECT_NEAR(l.y[l.n - 1], c.ey, 1e-9);
  }
}

TEST_F(PolyArgsTest, ArcPointsCarryThePreviousFlagAndTheArcsDirectionGoesOn) {
  // The arc's inner points take the flag of the point before the arc, its end point its own; the
  // point along the direction after it follows the arc's end tangent.
  PointList l = List({{0, 0, 5}, {1, 0, 7}, {1, 90, 2003}, {2, 0, 309}});
  ASSERT_EQ(InterpretPolyStatus(&l, false), 0);
  ASSERT_EQ(l.n, 2 + 9 + 1);
  // The nine arc points sit at indices 2 to 10: eight inner ones with flag 7, then the end point
  // with 3, the rest of 2003.
  for (int32_t i = 2; i < 10; i++) EXPECT_EQ(l.status[i], 7) << i;
  EXPECT_EQ(l.status[10], 3);
  EXPECT_NEAR(l.x[10], 2, 1e-9);
  EXPECT_NEAR(l.y[10], 1, 1e-9);
  // Heading up (0, 1) after a left quarter turn from (1, 0).
  EXPECT_NEAR(l.x[11], 2, 1e-9);
  EXPECT_NEAR(l.y[11], 3, 1e-9);
  EXPECT_EQ(l.status[11], 9);
}

TEST_F(PolyArgsTest, FullCircleOnItsOwn) {
  PointList l = List({{1, 1, 900}, {2, 360, 4000}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {0, 0, -1}});
  ASSERT_EQ(InterpretPolyStatus(&l, false), 0);
  const int32_t m = ArcSegments(2);
  // The circle gives m + 1 points, since its start (3, 1) is written again at the end with status
  // -1. The second contour adds its three points and its closing one, which lands on (5, 5) and
  // not on the (0, 0) given.
  ASSERT_EQ(l.n, m + 1 + 4);
  for (int32_t i = 0; i < m; i++) EXPECT_NEAR(std::hypot(l.x[i] - 1, l.y[i] - 1), 2, 1e-9);
  EXPECT_NEAR(l.x[m], 3, 1e-12);
  EXPECT_NEAR(l.y[m], 1, 1e-12);
  EXPECT_EQ(l.status[m], -1);
  EXPECT_EQ(l.status[l.n - 1], -1);
  EXPECT_EQ(l.x[l.n - 1], 5);
}

TEST_F(PolyArgsTest, BrokenSequencesFail) {
  struct Case {
    const char* name;
    std::vector<Pt> in;
  };
  // Each list lacks something its code builds on: a previous point, an open contour, a direction
  // or a centre. Others have no definite arc: (3, 0) lies straight ahead of (1, 0), so no circle
  // of finite radius leaves along that line and reaches it, and a ray to the centre itself has no
  // direction.
  const Case cases[] = {
      {"relative point first", {{1, 1, 100}, {1, 0, 0}}},
      {"polar point first", {{1, 1, 200}}},
      {"close without a contour", {{0, 0, 700}}},
      {"contour end without a contour", {{0, 0, -1}}},
      {"start inside a contour", {{0, 0, 0}, {1, 1, 600}}},
      {"along without a direction", {{0, 0, 0}, {1, 0, 300}}},
      {"along a zero direction", {{0, 0, 0}, {0, 0, 0}, {1, 0, 300}}},
      {"circle inside a contour", {{0, 0, 900}, {5, 5, 0}, {2, 360, 4000}}},
      {"circle of radius 0", {{0, 0, 900}, {0, 360, 4000}}},
      {"centre arc without a centre", {{0, 0, 0}, {0, 90, 4000}}},
      {"partial circle without a contour", {{0, 0, 900}, {1, 90, 4000}}},
      {"radius arc of a full turn", {{0, 0, 0}, {1, 0, 0}, {1, 360, 2000}}},
      {"radius arc without a direction", {{0, 0, 0}, {1, 90, 2000}}},
      {"tangential arc to its start", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1000}}},
      {"tangential arc straight ahead", {{0, 0, 0}, {1, 0, 0}, {3, 0, 1000}}},
      {"ray through the centre", {{0, 0, 900}, {1, 0, 0}, {0, 0, 3000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointList l = List(c.in);
    EXPECT_EQ(InterpretPolyStatus(&l, false), -59);
    // A fresh list is needed, because the first call works in place and may have changed l before
    // it failed.
    PointList k = List(c.in);
    EXPECT_EQ(InterpretPolyStatus(&k, true), -59);
    // The kept-arc form leaves the list as read.
    ExpectPoints(k, c.in);
  }
  // Through the reader: a relative point first.
  PointList r;
  EXPECT_EQ(ReadPolyArgs(Frame(Values(2, {{1, 1, 100}, {1, 0, 0}})), 1, 2, false, true, &r), -59);
}

TEST_F(PolyArgsTest, KeptArcsAreOneEdgeWithTheirSweep) {
  PointList l;
  const std::vector<Pt> in = {{0, 0, 1}, {1, 0, 1}, {2, 90, 2001}, {0, 0, 700}};
  ASSERT_EQ(ReadPolyArgsArcs(Frame(Values(4, in)), 1, 2, &l), 0);
  // The arc stays a single edge: radius 2 through 90 degrees from (1, 0) ends at (3, 2), with no
  // chord points between. Its sweep is stored at index 1, the point where the edge starts;
  // straight edges have 0.
  ExpectPoints(l, {{0, 0, 1}, {1, 0, 1}, {3, 2, 1}, {0, 0, -1}});
  ASSERT_EQ(l.arcAngle.size(), 4u);
  EXPECT_EQ(l.arcAngle[0], 0);
  EXPECT_NEAR(l.arcAngle[1], M_PI / 2, 1e-12);
  EXPECT_EQ(l.arcAngle[2], 0);

  PointList c = List({{1, 2, 900}, {0.5, 400, 4000}});
  ASSERT_EQ(InterpretPolyStatus(&c, true), 0);
  // A sweep of 400 degrees counts as a full circle. It is kept as two half circles, (1.5, 2) to
  // (0.5, 2) and back, each with a sweep of pi, so that no edge starts and ends at the same point.
  ExpectPoints(c, {{1.5, 2, 0}, {0.5, 2, 0}, {1.5, 2, -1}});
  EXPECT_NEAR(c.arcAngle[0], M_PI, 1e-12);
  EXPECT_NEAR(c.arcAngle[1], M_PI, 1e-12);
  EXPECT_EQ(c.arcAngle[2], 0);

  // Without codes there is no sweep array.
  PointList raw;
  ASSERT_EQ(ReadPolyArgsArcs(Frame(Values(2, {{0, 0, 1}, {1, 0, -1}})), 1, 2, &raw), 0);
  EXPECT_TRUE(raw.arcAngle.empty());
}

TEST_F(PolyArgsTest, MeshAndSplineCounts) {
  int32_t nx = 0, ny = 0;
  std::vector<double> z;
  // The two counts start at argument 3 and the heights at argument 6; argument 5 between them is
  // not part of the result. 2 by 3 needs exactly 6 heights. 65536 by 65536 is 2^32, which would
  // wrap to 0 in 32 bits, and must still count as too few values.
  EXPECT_EQ(ReadMeshArgs(Frame({9, 9, 2, 3, 0, 1, 2, 3, 4, 5, 6}), 3, 6, &nx, &ny, &z), 0);
  EXPECT_EQ(nx, 2);
  EXPECT_EQ(ny, 3);
  EXPECT_EQ(z, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ReadMeshArgs(Frame({9, 9, 2, 3, 0, 1, 2, 3, 4, 5}), 3, 6, &nx, &ny, &z), -26);
  EXPECT_EQ(ReadMeshArgs(Frame({9, 9, 65536, 65536, 0, 1}), 3, 6, &nx, &ny, &z), -26);
  EXPECT_EQ(ReadMeshArgs(Frame({9, 9, 1, 1, 0, 1, 2}), 3, 6, &nx, &ny, &z), -27);

  int32_t n = 0;
  std::vector<double> v[5];
  // Each node has five values, which are dealt out to the five arrays: v[0] gets the first of
  // every node (1 and 6), v[4] the fifth (5 and 10). With no nodes, the one value left over is too
  // many.
  EXPECT_EQ(ReadSpline2AArgs(Frame({2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), &n, v), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(v[0], (std::vector<double>{1, 6}));
  EXPECT_EQ(v[4], (std::vector<double>{5, 10}));
  EXPECT_EQ(ReadSpline2AArgs(Frame({2, 0, 1, 2, 3, 4, 5}), &n, v), -26);
  EXPECT_EQ(ReadSpline2AArgs(Frame({0, 0, 1}), &n, v), -27);
}

}  // namespace

}  // namespace poly_args_test
