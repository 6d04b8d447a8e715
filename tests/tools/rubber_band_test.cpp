// Rubber band figures: each figure of the mode flags drawn between the fixed point and the cursor,
// erased by drawing it again; the sweep side of an arc flipping once across its start angle; circles
// that cannot or should not be drawn; the chain arc's straight forms; splines and cubic segments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/tools_typesets.h"
#include "geom/elem_ref_points.h"
#include "tools/feedback_rig.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"
#include "tools/snap_inputs.h"

namespace rubber_band_test {

namespace {

class RubberBand : public FeedbackRig {
 protected:
  void SetUp() override {
    FeedbackRig::SetUp();
    ClearRubberModes();
    ResetSnapInputs();
    RubberCircle() = RubberCircleRec{};
    RubberWallBand() = 0;
    InputHandlePts().clear();
    saved_ = WallRubberSettings();
  }
  void TearDown() override {
    ClearRubberModes();
    ResetSnapInputs();
    RubberWallBand() = 0;
    InputHandlePts().clear();
    WallRubberSettings() = saved_;
    FeedbackRig::TearDown();
  }
  void Band(Coord fixed, Coord cursor, bool drawPass = true) { DrwRubberBand(&fixed, &cursor, nullptr, nullptr, drawPass); }
  static void Entered(const std::vector<Coord>& pts) { SnapInputs().inputPts = pts; }
  RubberWallSettings saved_{};
};

TEST_F(RubberBand, NoFlagDrawsNothing) {
  Band(Px(10, 10), Px(100, 100));
  EXPECT_EQ(InkCount(), 0);
  RubberModes().shapeIsArc = 1;  // a modifier alone chooses no figure
  Band(Px(10, 10), Px(100, 100));
  EXPECT_EQ(InkCount(), 0);
}

// Every figure shows ink and is gone when drawn a second time with the same arguments.
TEST_F(RubberBand, EveryFigureErasesItself) {
  struct Case {
    const char* what;
    uint8_t RubberModeFlags::*flag;
  };
  const Case cases[] = {
      {"rect", &RubberModeFlags::rect},           {"oval in the corners", &RubberModeFlags::ovalCorner},
      {"oval about the centre", &RubberModeFlags::ovalCentre}, {"three-point circle", &RubberModeFlags::arcThreePt},
      {"spline", &RubberModeFlags::spline},       {"corner rectangle", &RubberModeFlags::cornerRect},
      {"sliding edge", &RubberModeFlags::edgeSlide}, {"perpendicular corner", &RubberModeFlags::perpCorner},
      {"arc radius", &RubberModeFlags::arcRadius}, {"arc sweep", &RubberModeFlags::arcSweep},
      {"chain arc", &RubberModeFlags::chainArc},
  };
  for (const Case& c : cases) {
    Clear();
    ClearRubberModes();
    RubberModes().*c.flag = 1;
    Entered({Px(30, 90), Px(70, 60)});
    SetPolyBuf({Px(100, 40), Px(120, 100), Px(20, 100), Px(20, 20)});
    RubberCircle().centre = Px(80, 60);
    RubberCircle().pixRect = tb::Rect{20, 40, 100, 120};
    RubberCircle().startAngle = 90;
    RubberCircle().curAngle = 180;
    const Coord fixed = Px(70, 60), cursor = Px(110, 40);
    Band(fixed, cursor);
    EXPECT_GT(InkCount(), 5) << c.what;
    Band(fixed, cursor, false);
    EXPECT_EQ(InkCount(), 0) << c.what;
  }
}

TEST_F(RubberBand, QuadrilateralsTakeTheirCornersFromThePolygonBuffer) {
  // The fixed corner (20, 100) with its sides along +x and up; the cursor is the opposite corner.
  RubberModes().cornerRect = 1;
  SetPolyBuf({Px(100, 40), Px(140, 100), Px(20, 100), Px(20, 10)});
  Band(Px(20, 100), Px(100, 40));
  EXPECT_GT(InkIn(50, 99, 70, 101), 0) << "bottom side";
  EXPECT_GT(InkIn(19, 60, 21, 80), 0) << "left side";
  EXPECT_GT(InkIn(99, 60, 101, 80), 0) << "the side through the cursor";
  EXPECT_GT(InkIn(50, 39, 70, 41), 0) << "the top through the cursor";
  EXPECT_EQ(InkIn(30, 50, 90, 90), 0);
  EXPECT_EQ(InkIn(105, 0, 159, 119), 0) << "nothing out to the sides' far ends";
  Clear();
  // A perpendicular corner: from the cursor across to the level of point 2, then to point 2.
  ClearRubberModes();
  RubberModes().perpCorner = 1;
  SetPolyBuf({Px(0, 0), Px(0, 0), Px(120, 100), Px(20, 100)});
  Band(Px(20, 100), Px(20, 30));
  const auto* q = reinterpret_cast<const Coord*>(*CoordBuf());
  EXPECT_NEAR(q[1].x, 120, 1e-9);
  EXPECT_NEAR(q[1].y, -30, 1e-9);
  EXPECT_GT(InkIn(60, 29, 80, 31), 0);
  EXPECT_GT(InkIn(119, 60, 121, 80), 0);
}

TEST_F(RubberBand, ArcSweepFlipsItsSideOnceAcrossTheStart) {
  RubberModes().arcSweep = 1;
  RubberCircleRec& c = RubberCircle();
  c.centre = Px(80, 60);
  c.pixRect = tb::Rect{20, 40, 100, 120};  // radius 40 about (80, 60)
  c.startAngle = 0;                          // straight up
  // The cursor at QuickDraw angle a (degrees clockwise from up), on the circle.
  auto at = [](double a) {
    const double r = a * 3.14159265358979 / 180;
    return Px(80 + 40 * std::sin(r), 60 - 40 * std::cos(r));
  };
  struct Step {
    double angle;
    uint8_t dir;
    bool bottomInked;  // the arc passes the bottom of the circle
  };
  // Left of the start, across it clockwise, on, back across; then far round, where the arc from the
  // cursor to the start passes the bottom only once the cursor is past it.
  const Step steps[] = {{350, 0, false}, {10, 1, false}, {30, 1, false}, {340, 0, false}, {200, 0, false}, {160, 0, true}};
  for (const Step& s : steps) {
    Band(Px(80, 60), at(s.angle), true);
    EXPECT_EQ(c.sweepDir, s.dir) << s.angle;
    EXPECT_EQ(InkIn(75, 98, 85, 101) > 0, s.bottomInked) << s.angle;
    Band(Px(80, 60), at(s.angle), false);
    EXPECT_EQ(InkCount(), 0) << s.angle;
  }
}

TEST_F(RubberBand, CirclesThatAreNotDrawn) {
  RubberModes().arcThreePt = 1;
  Entered({Px(20, 60), Px(60, 60)});
  Band(Px(60, 60), Px(100, 60));
  EXPECT_EQ(InkCount(), 0) << "three points on a line";
  Band(Px(60, 60), Px(100, 60.001));
  EXPECT_EQ(InkCount(), 0) << "a radius of more than ten view widths";
  Band(Px(60, 60), Px(40, 40));
  EXPECT_GT(InkCount(), 0);
}

TEST_F(RubberBand, ThreePointArcLiesOnTheCursorsSide) {
  RubberModes().arcThreePt = 1;
  RubberModes().arcOnly = 1;
  Entered({Px(40, 60), Px(120, 60)});  // a circle of radius 40 about (80, 60) through the cursor
  struct Case {
    Coord cursor;
    bool top;
  };
  for (const Case& c : {Case{Px(80, 20), true}, Case{Px(80, 100), false}, Case{Px(108.28, 31.72), true}}) {
    Band(Px(120, 60), c.cursor);
    EXPECT_EQ(InkIn(70, 19, 90, 22) > 0, c.top) << c.cursor.y;
    EXPECT_EQ(InkIn(70, 98, 90, 101) > 0, !c.top) << c.cursor.y;
    Band(Px(120, 60), c.cursor, false);
    EXPECT_EQ(InkCount(), 0);
  }
  RubberModes().arcOnly = 0;
  Band(Px(120, 60), Px(80, 20));
  EXPECT_GT(InkIn(70, 98, 90, 101), 0) << "the whole circle";
}

TEST_F(RubberBand, ChainArcGoesStraightWhenTooFlat) {
  RubberModes().chainArc = 1;
  Entered({Px(20, 60), Px(60, 60)});
  // Ahead on the line: the line from the fixed point.
  Band(Px(60, 60), Px(100, 60));
  EXPECT_GT(InkIn(75, 59, 85, 61), 0);
  EXPECT_EQ(InkIn(0, 59, 55, 61), 0);
  Band(Px(60, 60), Px(100, 60), false);
  EXPECT_EQ(InkCount(), 0);
  // Behind: both straight continuations, from (60, 60) to (90, 60) and from (30, 60) to (0, 60).
  Band(Px(60, 60), Px(30, 60));
  EXPECT_GT(InkIn(75, 59, 85, 61), 0);
  EXPECT_GT(InkIn(10, 59, 20, 61), 0);
  EXPECT_EQ(InkIn(40, 59, 50, 61), 0) << "not between the two points";
  Band(Px(60, 60), Px(30, 60), false);
  EXPECT_EQ(InkCount(), 0);
  // Nearly straight (the sweep under 3 degrees) is also straight; a real bend is an arc.
  Band(Px(60, 60), Px(100, 59.5));
  const int flat = InkIn(75, 57, 85, 63);
  Band(Px(60, 60), Px(100, 59.5), false);
  Band(Px(60, 60), Px(90, 30));
  EXPECT_GT(flat, 0);
  EXPECT_GT(InkCount(), 20);
  EXPECT_EQ(InkIn(70, 58, 90, 62), 0) << "the bend leaves the straight line";
  Band(Px(60, 60), Px(90, 30), false);
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(RubberBand, SplineLeavesOutACursorOnTheLastPoint) {
  RubberModes().spline = 1;
  Entered({Px(20, 100), Px(60, 30), Px(100, 90)});
  Band(Px(100, 90), Px(100, 90));
  const std::vector<uint32_t> onLast = Snap();
  EXPECT_GT(InkCount(), 50);
  Band(Px(100, 90), Px(100, 90), false);
  Entered({Px(20, 100), Px(60, 30)});
  Band(Px(60, 30), Px(100, 90));
  EXPECT_EQ(Diff(Snap(), onLast), 0) << "the spline of the entered points only";
  Band(Px(60, 30), Px(100, 90), false);
  // Two points: a straight line from the first to the cursor.
  Entered({Px(20, 100)});
  Band(Px(20, 100), Px(120, 100));
  EXPECT_GT(InkIn(60, 99, 80, 101), 0);
  EXPECT_EQ(InkIn(0, 0, 159, 97), 0);
  Band(Px(20, 100), Px(120, 100), false);
  // Closed: the figure comes back to the first point.
  Entered({Px(20, 100), Px(60, 30), Px(100, 90)});
  RubberModes().closedSplineOpt = 1;
  Band(Px(100, 90), Px(140, 40));
  EXPECT_GT(InkIn(40, 90, 90, 110), 0) << "the closing segment";
  Band(Px(100, 90), Px(140, 40), false);
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(RubberBand, RectanglesAndOvals) {
  struct Case {
    uint8_t RubberModeFlags::*flag;
    int left, top, right, bottom;  // the ink's extent
  };
  const Case cases[] = {{&RubberModeFlags::rect, 40, 30, 99, 79},
                        {&RubberModeFlags::ovalCorner, 40, 30, 99, 79},
                        {&RubberModeFlags::ovalCentre, 40, 30, 99, 79}};
  for (const Case& c : cases) {
    ClearRubberModes();
    RubberModes().*c.flag = 1;
    // The oval about its centre has its centre at the fixed point (70, 55).
    const bool centred = c.flag == &RubberModeFlags::ovalCentre;
    Band(centred ? Px(70, 55) : Px(40, 30), Px(100, 80));
    EXPECT_GT(InkIn(c.left, c.top, c.right, c.bottom), 40);
    EXPECT_EQ(InkCount(), InkIn(c.left, c.top, c.right, c.bottom)) << "nothing outside the rectangle";
    EXPECT_GT(InkIn(c.left, c.top, c.left + 1, c.bottom), 0) << "it reaches the left side";
    Band(centred ? Px(70, 55) : Px(40, 30), Px(100, 80), false);
    EXPECT_EQ(InkCount(), 0);
  }
}

TEST_F(RubberBand, CurvedWallShowsItsFaces) {
  RubberModes().arcThreePt = 1;
  RubberWallBand() = 1;
  Entered({Px(30, 60), Px(130, 60)});  // radius 50 about (80, 60): top at v = 10, bottom at 110
  struct Case {
    uint8_t refKind;
    std::vector<int> inked;  // rows at the circle's bottom that carry a face or the reference arc
    std::vector<int> blank;
  };
  // Thickness 10: kind 1 keeps its first face on the reference arc (inset 0) and its second 10 in;
  // kind 2 is centred: faces 5 out and 5 in, and the reference arc between them.
  const Case cases[] = {{1, {110, 100}, {105, 115}}, {2, {115, 110, 105}, {100, 120}}};
  for (const Case& c : cases) {
    WallRubberSettings() = RubberWallSettings{c.refKind, 0, 10.0, 0.0, 0, 0};
    Band(Px(130, 60), Px(80, 10));
    for (int v : c.inked) EXPECT_GT(InkIn(78, v - 1, 82, v), 0) << "kind " << int(c.refKind) << " row " << v;
    for (int v : c.blank) EXPECT_EQ(InkIn(78, v - 1, 82, v), 0) << "kind " << int(c.refKind) << " row " << v;
    Band(Px(130, 60), Px(80, 10), false);
    EXPECT_EQ(InkCount(), 0);
  }
}

TEST_F(RubberBand, CubicSegmentsAndSplineHandles) {
  CubicSegRec seg{{Px(20, 100), Px(40, 20), Px(120, 20), Px(140, 100)}};
  PenXorGray();
  DrwCubic(&seg);
  EXPECT_GT(InkIn(70, 35, 90, 45), 0) << "the curve's top near v = 40";
  EXPECT_EQ(InkIn(70, 60, 90, 100), 0);
  DrwCubic(&seg);
  EXPECT_EQ(InkCount(), 0);
  // The camera tool pulls the handles by 100 / the path tension: at 50 per cent they reach twice as far.
  SetToolCode(26);
  CamAnim().camLinePercent = 50;
  CubicSegRec halfway{{Px(20, 100), Px(30, 60), Px(130, 60), Px(140, 100)}};
  DrwCubic(&halfway);
  const std::vector<uint32_t> pulled = Snap();
  DrwCubic(&halfway);
  SetToolCode(1);
  CubicSegRec doubled{{Px(20, 100), Px(40, 20), Px(120, 20), Px(140, 100)}};
  DrwCubic(&doubled);
  EXPECT_EQ(Diff(Snap(), pulled), 0);
  DrwCubic(&doubled);
  CamAnim().camLinePercent = 100;
  // A segment of the spline being edited: from point index - 1 to point index.
  Entered({Px(20, 100), Px(140, 100)});
  InputHandlePts() = {Px(40, 20), Px(160, 180)};  // the second mirrored through its point: (120, 20)
  for (int32_t bad : {0, 2, -1}) {
    DrwBezierSeg(bad);
    EXPECT_EQ(InkCount(), 0) << bad;
  }
  DrwBezierSeg(1);
  EXPECT_EQ(Diff(Snap(), pulled), 0);
}

}  // namespace

}  // namespace rubber_band_test
