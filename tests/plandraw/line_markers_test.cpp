// Line-end markers: the shortenings, the bases and directions on lines, arcs and splines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "base/standin_calls.h"
#include "database/plan_db.h"
#include "geom/geom_tolerances.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_markers.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"
#include "support/pq_sink_recorder.h"

namespace line_markers_test {

namespace {

Arrow MakeArrow(int8_t ends, uint8_t type1, double size1, uint8_t type2, double size2, uint8_t pen = 1) {
  Arrow a{};
  a.head.state = ends;
  a.end1.kind = pen;
  a.end1.bytes1[0] = type1;
  a.end1.vals[0] = size1;
  a.end2.kind = pen;
  a.end2.bytes1[0] = type2;
  a.end2.vals[0] = size2;
  return a;
}

class MarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurDrawScale();
    CurDrawScale() = DrawScaleRec{100, 0.1};
  }
  void TearDown() override { CurDrawScale() = saved_; }
  DrawScaleRec saved_{};
};

TEST_F(MarkerTest, ShorteningByTypeAndScale) {
  struct Case {
    uint8_t type;
    double factor;
    bool cut;
  };
  const Case cases[] = {{20, 0.5, true},       {21, 0.5, false},      {22, 0.5, true},      {23, 1.866025, false},
                        {24, 1.866025, false}, {25, 1.866025, true},  {26, 1.866025, true}, {27, 0.866025, false},
                        {29, 0.866025, true},  {30, 0.866025, true},  {31, 0.5, false},     {33, 0.5, true},
                        {35, 0.288675, false}, {36, 0.288675, false}, {38, 0.288675, true}, {39, 0.0, false},
                        {40, 0.5, false},      {41, 0.5, true}};
  for (const Case& c : cases) {
    MarkerGeom g{};
    g.dir = Coord{1.0, 0.0};
    MarkerLength(MarkerDesc{1, c.type, 2.0}, &g);
    EXPECT_DOUBLE_EQ(g.length, 0.2) << int(c.type);
    EXPECT_NEAR(g.shorten, 0.2 * c.factor, 1e-15) << int(c.type);
    MarkerBase(MarkerDesc{1, c.type, 2.0}, &g, Coord{5.0, 1.0});
    EXPECT_NEAR(g.base.x, c.cut ? 5.0 + 0.2 * c.factor : 5.0, 1e-15) << int(c.type);
    EXPECT_EQ(MarkerCutsBack(c.type), c.cut) << int(c.type);
  }
  // Unknown types leave the geometry alone.
  MarkerGeom g{Coord{1, 0}, 7.0, 8.0, Coord{0, 0}};
  MarkerLength(MarkerDesc{1, 19, 2.0}, &g);
  MarkerLength(MarkerDesc{1, 42, 2.0}, &g);
  EXPECT_EQ(g.shorten, 7.0);
  EXPECT_EQ(g.length, 8.0);
}

TEST_F(MarkerTest, FilledArrowCutsALineBack) {
  const Arrow a = MakeArrow(3, 26, 2.0, 39, 2.0);
  MarkerGeom b{}, e{};
  ASSERT_TRUE(LineMarkers(a, &b, Coord{0, 0}, Coord{10, 0}, &e));
  EXPECT_NEAR(b.base.x, 1.866025 * 0.2, 1e-12);
  EXPECT_NEAR(b.dir.x, 1.0, 1e-15);
  // The tick at the end never shortens.
  EXPECT_EQ(e.shorten, 0.0);
  EXPECT_EQ(e.base.x, 10.0);
  EXPECT_NEAR(e.dir.x, -1.0, 1e-15);
}

TEST_F(MarkerTest, MarkersThatDoNotFitPointOutward) {
  // Two 90-degree closed heads of 2 mm cut back 0.1 m each: on a 0.15 m line they do not fit.
  const Arrow a = MakeArrow(3, 33, 2.0, 33, 2.0);
  MarkerGeom b{}, e{};
  ASSERT_TRUE(LineMarkers(a, &b, Coord{1, 1}, Coord{1, 1.15}, &e));
  EXPECT_NEAR(b.dir.y, -1.0, 1e-12);
  EXPECT_NEAR(e.dir.y, 1.0, 1e-12);
  EXPECT_EQ(b.base.y, 1.0);
  EXPECT_EQ(e.base.y, 1.15);
  // On 0.25 m they fit and point inward.
  ASSERT_TRUE(LineMarkers(a, &b, Coord{1, 1}, Coord{1, 1.25}, &e));
  EXPECT_NEAR(b.dir.y, 1.0, 1e-12);
  EXPECT_NEAR(b.base.y, 1.1, 1e-12);
  EXPECT_NEAR(e.base.y, 1.15, 1e-12);
}

