// The marquee tool through the nested point input with scripted points: a polygon of two points
// leaves no marquee, rectangles and rotated rectangles keep their frame, the tracing key takes the
// clicked element's outline, a click inside the marquee drags it, and in the 3D window a double click
// takes the whole window, as Select All does in the part drawing window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/elem_edges.h"
#include "geom/geom_tolerances.h"
#include "plandraw/disp_list.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "support/cur_win_rig.h"
#include "support/undo_fixture.h"
#include "tools/input_feedback.h"
#include "tools/marquee_services.h"
#include "tools/marquee_tool.h"
#include "tools/point_script.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_edit_hooks.h"
#include "windows/info_box.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"

namespace marquee_tool_test {

namespace {

using pointscript::Give;

std::vector<std::string> gCalls;

class MarqueeToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(2);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDispatch();
    ResetMarquee();
    CurMarquee().area.empty = 1;
    GetToolMethods() = ToolMethods{};
    saved_ = ToolEdits();
    ToolEdits().dragEdit = [](Coord, bool stored, bool area) {
      gCalls.emplace_back(std::string("drag") + (stored ? " stored" : "") + (area ? " area" : ""));
    };
    gCalls.clear();
  }
  void TearDown() override {
    ToolEdits() = saved_;
    tb::ReleaseKey(static_cast<uint8_t>(kTracingKey));
    HideMarquee();
    EnableMarquee(false);
    if (CurMarquee().area.points != nullptr) tb::DisposeHandle(CurMarquee().area.points);
    ResetMarquee();
    SetCurWin(nullptr);
    DisposeDispLists();
    window_.Close();
    ResetToolDispatch();
    UndoFixture::TearDown();
  }
  static const AreaShape& M() { return CurMarquee().area; }

  pointscript::PlanInputWindow window_;
  CurWinRig cur_;
  ToolEditHooks saved_{};
};

TEST_F(MarqueeToolTest, APolygonOfTwoPointsLeavesNoMarquee) {
  GetToolMethods().marqueeMethod = 0;
  Give(Coord{50, 0});
  Give(Coord{50, 0});  // the last vertex again: the polygon ends with two vertices
  MarqueeToolClick(Coord{0, 0});
  EXPECT_EQ(M().empty, 1);
  EXPECT_FALSE(IsMarqueeEnabled());
}

TEST_F(MarqueeToolTest, ARectangleAndARotatedRectangle) {
  GetToolMethods().marqueeMethod = 1;
  Give(Coord{40, 30});
  MarqueeToolClick(Coord{0, 0});
  ASSERT_EQ(M().empty, 0);
  EXPECT_EQ(M().kind, 1);
  EXPECT_NEAR(M().box.xMin, 0, 1e-9);
  EXPECT_NEAR(M().box.xMax, 40, 1e-9);
  EXPECT_NEAR(M().box.yMax, 30, 1e-9);
  EXPECT_TRUE(IsMarqueeEnabled());

  // Rotated: the first edge along 45 degrees from the click, then the width on its right.
  GetToolMethods().marqueeMethod = 2;
  Give(Coord{30, -30});
  Give(Coord{40, -40});  // the corner opposite the click
  MarqueeToolClick(Coord{0, -60});  // outside the rectangle: a new marquee
  ASSERT_EQ(M().empty, 0);
  EXPECT_EQ(M().kind, 2);
  EXPECT_NEAR(M().angle, kPi / 4, 1e-9);  // from (0, -60) to (30, -30)
  // The shape box lies in the rectangle's own frame: the first edge along its x axis, the width
  // along its y axis.
  EXPECT_NEAR(M().box.xMax - M().box.xMin, std::hypot(30.0, 30.0), 1e-6);
  EXPECT_NEAR(M().box.yMax - M().box.yMin, 20 / std::sqrt(2.0), 1e-6);  // (40, -40) off the edge's line
  // The bounding box in the plan holds the turned corners.
  Box plan{};
  GetAreaShapeBox(&M(), &plan);
  Coord corners[4];
  GetAreaShapeCoords(corners, &M());
  // The marquee's corners are the rectangle entered (in the box's own corner order).
  for (Coord want : {Coord{0, -60}, Coord{30, -30}, Coord{40, -40}, Coord{10, -70}}) {
    bool found = false;
    for (const Coord& c : corners) found = found || (std::fabs(c.x - want.x) < 1e-6 && std::fabs(c.y - want.y) < 1e-6);
    EXPECT_TRUE(found) << want.x << ", " << want.y;
  }
  for (const Coord& c : corners) {
    EXPECT_GE(c.x, plan.xMin - 1e-6);
    EXPECT_LE(c.x, plan.xMax + 1e-6);
    EXPECT_GE(c.y, plan.yMin - 1e-6);
    EXPECT_LE(c.y, plan.yMax + 1e-6);
  }
  EXPECT_NEAR(plan.xMin, 0, 1e-6);
  EXPECT_NEAR(plan.xMax, 40, 1e-6);
  EXPECT_NEAR(plan.yMin, -70, 1e-6);
  EXPECT_NEAR(plan.yMax, -30, 1e-6);
}

