// Snapping to the regular and the pattern grid, clamped into the view box unless a point input of
// kind 1 to 5 runs.
#include "tools/grid_snap.h"

#include <gtest/gtest.h>

#include "tools/input_globals.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"

namespace grid_snap_test {

namespace {

class GridSnapTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    ResetScreenView();
    ResetInputGlobals();
  }
};

TEST_F(GridSnapTest, SnapToGridPerAxis) {
  ShownRect() = Box{-100, -100, 100, 100};
  SnapGridRec* g = GetSnapGrid();
  g->stepX = 0.5;
  g->stepY = 0.0;  // no snapping in y
  g->origin = Coord{0.1, 0.0};
  g->offset = Coord{0.05, 0.0};
  Coord p{1.2, 3.333};
  SnapToGrid(&p);
  EXPECT_NEAR(p.x, 1.15, 1e-12);
  EXPECT_DOUBLE_EQ(p.y, 3.333);
  // Outside the view box: clamped, except while an input of kind 1 to 5 runs.
  Coord far{250.2, -300.0};
  SnapToGrid(&far);
  EXPECT_DOUBLE_EQ(far.x, 100.0);
  EXPECT_DOUBLE_EQ(far.y, -100.0);
  SetInputKind(3);
  far = Coord{250.2, -300.0};
  SnapToGrid(&far);
  EXPECT_NEAR(far.x, 250.15, 1e-9);
  EXPECT_DOUBLE_EQ(far.y, -300.0);
}

TEST_F(GridSnapTest, SnapToPatternGrid) {
  ShownRect() = Box{-100, -100, 100, 100};
  SnapGridRec* g = GetSnapGrid();
  g->patX = PatternGridAxis{1, 4, 1.0, 0.25};  // period 2: one step of 1, four of 0.25
  g->patY = PatternGridAxis{0, 4, 1.0, 0.25};  // no main steps: y stays
  struct Case {
    double in, out;
  };
  const Case cases[] = {{2.6, 2.5}, {3.9, 4.0}, {-0.3, 0.0}, {0.1, 0.0}, {1.4, 1.0}, {2.0, 2.0}};
  for (const Case& c : cases) {
    Coord p{c.in, 7.77};
    SnapToPatternGrid(&p);
    EXPECT_NEAR(p.x, c.out, 1e-9) << c.in;
    EXPECT_DOUBLE_EQ(p.y, 7.77);
  }
  // Without small steps the main steps alone count.
  g->patX = PatternGridAxis{2, 0, 0.5, 0.0};
  Coord p{1.3, 0.0};
  SnapToPatternGrid(&p);
  EXPECT_NEAR(p.x, 1.5, 1e-9);
}

}  // namespace

}  // namespace grid_snap_test
