// The bottom bar's read-outs: scale texts (standard scales from the national menu), the zoom
// percentage and its formats, the scale control's rebuild on a unit change, picture windows' size box
// and the rendering time that makes a rendering window count as changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/number_texts.h"
#include "database/plan_db.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/misc.h"
#include "windows/windows_fixture.h"
#include "windows/zoom_display.h"

namespace zoom_display_test {

namespace {

// Checks the texts that plan and picture windows show in their controls, and the zoom records and
// rendering time behind them. Most tests call an update routine and then read the control's title
// back through Title, comparing it with a literal, a formatted number or an item of the scale
// menu. The routines skip a title when its numbers have not changed, so the order of calls within
// a test matters. The drawing scale and the render clock are global, and tests set them before
// relying on them.
class ZoomDisplay : public WindowsFixture {
 protected:
  static std::string Title(tb::ControlHandle c) {
    char text[256] = {};
    tb::getcontroltitle(c, text);
    return text;
  }
  static std::string MenuItem(int16_t item) {
    char text[256] = {};
    GetResMenuItemText(1956, item, text);
    return text;
  }
};

TEST_F(ZoomDisplay, StandardScalesTakeTheirMenuItemOthersTheRatio) {
  struct Case {
    int32_t scale;
    int16_t item;  // 0: the "1:N" text
  };
  // 192 stands before 120 in the menu.
  const Case cases[] = {{4, 2}, {96, 10}, {192, 11}, {120, 12}, {1920, 19}, {250, 0}, {100, 0}, {1, 0}};
  for (const Case& c : cases) {
    char text[256] = {};
    SetScalePopup(c.scale, text);
    if (c.item == 0) {
      EXPECT_EQ(std::string(text), "1:" + std::to_string(c.scale));
    } else {
      // Without this check a missing menu would go unnoticed, since two empty texts compare equal.
      EXPECT_FALSE(MenuItem(c.item).empty()) << c.item;
      EXPECT_EQ(std::string(text), MenuItem(c.item)) << c.scale;
    }
  }
  // The two items must differ, or a mix-up of 192 and 120 would pass the loop above.
  EXPECT_NE(MenuItem(11), MenuItem(12));
  EXPECT_TRUE(MenuItem(40).empty()) << "an item past the menu's end";
  // The buffer starts with a text so that the empty result proves it was written.
  char text[256] = "x";
  GetResMenuItemText(31999, 1, text);
  EXPECT_STREQ(text, "") << "a missing menu gives an empty text";
}

TEST_F(ZoomDisplay, ZoomPercentFormatsBySize) {
  struct Case {
    float zoom;
    const char* text;
  };
  // The texts here stay within 8 characters: as the number grows it loses its decimals, then the
  // space before the sign, and at 2000000 the sign itself.
  const Case cases[] = {
      {0.05f, "0.0500 %"},   {0.5f, "0.50 %"},      {5.0f, " 5.0 %"},        {250.0f, "   250 %"},
      {99999.0f, " 99999 %"}, {250000.0f, "250000%"}, {2000000.0f, " 2000000"},
  };
  for (const Case& c : cases) {
    char text[32] = {};
    FormatZoomPercent(c.zoom, text);
    EXPECT_STREQ(text, c.text) << c.zoom;
  }
}

TEST_F(ZoomDisplay, ZoomFollowsTheShownRectangleAndTheScale) {
  PlanZoomRec* z = GetPlanZoomRec(plan_);
  ASSERT_NE(z, nullptr);
  // -1 marks a zoom that has not been worked out yet.
  EXPECT_EQ(z->zoom, -1.0f) << "no zoom before the first redraw";
  tb::ControlHandle ctl = GetWinControl(plan_, kZoomCtlSlot);
  ASSERT_NE(ctl, nullptr);
  CurDrawScale() = DrawScaleRec{100, 0.1};
  // 960 pixels of the screen are 0.254 m of paper: at 1:100 that is 25.4 m of the model at 100 %.
  const tb::Rect pixels{0, 0, 600, 960};
  const double paper = 960 * GetScreenPixelSize();
  struct Case {
    double modelWidth;
    int32_t scale;
    double zoom;
  };
  // The percentage is 100 * paper * scale / model width. With 0.254 m of paper at 1:100, a model
  // width of 12.7 m gives 25.4 / 12.7, or 200 %; doubling the scale for the same width doubles it
  // too.
  const Case cases[] = {{paper * 100, 100, 100.0}, {paper * 50, 100, 200.0}, {paper * 100, 200, 200.0},
                        {paper * 400, 100, 25.0}};
  for (const Case& c : cases) {
    // The two fields go together: the factor is the denominator divided by 1000, so 1:200 has 0.2.
    CurDrawScale() = DrawScaleRec{c.scale, c.scale * 0.001};
    const Box model{0, 0, c.modelWidth, c.modelWidth * 0.6};
    UpdZoomFromRect(&pixels, &model, plan_);
    EXPECT_NEAR(GetPlanZoomRec(plan_)->zoom, c.zoom, 1e-3) << c.modelWidth;
    char expected[32];
    FormatZoomPercent(GetPlanZoomRec(plan_)->zoom, expected);
    EXPECT_EQ(Title(ctl), expected);
  }
  // A rectangle of no width shows the largest percentage instead of dividing by zero.
  const Box flat{5, 5, 5, 9};
  // xMin and xMax are both 5, so the model width is 0 and the result is the cap of 32000.
  UpdZoomFromRect(&pixels, &flat, plan_);
  EXPECT_EQ(GetPlanZoomRec(plan_)->zoom, 32000.0f);
  // An unchanged percentage leaves the title alone.
  tb::setcontroltitle(ctl, "marker");
  // 32000 is already the recorded zoom, so the marker survives; a rewritten title would have
  // replaced it.
  ShowZoomPercent(plan_, 32000.0f);
  EXPECT_EQ(Title(ctl), "marker");
}

TEST_F(ZoomDisplay, TheScaleControlIsRebuiltForAnotherUnitStyle) {
  CurDrawScale() = DrawScaleRec{192, 0.192};
  tb::ControlHandle old = GetWinControl(plan_, kScaleCtlSlot);
  ASSERT_NE(old, nullptr);
  // The width is read now because a rebuild may replace the control. For the same reason the
  // handle is taken from its slot again after each update.
  const int16_t oldWidth = static_cast<int16_t>((*old)->contrlRect.right - (*old)->contrlRect.left);
  tb::HiliteControl(old, 0);
  UpdScaleControl(plan_, 1);
  tb::ControlHandle metric = GetWinControl(plan_, kScaleCtlSlot);
  EXPECT_EQ(Title(metric), "1:192");
  EXPECT_EQ(GetPlanZoomRec(plan_)->scaleShown, 192);

  UpdScaleControl(plan_, 6);
  tb::ControlHandle imperial = GetWinControl(plan_, kScaleCtlSlot);
  ASSERT_NE(imperial, nullptr);
  EXPECT_TRUE(tb::IsValidControl(imperial));
  EXPECT_EQ(Title(imperial), MenuItem(11)) << "1:192 in the imperial style is menu item 11";
  EXPECT_EQ((*imperial)->contrlHilite, 0) << "the highlight of the old control is kept";
  EXPECT_NE((*imperial)->contrlRect.right - (*imperial)->contrlRect.left, oldWidth) << "made from the wider template";
  EXPECT_EQ(GetPlanZoomRec(plan_)->scaleStyleBuilt, 6);

  // A scale that is not a standard one in the imperial style is shown as a ratio.
  SetWinsScale(20, 250, 6);
  // A new scale reaches the global drawing scale as well as the control, with the factor following
  // as 250 / 1000.
  EXPECT_EQ(CurDrawScale().denom, 250);
  EXPECT_DOUBLE_EQ(CurDrawScale().factor, 0.25);
  EXPECT_EQ(Title(GetWinControl(plan_, kScaleCtlSlot)), "1:250");
  // A scale of 0 keeps the window's scale.
  SetWinsScale(20, 0, 1);
  EXPECT_EQ(CurDrawScale().denom, 250);
  EXPECT_EQ(Title(GetWinControl(plan_, kScaleCtlSlot)), "1:250");
}

TEST_F(ZoomDisplay, ZoomRecordsByKind) {
  struct Case {
    int16_t kind;
    bool plan;
    bool pict;
  };
  const Case cases[] = {{20, true, false}, {30, false, true}, {31, false, true}, {27, false, false}};
  for (const Case& c : cases) {
    const tb::Rect r{100, 100, 400, 500};
    // Kind 20 uses the fixture's plan window; the other kinds get a window of their own.
    tb::WindowPtr w = c.kind == 20 ? plan_ : CreateWin(&r, "w", "w", tb::zoomDocProc, nullptr, c.kind, 0, &r, 0, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetPlanZoomRec(w) != nullptr, c.plan) << c.kind;
    EXPECT_EQ(GetPictZoomRec(w) != nullptr, c.pict) << c.kind;
    if (c.plan) {
      // A new plan record takes its scale style from the working length unit.
      EXPECT_EQ(GetPlanZoomRec(w)->scaleStyle, GetWorkingUnits().lengthUnit);
    }
  }
  EXPECT_EQ(NewWinZoomRec(20, nullptr), 0) << "nothing for no window";
}

TEST_F(ZoomDisplay, PictureWindowsShowTheirSizeOrThePixelUnderThePoint) {
  const tb::Rect frame{100, 100, 400, 500};
  const tb::Rect pict{0, 0, 240, 320};
  tb::WindowPtr w = CreateWin(&frame, "p", "p", tb::zoomDocProc, nullptr, 30, 0, &pict, 0, nullptr);
  ASSERT_NE(w, nullptr);
  tb::ControlHandle box = GetWinControl(w, kZoomButtonSlot);
  ASSERT_NE(box, nullptr);
  tb::Rect view{}, got{};
  GetPictWinRects(w, &view, &got);
  EXPECT_EQ(got, (tb::Rect{0, 0, 240, 320}));
  ShowPictWinSize(w);
  // The title gives width before height, while the rectangle lists bottom 240 before right 320.
  EXPECT_EQ(Title(box), "320x240");
  ShowPictPixelInfo(w, 30, 40, false);
  EXPECT_EQ(Title(box), "30x40");
  ShowPictPixelInfo(w, 3000, 40, false);
  EXPECT_EQ(Title(box), "320x240") << "outside the view: the picture's size";
  tb::setcontroltitle(box, "marker");
  // These are the numbers the call above has just shown, so this one must leave the marker in
  // place.
  SetPictSizeText(w, 320, 240);
  EXPECT_EQ(Title(box), "marker") << "unchanged numbers are not shown again";

  // The view is at least the minimum window size less the bars, and wider for kind 30.
  const tb::Rect tiny{0, 0, 10, 10};
  // The picture's rectangle comes back as given, 10 by 10, while the view is widened to its
  // minimum.
  SetPictWinRects(w, &tiny, &tiny);
  GetPictWinRects(w, &view, &got);
  EXPECT_EQ(got, tiny);
  EXPECT_GE(view.right, 106);
  EXPECT_GE(view.bottom, 10);
}

TEST_F(ZoomDisplay, RenderingTimeMakesTheWindowChangedAfterFiveMinutes) {
  const tb::Rect frame{100, 100, 400, 500};
  tb::WindowPtr w = CreateWin(&frame, "r", "r", tb::zoomDocProc, nullptr, 30, 0, &frame, 0, nullptr);
  ASSERT_NE(w, nullptr);
  // The flag is set once at the start, so from here on only the rendering time decides the answer.
  SetWinChanged(w, true);
  SetRenderClockStart(0);
  MarkRenderTime(w);
  EXPECT_EQ(GetRenderSeconds(w), 0) << "nothing without a start tick";
  EXPECT_FALSE(IsWinChanged(w));
  struct Case {
    uint32_t ticks;  // since the rendering started
    int32_t seconds;
    bool changed;
  };
  // 60 ticks make a second and the remainder is dropped: 18059 ticks are still 300 seconds, 18060
  // are 301 and pass the limit.
  const Case cases[] = {{59, 0, false}, {60 * 300, 300, false}, {60 * 300 + 59, 300, false}, {60 * 301, 301, true}};
  for (const Case& c : cases) {
    // The virtual clock starts at 1000 because a start tick of 0 means that no rendering is being
    // timed.
    tb::SetVirtualTicks(true, 1000);
    SetRenderClockStart(tb::TickCount());
    tb::AdvanceTicks(c.ticks);
    SetRenderSeconds(w);
    EXPECT_EQ(GetRenderSeconds(w), c.seconds) << c.ticks;
    EXPECT_EQ(IsWinChanged(w), c.changed) << c.ticks;
  }
  const uint32_t now = tb::TickCount();
  tb::SetVirtualTicks(false);
  SetRenderClockStart(now - 1);
  MarkRenderTime(w);
  EXPECT_EQ(GetRenderSeconds(w), 301);
  // Back to no start tick, so that the global clock does not time a rendering in a later test.
  SetRenderClockStart(0);
}

}  // namespace

}  // namespace zoom_display_test
