// The standard input steps, run through the event loop's nested point input with scripted events:
// one point, rectangles (axis-parallel, rotated, degenerate) and arcs about a centre.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "base/tools_typesets.h"
#include "platform/toolbox/misc.h"
#include "platform/ui_fixture.h"
#include "shell/main_loop.h"
#include "shell/menu_dispatch.h"
#include "support/window_rig.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/loop_tools.h"
#include "tools/point_script.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"
#include "tools/snap_inputs.h"
#include "shell/point_input.h"
#include "windows/loop_windows.h"
#include "windows/window_list.h"

namespace input_steps_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

// Fixture with a plan window open for input. The input functions return only when their input is
// over, so a test queues its points or a cancel first and then makes the call that uses them up.
class InputSteps : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetMenuDispatch();
    ClearStandInCalls();
    window_.Open(3);
  }
  // The window is closed before the base fixture is taken down, in the reverse order of SetUp.
  void TearDown() override {
    window_.Close();
    UiTest::TearDown();
  }

  pointscript::PlanInputWindow window_;
};

// Compares as many corners as are wanted, so got must hold at least that many: five for a closed
// rectangle, four for a contour.
void ExpectCorners(const Coord* got, const std::vector<Coord>& want, const char* what) {
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " corner " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " corner " << i;
  }
}

TEST_F(InputSteps, OnePointSetsItsCursorAndIndicatorWhileItRuns) {
  struct During {
    int16_t cursor0 = 0, cursor5 = 0, kind = 0;
    bool indicator = false;
  };
  for (int16_t kind : {1, 4}) {
    // Static because the callback below is a lambda without captures and can reach no ordinary
    // local. It keeps its values between passes, so it is reset on each.
    static During seen;
    seen = During{};
    // Queued before the point, so it runs while InputOnePoint is still waiting and records the
    // state that is put back on return.
    tb::ScriptCall(
        [](void*) {
          seen.cursor0 = FeedbackCursors()[0];
          seen.cursor5 = FeedbackCursors()[5];
          seen.kind = OnePointKind();
          seen.indicator = InputIndicatorOn(1);
        },
        nullptr);
    Give(Coord{12, -8});
    Coord pt{};
    EXPECT_TRUE(InputOnePoint(&pt, kind));
    EXPECT_EQ(pt.x, 12);
    EXPECT_EQ(seen.cursor0, kind == 1 ? 29 : 28);
    EXPECT_EQ(seen.cursor5, seen.cursor0) << "one cursor in every slot";
    EXPECT_EQ(seen.kind, kind);
    EXPECT_TRUE(seen.indicator);
    EXPECT_FALSE(InputIndicatorOn(1));
    EXPECT_EQ(OnePointKind(), 0);
    EXPECT_FALSE(FeedbackCursorsExplicit()) << "the tool's cursors again";
  }
  Cancel();
  Coord pt{};
  EXPECT_FALSE(InputOnePoint(&pt, 1));
}

