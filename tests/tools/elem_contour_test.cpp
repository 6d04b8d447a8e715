// Element contours: arcs divided by every division mode or kept as PolyArcs, the chord step, the
// joining of pieces, polygon contours picked by their vertex, splines, and the contours of walls,
// lines, arcs and circles as the tools ask for them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/story_lookups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/splines.h"
#include "tools/chain_trace.h"
#include "tools/elem_contour.h"
#include "tools/poly_blocks.h"
#include "walls/wall_fixture.h"

namespace elem_contour_test {

namespace {

using Pts = std::vector<Coord>;
using Arcs = std::vector<PolyArc>;
constexpr double kPi = std::numbers::pi;

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

::testing::AssertionResult SamePts(const Pts& got, const Pts& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " points, not " << want.size();
  for (size_t i = 0; i < want.size(); ++i)
    if (Dist(got[i], want[i]) > 1e-9)
      return ::testing::AssertionFailure() << "point " << i << " is (" << got[i].x << ", " << got[i].y << ")";
  return ::testing::AssertionSuccess();
}

class ElemContourTest : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    InitMemoHeap();
    ResetContourSettings();
  }
  void TearDown() override {
    ResetContourSettings();
    WallFixture::TearDown();
  }

  static void OnPlan(ElemHead* h) {
    h->layer = 1;
    h->story = GetCurStory();
  }
  static int32_t AddLine(Coord b, Coord e) {
    const int32_t i = AddRecord(kLineType, 1);
    Line* l = Rec<Line>(kLineType, i);
    OnPlan(&l->head);
    l->beg = b;
    l->end = e;
    return i;
  }
  static int32_t AddArc(Coord c, double r, double begDeg, double endDeg) {
    const int32_t i = AddRecord(kArcType, 1);
    Arc* a = Rec<Arc>(kArcType, i);
    OnPlan(&a->head);
    const double b = begDeg * kPi / 180.0, e = endDeg * kPi / 180.0;
    a->centre = c;
    a->radius = r;
    a->begAng = b;
    a->endAng = e;
    a->beg = {c.x + r * std::cos(b), c.y + r * std::sin(b)};
    a->end = {c.x + r * std::cos(e), c.y + r * std::sin(e)};
    return i;
  }
  static int32_t AddCircle(Coord c, double r) {
    const int32_t i = AddRecord(kCircType, 1);
    Circ* a = Rec<Circ>(kCircType, i);
    OnPlan(&a->head);
    a->centre = c;
    a->radius = r;
    a->axisRatio = 1.0;
    a->wholeFigure = 1;
    return i;
  }
  // A slab of the contours (each without its closing point) and arcs (1-based begin indexes).
  static int32_t AddSlab(const std::vector<Pts>& contours, const Arcs& arcs = {}) {
    const PolySubRec sub = NewPolySub(contours, arcs);
    const int32_t i = AddRecord(kCeilType, 1);
    Ceil* s = Rec<Ceil>(kCeilType, i);
    OnPlan(&s->head);
    s->poly = sub;
    return i;
  }
  // A spline through the points with straight tangents along each chord (handles a third long).
  static int32_t AddSpline(const Pts& pts, bool closed) {
    std::vector<SplineDir> dirs(pts.size());
    EXPECT_TRUE(CalcSplineDirs(pts.data(), dirs.data(), static_cast<int32_t>(pts.size()), closed));
    const int32_t memo = NewBezierMemoInd();
    EXPECT_TRUE(PutBezierMemoPtrs(memo, pts.data(), dirs.data(), static_cast<int32_t>(pts.size() * sizeof(Coord)),
                                  static_cast<int32_t>(dirs.size() * sizeof(SplineDir))));
    const int32_t i = AddRecord(kSplineType, 1);
    Spline* s = Rec<Spline>(kSplineType, i);
    OnPlan(&s->head);
    s->bezier = memo;
    s->bytes104[0] = closed ? 1 : 0;
    return i;
  }
  static SnapRef Hit(uint8_t kind, int32_t index, int16_t sub = 1) { return SnapRef{kind, 0, sub, index}; }
};