TEST_F(MarkerTest, EndsAndPensChooseTheMarkers) {
  MarkerGeom b{}, e{};
  // Ends 2: only the end marker; pen 0 draws nothing.
  Arrow a = MakeArrow(2, 26, 2.0, 26, 2.0);
  ASSERT_TRUE(LineMarkers(a, &b, Coord{0, 0}, Coord{10, 0}, &e));
  EXPECT_EQ(b.shorten, 0.0);
  EXPECT_EQ(b.base.x, 0.0);
  EXPECT_GT(e.shorten, 0.0);
  a = MakeArrow(3, 26, 2.0, 26, 2.0, 0);
  ASSERT_TRUE(LineMarkers(a, &b, Coord{0, 0}, Coord{10, 0}, &e));
  EXPECT_EQ(b.shorten + e.shorten, 0.0);
  EXPECT_FALSE(HasEndMarker(a, 1));
  // A line shorter than 0.0001 gets no markers.
  EXPECT_FALSE(LineMarkers(MakeArrow(3, 26, 2.0, 26, 2.0), &b, Coord{0, 0}, Coord{0.00009, 0}, &e));
  // A NaN size is no size.
  a = MakeArrow(1, 26, std::nan(""), 26, 2.0);
  ASSERT_TRUE(LineMarkers(a, &b, Coord{0, 0}, Coord{10, 0}, &e));
  EXPECT_EQ(b.shorten, 0.0);
}

Arc QuarterArc(double r) {
  Arc arc{};
  arc.centre = Coord{0, 0};
  arc.radius = r;
  arc.beg = Coord{r, 0};
  arc.end = Coord{0, r};
  arc.endAng = kPi / 2;
  return arc;
}

TEST_F(MarkerTest, ArcBasesLieOnTheArc) {
  const Arc arc = QuarterArc(2.0);
  const Arrow a = MakeArrow(3, 30, 2.0, 24, 2.0);  // filled and open 60-degree heads
  MarkerGeom b{}, e{};
  ASSERT_TRUE(ArcMarkers(a, arc, &b, &e));
  const double s = 0.866025 * 0.2;
  // The begin base is on the arc at chord distance S, counter-clockwise from the begin point.
  EXPECT_NEAR(std::hypot(b.base.x, b.base.y), 2.0, 1e-12);
  EXPECT_NEAR(std::hypot(b.base.x - 2.0, b.base.y), s, 1e-12);
  EXPECT_GT(b.base.y, 0.0);
  EXPECT_NEAR(std::hypot(b.dir.x, b.dir.y), 1.0, 1e-12);
  // The open head does not cut back but points along the chord, clockwise from the end.
  EXPECT_EQ(e.base.x, 0.0);
  EXPECT_EQ(e.base.y, 2.0);
  EXPECT_GT(e.dir.x, 0.0);
  EXPECT_LT(e.dir.y, 0.0);
  // A tick takes the tangent: at the begin point of a counter-clockwise arc straight up.
  const Arrow t = MakeArrow(1, 39, 2.0, 0, 0.0);
  ASSERT_TRUE(ArcMarkers(t, arc, &b, &e));
  EXPECT_NEAR(b.dir.x, 0.0, 1e-12);
  EXPECT_NEAR(b.dir.y, 1.0, 1e-12);
}