TEST_F(MarqueeToolTest, AClickInsideTheMarqueeDragsIt) {
  GetToolMethods().marqueeMethod = 1;
  Give(Coord{40, 30});
  MarqueeToolClick(Coord{0, 0});
  ASSERT_EQ(M().empty, 0);
  MarqueeToolClick(Coord{20, 15});
  EXPECT_EQ(gCalls, std::vector<std::string>{"drag stored area"});
  EXPECT_EQ(M().empty, 0);
  EXPECT_NEAR(M().box.xMax, 40, 1e-9);
}

TEST_F(MarqueeToolTest, TheTracingKeyTakesTheClickedElementsOutline) {
  GetToolMethods().marqueeMethod = 1;  // whatever the method
  // A quarter arc: traced, its contour runs through its centre.
  const int32_t a = AddRecord(kArcType, 1);
  Arc* arc = reinterpret_cast<Arc*>(GetElemRec(kArcType, a));
  arc->centre = Coord{0, 0};
  arc->radius = 50;
  arc->begAng = 0;
  arc->endAng = kPi / 2;
  arc->beg = Coord{50, 0};
  arc->end = Coord{0, 50};
  CursorHit() = SelItem{27, 0, 1, a};
  tb::PressKey(0, static_cast<uint8_t>(kTracingKey));
  MarqueeToolClick(Coord{50, 0});  // no point input is asked
  tb::ReleaseKey(static_cast<uint8_t>(kTracingKey));
  ASSERT_EQ(M().empty, 0);
  EXPECT_EQ(M().kind, 0);  // a polygon
  EXPECT_GE(M().count, 4);
}

TEST_F(MarqueeToolTest, ADoubleClickInThe3DWindowTakesTheWholeWindow) {
  window_.Close();
  cur_.Use(27, true);
  const tb::Rect area = GetWinDrawRect(reinterpret_cast<tb::WindowPtr>(CurWin()), 0);
  LoopState().event.when = tb::TickCount();
  // The second press lands 2 pixels beside the first, in time.
  tb::GrafPtr port = CurWin();
  tb::SetPort(port);
  tb::Point global{52, 52};
  tb::LocalToGlobal(&global);
  tb::ScriptClick(global);
  const Coord click = PtToCoord(tb::Point{50, 50});
  MarqueeToolClick(click);
  ASSERT_EQ(M().empty, 0);
  EXPECT_EQ(M().kind, 1);
  Box want{};
  PixRectToBox(&area, &want);
  EXPECT_NEAR(M().box.xMin, want.xMin, 1e-9);
  EXPECT_NEAR(M().box.xMax, want.xMax, 1e-9);
  cur_.Drop();
}

// Select All with the marquee tool: the part drawing window (kind 24) takes the shown rectangle, the
// top of its zoom history; a 3D window its drawing area; a marquee drawn before is replaced.
TEST_F(MarqueeToolTest, TheWholeAreaIsTheShownRectangleOrTheWindowsDrawingArea) {
  window_.Close();
  cur_.Use(24, true);
  const Box shown{-3.5, -2.0, 7.25, 4.5};
  ASSERT_TRUE(PushZoomRect(Box{0, 0, 1, 1}));
  ASSERT_TRUE(PushZoomRect(shown));
  MarqueeWholeArea();
  ASSERT_EQ(M().empty, 0);
  EXPECT_EQ(M().kind, 1);
  EXPECT_EQ(M().count, 4);
  EXPECT_DOUBLE_EQ(M().box.xMin, shown.xMin);
  EXPECT_DOUBLE_EQ(M().box.yMin, shown.yMin);
  EXPECT_DOUBLE_EQ(M().box.xMax, shown.xMax);
  EXPECT_DOUBLE_EQ(M().box.yMax, shown.yMax);

  cur_.Use(27, true);
  const tb::Rect area = GetWinDrawRect(reinterpret_cast<tb::WindowPtr>(CurWin()), 0);
  Box want{};
  PixRectToBox(&area, &want);
  MarqueeWholeArea();
  ASSERT_EQ(M().empty, 0);
  EXPECT_EQ(M().kind, 1);
  EXPECT_NEAR(M().box.xMin, want.xMin, 1e-9);
  EXPECT_NEAR(M().box.yMin, want.yMin, 1e-9);
  EXPECT_NEAR(M().box.xMax, want.xMax, 1e-9);
  EXPECT_NEAR(M().box.yMax, want.yMax, 1e-9);
  cur_.Drop();
}

}  // namespace

}  // namespace marquee_tool_test
