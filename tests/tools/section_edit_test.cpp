// The geometry of the section line and pivot line edits: which points a moved segment takes along
// or away, where a slid end stops, and how the pivot height follows a parallel move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "database/record_layouts.h"
#include "tools/poly_elem_edit.h"
#include "tools/section_edit.h"

namespace section_edit_test {

namespace {

// A section line of the given points; side byte 1 (the depth on the left of the first segment).
CutPlane Section(std::initializer_list<Coord> pts, double depth) {
  CutPlane rec;
  std::memset(&rec, 0, sizeof rec);
  int16_t n = 0;
  for (Coord p : pts) rec.pts[n++] = p;
  rec.pointCount = n;
  rec.depth = depth;
  reinterpret_cast<uint8_t*>(&rec)[62] = 1;
  return rec;
}

// A stepped line: (0,0) -> (4,0) -> (4,2) -> (8,2); segment 1 is the step.
CutPlane Stepped() { return Section({{0, 0}, {4, 0}, {4, 2}, {8, 2}}, 5.0); }

TEST(SectionEdit, OddSegmentPushedPastItsNeighboursTakesTwoPointsAway) {
  struct Case {
    const char* what;
    double d;
    int16_t count;
    Coord p1;
  } cases[] = {
      {"within the range both ends move", 2.0, 4, {6, 0}},
      {"exactly onto the far end of segment 2", 4.0, 4, {8, 0}},
      {"past segment 2: p1 lands on its end, p2 and p3 go", 6.0, 2, {8, 0}},
      {"back past segment 0: p0 and p1 go", -5.0, 2, {0, 2}},
  };
  for (const Case& c : cases) {
    CutPlane rec = Stepped();
    ASSERT_TRUE(ShiftCutPlaneSegment(&rec, 1, c.d)) << c.what;
    EXPECT_EQ(rec.pointCount, c.count) << c.what;
    const Coord q = c.count == 4 ? rec.pts[1] : (c.d > 0 ? rec.pts[1] : rec.pts[0]);
    EXPECT_NEAR(q.x, c.p1.x, 1e-12) << c.what;
    EXPECT_NEAR(q.y, c.p1.y, 1e-12) << c.what;
    EXPECT_DOUBLE_EQ(rec.depth, 5.0) << c.what;  // only segment 0 changes the depth
  }
}

TEST(SectionEdit, SegmentZeroMovesAcrossAndLowersTheDepth) {
  for (double d : {-3.0, 0.5, 2.0, 40.0}) {
    CutPlane rec = Stepped();
    ASSERT_TRUE(ShiftCutPlaneSegment(&rec, 0, d));
    EXPECT_EQ(rec.pointCount, 4);  // an even segment is never limited
    EXPECT_DOUBLE_EQ(rec.pts[0].y, d);
    EXPECT_DOUBLE_EQ(rec.pts[1].y, d);
    EXPECT_DOUBLE_EQ(rec.depth, 5.0 - d);
  }
}

TEST(SectionEdit, NormalOfAnEvenSegmentTurnsWithTheSideByte) {
  CutPlane rec = Stepped();
  EXPECT_NEAR(CutPlaneSegmentNormal(rec, 0).y, 1.0, 1e-12);
  reinterpret_cast<uint8_t*>(&rec)[62] = 0;
  EXPECT_NEAR(CutPlaneSegmentNormal(rec, 0).y, -1.0, 1e-12);
  EXPECT_NEAR(CutPlaneSegmentNormal(rec, 1).x, 1.0, 1e-12);  // odd: along the first segment
}

TEST(SectionEdit, SegmentsThatDoNotExistAreRefused) {
  CutPlane rec = Stepped();
  EXPECT_FALSE(ShiftCutPlaneSegment(&rec, 3, 1.0));
  EXPECT_FALSE(ShiftCutPlaneSegment(&rec, -1, 1.0));
  rec.pointCount = 11;  // a damaged count
  EXPECT_FALSE(ShiftCutPlaneSegment(&rec, 0, 1.0));
}

TEST(SectionEdit, AnEndSlidesAlongItsSegmentAndStopsShortOfItsNeighbour) {
  struct Case {
    int16_t which;
    Coord p;
    Coord want;
  } cases[] = {
      {10, {12, 5}, {12, 2}},   // the last end follows the foot of the point
      {10, {1, 2}, {4.1, 2}},   // dragged back past its neighbour: 0.1 beyond it
      {0, {-3, 1}, {-3, 0}},    // the first end
      {0, {4, 0}, {3.9, 0}},    // onto its neighbour
  };
  for (const Case& c : cases) {
    CutPlane rec = Stepped();
    SlideCutPlaneEnd(&rec, c.which, c.p);
    const Coord got = c.which == 0 ? rec.pts[0] : rec.pts[3];
    EXPECT_NEAR(got.x, c.want.x, 1e-12);
    EXPECT_NEAR(got.y, c.want.y, 1e-12);
  }
}

TEST(PivotLineEdit, HeightFollowsAParallelMoveSoThePlaneStays) {
  // Pivot along x, rising to the left (+y): a move of 2 across, slope 45 degrees.
  EXPECT_NEAR(PivotHeightShift({0, 0}, {10, 0}, {0, 2}, 1, 45.0), 2.0, 1e-12);
  EXPECT_NEAR(PivotHeightShift({0, 0}, {10, 0}, {0, 2}, -1, 45.0), -2.0, 1e-12);
  EXPECT_NEAR(PivotHeightShift({0, 0}, {10, 0}, {3, 0}, 1, 30.0), 0.0, 1e-12);  // along the line
  EXPECT_NEAR(PivotHeightShift({0, 0}, {0, 0}, {0, 2}, 1, 30.0), 0.0, 1e-12);   // no line
}

}  // namespace

}  // namespace section_edit_test
