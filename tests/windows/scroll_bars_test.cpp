// Scroll bars of plan-type windows (the scroll area around the extent, the thumbs, scrolling by the
// arrows, pages and the thumb with the scripted mouse), the bottom bar's layout and the bars of
// image windows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/plan_db.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/regions.h"
#include "windows/scroll_bars.h"
#include "windows/windows_fixture.h"
#include "windows/zoom_display.h"

namespace scroll_bars_test {

namespace {

class ScrollBars : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    ResetScrollBars();
    tb::SetPort(plan_);
    tb::ShowWindow(plan_);
    for (int16_t slot = 0; slot < 8; ++slot) {
      if (GetWinControl(plan_, slot) != nullptr) tb::HiliteControl(GetWinControl(plan_, slot), 0);
    }
    // The extent is entry 0 of the history; nothing drawn yet.
    GetLiveView().zoomHist[0] = kExtent;
    DrawnBoxValid() = 0;
  }
  void TearDown() override {
    ResetScrollBars();
    WindowsFixture::TearDown();
    tb::StopHeadless();
  }
  static int16_t Value(tb::WindowPtr w, int16_t slot) { return tb::GetControlValue(GetWinControl(w, slot)); }
  static Box& Area() { return GetViewRects()[1]; }

  // A local point of the window as a global one.
  tb::Point G(tb::WindowPtr w, tb::Point local) {
    tb::SetPort(w);
    tb::LocalToGlobal(&local);
    return local;
  }
  // Presses at a local point (held for the ticks given), releases, and tracks the click.
  int16_t Click(tb::Point local, int32_t holdPolls, const std::vector<tb::Point>& path = {}) {
    tb::ScriptMouseMove(G(plan_, local));
    tb::ScriptMouseDown();
    for (int32_t i = 0; i < holdPolls; ++i) tb::ScriptMouseMove(G(plan_, local));
    for (const tb::Point& p : path) tb::ScriptMouseMove(G(plan_, p));
    tb::ScriptMouseUp();
    tb::EventRecord e;
    while (!tb::GetNextEvent(tb::mDownMask, &e)) {
    }
    tb::Point at = e.where;
    tb::SetPort(plan_);
    tb::GlobalToLocal(&at);
    const int16_t result = TrackWinControls(plan_, at);
    tb::FlushEvents(tb::everyEvent, 0);
    return result;
  }
  tb::Point PartPoint(int16_t slot, int16_t part) {
    tb::Rect r{};
    EXPECT_TRUE(tb::GetControlPartRect(GetWinControl(plan_, slot), part, &r));
    return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  }

  static constexpr Box kExtent{0.0, 0.0, 30.0, 20.0};
};

TEST_F(ScrollBars, ShownExtentGetsAThirdAroundAndThumbsInTheMiddle) {
  const Box shown = kExtent;
  SetScrollBars(&shown, plan_);
  EXPECT_DOUBLE_EQ(Area().xMin, -10.0);
  EXPECT_DOUBLE_EQ(Area().xMax, 40.0);
  EXPECT_NEAR(Area().yMin, -20.0 / 3, 1e-12);
  EXPECT_NEAR(Area().yMax, 20.0 + 20.0 / 3, 1e-12);
  EXPECT_EQ(Value(plan_, kVertBarSlot), 10000);
  EXPECT_EQ(Value(plan_, kHorzBarSlot), 10000);
  // The drawn box widens the extent when it is valid.
  DrawnBox() = Box{-30.0, 0.0, 30.0, 20.0};
  DrawnBoxValid() = 1;
  SetScrollBars(&shown, plan_);
  EXPECT_DOUBLE_EQ(Area().xMin, -40.0);
  EXPECT_GT(Value(plan_, kHorzBarSlot), 10000);
}