TEST_F(MarkerTest, ArcMarkersThatOverlapPointOutward) {
  // Two 30-degree heads cut back 0.373 m each: on a quarter arc of radius 0.3 they overlap.
  const Arc arc = QuarterArc(0.3);
  const Arrow a = MakeArrow(3, 26, 2.0, 26, 2.0);
  MarkerGeom b{}, e{};
  ASSERT_TRUE(ArcMarkers(a, arc, &b, &e));
  EXPECT_NEAR(b.dir.y, -1.0, 1e-12) << "against the counter-clockwise tangent";
  EXPECT_NEAR(e.dir.x, -1.0, 1e-12) << "against the clockwise tangent";
  EXPECT_EQ(b.base.x, 0.3);
  EXPECT_EQ(e.base.y, 0.3);
  // Smaller heads on a quarter arc of radius 2 do not overlap; a half-size arc of 0.2 m chord does.
  const Arrow small = MakeArrow(3, 34, 2.0, 34, 2.0);  // S = 0.1 each
  ASSERT_TRUE(ArcMarkers(small, QuarterArc(2.0), &b, &e));
  EXPECT_GT(b.dir.x, -1.0);
  EXPECT_LT(b.dir.x, 0.0) << "inward along the chord";
  // Radius below 0.0001: no markers.
  EXPECT_FALSE(ArcMarkers(a, QuarterArc(0.00009), &b, &e));
}

TEST_F(MarkerTest, SplineRangeIsTrimmedToTheBases) {
  const Coord pts[3] = {{0, 0}, {5, 0}, {10, 0}};
  SplineDir dirs[3]{};
  ASSERT_TRUE(CalcSplineDirs(pts, dirs, 3, false));
  tb::Handle ph = tb::NewHandle(sizeof pts), dh = tb::NewHandle(sizeof dirs);
  ASSERT_NE(ph, nullptr);
  ASSERT_NE(dh, nullptr);
  std::memcpy(*ph, pts, sizeof pts);
  std::memcpy(*dh, dirs, sizeof dirs);
  Coord** p = reinterpret_cast<Coord**>(ph);
  SplineDir** d = reinterpret_cast<SplineDir**>(dh);
  // An open head at the begin (not cut back) and a filled one at the end.
  const Arrow a = MakeArrow(3, 24, 2.0, 26, 2.0);
  MarkerGeom b{}, e{};
  double t0 = 0.0, t1 = 2.0;
  SplineMarkers(a, &b, &e, p, d, &t0, &t1);
  EXPECT_EQ(t0, 0.0);
  EXPECT_LT(t1, 2.0);
  EXPECT_GT(t1, 1.5);
  EXPECT_NEAR(e.base.x, 10.0 - 1.866025 * 0.2, 1e-3);
  EXPECT_NEAR(e.dir.x, -1.0, 1e-6);
  EXPECT_NEAR(b.dir.x, 1.0, 1e-6);
  EXPECT_EQ(b.base.x, 0.0);
  // Heads of 100 mm (S = 18.7 m each) cannot fit on 10 m: both point outward, the range stays whole.
  const Arrow big = MakeArrow(3, 26, 100.0, 26, 100.0);
  t0 = 0.0;
  t1 = 2.0;
  SplineMarkers(big, &b, &e, p, d, &t0, &t1);
  EXPECT_EQ(t0, 0.0);
  EXPECT_EQ(t1, 2.0);
  tb::DisposeHandle(ph);
  tb::DisposeHandle(dh);
}

}  // namespace

namespace {

TEST_F(MarkerTest, FilledPartsGoToTheDrawingWriterWithTheSolidFill) {
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  ResetAttrStore();
  ClearStandInCalls();
  gDrawTarget() = kTargetPagemonde;
  FillMarkerTriangle(Coord{0.0, 0.0}, Coord{1.0, 0.2}, Coord{1.0, -0.2}, 1, 1);
  FillMarkerDisc(1, MarkerDesc{1, 22, 2.0}, Coord{3.0, 0.0}, 0.1);
  ResetDrawTarget();
  ASSERT_EQ(CountStandInCalls("PQPutPolyFill"), 2);
  EXPECT_EQ(GetStandInCalls().front().value, 3) << "the triangle's three points";
  // A disc of 0.1 m at 1:100 is 1 mm of paper: at least 16 points and the closing one.
  EXPECT_EQ(GetStandInCalls().back().value, 17);
  int16_t fills = 0;
  ASSERT_EQ(GetAttrCount(kAttrFill, &fills), 0);
  EXPECT_EQ(fills, 1) << "the solid fill was made once for both";
  EXPECT_EQ(GetSolidFillInd(), 1);
  ClearStandInCalls();
  ResetAttrStore();
}

}  // namespace

}  // namespace line_markers_test
