// The 2D drawing callbacks of symbol runs and the 2D projection collector, called as the engine calls
// them, with a recorder in place of the library's symbol receivers.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "base/text_styles.h"
#include "geom/transformations.h"
#include "scripthost/collector_2d.h"
#include "scripthost/symbol_2d.h"
#include "symbol_recorder.h"

namespace symbol_2d_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

Transf Identity() {
  Transf t;
  InitTransf(&t);
  return t;
}

Transf Matrix(double m11, double m12, double m21, double m22, double tx = 0.0, double ty = 0.0) {
  Transf t = Identity();
  t.m11 = m11;
  t.m12 = m12;
  t.m21 = m21;
  t.m22 = m22;
  t.tx = tx;
  t.ty = ty;
  CalcTransfStatus3D(&t);
  return t;
}

void ExpectPoint(Coord got, double x, double y) {
  EXPECT_NEAR(got.x, x, 1e-9);
  EXPECT_NEAR(got.y, y, 1e-9);
}

class Symbol2DTest : public ::testing::Test {
 protected:
  SymbolRecorder rec_;
  BodyBuildState st_{};
};

TEST_F(Symbol2DTest, RectanglesAreFourLinesUnlessTheyLieFlat) {
  const Transf turned = Matrix(0, -1, 1, 0);  // 90 degrees
  ASSERT_EQ(DrawRect2(1, 3, 1, 0, 0, 2, 1, &turned, &st_), 0);
  const auto lines = SymbolRecorder::Of("line");
  ASSERT_EQ(lines.size(), 4u);
  ExpectPoint(lines[0].pts[0], 0, 0);
  ExpectPoint(lines[0].pts[1], 0, 2);
  ExpectPoint(lines[2].pts[1], -1, 0);
  EXPECT_EQ(lines[0].pen, 3);

  struct Case {
    double x1, y1, x2, y2;
    Coord from, to;
  };
  const Case flat[] = {
      {0, 1, 2, 1, {0, 1}, {2, 1}},  // no height: first to second corner
      {1, 0, 1, 3, {1, 0}, {1, 3}},  // no width: first to third corner
  };
  const Transf id = Identity();
  for (const Case& c : flat) {
    SymbolRecorder::Items().clear();
    ASSERT_EQ(DrawRect2(1, 1, 1, c.x1, c.y1, c.x2, c.y2, &id, &st_), 0);
    const auto one = SymbolRecorder::Of("line");
    ASSERT_EQ(one.size(), 1u);
    ExpectPoint(one[0].pts[0], c.from.x, c.from.y);
    ExpectPoint(one[0].pts[1], c.to.x, c.to.y);
  }
}

TEST_F(Symbol2DTest, CirclesKeepTheirShapeOnlyUnderAUniformScale) {
  const Transf uniform = Matrix(2, 0, 0, 2, 5, 6);
  ASSERT_EQ(DrawCircle2(1, 1, 1, 0, 1.5, 12, &uniform, &st_), 0);
  auto circles = SymbolRecorder::Of("circle");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_NEAR(circles[0].r, 3.0, 1e-9);
  ExpectPoint(circles[0].pts[0], 5, 6);
  EXPECT_TRUE(SymbolRecorder::Of("line").empty());

  SymbolRecorder::Items().clear();
  const Transf stretched = Matrix(2, 0, 0, 1);
  ASSERT_EQ(DrawCircle2(1, 1, 1, 0, 1.0, 12, &stretched, &st_), 0);
  EXPECT_TRUE(SymbolRecorder::Of("circle").empty());
  const auto chords = SymbolRecorder::Of("line");
  ASSERT_EQ(chords.size(), 12u);
  // The chords run around the ellipse and close on their start.
  ExpectPoint(chords.front().pts[0], 2, 0);
  ExpectPoint(chords.back().pts[1], 2, 0);
  ExpectPoint(chords[2].pts[1], 0, 1);
}