TEST_F(ScrollBars, AViewStickingOutMakesTheLargerExcessAMargin) {
  // The grown extent runs from -h/3 to 20 + h/3 on y (h the view's height).
  struct Case {
    double below;  // how far the view sticks out of the grown extent below (negative: inside)
    double above;
    double areaMin;  // expected, relative to the view's bottom
    double areaMax;  // relative to the view's top
  };
  const Case cases[] = {
      {2, 5, -5, 0},   // out on both sides, more above: the area ends at the view's top
      {5, 2, 0, 5},    // more below: the area starts at the view's bottom
      {3, -1, 0, 4},   // out only below: the far side grows by the excess
      {-1, 3, -4, 0},  // out only above
  };
  for (const Case& c : cases) {
    ResetScrollBars();
    GetPlanZoomRec(plan_)->lastWidth = -1;  // force the area to be built again
    // The view's height h fixes the grown extent; solve for its bottom and top.
    // bottom = -h/3 - below, top = 20 + h/3 + above, h = top - bottom => h = 3 * (20 + above + below).
    const double h = 3.0 * (20.0 + c.above + c.below);
    const double bottom = -h / 3 - c.below;
    const Box shown{0.0, bottom, 30.0, bottom + h};
    SetScrollBars(&shown, plan_);
    EXPECT_NEAR(Area().yMin - shown.yMin, c.areaMin, 1e-9) << c.below << " " << c.above;
    EXPECT_NEAR(Area().yMax - shown.yMax, c.areaMax, 1e-9) << c.below << " " << c.above;
    EXPECT_GE(Value(plan_, kVertBarSlot), 0);
    EXPECT_LE(Value(plan_, kVertBarSlot), kScrollBarMax);
  }
}

TEST_F(ScrollBars, AViewFillingTheAreaExactlyGetsAFifthMore) {
  // A view exactly as high as the grown extent (h = 20 + 2h/3, so h = 60) is the area itself: it grows.
  const Box shown{0.0, -20.0, 30.0, 40.0};
  SetScrollBars(&shown, plan_);
  EXPECT_NEAR(Area().yMin, -20.0 - 12.0, 1e-9);
  EXPECT_NEAR(Area().yMax, 40.0 + 12.0, 1e-9);
  EXPECT_EQ(Value(plan_, kVertBarSlot), 10000);
}

TEST_F(ScrollBars, AnUnchangedViewKeepsTheAreaAndTheThumbs) {
  const Box shown{5.0, 5.0, 15.0, 12.0};
  SetScrollBars(&shown, plan_);
  const Box area = Area();
  const int16_t v = Value(plan_, kVertBarSlot), hz = Value(plan_, kHorzBarSlot);
  // A move inside the area keeps the area; only the thumbs follow.
  const Box moved{6.0, 5.0, 16.0, 12.0};
  SetScrollBars(&moved, plan_);
  EXPECT_DOUBLE_EQ(Area().xMin, area.xMin);
  EXPECT_DOUBLE_EQ(Area().xMax, area.xMax);
  EXPECT_EQ(Value(plan_, kVertBarSlot), v);
  EXPECT_GT(Value(plan_, kHorzBarSlot), hz);
  // A new extent rebuilds it.
  GetLiveView().zoomHist[0] = Box{0.0, 0.0, 60.0, 20.0};
  SetScrollBars(&moved, plan_);
  EXPECT_GT(Area().xMax, area.xMax);
}

TEST_F(ScrollBars, ButtonsOfTheBottomBarGiveTheirCodes) {
  tb::ControlHandle zoom = GetWinControl(plan_, kZoomButtonSlot);
  ASSERT_NE(zoom, nullptr);
  struct Case {
    int16_t slot;
    int16_t value;
    int16_t code;
  };
  const Case cases[] = {{kZoomButtonSlot, 1, 14}, {kZoomButtonSlot, 2, 15}, {kZoomButtonSlot, 3, 13},
                        {kScaleCtlSlot, 1, 18},   {kZoomCtlSlot, 1, 20},    {kBarExtraSlot, 1, 19}};
  for (const Case& c : cases) {
    tb::ControlHandle ctl = GetWinControl(plan_, c.slot);
    ASSERT_NE(ctl, nullptr) << c.slot;
    tb::SetControlValue(ctl, c.value);
    EXPECT_EQ(Click(PartPoint(c.slot, tb::inButton), 1), c.code) << c.slot << " " << c.value;
  }
  // Released outside: nothing.
  const tb::Point at = PartPoint(kScaleCtlSlot, tb::inButton);
  EXPECT_EQ(Click(at, 1, {tb::Point{static_cast<int16_t>(at.v - 100), at.h}}), 0);
}

