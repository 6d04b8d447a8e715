// The tip balloon: its place beside the cursor within the screen, its size from the wrapped text,
// and the screen under it put back when the button comes up.
#include "windows/tip_balloon.h"
#include "windows/loop_windows.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend/headless.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/window_frames.h"
#include "windows_fixture.h"

namespace tip_balloon_test {

namespace {

// Checks where the balloon goes and what ShowTipText does to the screen. The placement test calls
// PlaceTipRect directly on a table of points, with no window involved. The fixture tests start a
// headless 1024 by 768 screen, because they measure text and read real pixels. The release test
// must script all its mouse steps before calling ShowTipText: the call holds until the button
// comes up, so a scripted callback has to sample the screen midway and leave the result in
// gDuring.
struct PlaceCase {
  const char* what;
  tb::Point at;  // v, h
  tb::Rect want;
};

TEST(TipPlace, TheBalloonGoesAboveRightElseBelowRightAboveLeftBelowLeft) {
  const tb::Rect screen{0, 0, 768, 1024};
  // Rectangles are top, left, bottom, right, and the balloon is 100 wide and 40 high, 3 pixels off
  // the point. For v 300, h 500 the bottom is 300 - 3 = 297, the top 297 - 40 = 257 and the left
  // 500 + 3 = 503. At v 10 the top would be -33, so it goes below, from 13.
  const PlaceCase cases[] = {
      {"room everywhere", {300, 500}, {257, 503, 297, 603}},
      {"near the top", {10, 500}, {13, 503, 53, 603}},
      {"near the right edge", {300, 1000}, {257, 897, 297, 997}},
      {"near the top-right corner", {10, 1000}, {13, 897, 53, 997}},
      {"nowhere whole: below left", {10, 50}, {13, -53, 53, 47}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The label picks the screen: one starting with "no" gets a screen 60 wide, where neither 53
    // to 153 nor -53 to 47 fits. Renaming a case can therefore change what it tests.
    EXPECT_EQ(PlaceTipRect(c.at, 100, 40, c.what[0] == 'n' && c.what[1] == 'o' ? tb::Rect{0, 0, 768, 60} : screen), c.want);
  }
}

class TipBalloon : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
  }
  static uint32_t ScreenPixel(int16_t h, int16_t v) {
    const tb::PixMap& m = **tb::GetScreenPixMap();
    uint32_t px = 0;
    // The high bits of rowBytes are flags, so they are masked off before the row offset is
    // computed. The factor 4 relies on a 32-bit deep screen.
    std::memcpy(&px, reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                         (h - m.bounds.left) * 4,
                4);
    return px;
  }
  // Static because the scripted callback is a plain function without captures and can't reach the
  // test object.
  static uint32_t gDuring;
};

uint32_t TipBalloon::gDuring = 0;

TEST_F(TipBalloon, ALongTextWrapsWithinItsSquare) {
  int16_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  MeasureTipText("Locked", &w1, &h1);
  MeasureTipText("This element lies on a locked layer and cannot be changed until the layer is unlocked.", &w2, &h2);
  EXPECT_GT(w1, 6);
  EXPECT_LE(w2, 160 + 6);
  EXPECT_GT(h2, h1) << "more lines";
  EXPECT_LE(h2, 160 + 4);
}

TEST_F(TipBalloon, TheScreenUnderTheBalloonComesBackWithTheRelease) {
  const tb::Point at{400, 300};
  // v 394, h 306 lies 3 pixels inside the balloon's bottom (397) and left (303) edges.
  const tb::Point inside{static_cast<int16_t>(at.v - 6), static_cast<int16_t>(at.h + 6)};  // above right
  const uint32_t before = ScreenPixel(inside.h, inside.v);
  // The press at the place, taken as the event loop takes it; then the button held a while.
  tb::ScriptMouseMove(at);
  tb::ScriptMouseDown();
  (void)tb::Button();
  EXPECT_TRUE(tb::Button());
  tb::FlushEvents(tb::everyEvent, 0);
  tb::ScriptWait(2);
  tb::ScriptCall([](void* p) { gDuring = ScreenPixel(static_cast<const tb::Point*>(p)->h, static_cast<const tb::Point*>(p)->v); },
                 const_cast<tb::Point*>(&inside));
  tb::ScriptWait(2);
  tb::ScriptMouseUp();
  ShowTipText("Locked layer");
  const tb::Rect tip = LastTipRect();
  EXPECT_EQ(tip.bottom, at.v - 3);
  EXPECT_EQ(tip.left, at.h + 3);
  EXPECT_NE(gDuring, before) << "the balloon was drawn while the button was held";
  EXPECT_EQ(ScreenPixel(inside.h, inside.v), before) << "and the screen put back";
  EXPECT_FALSE(tb::Button());
}

TEST_F(TipBalloon, NothingShowsWithTheButtonUp) {
  // The count runs on across balloons, so it is compared with its value before the calls.
  const int32_t shown = TipsShown();
  ShowTipText("Locked layer");
  ShowTipText(nullptr);
  EXPECT_EQ(TipsShown(), shown);
}

}  // namespace

}  // namespace tip_balloon_test