TEST_F(Symbol2DTest, AnArcUnderAMirrorRunsTheOtherWay) {
  const Transf id = Identity();
  ASSERT_EQ(DrawArc2(1, 1, 1, 0, 1.0, 0.0, kPi / 2, 8, &id, &st_), 0);
  const Transf mirror = Matrix(-1, 0, 0, 1);
  ASSERT_EQ(DrawArc2(1, 1, 1, 0, 1.0, 0.0, kPi / 2, 8, &mirror, &st_), 0);
  const auto arcs = SymbolRecorder::Of("arc");
  ASSERT_EQ(arcs.size(), 2u);
  ExpectPoint(arcs[0].pts[1], 1, 0);
  ExpectPoint(arcs[0].pts[2], 0, 1);
  // Mirrored in x the quarter from (1, 0) to (0, 1) becomes the one from (0, 1) to (-1, 0),
  // counterclockwise: start and end have changed places.
  ExpectPoint(arcs[1].pts[1], 0, 1);
  ExpectPoint(arcs[1].pts[2], -1, 0);
  // A full sweep is a circle; a start after the end goes on through 2 pi.
  SymbolRecorder::Items().clear();
  ASSERT_EQ(DrawArc2(1, 1, 1, 0, 1.0, 1.0, 1.0 + 2 * kPi, 8, &id, &st_), 0);
  EXPECT_EQ(SymbolRecorder::Of("circle").size(), 1u);
  ASSERT_EQ(DrawArc2(1, 1, 1, 0, 1.0, 3 * kPi / 2, kPi / 2, 8, &id, &st_), 0);
  const auto wrapped = SymbolRecorder::Of("arc");
  ASSERT_EQ(wrapped.size(), 1u);
  ExpectPoint(wrapped[0].pts[1], 0, -1);
  ExpectPoint(wrapped[0].pts[2], 0, 1);
}

TEST_F(Symbol2DTest, TextsTakeTheCurrentStyleAndMirrorTheirAnchor) {
  ASSERT_EQ(InitCurStyle(), 0);
  ASSERT_EQ(SetCurTextStyle(3, "Font", 0, 1, 0, kPi / 2, 2.5), 1);
  const Transf mirror = Matrix(-1, 0, 0, 1, 4, 0);
  std::string longText(400, 'x');
  ASSERT_EQ(DrawText2(1, 2, 0, "abc", 1, 1, 0, 0, &mirror, &st_), 0);
  ASSERT_EQ(DrawText2(1, 2, 0, longText.c_str(), 0, 0, 0, 0, nullptr, &st_), 0);
  const auto texts = SymbolRecorder::Of("text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].attr, 3);
  EXPECT_NEAR(texts[0].r, 2.5, 1e-12);
  ExpectPoint(texts[0].pts[0], 3, 1);
  EXPECT_NEAR(std::fabs(texts[0].angle), kPi, 1e-12);
  EXPECT_EQ(texts[0].text, "abc");
  EXPECT_EQ(texts[1].attr, 1);
  EXPECT_EQ(texts[1].text.size(), 255u);
  const int16_t pairs[][2] = {{1, 3}, {3, 1}, {4, 6}, {6, 4}, {7, 9}, {9, 7}, {2, 2}, {5, 5}, {8, 8}};
  for (const auto& p : pairs) EXPECT_EQ(MirrorAnchor(p[0]), p[1]);
  DisposeCurStyle();
}

TEST_F(Symbol2DTest, PolygonEdgesFollowTheirStatuses) {
  const Transf id = Identity();
  double x[] = {0, 1, 1, 0};
  double y[] = {0, 0, 1, 1};
  // The second point's status 0 leaves out the edge from it to the third point.
  int16_t s[] = {1, 0, 1, 1};
  ASSERT_EQ(DrawPoly2(1, 1, 1, 0, 1 | 4, 0, 4, x, y, nullptr, s, &id, &st_), 0);
  auto lines = SymbolRecorder::Of("line");
  ASSERT_EQ(lines.size(), 3u);
  for (const RecordedItem& l : lines) {
    const bool skipped = std::fabs(l.pts[0].x - 1) < 1e-9 && std::fabs(l.pts[0].y) < 1e-9 &&
                         std::fabs(l.pts[1].x - 1) < 1e-9 && std::fabs(l.pts[1].y - 1) < 1e-9;
    EXPECT_FALSE(skipped);
  }

  // An arc angle draws an arc through both points; without the close flag an open polygon stays open.
  SymbolRecorder::Items().clear();
  double arcs[] = {kPi / 2, 0, 0, 0};
  ASSERT_EQ(DrawPoly2(1, 1, 1, 0, 1, 0, 3, x, y, arcs, nullptr, &id, &st_), 0);
  EXPECT_EQ(SymbolRecorder::Of("line").size(), 1u);
  const auto arc = SymbolRecorder::Of("arc");
  ASSERT_EQ(arc.size(), 1u);
  // Counterclockwise from (0, 0) to (1, 0): the centre lies left of the chord.
  ExpectPoint(arc[0].pts[0], 0.5, 0.5);

  // A closed filled polygon with every status odd: one fill that draws the frame too.
  SymbolRecorder::Items().clear();
  double cx[] = {0, 2, 2, 0};
  double cy[] = {0, 0, 2, 0};
  int16_t odd[] = {1, 1, 1, 1};
  ASSERT_EQ(DrawPoly2(1, 1, 1, 5, 1 | 2, 7, 4, cx, cy, nullptr, odd, &id, &st_), 0);
  const auto fills = SymbolRecorder::Of("polyfill");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].pen, 7);
  EXPECT_EQ(fills[0].attr, 5);
  EXPECT_NE(fills[0].value, 0);
  EXPECT_TRUE(SymbolRecorder::Of("line").empty());
  // Counts that cannot be arrays are refused.
  EXPECT_EQ(DrawPoly2(1, 1, 1, 0, 1, 0, -1, cx, cy, nullptr, odd, &id, &st_), -1111);
  EXPECT_EQ(DrawPoly2(1, 1, 1, 0, 1, 0, 3, nullptr, cy, nullptr, odd, &id, &st_), -1111);
}