TEST_F(ScrollBars, ArrowsScrollThePixelsAndCollectTheUncoveredStrip) {
  const Box shown{5.0, 5.0, 15.0, 12.0};
  SetShownRect(shown);
  SetCurWin(plan_);
  SetScrollBars(&shown, plan_);
  const int16_t before = Value(plan_, kVertBarSlot);
  const tb::Rect area = GetWinDrawRect(plan_, 0);
  const double perPixel = (shown.yMax - shown.yMin) / (area.bottom - area.top);
  EXPECT_EQ(Click(PartPoint(kVertBarSlot, tb::inDownButton), 0), 16);
  // One action at the press and one at the release poll: two steps of 10 pixels down.
  const double moved = shown.yMin - ScrollTarget().yMin;
  EXPECT_GT(moved, 0.0);
  EXPECT_NEAR(std::remainder(moved / perPixel, 10.0), 0.0, 1e-6) << "whole arrow steps";
  EXPECT_NEAR(ScrollTarget().yMax - ScrollTarget().yMin, shown.yMax - shown.yMin, 1e-12) << "size kept";
  EXPECT_GT(Value(plan_, kVertBarSlot), before);
  ASSERT_NE(ScrollUpdateRgn(), nullptr);
  const tb::Rect strip = (*ScrollUpdateRgn())->rgnBBox;
  EXPECT_EQ(strip.bottom, area.bottom) << "the strip uncovered at the bottom";
  EXPECT_EQ(strip.bottom - strip.top, static_cast<int16_t>(std::lround(moved / perPixel)));
  EXPECT_EQ(NestedScrollCount(), 1);
}

TEST_F(ScrollBars, HoldingTheUpArrowAtTheTopMovesBeyondTheDrawingOnlyWhenItStartedThere) {
  SetCurWin(plan_);
  // A view at the very top of its area: the thumb stands at 0.
  const Box shown{5.0, 5.0, 15.0, 12.0};
  SetShownRect(shown);
  SetScrollBars(&shown, plan_);
  Area().yMax = shown.yMax;
  tb::SetControlValue(GetWinControl(plan_, kVertBarSlot), 0);
  const Box area = Area();
  EXPECT_EQ(Click(PartPoint(kVertBarSlot, tb::inUpButton), 3), 16);
  EXPECT_GT(Area().yMax, area.yMax) << "the area grew";
  EXPECT_DOUBLE_EQ(ScrollTarget().yMax, Area().yMax) << "the view against the grown edge";
  EXPECT_EQ(Value(plan_, kVertBarSlot), 0);

  // A press that starts lower only reaches the top and stops there.
  ResetScrollBars();
  const Box lower{5.0, 4.0, 15.0, 11.0};
  SetShownRect(lower);
  GetPlanZoomRec(plan_)->lastWidth = -1;
  SetScrollBars(&lower, plan_);
  const double top = Area().yMax;
  EXPECT_EQ(Click(PartPoint(kVertBarSlot, tb::inUpButton), 200), 16);
  EXPECT_NEAR(ScrollTarget().yMax, top, 1e-12) << "stopped at the area's edge";
  EXPECT_DOUBLE_EQ(Area().yMax, top);
  EXPECT_EQ(Value(plan_, kVertBarSlot), 0);
}

TEST_F(ScrollBars, APageStepPastTheEndIsShortenedToTheEdge) {
  SetCurWin(plan_);
  const Box shown{5.0, 5.0, 15.0, 12.0};
  SetShownRect(shown);
  SetScrollBars(&shown, plan_);
  // Only a little room is left to the right: one page would carry the thumb past its end.
  Area().xMax = shown.xMax + 0.5;
  tb::SetControlValue(GetWinControl(plan_, kHorzBarSlot), kScrollBarMax / 2);
  const tb::Rect bar = (*GetWinControl(plan_, kHorzBarSlot))->contrlRect;
  const tb::Point page{static_cast<int16_t>((bar.top + bar.bottom) / 2), static_cast<int16_t>(bar.right - 20)};
  EXPECT_EQ(Click(page, 0), 17);
  EXPECT_DOUBLE_EQ(ScrollTarget().xMax, Area().xMax) << "placed against the edge";
  EXPECT_EQ(Value(plan_, kHorzBarSlot), kScrollBarMax);
}

TEST_F(ScrollBars, AThumbDragSetsTheTargetAcrossTheArea) {
  SetCurWin(plan_);
  const Box shown{5.0, 5.0, 15.0, 12.0};
  SetShownRect(shown);
  SetScrollBars(&shown, plan_);
  const tb::Point thumb = PartPoint(kHorzBarSlot, tb::inThumb);
  const int16_t result = Click(thumb, 0, {tb::Point{thumb.v, static_cast<int16_t>(thumb.h + 60)}});
  EXPECT_EQ(result, 17);
  const double p = Value(plan_, kHorzBarSlot);
  const Box& s = Area();
  EXPECT_NEAR(ScrollTarget().xMin, s.xMin + (s.xMax - s.xMin - 10.0) * p * 0.00005, 1e-9);
  EXPECT_NEAR(ScrollTarget().xMax - ScrollTarget().xMin, 10.0, 1e-12);
  EXPECT_EQ(ScrollUpdateRgn(), nullptr) << "a thumb drag redraws the whole window";
  // A thumb let go where it was changes nothing.
  const Box target = ScrollTarget();
  ResetScrollBars();
  const tb::Point again = PartPoint(kHorzBarSlot, tb::inThumb);
  SetShownRect(target);
  EXPECT_EQ(Click(again, 0), 0);
  EXPECT_EQ(NestedScrollCount(), 0);
}

