// The outline rubber figures: the polygon buffer moved, rotated and mirrored with the cursor, broken
// at separators, rays from a moved vertex, and an element polygon with an edge offset to the cursor
// (held at the largest working offset when the cursor goes too far); each erased by drawing it again.
#include <gtest/gtest.h>

#include <vector>

#include "database/element_tables.h"
#include "database/record_heap.h"
#include "edit/poly_edit_installs.h"
#include "tools/feedback_rig.h"
#include "tools/poly_blocks.h"
#include "tools/poly_edge_offset.h"
#include "tools/rubber_band.h"
#include "tools/rubber_outline.h"

namespace rubber_outline_test {

class RubberOutline : public FeedbackRig {
 protected:
  void SetUp() override {
    FeedbackRig::SetUp();
    ClearRubberModes();
    RubberCircle() = RubberCircleRec{};
    EdgeOffsetFigure() = EdgeOffsetFigureRec{};
    VertexRayArcs().clear();
    OffsetWarnFlag() = 1;
  }
  void TearDown() override {
    ClearRubberModes();
    FeedbackRig::TearDown();
  }
  void Band(Coord fixed, Coord cursor, bool drawPass = true) { DrwRubberBand(&fixed, &cursor, nullptr, nullptr, drawPass); }
  // A square of the buffer with corners at pixels (20, 20) and (40, 40).
  static void Square() { SetPolyBuf({Px(20, 20), Px(40, 20), Px(40, 40), Px(20, 40)}); }
};

TEST_F(RubberOutline, ShapesFollowTheCursorAndEraseThemselves) {
  struct Case {
    const char* what;
    uint8_t RubberModeFlags::*flag;
    Coord fixed, cursor;
    int left, top, right, bottom;  // where the figure must show
  };
  const Case cases[] = {
      {"moved", &RubberModeFlags::moveShape, Px(30, 30), Px(110, 70), 98, 58, 122, 82},
      // A quarter turn clockwise about (20, 20): the square goes to (0..20, 20..40).
      {"rotated", &RubberModeFlags::rotateShape, Px(20, 20), Px(20, 40), 0, 18, 21, 42},
      // Mirrored on the vertical through (50, *): the square goes to (60..80, 20..40).
      {"mirrored", &RubberModeFlags::mirrorShape, Px(50, 10), Px(50, 100), 58, 18, 82, 42},
  };
  for (const Case& c : cases) {
    Clear();
    ClearRubberModes();
    RubberModes().*c.flag = 1;
    RubberCircle().startDir = Coord{1, 0};
    Square();
    Band(c.fixed, c.cursor);
    const int all = InkCount();
    EXPECT_GT(all, 25) << c.what;
    EXPECT_EQ(InkIn(c.left, c.top, c.right, c.bottom), all) << c.what;
    Band(c.fixed, c.cursor, false);
    EXPECT_EQ(InkCount(), 0) << c.what;
  }
}

TEST_F(RubberOutline, MirrorOnTheFixedPixelDrawsTheOutlineUnchanged) {
  RubberModes().mirrorShape = 1;
  Square();
  Band(Px(70, 70), Px(70.2, 70.2));
  EXPECT_EQ(InkIn(18, 18, 42, 42), InkCount());
  EXPECT_GT(InkCount(), 25);
}

TEST_F(RubberOutline, SeparatorsBreakThePathAndLeaveOutTheClosingEdge) {
  RubberModes().moveShape = 1;
  // Two open pieces: (20,20)-(40,20) and, after the separator, (20,60)-(40,60)-(40,80), ending in a
  // separator: no edge joins the pieces and none closes back to (20, 20).
  SetPolyBuf({Px(20, 20), Px(40, 20), Coord{1e25, 0}, Px(20, 60), Px(40, 60), Px(40, 80), Coord{1e25, 0}});
  Band(Px(0, 0), Px(0, 0));
  EXPECT_GT(InkIn(20, 20, 40, 20), 5);
  EXPECT_GT(InkIn(40, 60, 40, 80), 5);
  EXPECT_EQ(InkIn(41, 21, 60, 59), 0);  // no joining edge between (40,20) and (20,60)
  EXPECT_EQ(InkIn(21, 30, 35, 50), 0);  // no closing edge from (40,80) back to (20,20)
}

TEST_F(RubberOutline, VertexRaysRunFromTheMovedVertex) {
  RubberModes().vertexRays = 1;
  SetPolyBuf({Px(20, 20), Px(100, 20), Px(20, 100)});
  Band(Px(20, 20), Px(60, 60));  // point 0 moves to (60, 60)
  EXPECT_GT(InkIn(59, 59, 61, 61), 0);
  EXPECT_GT(InkIn(79, 39, 81, 41), 0);  // halfway to (100, 20)
  EXPECT_EQ(InkIn(19, 19, 21, 21), 0);  // nothing at the old place
  Band(Px(20, 20), Px(60, 60), false);
  EXPECT_EQ(InkCount(), 0);
}

class RubberEdgeOffset : public RubberOutline {
 protected:
  void SetUp() override {
    RubberOutline::SetUp();
    ASSERT_TRUE(NewElemTables());
    InitMemoHeap();
    InstallPolyEditHooks();
  }
  void TearDown() override {
    DisposeElemTables();
    RubberOutline::TearDown();
  }
};

TEST_F(RubberEdgeOffset, EdgeFollowsTheCursorAndIsHeldAtTheLargestWorkingOffset) {
  // A trapezoid of pixels: base (20..100, 60), top (50..70, 40); its slanted sides meet at
  // (60, 33.3). The top edge (vertex 3) moves up with the cursor; pushed past the apex it would
  // turn round, so it is held at the apex.
  EdgeOffsetFigure().poly = NewPolySub({{Px(20, 60), Px(100, 60), Px(70, 40), Px(50, 40)}});
  EdgeOffsetFigure().vertex = 3;
  EdgeOffsetFigure().outNormal = Coord{0, 1};
  RubberModes().edgeOffsetSingle = 1;
  const Coord fixed = Px(60, 40);
  Band(fixed, Px(60, 38));
  EXPECT_GT(InkIn(52, 37, 68, 39), 6);  // the top edge at pixel row 38
  EXPECT_EQ(InkIn(52, 40, 68, 41), 0);
  EXPECT_EQ(OffsetWarnFlag(), 1);
  Band(fixed, Px(60, 38), false);
  EXPECT_EQ(InkCount(), 0);
  Band(fixed, Px(60, 20));
  EXPECT_EQ(OffsetWarnFlag(), 0);
  EXPECT_GT(InkIn(56, 31, 64, 36), 0);   // the sides run up to the apex
  EXPECT_EQ(InkIn(0, 0, 159, 30), 0);    // and nothing follows the cursor further
  EXPECT_GT(InkIn(20, 59, 100, 61), 20); // the base stays
  Band(fixed, Px(60, 20), false);
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(RubberEdgeOffset, NothingIsDrawnWithoutASoundPolygon) {
  EdgeOffsetFigure().poly.poly = 0;
  EdgeOffsetFigure().vertex = 1;
  EdgeOffsetFigure().outNormal = Coord{0, 1};
  RubberModes().edgeOffsetContour = 1;
  Band(Px(60, 40), Px(60, 20));
  EXPECT_EQ(InkCount(), 0);
}

// The figures of a spline point under edit, from the buffer the spline tool's inputs fill: a point
// dragged takes its two segments along, a handle dragged bends them, a natural spline's vertex moved
// redraws the curve through it; each erased by drawing it again.
TEST_F(RubberOutline, SplineEditFiguresFollowTheCursorAndEraseThemselves) {
  // Segments (20,60)-(60,60) and (60,60)-(100,60) with straight handles: point 3 is (60, 60).
  const std::vector<Coord> bezier = {Px(20, 60), Px(33, 60), Px(47, 60), Px(60, 60), Px(73, 60), Px(87, 60), Px(100, 60)};
  std::vector<Coord> withHandles = bezier;
  withHandles.push_back(Px(47, 60));
  withHandles.push_back(Px(73, 60));
  struct Case {
    const char* what;
    uint8_t RubberModeFlags::*flag;
    std::vector<Coord> buf;
    Coord cursor;
    int16_t left, top, right, bottom;  // where the bent curve runs now
  } cases[] = {
      {"point", &RubberModeFlags::bezierPoint, withHandles, Px(60, 20), 55, 18, 65, 25},
      // The back handle pulled up to (47, 0): the segment before bulges up to about (47, 33).
      {"handle", &RubberModeFlags::bezierHandle, bezier, Px(47, 0), 40, 28, 54, 40},
      {"vertex", &RubberModeFlags::splineVertex, {Px(20, 60), Px(60, 60), Px(100, 60), Px(100, 100)}, Px(60, 20), 55, 18, 65, 25},
  };
  for (const Case& c : cases) {
    ClearRubberModes();
    RubberModes().*c.flag = 1;
    RubberModes().tangentCount = 1;
    SetPolyBuf(c.buf);
    Band(Px(60, 60), c.cursor);
    EXPECT_GT(InkIn(c.left, c.top, c.right, c.bottom), 0) << c.what;
    EXPECT_GT(InkIn(18, 55, 24, 65), 0) << c.what;   // and still starts at the first point
    Band(Px(60, 60), c.cursor, false);
    EXPECT_EQ(InkCount(), 0) << c.what;
  }
  // A vertex on its neighbour draws nothing.
  ClearRubberModes();
  RubberModes().splineVertex = 1;
  RubberModes().tangentCount = 1;
  SetPolyBuf({Px(20, 60), Px(60, 60), Px(100, 60)});
  Band(Px(60, 60), Px(20, 60));
  EXPECT_EQ(InkCount(), 0);
}

}  // namespace rubber_outline_test