TEST_F(Symbol2DTest, SplinesCloseOnTheirFirstPointAndKeepGivenHandlesUntransformed) {
  const Transf id = Identity();
  double x[] = {0, 1, 1, 0};
  double y[] = {0, 0, 1, 0};
  double a[] = {0, 90, 180, 0};
  ASSERT_EQ(DrawSpline2(1, 1, 1, 4, x, y, a, 0, nullptr, nullptr, &id, &st_), 0);
  auto splines = SymbolRecorder::Of("spline");
  ASSERT_EQ(splines.size(), 1u);
  EXPECT_TRUE(splines[0].flag);
  EXPECT_EQ(splines[0].pts.size(), 3u);

  const Transf moved = Matrix(1, 0, 0, 1, 1, 1);  // ADD2 1, 1
  double l1[] = {0.5, 0.5};
  double l2[] = {0.25, 0.25};
  SymbolRecorder::Items().clear();
  ASSERT_EQ(DrawSpline2(1, 1, 1, 2, x, y, a, 0, l1, l2, &moved, &st_), 0);
  ASSERT_EQ(DrawSpline2(1, 1, 1, 2, x, y, a, 0, nullptr, nullptr, &moved, &st_), 0);
  splines = SymbolRecorder::Of("spline");
  ASSERT_EQ(splines.size(), 2u);
  ExpectPoint(splines[0].pts[0], 0, 0);
  ExpectPoint(splines[0].pts[1], 1, 0);
  EXPECT_NEAR(splines[0].extra[3 + 0], kPi / 2, 1e-12);
  EXPECT_NEAR(splines[0].extra[3 + 2], 0.25, 1e-12);
  ExpectPoint(splines[1].pts[0], 1, 1);
  ExpectPoint(splines[1].pts[1], 2, 1);
  EXPECT_FALSE(splines[1].flag);

  double one[] = {0};
  EXPECT_EQ(DrawSpline2(1, 1, 1, 1, one, one, one, 0, nullptr, nullptr, &id, &st_), -1111);
  EXPECT_EQ(DrawSpline2(1, 1, 1, 2, x, y, nullptr, 0, nullptr, nullptr, &id, &st_), -1111);
}