// ---- Arc division ---------------------------------------------------------------------------------

struct DivisionCase {
  const char* what;
  uint8_t mode;
  int16_t segCount;
  double chordTol;
  double segLength;
  double radius;
  double sweepDeg;  // 360: a full circle
  int16_t minSegs;
  size_t points;    // with closing code 1 (the end point of a partial arc)
};

TEST_F(ElemContourTest, ArcsAreDividedByEveryMode) {
  const DivisionCase cases[] = {
      {"full circle, 36 per circle", kArcSegsPerCircle, 36, 0, 0, 2.0, 360, 3, 36},
      {"quarter, 36 per circle", kArcSegsPerCircle, 36, 0, 0, 2.0, 90, 2, 10},
      {"tiny arc raised to the minimum", kArcSegsPerCircle, 36, 0, 0, 2.0, 1, 2, 3},
      {"fixed count per arc", kArcSegsPerArc, 5, 0, 0, 2.0, 30, 2, 6},
      {"quarter, tolerance above half the radius", kArcSegsByChordTol, 0, 0.6, 0, 1.0, 90, 2, 3},
      {"full circle, tolerance 0", kArcSegsByChordTol, 0, 0.0, 0, 1.0, 360, 3, 1000},
      {"half circle, chords of 1", kArcSegsByLength, 0, 0, 1.0, 2.0, 180, 2, 1 + 7},
      {"chord longer than the diameter", kArcSegsByLength, 0, 0, 10.0, 2.0, 180, 2, 2},
  };
  for (const DivisionCase& c : cases) {
    ContourSets() = ContourSettings{c.mode, 0, c.segCount, c.chordTol, c.segLength};
    const Coord centre{1, 1};
    const Coord start{centre.x + c.radius, centre.y};
    const double sweep = c.sweepDeg * kPi / 180.0;
    const Coord end = c.sweepDeg == 360 ? start
                                        : Coord{centre.x + c.radius * std::cos(sweep), centre.y + c.radius * std::sin(sweep)};
    Pts pts;
    const int32_t n = ArcToPoints(&pts, ContourArc{1, c.minSegs, centre, start, end, 1.0, {}}, nullptr);
    EXPECT_EQ(n, static_cast<int32_t>(pts.size())) << c.what;
    ASSERT_EQ(pts.size(), c.points) << c.what;
    EXPECT_TRUE(PointAt(pts.front(), start.x, start.y)) << c.what;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(Dist(pts[i], centre), c.radius, 1e-9) << c.what << " point " << i;
      // Counter-clockwise and never repeated.
      if (i > 0) {
        const Coord a{pts[i - 1].x - centre.x, pts[i - 1].y - centre.y}, b{pts[i].x - centre.x, pts[i].y - centre.y};
        EXPECT_GT(a.x * b.y - a.y * b.x, 0.0) << c.what << " point " << i;
      }
    }
    if (c.mode == kArcSegsByLength) {
      for (size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_NEAR(Dist(pts[i - 1], pts[i]), c.segLength, 1e-9) << c.what;
    }
    if (c.sweepDeg != 360) {
      EXPECT_TRUE(PointAt(pts.back(), end.x, end.y)) << c.what;
    }
  }
}

TEST_F(ElemContourTest, ChordStepHasItsBounds) {
  ContourSets().chordTol = 0.6;
  EXPECT_DOUBLE_EQ(ChordStep(1.0), 2.0943951023931953);
  ContourSets().chordTol = 0.0;
  EXPECT_DOUBLE_EQ(ChordStep(1.0), 0.006283185307179587);
  ContourSets().chordTol = -1.0;  // a damaged setting counts as 0
  EXPECT_DOUBLE_EQ(ChordStep(1.0), 0.006283185307179587);
  ContourSets().chordTol = 0.01;
  EXPECT_NEAR(ChordStep(1.0), 2.0 * std::acos(0.99), 1e-15);
}