TEST_F(InputSteps, RectangleThirdPoint) {
  struct Case {
    const char* what;
    Coord p1, p2, p3;
    bool plain, allowDegenerate, ok;
    std::vector<Coord> corners;
  };
  // The edge from p1 to p2 gives only a direction, and equal points mean the x axis. The corner on
  // the edge is p3 projected onto that line: for p2 (10, 10) and p3 (40, 0) the factor is 400 /
  // 200 = 2, giving (20, 20), and the rest, (20, -20), is the width. The fifth corner repeats the
  // first. A third point on the first one's pixel, or on the edge's line, is refused unless
  // degenerate shapes are allowed, and then corners coincide.
  const Case cases[] = {
      {"axis-parallel", {0, 0}, {0, 0}, {40, 30}, true, false, true, {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}}},
      {"along a turned edge", {0, 0}, {10, 10}, {40, 0}, false, false, true, {{0, 0}, {20, 20}, {40, 0}, {20, -20}, {0, 0}}},
      {"plain along a turned edge", {0, 0}, {10, 10}, {40, 0}, true, false, true, {{0, 0}, {20, 20}, {40, 0}, {20, -20}, {0, 0}}},
      {"on the first point's pixel", {0, 0}, {0, 0}, {0.3, -0.2}, true, false, false, {}},
      {"on the first point's pixel, allowed", {5, 5}, {5, 5}, {5.3, 5.2}, true, true, true, {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}},
      {"width point on the edge's line", {0, 0}, {10, 10}, {30, 30}, false, false, false, {}},
      {"no width, allowed", {0, 0}, {10, 10}, {30, 30}, false, true, true, {{0, 0}, {30, 30}, {30, 30}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    Give(c.p3);
    Coord corners[5] = {};
    SnapInfo hit{};
    EXPECT_EQ(InputRectThird(&c.p1, &c.p2, corners, &hit, c.plain, c.allowDegenerate), c.ok) << c.what;
    if (c.ok) ExpectCorners(corners, c.corners, c.what);
    // These hold for the refused cases as well: the input state is cleaned up whatever the result.
    EXPECT_EQ(PointInputKind(), 0) << c.what;
    EXPECT_FALSE(IsInputSnapPointOn()) << c.what;
    EXPECT_FALSE(IsRubberShown()) << c.what;
  }
  const Coord p1{0, 0}, p2{10, 0};
  Cancel();
  Coord corners[5] = {};
  // Allowing degenerate shapes does not turn a cancel into a success. The direction p2 - p1 = (10,
  // 0) can still be read afterwards.
  EXPECT_FALSE(InputRectThird(&p1, &p2, corners, nullptr, false, true));
  EXPECT_NEAR(RectDirection().x, 10, 1e-12);
}

TEST_F(InputSteps, RectangleCornersAndPolygons) {
  // Two points: the first edge, then the width.
  Coord p1{0, 0}, p2{};
  // The point (30, 0) fixes only the direction of the edge. Its length comes from the width point
  // (10, 20), so the edge ends at (10, 0) and not at 30.
  Give(Coord{30, 0});
  Give(Coord{10, 20});
  Coord corners[5] = {};
  EXPECT_TRUE(InputRectCorners(&p1, &p2, true, false, corners));
  ExpectCorners(corners, {{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}}, "plain rectangle on an edge");
  // A second point on the first one's pixel refuses the rectangle.
  Give(Coord{0.2, 0.1});
  // One point is enough here, as the refusal comes before a width is asked for.
  EXPECT_FALSE(InputRectCorners(&p1, &p2, true, false, corners));
  // A rotated contour: its edge, then its width.
  Coord start{0, 0};
  Coord quad[4] = {};
  Give(Coord{10, 10});
  Give(Coord{40, 0});
  // Method 3 takes two points, the edge and the width, while method 2 below takes only the
  // opposite corner. Both fill four corners without repeating the first.
  EXPECT_TRUE(InputRectPolygon(&start, quad, 3));
  ExpectCorners(quad, {{0, 0}, {20, 20}, {40, 0}, {20, -20}}, "rotated contour");
  Give(Coord{25, -15});
  EXPECT_TRUE(InputRectPolygon(&start, quad, 2));
  ExpectCorners(quad, {{0, 0}, {25, 0}, {25, -15}, {0, -15}}, "axis-parallel contour");
  EXPECT_FALSE(InputRectPolygon(&start, quad, 4)) << "no such method";
  // The dragged rectangle in pixels: one model unit a pixel, y up.
  Coord from{10, -40};
  tb::Rect r{};
  Give(Coord{60, -20});
  EXPECT_TRUE(DragRectFromPoint(&from, &r));
  EXPECT_EQ(r.left, XToPix(10));
  EXPECT_EQ(r.right, XToPix(60));
  // Pixel rows grow downwards, so the larger y, -20, gives the top although it belongs to the end
  // of the drag.
  EXPECT_EQ(r.top, YToPix(-20));
  EXPECT_EQ(r.bottom, YToPix(-40));
  EXPECT_LT(r.top, r.bottom);
}

TEST_F(InputSteps, ArcEndsOnItsCircle) {
  struct Case {
    int16_t tool;
    Coord end;
    Coord want;
  };
  // With tool 3 the end point is moved along its ray from the centre onto the circle of radius 10,
  // from inside, (0, 5) to (0, 10), as well as from outside, (-30, 0) to (-10, 0). With tool 16 it
  // stays where it was given.
  const Case cases[] = {{3, {0, 5}, {0, 10}}, {3, {-30, 0}, {-10, 0}}, {16, {0, 5}, {0, 5}}};
  for (const Case& c : cases) {
    SetToolCode(c.tool);
    const Coord centre{0, 0};
    Coord radiusPt{}, endPt{};
    Give(Coord{10, 0});
    Give(c.end);
    // Starts as true, so that the false expected below must have been written by the call.
    bool swapped = true;
    EXPECT_TRUE(InputArcFromCentre(&centre, &radiusPt, &endPt, nullptr, nullptr, &swapped, false, false));
    EXPECT_NEAR(radiusPt.x, 10, 1e-12);
    EXPECT_NEAR(endPt.x, c.want.x, 1e-12) << c.tool;
    EXPECT_NEAR(endPt.y, c.want.y, 1e-12) << c.tool;
    EXPECT_FALSE(swapped);
    EXPECT_FALSE(IsEndMarkShown()) << "the radius point's mark is erased";
    EXPECT_FALSE(IsInputSnapPointOn());
    EXPECT_EQ(SnapInputs().inputPts.size(), 1u) << "back to one point";
    EXPECT_EQ(RubberModes().arcRadius, 0);
    EXPECT_EQ(PointInputKind(), 0);
  }
  // The radius from the two given circle centres.
  SetToolCode(3);
  // The two centres lie 5 apart, by the 3-4-5 triangle, and this distance is the radius. The point
  // (0, 20) therefore ends at (0, 5), although radiusPt is 10 from the centre. Only the end point
  // is asked for, so one point is queued.
  const Coord centre{0, 0}, in{0, 0}, out{4, 3};
  Coord radiusPt{10, 0}, endPt{};
  Give(Coord{0, 20});
  EXPECT_TRUE(InputArcFromCentre(&centre, &radiusPt, &endPt, &in, &out, nullptr, false, true));
  EXPECT_NEAR(endPt.y, 5, 1e-12);
}

// The input ends early in three ways: at the radius point, by a radius of zero, and at the end
// point.
TEST_F(InputSteps, CancelledArcLeavesNoMark) {
  const Coord centre{0, 0};
  Coord radiusPt{}, endPt{};
  ClearStandInCalls();
  Cancel();
  EXPECT_FALSE(InputArcFromCentre(&centre, &radiusPt, &endPt, nullptr, nullptr, nullptr, false, false));
  EXPECT_FALSE(IsEndMarkShown());
  EXPECT_FALSE(InputIndicatorOn(1));
  // The radius point on the centre is no arc either.
  Give(Coord{0, 0});
  // A radius of zero ends the input at once, so no end point is queued.
  EXPECT_FALSE(InputArcFromCentre(&centre, &radiusPt, &endPt, nullptr, nullptr, nullptr, false, false));
  // A cancelled end point after a good radius point.
  Give(Coord{10, 0});
  Cancel();
  // By now the radius point has been accepted, so its mark and snap point have to be withdrawn on
  // this way out too.
  EXPECT_FALSE(InputArcFromCentre(&centre, &radiusPt, &endPt, nullptr, nullptr, nullptr, false, false));
  EXPECT_FALSE(IsEndMarkShown());
  EXPECT_FALSE(IsInputSnapPointOn());
}

}  // namespace

}  // namespace input_steps_test