TEST_F(Symbol2DTest, AReceiverFailureEndsTheCommand) {
  SymbolRecorder::Failing() = "line";
  const Transf id = Identity();
  EXPECT_EQ(DrawRect2(1, 1, 1, 0, 0, 1, 1, &id, &st_), -1111);
  EXPECT_EQ(SymbolRecorder::Of("line").size(), 1u);
  EXPECT_EQ(DrawHotspot2(1, 1, 0, 0, &id, &st_), 0);
}

TEST_F(Symbol2DTest, PicturesAndFragmentsReachTheirReceivers) {
  const Transf mirror = Matrix(-2, 0, 0, 3, 1, 1);
  ASSERT_EQ(MakePicture2D(1, 1, 0, nullptr, 4, 1.0, 2.0, 0, &mirror, &st_), 0);
  const auto pics = SymbolRecorder::Of("picture");
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_TRUE(pics[0].flag);
  ExpectPoint(pics[0].pts[0], 1, 1);
  ExpectPoint(pics[0].pts[1], 3, 7);
  EXPECT_NEAR(pics[0].angle, 0.0, 1e-12);
  // Turned a quarter and doubled: the frame keeps its sides' lengths, the turn is the angle; turned
  // a quarter and mirrored in x, the same turn.
  const Transf turned = Matrix(0, -2, 2, 0, 5, 0);
  const Transf turnedMirror = Matrix(0, -2, -2, 0, 5, 0);
  ASSERT_EQ(MakePicture2D(1, 1, 0, nullptr, 4, 1.0, 3.0, 0, &turned, &st_), 0);
  ASSERT_EQ(MakePicture2D(1, 1, 0, nullptr, 4, 1.0, 3.0, 0, &turnedMirror, &st_), 0);
  const auto more = SymbolRecorder::Of("picture");
  ASSERT_EQ(more.size(), 3u);
  for (size_t k : {size_t{1}, size_t{2}}) {
    ExpectPoint(more[k].pts[0], 5, 0);
    ExpectPoint(more[k].pts[1], 7, 6);
    EXPECT_NEAR(more[k].angle, 1.5707963267948966, 1e-12) << k;
    EXPECT_EQ(more[k].flag, k == 2) << k;
  }
  ASSERT_EQ(DrawFragment2(1, 5, 2, 1, 0, &mirror), 0);
  ASSERT_EQ(SymbolRecorder::Of("fragment").size(), 1u);
  EXPECT_EQ(SymbolRecorder::Of("fragment")[0].value, 5);
}