TEST_F(ElemContourTest, ClosingCodesTurnAndJoining) {
  const Coord centre{0, 0}, start{1, 0}, end{0, 1};
  // A sector: the end point and then the centre.
  Pts pts;
  ASSERT_GT(ArcToPoints(&pts, ContourArc{2, 2, centre, start, end, 1.0, {}}, nullptr), 0);
  EXPECT_TRUE(PointAt(pts.back(), 0, 0));
  EXPECT_TRUE(PointAt(pts[pts.size() - 2], 0, 1));
  // Clockwise from (1,0) to (0,1) goes the long way round, through (0,-1).
  pts.clear();
  ASSERT_GT(ArcToPoints(&pts, ContourArc{1, 2, centre, start, end, -1.0, {}}, nullptr), 0);
  EXPECT_EQ(pts.size(), 28u);
  bool bottom = false;
  for (Coord p : pts) bottom |= Dist(p, {0, -1}) < 1e-9;
  EXPECT_TRUE(bottom);
  // Joined onto a list: the start overwrites the last point, which it must equal.
  Pts list{{5, 5}, {1.00004, 0}};
  const int32_t grew = ArcToPoints(&list, ContourArc{1, 2, centre, start, end, 1.0, {}}, nullptr);
  EXPECT_EQ(grew, 9);
  EXPECT_EQ(list.size(), 11u);
  EXPECT_TRUE(PointAt(list[1], 1, 0));
  Pts apart{{5, 5}, {2, 0}};
  EXPECT_EQ(ArcToPoints(&apart, ContourArc{1, 2, centre, start, end, 1.0, {}}, nullptr), -2);
  EXPECT_EQ(apart.size(), 2u);
  Pts none;
  EXPECT_EQ(ArcToPoints(&none, ContourArc{1, 2, centre, centre, end, 1.0, {}}, nullptr), -1);
  EXPECT_TRUE(none.empty());
}

TEST_F(ElemContourTest, WithAnArcListArcsStayWhole) {
  const Coord centre{0, 0}, start{1, 0}, end{-1, 0};
  Pts pts{{3, 0}, {1, 0}};
  Arcs arcs;
  EXPECT_EQ(ArcToPoints(&pts, ContourArc{1, 2, centre, start, end, 1.0, {}}, &arcs), 1);
  ASSERT_EQ(pts.size(), 3u);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0].begInd, 1);
  EXPECT_EQ(arcs[0].endInd, 2);
  EXPECT_NEAR(arcs[0].arcAng, kPi, 1e-12);
  // A full circle: two half arcs, the second ending where the contour closes.
  pts.clear();
  arcs.clear();
  EXPECT_EQ(ArcToPoints(&pts, ContourArc{0, 3, centre, start, start, -1.0, {}}, &arcs), 2);
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_TRUE(PointAt(pts[1], -1, 0));
  EXPECT_EQ(arcs[1].begInd, 1);
  EXPECT_EQ(arcs[1].endInd, 2);
  EXPECT_NEAR(arcs[1].arcAng, -kPi, 1e-12);
}

// In the length mode an arc that goes on in the direction of the previous piece completes that
// piece's short last chord to the full length inside the arc.
TEST_F(ElemContourTest, LengthModeCompletesThePreviousChord) {
  ContourSets() = ContourSettings{kArcSegsByLength, 0, 0, 0, 1.0};
  const Coord centre{0, 0}, start{2, 0}, end{-2, 0};
  // The previous piece ended going up at (2,0) with a chord of 0.4 from (2,-0.4).
  Pts pts{{2, -0.4}, {2, 0}};
  Coord dir{0, 1};
  ASSERT_GT(ArcToPoints(&pts, ContourArc{1, 2, centre, start, end, 1.0, {0, 1}}, nullptr, &dir), 0);
  EXPECT_NEAR(Dist(pts[0], pts[1]), 1.0, 1e-9) << "the short chord is completed";
  EXPECT_NEAR(Dist(pts[1], centre), 2.0, 1e-9);
  for (size_t i = 2; i + 1 < pts.size(); ++i) EXPECT_NEAR(Dist(pts[i - 1], pts[i]), 1.0, 1e-9) << i;
  EXPECT_TRUE(PointAt(pts.back(), -2, 0));
  EXPECT_TRUE(PointAt(dir, 0, -1)) << "the arc leaves off going down";
  // Without the matching direction the arc starts afresh at its start point.
  Pts plain{{2, -0.4}, {2, 0}};
  ASSERT_GT(ArcToPoints(&plain, ContourArc{1, 2, centre, start, end, 1.0, {1, 0}}, nullptr), 0);
  EXPECT_TRUE(PointAt(plain[1], 2, 0));
}

