// The input state stack: a view command's input pushed over a running element input leaves it as it
// was, the feedback of every stacked input is redrawn, view commands while another runs, the input
// point list's polyline and snap directions from a line; a marquee left drawn is hidden for the view
// command and shown again after it.
#include <gtest/gtest.h>

#include "windows/scroll_bars.h"

#include <cmath>

#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "tools/rubber_wall.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "tools/input_feedback.h"
#include "tools/input_globals.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "tools/snap_dirs.h"
#include "windows/input_stack.h"
#include "windows/view_contexts.h"
#include "windows/windows_fixture.h"

namespace input_stack_test {

namespace {

class InputStack : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    InitInputStateStack();
    ResetLoopTools();
    ResetInputGlobals();
    ClearStandInCalls();
    SetCurWin(plan_);
  }
  void TearDown() override {
    ResetInputStack();
    ResetLoopTools();
    ResetInputGlobals();
    LoopState() = MainLoopState{};
    WindowsFixture::TearDown();
  }
  // A wall input waiting for its second point.
  static void StartWallInput() {
    SetInputState(8);
    SetInputKind(5);
    LoopTools().feedbackMode = 7;
    LoopTools().startPoint = Coord{1, 2};
    LoopTools().cursor = Coord{4, 6};
    LoopState().furtherPointInput = 1;
    ASSERT_TRUE(AddInputListPoint(Coord{1, 2}));
    ASSERT_TRUE(AddInputListPoint(Coord{3, 2}));
  }
};

TEST_F(InputStack, AViewCommandsInputLeavesTheInterruptedInputAsItWas) {
  StartWallInput();
  ASSERT_TRUE(PushInputState(false));
  ResetInputState();
  EXPECT_EQ(GetInputState(), 0);
  EXPECT_EQ(LoopTools().feedbackMode, 0);
  EXPECT_EQ(LoopState().furtherPointInput, 0);
  EXPECT_EQ(InputPointListCount(), 0) << "the view command starts with an empty list";
  // The view command's own input changes what it likes.
  LoopTools().startPoint = Coord{-9, -9};
  LoopState().firstPointInput = 1;
  ASSERT_TRUE(AddInputListPoint(Coord{7, 7}));
  PopInputState(false);
  EXPECT_EQ(InputStackLevel(), 0);
  EXPECT_EQ(GetInputState(), 8);
  EXPECT_EQ(GetInputKind(), 5);
  EXPECT_EQ(LoopTools().feedbackMode, 7);
  EXPECT_DOUBLE_EQ(LoopTools().startPoint.x, 1) << "the first point is kept";
  EXPECT_EQ(LoopState().furtherPointInput, 1);
  EXPECT_EQ(LoopState().firstPointInput, 0);
  ASSERT_EQ(InputPointListCount(), 2);
  EXPECT_DOUBLE_EQ(InputListPoint(2).x, 3);
}