TEST_F(ScrollBars, NarrowWindowsDropBottomControlsFromTheHighestSlot) {
  const int16_t room = 100;  // kept for the horizontal bar in drawing windows
  int32_t total = 0;
  std::vector<int16_t> slots;
  for (int16_t slot : {2, 3, 4, 5}) {
    tb::ControlHandle c = GetWinControl(plan_, slot);
    ASSERT_NE(c, nullptr);
    total += (*c)->contrlRect.right - (*c)->contrlRect.left;
  }
  struct Case {
    int32_t width;
    int16_t shownFrom;  // the slots from 2 up to this one are shown
  };
  const int16_t w5 = static_cast<int16_t>((*GetWinControl(plan_, 5))->contrlRect.right - (*GetWinControl(plan_, 5))->contrlRect.left);
  const Case cases[] = {{total + room + 50, 5}, {total + room - 1, 4}, {total + room - w5, 4}, {total - w5 + room - 1, 3}};
  for (const Case& c : cases) {
    tb::SizeWindow(plan_, static_cast<int16_t>(c.width), 300, tb::kFalse);
    ASSERT_TRUE(LayoutWinBars(plan_, 1));
    const tb::Rect port = plan_->portRect;
    for (int16_t slot : {2, 3, 4, 5}) {
      tb::ControlHandle ctl = GetWinControl(plan_, slot);
      const bool shown = slot <= c.shownFrom;
      EXPECT_EQ((*ctl)->contrlVis != 0, shown) << c.width << " slot " << slot;
      EXPECT_EQ((*ctl)->contrlRect.top, shown ? port.bottom - 15 : port.bottom + 10) << c.width << " slot " << slot;
    }
    tb::ControlHandle h = GetWinControl(plan_, kHorzBarSlot);
    EXPECT_GE((*h)->contrlRect.right - (*h)->contrlRect.left, room - 15) << c.width;
    EXPECT_EQ((*h)->contrlRect.right, port.right - 14);
    EXPECT_EQ((*GetWinControl(plan_, kVertBarSlot))->contrlRect.left, port.right - 15);
  }
  // The last slot stands leftmost.
  tb::SizeWindow(plan_, 900, 300, tb::kFalse);
  ASSERT_TRUE(LayoutWinBars(plan_, 1));
  EXPECT_LT((*GetWinControl(plan_, 5))->contrlRect.left, (*GetWinControl(plan_, 2))->contrlRect.left);
  EXPECT_FALSE(GetWinControl(plan_, kOptionPopupSlot) != nullptr && (*GetWinControl(plan_, kOptionPopupSlot))->contrlVis);
}

TEST_F(ScrollBars, ImageWindowBarsRunOverThePictureBeyondTheWindow) {
  struct Case {
    tb::Rect pict;
    int16_t vmax;
    int16_t hmax;
  };
  const tb::Rect frame{100, 100, 400, 500};  // content 385 x 285 after the bars
  const Case cases[] = {{tb::Rect{0, 0, 100, 100}, 0, 0}, {tb::Rect{0, 0, 405, 585}, 120, 200}, {tb::Rect{0, 0, 0, 0}, 0, 0}};
  for (const Case& c : cases) {
    tb::WindowPtr w = CreateWin(&frame, "i", "i", tb::zoomDocProc, nullptr, 31, 0, &c.pict, 0, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(tb::GetControlMaximum(GetWinControl(w, kVertBarSlot)), c.vmax);
    EXPECT_EQ(tb::GetControlMaximum(GetWinControl(w, kHorzBarSlot)), c.hmax);
    if (c.vmax > 0) {
      // A window made larger than what is left of the picture brings the value back to the maximum.
      tb::SetControlValue(GetWinControl(w, kVertBarSlot), c.vmax);
      tb::SizeWindow(w, 400, 400, tb::kFalse);
      ResizeWinByClass(w, 4);
      EXPECT_EQ(tb::GetControlMaximum(GetWinControl(w, kVertBarSlot)), 405 - 385);
      EXPECT_EQ(Value(w, kVertBarSlot), 405 - 385);
    }
    DisposeWin(w);
  }
}

}  // namespace

}  // namespace scroll_bars_test