// Values no script should hand over, but a damaged part may: nothing is drawn from them that is not
// a number, and nothing is read beyond the arrays.
TEST_F(Symbol2DTest, ValuesThatAreNoNumbersDrawNothingAndBreakNothing) {
  const Transf id = Identity();
  const double nan = std::nan("");
  EXPECT_EQ(DrawArc2(1, 1, 1, 0, nan, 0, 1, 8, &id, &st_), 0);
  EXPECT_EQ(DrawArc2(1, 1, 1, 0, 1, nan, 1, 8, &id, &st_), 0);
  EXPECT_EQ(DrawCircle2(1, 1, 1, 0, nan, 8, &id, &st_), 0);
  EXPECT_TRUE(SymbolRecorder::Items().empty());
  // Segment counts out of range are kept within 3..3600 chords a circle.
  const Transf stretched = Matrix(2, 0, 0, 1);
  ASSERT_EQ(DrawCircle2(1, 1, 1, 0, 1.0, -5, &stretched, &st_), 0);
  EXPECT_EQ(SymbolRecorder::Of("line").size(), 3u);
  SymbolRecorder::Items().clear();
  ASSERT_EQ(DrawCircle2(1, 1, 1, 0, 1.0, 32767, &stretched, &st_), 0);
  EXPECT_EQ(SymbolRecorder::Of("line").size(), static_cast<size_t>(kMaxChordSegments));
  SymbolRecorder::Items().clear();
  // A picture of a size that is no number is skipped.
  EXPECT_EQ(MakePicture2D(1, 1, 0, nullptr, 1, nan, 1, 0, &id, &st_), 0);
  EXPECT_TRUE(SymbolRecorder::Of("picture").empty());
  // A transformation that tilts the plan cannot be split: circles, arcs and texts are skipped.
  Transf tilted = Identity();
  tilted.m13 = 1.0;
  CalcTransfStatus3D(&tilted);
  EXPECT_EQ(DrawCircle2(1, 1, 1, 0, 1.0, 8, &tilted, &st_), 0);
  EXPECT_EQ(DrawText2(1, 1, 0, "t", 0, 0, 0, 0, &tilted, &st_), 0);
  EXPECT_TRUE(SymbolRecorder::Items().empty());
  // Polygon and spline counts beyond any symbol are refused before anything is read.
  double x[2] = {0, 1}, y[2] = {0, 1}, a[2] = {0, 0};
  EXPECT_EQ(DrawPoly2(1, 1, 1, 0, 1, 0, 2000000000, x, y, nullptr, nullptr, &id, &st_), -1111);
  EXPECT_EQ(DrawSpline2(1, 1, 1, 2000000000, x, y, a, 0, nullptr, nullptr, &id, &st_), -1111);
}

class Collector2DTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (GetCollectorLevel() >= 0) PopCollector2D();
  }
  SymbolRecorder rec_;
};