TEST_F(ElemContourTest, ContourKindsMapTheHitKinds) {
  const std::pair<uint8_t, int16_t> table[] = {{1, 1}, {3, 1}, {5, 4}, {6, 37}, {8, 7}, {9, 44}, {12, 11}, {14, 13},
                                               {17, 15}, {33, 47}, {46, 46}, {49, 20}, {56, 55}, {23, 22}, {26, 25},
                                               {28, 27}, {30, 29}, {31, 31}, {0, 0}};
  for (auto [hit, want] : table) EXPECT_EQ(ContourKind(hit), want) << int{hit};
}

// ---- Element contours -----------------------------------------------------------------------------

TEST_F(ElemContourTest, ClickingASlabsHolePicksTheHole) {
  const Pts outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Pts hole{{2, 2}, {2, 4}, {4, 4}, {4, 2}};
  const int32_t slab = AddSlab({outer, hole});
  Pts pts;
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(12, slab, 7), true), 4);
  EXPECT_TRUE(SamePts(pts, hole));
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(11, slab, 2), true), 4);
  EXPECT_TRUE(SamePts(pts, outer));
  // A vertex number beyond the block takes the last contour; a damaged block gives nothing.
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(12, slab, 99), true), 4);
  Rec<Ceil>(kCeilType, slab)->poly.poly = 9999;
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(12, slab, 1), true), 0);
  EXPECT_TRUE(pts.empty());
}

TEST_F(ElemContourTest, PolygonArcEdgesAreDividedOrKept) {
  // A square whose top edge bulges out by a half circle (from (2,2) to (0,2) counter-clockwise).
  const int32_t slab = AddSlab({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, {{3, 4, kPi}});
  Pts pts;
  Arcs arcs;
  EXPECT_EQ(ElemContour(&pts, &arcs, true, Hit(12, slab, 1), true), 4);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0].begInd, 2);
  EXPECT_EQ(arcs[0].endInd, 3);
  EXPECT_NEAR(arcs[0].arcAng, kPi, 1e-12);
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(12, slab, 1), true), 4 + 17);
  bool apex = false;
  for (Coord p : pts) apex |= Dist(p, {1, 3}) < 1e-9;
  EXPECT_TRUE(apex);
}

TEST_F(ElemContourTest, LinesArcsAndCircles) {
  const int32_t line = AddLine({0, 0}, {3, 0});
  const int32_t arc = AddArc({0, 0}, 2.0, 0.0, 90.0);
  const int32_t circle = AddCircle({5, 5}, 1.0);
  Pts pts;
  EXPECT_EQ(ElemContour(&pts, nullptr, false, Hit(25, line), false), 2);
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(26, line), false), 0) << "a line is no closed contour";
  EXPECT_EQ(ElemContour(&pts, nullptr, false, Hit(27, arc), false), 10);
  EXPECT_TRUE(PointAt(pts.back(), 0, 2));
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(28, arc), false), 11) << "a sector through the centre";
  EXPECT_TRUE(PointAt(pts.back(), 0, 0));
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(29, circle), true), 36);
  EXPECT_TRUE(PointAt(pts.front(), 6, 5));
  Arcs arcs;
  EXPECT_EQ(ElemContour(&pts, &arcs, true, Hit(30, circle), true), 2);
  EXPECT_EQ(arcs.size(), 2u);
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(31, 1), true), 0) << "a picture has no contour";
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(29, 77), true), 0) << "no such circle";
}

