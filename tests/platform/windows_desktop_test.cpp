// The desktop of several screens, the screen resolution, the frame metrics and the emulation's
// text angle and full-screen registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/backend/framebuffer.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/system_info.h"

namespace windows_desktop_test {

namespace {

using qdtest::R;

// Checks the desktop built from several screens, the fixed metrics, the full-screen record and
// turned text. The desktop test starts a main screen, adds others around it, probes the gray
// region by points and takes the extra screens away again. The text test draws into an offscreen
// world and judges the result by pen position and by where ink lies.
TEST(Desktop, GrayRegionCoversEveryScreen) {
  ASSERT_TRUE(tb::StartScreen(640, 480));
  ASSERT_TRUE(tb::AddScreen(R(640, 0, 1440, 600), 8));
  ASSERT_TRUE(tb::AddScreen(R(-320, 100, 0, 340), 16));
  EXPECT_FALSE(tb::AddScreen(R(0, 0, 0, 10), 32)) << "an empty place";
  EXPECT_FALSE(tb::AddScreen(R(0, 0, 10, 10), 12)) << "an unknown depth";
  int screens = 0;
  int16_t deepest = 0;
  for (tb::GDHandle gd = tb::GetDeviceList(); gd != nullptr; gd = tb::GetNextDevice(gd)) {
    ++screens;
    deepest = std::max(deepest, (*(*gd)->gdPMap)->pixelSize);
  }
  // The main screen and the two accepted ones; the refused places must leave no device in the
  // list.
  EXPECT_EQ(screens, 3);
  // Comes from the main screen, as the added ones are 8 and 16 deep.
  EXPECT_EQ(deepest, 32);
  tb::RgnHandle gray = tb::GetGrayRgn();
  ASSERT_NE(gray, nullptr);
  EXPECT_TRUE(tb::PtInRgn(tb::Point{10, 10}, gray));
  EXPECT_TRUE(tb::PtInRgn(tb::Point{550, 1000}, gray)) << "the second screen";
  EXPECT_TRUE(tb::PtInRgn(tb::Point{200, -100}, gray)) << "the screen left of the main one";
  // This point and the next lie inside the box around all three screens but on none of them, so a
  // region that was merely that box would fail.
  EXPECT_FALSE(tb::PtInRgn(tb::Point{500, -100}, gray));
  EXPECT_FALSE(tb::PtInRgn(tb::Point{550, 300}, gray)) << "below the main screen";
  EXPECT_EQ((*tb::GetMainDevice())->gdRect.right, 640) << "the main screen stays first";
  tb::RemoveExtraScreens();
  gray = tb::GetGrayRgn();
  EXPECT_FALSE(tb::PtInRgn(tb::Point{550, 1000}, gray));
  tb::ResetWindowManager();
  tb::StopScreen();
}

TEST(Desktop, ScreenResolutionAndFrameMetrics) {
  int16_t h = 0, v = 0;
  tb::ScreenRes(&h, &v);
  EXPECT_EQ(h, 96);
  EXPECT_EQ(v, 96);
  EXPECT_EQ(w32::GetSystemMetrics(w32::SM_CYCAPTION), 19) << "the title bar of the layer's frames";
  EXPECT_EQ(w32::GetSystemMetrics(w32::SM_CXFRAME), 1);
  EXPECT_EQ(w32::GetSystemMetrics(w32::SM_CYDLGFRAME), 3);
  EXPECT_GE(w32::GetSystemMetrics(w32::SM_CXMIN), 80);
  EXPECT_GT(w32::GetSystemMetrics(w32::SM_CYMIN), 19);
}

TEST(Desktop, FullScreenRegistrationIsRecorded) {
  emu::ForgetFullScreenWindow();
  // A made-up address: it is only stored and compared, so it must not be dereferenced.
  auto* w = reinterpret_cast<tb::GrafPtr>(0x1000);
  emu::RegisterFullScreenWindow(w, 133, 13);
  EXPECT_EQ(emu::GetFullScreenWindow().window, w);
  EXPECT_EQ(emu::GetFullScreenWindow().command, 133);
  EXPECT_EQ(emu::GetFullScreenWindow().item, 13);
  emu::ForgetFullScreenWindow();
}

class TextAngleTest : public qdtest::QuickDrawTest {};

TEST_F(TextAngleTest, TurnedTextAndThePenFollowTheAngle) {
  MakeWorld(32, R(0, 0, 100, 100));
  tb::TextFont(0);
  tb::TextSize(12);
  tb::MoveTo(20, 50);
  // Measured while the text is still upright, as the distance the pen should later travel
  // downwards.
  const int16_t w = tb::TextWidth("MMMM", 0, 4);
  emu::TextAngle(static_cast<float>(-3.14159265358979 / 2));  // running down the page
  emu::MDrawText("MMMM", 0, 4);
  tb::PenState st{};
  tb::GetPenState(&st);
  EXPECT_EQ(st.pnLoc.h, 20);
  // Upright text would have moved the pen to h 20 + w and left v at 50.
  EXPECT_EQ(st.pnLoc.v, 50 + w);
  int below = 0, right = 0;
  for (int v = 0; v < 100; ++v) {
    for (int h = 0; h < 100; ++h) {
      if (!IsInk(h, v)) continue;
      if (v > 52) ++below;
      // Upright glyphs would put ink here, above the baseline and right of the pen. Turned ones
      // stay in a narrow column beside h 20.
      if (h > 30 && v < 50) ++right;
    }
  }
  EXPECT_GT(below, 20) << "the glyphs lie along the turned baseline";
  EXPECT_EQ(right, 0) << "nothing along the upright baseline";
  emu::TextAngle(0.0f);
  EXPECT_EQ(emu::GetTextAngle(), 0.0f);
  emu::TextAngle(std::nanf(""));
  // NaN equals nothing, itself included, so this passes only if the NaN was not stored as the
  // angle.
  EXPECT_EQ(emu::GetTextAngle(), 0.0f) << "a NaN angle draws upright";
}

}  // namespace

}  // namespace windows_desktop_test