TEST_F(Collector2DTest, EachViewProjectsAPointItsOwnWay) {
  struct Case {
    int16_t kind;
    double u, v;
  };
  const Case cases[] = {{kViewSide, 2, 3}, {kViewFront, 1, 3}, {kViewPlan, 1, 2}, {0, 1, 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(PushCollector2D(c.kind), 0);
    double u = 0, v = 0;
    ASSERT_EQ(ProjectPoint2D(1, 2, 3, &u, &v), 0);
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(v, c.v);
    ASSERT_EQ(PopCollector2D(), 0);
  }
  double u = 0, v = 0;
  EXPECT_EQ(ProjectPoint2D(1, 2, 3, &u, &v), -1111);
  EXPECT_EQ(SetCollectorKind(12), -1111);
  EXPECT_EQ(PopCollector2D(), -1111);
}

TEST_F(Collector2DTest, TwoLevelsAtMost) {
  ASSERT_EQ(PushCollector2D(kViewPlan), 0);
  ASSERT_EQ(PushCollector2D(kViewSide), 0);
  EXPECT_EQ(PushCollector2D(kViewFront), -1111);
  EXPECT_EQ(GetCollectorLevel(), 1);
  double u = 0, v = 0;
  ASSERT_EQ(ProjectPoint2D(1, 2, 3, &u, &v), 0);
  EXPECT_EQ(u, 2);  // still the side view
  ASSERT_EQ(PopCollector2D(), 0);
  ASSERT_EQ(ProjectPoint2D(1, 2, 3, &u, &v), 0);
  EXPECT_EQ(v, 2);  // the plan level kept its kind
}

TEST_F(Collector2DTest, VisibleEdgesBecomeLinesOfTheView) {
  ASSERT_EQ(PushCollector2D(kViewFront), 0);
  Transf up;
  MakeTranslTransf(&up, 0, 0, 1);
  int32_t a = -1, b = -1;
  ASSERT_EQ(Collect2DVertex(7, &up, 0, 0, 0, &a), 0);
  ASSERT_EQ(Collect2DVertex(8, &up, 2, 5, 1, &b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(CountCollected2D(), 2);
  ASSERT_EQ(Collect2DEdge(3, 2, a, b, 0, 0, 1, 0), 0);  // hidden
  EXPECT_TRUE(SymbolRecorder::Of("line").empty());
  ASSERT_EQ(Collect2DEdge(3, 2, a, b, 0, 0, 0, 0), 0);
  const auto lines = SymbolRecorder::Of("line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pen, 3);
  EXPECT_EQ(lines[0].attr, 2);
  EXPECT_EQ(lines[0].value, 7);
  ExpectPoint(lines[0].pts[0], 0, 1);
  ExpectPoint(lines[0].pts[1], 2, 2);
  // Indexes outside the collection are refused.
  EXPECT_EQ(Collect2DEdge(3, 2, 0, 2, 0, 0, 0, 0), -1111);
  EXPECT_EQ(Collect2DEdge(3, 2, -1, 0, 0, 0, 0, 0), -1111);

  ASSERT_EQ(Collect2DHotspot(4, 9, 1, 2, 3, &up), 0);
  const auto hot = SymbolRecorder::Of("hotspot");
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].pen, 9);
  EXPECT_EQ(hot[0].value, 4);
  ExpectPoint(hot[0].pts[0], 1, 4);

  BodyBuildState st{};
  st.vertLast = 40;
  ASSERT_EQ(ResetBody2D(&st), 0);
  EXPECT_EQ(CountCollected2D(), 0);
  EXPECT_EQ(st.vertLast, -1);
  EXPECT_EQ(st.bodyType, kBodyType2D);
}

TEST_F(Collector2DTest, TheFlushAnswersZeroWhenTheResetFails) {
  BodyBuildState st{};
  EXPECT_EQ(ResetBody2D(&st), -1111);
  EXPECT_EQ(FlushBody2D(&st, 0), 0);
  EXPECT_EQ(st.bodyType, kBodyType2D);
  EXPECT_EQ(Collect2DVertex(1, nullptr, 0, 0, 0, nullptr), -1111);
  EXPECT_EQ(Collect2DEdge(1, 1, 0, 0, 0, 0, 0, 0), -1111);
  EXPECT_EQ(Collect2DHotspot(1, 1, 0, 0, 0, nullptr), -1111);
}

TEST_F(Collector2DTest, PartOutputMapsAnswersAndSplitsThePlacement) {
  ASSERT_EQ(OutputBegin(), 0);
  std::string longName(300, 'n');
  ASSERT_EQ(OutputPartEnd(longName.c_str()), 0);
  ASSERT_EQ(SymbolRecorder::Of("SaveOutputPart").size(), 1u);
  EXPECT_EQ(SymbolRecorder::Of("SaveOutputPart")[0].text.size(), 255u);
  SymbolRecorder::Failing() = "BeginPartOutput";
  EXPECT_EQ(OutputBegin(), -1111);
  SymbolRecorder::Failing().clear();

  struct Case {
    Transf tr;
    double angle, sx, sy;
  };
  const Case cases[] = {
      {Matrix(0, -2, 2, 0, 3, 4), kPi / 2, 2, 2},  // turned and scaled
      {Matrix(-1, 0, 0, -1), kPi, 1, 1},            // a half turn
  };
  for (const Case& c : cases) {
    SymbolRecorder::Items().clear();
    ASSERT_EQ(OutputPlacePart(1, 2, "Chair", 3, nullptr, &c.tr), 0);
    const auto placed = SymbolRecorder::Of("PlaceOutputPart");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].text, "Chair");
    EXPECT_EQ(placed[0].value, 3);
    ExpectPoint(placed[0].pts[0], c.tr.tx, c.tr.ty);
    const double turn = std::remainder(placed[0].r - c.angle, 2 * kPi);
    EXPECT_NEAR(turn, 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(placed[0].extra[0]), c.sx, 1e-9);
    EXPECT_NEAR(std::fabs(placed[0].extra[1]), c.sy, 1e-9);
  }
  // A plan part without area cannot be placed.
  const Transf flat = Matrix(0, 0, 0, 0);
  EXPECT_EQ(OutputPlacePart(1, 2, "Chair", 0, nullptr, &flat), -1111);
}

}  // namespace

}  // namespace symbol_2d_test