TEST_F(InputStack, AfterTheViewCommandAnInputOfState8SubKind5LosesItsGuideLines) {
  struct Case {
    int16_t state;
    int16_t kind;
    bool cleared;
  };
  const Case cases[] = {{8, 5, true}, {8, 4, false}, {7, 5, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(InitSnapDirLists());
    AddGuideLine(Coord{0, 0}, Coord{1, 1}, nullptr, nullptr, true, false, 0);
    ASSERT_EQ(GuideLineCount(), 1);
    SetInputState(c.state);
    SetInputKind(c.kind);
    ASSERT_TRUE(PushInputState(false));
    ResetInputState();
    PopInputState(false);
    EXPECT_EQ(GuideLineCount(), c.cleared ? 0 : 1) << c.state << " " << c.kind;
    DisposeSnapDirLists();
  }
}

TEST_F(InputStack, RedrawingWithTwoStackedInputsDrawsTheFeedbackOfBoth) {
  StartWallInput();  // rubber line
  ASSERT_TRUE(PushInputState(true));
  ResetInputState();
  LoopTools().feedbackMode = 2;  // a rubber shape, e.g. a zoom rectangle
  LoopState().furtherPointInput = 1;
  ASSERT_TRUE(PushInputState(true));
  ResetInputState();
  LoopTools().feedbackMode = 3;  // the running input draws no rubber band
  ClearStandInCalls();
  ForgetRubber();
  RedrawStackedInputs();
  EXPECT_FALSE(IsRubberShown()) << "no rubber was on the screen: none is drawn";
  const Coord at{1, 1};
  DrawRubberLine(&at, false, true);  // the waiting inputs' rubber on the screen
  RedrawStackedInputs();
  EXPECT_TRUE(IsRubberShown()) << "drawn again after the redraw";
  ForgetRubber();
  EXPECT_EQ(LoopTools().feedbackMode, 3) << "back to the running input";
  EXPECT_EQ(InputStackLevel(), 2);
  PopInputState(true);
  EXPECT_EQ(LoopTools().feedbackMode, 2);
  PopInputState(true);
  EXPECT_EQ(LoopTools().feedbackMode, 7);
  EXPECT_EQ(InputPointListCount(), 2);
}

TEST_F(InputStack, AViewCommandDuringAnotherIsHandedOnOrRefused) {
  EXPECT_TRUE(IsViewCmdAllowed());
  struct Case {
    int16_t busy;
    bool anglePick;
    uint8_t pointInput;
    bool handedOn;
  };
  const Case cases[] = {{1, false, 1, true}, {2, false, 0, false}, {0, true, 1, true}};
  for (const Case& c : cases) {
    LoopState() = MainLoopState{};
    LoopState().menu = 133;
    LoopState().item = 6;
    LoopState().firstPointInput = c.pointInput;
    ViewCmdBusy() = c.busy;
    AnglePickRuns() = c.anglePick;
    tb::ResetSysBeepCount();
    EXPECT_FALSE(IsViewCmdAllowed());
    EXPECT_EQ(LoopState().pendingState, c.handedOn ? kStateMenu : kStateNone) << c.busy;
    EXPECT_EQ(LoopState().pendingItem, c.handedOn ? 6 : 0);
    EXPECT_EQ(LoopState().leave, c.handedOn ? 1 : 0) << "the running point input leaves";
    EXPECT_EQ(tb::GetSysBeepCount(), c.handedOn ? 0 : 1);
  }
  ViewCmdBusy() = 0;
  AnglePickRuns() = false;
}

TEST_F(InputStack, ThePointListIsDrawnInXorWithBreaksBetweenContours) {
  tb::ShowWindow(plan_);
  tb::SelectWindow(plan_);
  tb::SetPort(plan_);
  const tb::Rect area = GetWinDrawRect(plan_, 0);
  tb::EraseRect(&area);
  // Two contours: (20, 20)-(120, 20) and (20, 60)-(120, 60); no line joins them.
  for (tb::Point p : {tb::Point{20, 20}, tb::Point{20, 120}}) ASSERT_TRUE(AddInputListPoint(PtToCoord(p)));
  ASSERT_TRUE(AddInputListPoint(Coord{kInputBreakX, 0}));
  for (tb::Point p : {tb::Point{60, 20}, tb::Point{60, 120}}) ASSERT_TRUE(AddInputListPoint(PtToCoord(p)));
  DrawInputPolyFeedback(plan_, false);
  tb::SetPort(plan_);
  EXPECT_TRUE(tb::GetPixel(70, 20));
  EXPECT_TRUE(tb::GetPixel(70, 60));
  EXPECT_FALSE(tb::GetPixel(120, 40)) << "the break ends the first contour";
  DrawInputPolyFeedback(plan_, true);
  tb::SetPort(plan_);
  EXPECT_FALSE(tb::GetPixel(70, 20)) << "drawn again it is gone";
  EXPECT_FALSE(tb::GetPixel(70, 60));
  InputPolygon().hidden = true;
  DrawInputPolyFeedback(plan_, false);
  tb::SetPort(plan_);
  EXPECT_FALSE(tb::GetPixel(70, 20)) << "a hidden input draws nothing";
}

TEST_F(InputStack, SnapDirectionsFromALine) {
  struct Case {
    Coord end;
    bool ortho;
    double degrees;
  };
  const Case cases[] = {
      {Coord{1, std::tan(M_PI / 6)}, true, 30},     // the direction itself
      {Coord{1, std::tan(M_PI / 6)}, false, 120},   // its perpendicular
      {Coord{-1, -std::tan(M_PI / 9)}, true, 20},   // folded from 200 degrees
  };
  for (const Case& c : cases) {
    DisposeSnapDirLists();
    ASSERT_TRUE(InitSnapDirLists());
    SnapDirPrefs().user2On = 0;
    AddSnapDirFromLine(Coord{0, 0}, c.end, kDirUser2, 0, c.ortho);
    EXPECT_EQ(SnapDirPrefs().user2On, 1) << c.degrees;
    EXPECT_NEAR(SnapDirPrefs().user2Deg, c.degrees, 1e-9);
    EXPECT_GE(FindSnapDir(c.degrees / 57.29577951308232), 0) << c.degrees;
  }
  // A direction that is there already is not added again.
  const int16_t count = SnapDirCount();
  SnapDirPrefs().user2On = 0;
  AddSnapDirFromLine(Coord{0, 0}, Coord{1, std::tan(M_PI / 9)}, kDirUser2, 0, true);  // 20 degrees again
  EXPECT_EQ(SnapDirCount(), count);
  EXPECT_EQ(SnapDirPrefs().user2On, 0);
  DisposeSnapDirLists();
}

// The marquee tool's marquee left on the plan (its point input over, so not noted as being dragged):
// a view command's push takes its pixels away, the pop draws it again.
TEST_F(InputStack, AMarqueeLeftDrawnIsHiddenForTheViewCommandAndShownAfterIt) {
  tb::ShowWindow(plan_);
  tb::SelectWindow(plan_);
  tb::SetPort(plan_);
  StartInputFeedback();  // the marching ants' patterns, as the tools' start-up loads them
  SetToolCode(2);
  GetLiveView().toolCode = 2;
  const tb::Point a{40, 40}, b{90, 140};
  MarqueeRec& m = CurMarquee();
  m.area.empty = 0;
  m.area.kind = 1;
  m.area.box = Box{std::fmin(PtToCoord(a).x, PtToCoord(b).x), std::fmin(PtToCoord(a).y, PtToCoord(b).y),
                   std::fmax(PtToCoord(a).x, PtToCoord(b).x), std::fmax(PtToCoord(a).y, PtToCoord(b).y)};
  m.shown = 0;
  const tb::Point edge = CoordToPt(Coord{m.area.box.xMin, (m.area.box.yMin + m.area.box.yMax) / 2});
  int64_t before = 0;
  for (int16_t dv = -8; dv <= 8; ++dv) before += tb::GetPixel(edge.h, static_cast<int16_t>(edge.v + dv)) ? 1 : 0;
  EnableMarquee(true);
  ShowMarquee();
  ASSERT_TRUE(IsMarqueeShown());
  auto ink = [&] {
    tb::SetPort(plan_);
    int64_t n = 0;
    for (int16_t dv = -8; dv <= 8; ++dv) n += tb::GetPixel(edge.h, static_cast<int16_t>(edge.v + dv)) ? 1 : 0;
    return n;
  };
  const int64_t shown = ink();
  ASSERT_NE(shown, before) << "the marquee's edge is on the screen";
  ASSERT_TRUE(PushInputState(false));
  EXPECT_FALSE(IsMarqueeShown());
  EXPECT_EQ(ink(), before) << "hidden for the view command";
  ResetInputState();
  PopInputState(false);
  EXPECT_TRUE(IsMarqueeShown());
  EXPECT_EQ(ink(), shown) << "and drawn again after it";
  HideMarquee();
  EnableMarquee(false);
  ResetMarquee();
}

// The feedback shown from another port: drawn in the window's port, only inside its drawing area
// (a marquee reaching under the scroll bar leaves the bar alone), the caller's port and clip kept.
TEST_F(InputStack, FeedbackInAWindowIsClippedToItsContentAndLeavesThePortAsItWas) {
  tb::ShowWindow(plan_);
  tb::SelectWindow(plan_);
  tb::SetPort(plan_);
  StartInputFeedback();
  SetToolCode(2);
  GetLiveView().toolCode = 2;
  const tb::Rect draw = GetWinDrawRect(plan_, 20);
  const tb::Point a{40, 40};
  const tb::Point b{static_cast<int16_t>(draw.bottom + 30), static_cast<int16_t>(draw.right - 60)};
  MarqueeRec& m = CurMarquee();
  m.area.empty = 0;
  m.area.kind = 1;
  m.area.box = Box{std::fmin(PtToCoord(a).x, PtToCoord(b).x), std::fmin(PtToCoord(a).y, PtToCoord(b).y),
                   std::fmax(PtToCoord(a).x, PtToCoord(b).x), std::fmax(PtToCoord(a).y, PtToCoord(b).y)};
  m.shown = 0;
  auto column = [&](int16_t h, int16_t from, int16_t to) {
    tb::SetPort(plan_);
    int64_t n = 0;
    for (int16_t v = from; v < to; ++v) n += tb::GetPixel(h, v) ? 1 : 0;
    return n;
  };
  // The marquee's left edge, inside the drawing area and below it.
  const int16_t edge = CoordToPt(Coord{m.area.box.xMin, 0}).h;
  const int64_t inBefore = column(edge, 60, static_cast<int16_t>(draw.bottom - 5));
  const int64_t outBefore = column(edge, draw.bottom, static_cast<int16_t>(draw.bottom + 20));
  EnableMarquee(true);
  tb::GrafPort other{};
  tb::OpenPort(&other);
  const tb::Rect small{0, 0, 5, 5};
  tb::ClipRect(&small);
  SetFeedbackInWin(plan_, false, true);
  tb::GrafPtr now = nullptr;
  tb::GetPort(&now);
  EXPECT_EQ(now, &other) << "the caller's port again";
  EXPECT_EQ((*other.clipRgn)->rgnBBox.right, 5) << "and its clip";
  EXPECT_TRUE(IsMarqueeShown());
  EXPECT_NE(column(edge, 60, static_cast<int16_t>(draw.bottom - 5)), inBefore) << "drawn in the window";
  EXPECT_EQ(column(edge, draw.bottom, static_cast<int16_t>(draw.bottom + 20)), outBefore) << "not below its drawing area";
  tb::SetPort(&other);
  SetFeedbackInWin(plan_, false, false);
  EXPECT_FALSE(IsMarqueeShown());
  EXPECT_EQ(column(edge, 60, static_cast<int16_t>(draw.bottom - 5)), inBefore) << "hidden again";
  tb::SetPort(plan_);
  tb::ClosePort(&other);
  EnableMarquee(false);
  ResetMarquee();
}

}  // namespace

}  // namespace input_stack_test