// Four walls round a rectangle: each side of one wall is traced with its neighbours' same sides
// into the closed outline of that side; without tracing a side is its two corners.
TEST_F(ElemContourTest, WallSidesGiveTheirCornersOrTheTracedOutline) {
  const int32_t n1 = Node({0, 0}), n2 = Node({6, 0}), n3 = Node({6, 4}), n4 = Node({0, 4});
  const int32_t w1 = WallOn(n1, n2, -0.1, 0.2);
  for (auto [b, e] : {std::pair{n2, n3}, {n3, n4}, {n4, n1}}) WallOn(b, e, -0.1, 0.2);
  for (int32_t w = 1; w <= 4; ++w) OnPlan(&Rec<Wall>(kWallType, w)->head);
  RefreshWallOutlines();
  Coord c1{}, c2{};
  ASSERT_TRUE(WallCornerPoint(w1, 1, &c1));
  ASSERT_TRUE(WallCornerPoint(w1, 2, &c2));
  Pts pts;
  EXPECT_EQ(ElemContour(&pts, nullptr, false, Hit(2, w1), false), 2);
  EXPECT_TRUE(SamePts(pts, {c1, c2}));
  EXPECT_EQ(ElemContour(&pts, nullptr, true, Hit(2, w1), false), 0);

  Pts side1, side2;
  ASSERT_EQ(ElemContour(&side1, nullptr, true, Hit(2, w1), true), 4);
  ASSERT_EQ(ElemContour(&side2, nullptr, true, Hit(3, w1, 3), true), 4) << "a corner hit of 3 takes side 2";
  // One side runs round the inside, the other round the outside of the rectangle.
  auto area = [](const Pts& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) s += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::fabs(s) / 2;
  };
  const double inner = 5.8 * 3.8, outer = 6.2 * 4.2, centreLine = 24.0;
  const double a1 = area(side1), a2 = area(side2);
  EXPECT_NEAR(std::min(a1, a2), inner, 1e-9);
  EXPECT_NEAR(std::max(a1, a2), outer, 1e-9);
  EXPECT_NE(a1, centreLine);
}

TEST_F(ElemContourTest, SplinesBySteps) {
  const int32_t open = AddSpline({{0, 0}, {1, 1}, {2, 0}}, false);
  const int32_t closed = AddSpline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
  ContourSets() = ContourSettings{kArcSegsPerArc, 0, 4, 0, 0};
  Pts pts;
  EXPECT_EQ(SplineContour(open, &pts, nullptr), 2 * 4 + 1);
  EXPECT_TRUE(PointAt(pts.front(), 0, 0));
  EXPECT_TRUE(PointAt(pts[4], 1, 1));
  EXPECT_TRUE(PointAt(pts.back(), 2, 0));
  EXPECT_EQ(SplineContour(closed, &pts, nullptr), 4 * 4) << "the closing sample is not repeated";
  EXPECT_TRUE(PointAt(pts[8], 2, 2));
  // Backwards, joined onto a list that ends where the spline ends.
  Pts list{{3, 0}, {2, 0}};
  Coord dir{};
  EXPECT_EQ(SplinePoints(open, true, &list, nullptr, &dir), 8);
  EXPECT_TRUE(PointAt(list.back(), 0, 0));
  EXPECT_LT(dir.x, 0.0) << "the spline leaves off going left";
  Pts apart{{7, 7}};
  EXPECT_EQ(SplinePoints(open, false, &apart, nullptr, &dir), -1);
  // By chord tolerance every sample lies on the spline and the ends are kept.
  ContourSets() = ContourSettings{kArcSegsByChordTol, 0, 0, 0.001, 0};
  EXPECT_GT(SplineContour(open, &pts, nullptr), 9);
  EXPECT_TRUE(PointAt(pts.back(), 2, 0));
  EXPECT_EQ(SplineContour(99, &pts, nullptr), 0) << "no such spline";
}

}  // namespace

}  // namespace elem_contour_test
