// The splash window: the start-up picture centred on the screen and drawn again from the window's
// picture when it is uncovered, the inverted data turned back,
// the credits that come only when the mouse stays up for 80 ticks, and their scrolling steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/platform_helpers.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "platform/ui_fixture.h"
#include "shell/app/splash_window.h"

namespace splash_window_test {

namespace {

using uitest::UiTest;

constexpr uint32_t kRed = 0x2020C000u;  // 'r' of the picture rows: blue, green, red from the high byte
constexpr uint32_t kCreditsGrey = 0xE0E0E000u;

uint32_t ScreenPixel(int16_t h, int16_t v) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (v < m.bounds.top || v >= m.bounds.bottom || h < m.bounds.left || h >= m.bounds.right) return 0xFFFFFFFFu;
  uint32_t p = 0;
  std::memcpy(&p, reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (h - m.bounds.left) * 4, 4);
  return p & 0xFFFFFF00u;
}

// A start-up picture of w x h red pixels as resource text.
std::string RedPicture(int w, int h) {
  std::string text = "PICT 2001\n";
  for (int v = 0; v < h; ++v) text += "    row " + std::string(static_cast<size_t>(w), 'r') + "\n";
  return text;
}

class SplashWindow : public UiTest {
 protected:
  void TearDown() override {
    CloseSplashWindow(window_);
    UiTest::TearDown();
  }

  tb::Point GlobalMid() const {
    const tb::Rect& r = (*reinterpret_cast<tb::WindowPeek>(window_)->contRgn)->rgnBBox;
    return uitest::Mid(r);
  }

  // The pixels of the credits' grey inside the part of the credits area that the window shows.
  int CreditsGreyPixels() const {
    const tb::Rect& r = (*reinterpret_cast<tb::WindowPeek>(window_)->contRgn)->rgnBBox;
    int n = 0;
    for (int16_t v = static_cast<int16_t>(r.top + 125); v < r.bottom; ++v) {
      for (int16_t h = static_cast<int16_t>(r.left + 30); h < r.right; ++h) n += ScreenPixel(h, v) == kCreditsGrey ? 1 : 0;
    }
    return n;
  }

  tb::WindowPtr window_ = nullptr;
};

TEST(SplashWindowSteps, InvertBytesTurnsEachByteAndStopsAtTheData) {
  tb::Handle h = tb::NewHandle(4);
  const unsigned char bytes[4] = {0, 1, 200, 255};
  std::memcpy(*h, bytes, 4);
  InvertBytes(h, 3);
  const auto* out = reinterpret_cast<const unsigned char*>(*h);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 254);
  EXPECT_EQ(out[2], 55);
  EXPECT_EQ(out[3], 255) << "only the first length bytes";
  // A length past the data turns what there is and nothing beyond it.
  InvertBytes(h, 1000);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 0);
  InvertBytes(nullptr, 4);
  tb::DisposeHandle(h);
}

TEST(SplashWindowSteps, CreditsScrollAPixelATickAndComeAgainFromBelow) {
  // A text 3 pixels high in a rectangle 10 high.
  struct Case {
    int32_t offset;
    int32_t offsetAfter;
    int32_t scroll;
  };
  const Case cases[] = {
      {0, 1, -1},
      {1, 2, -1},
      // The last line went past the top: the text moves down by the rectangle's height and the
      // offset (less the pixel it went up), and counts from below the rectangle again.
      {2, -10, 12},
      {-10, -9, -1},
      {-1, 0, -1},
  };
  for (const Case& c : cases) {
    const CreditsStep s = NextCreditsStep(c.offset, 3, 10);
    EXPECT_EQ(s.offset, c.offsetAfter) << "from " << c.offset;
    EXPECT_EQ(s.scroll, c.scroll) << "from " << c.offset;
  }
  // Over a whole round the text is scrolled by nothing in all: it is where it began.
  int32_t offset = 0, moved = 0;
  for (int i = 0; i < 13; ++i) {
    const CreditsStep s = NextCreditsStep(offset, 3, 10);
    offset = s.offset;
    moved += s.scroll;
  }
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(moved, 0);
}

TEST_F(SplashWindow, TheStartPictureIsCentredAndDrawnAgainWhenUncovered) {
  Load(RedPicture(40, 30));
  OpenSplashWindow(&window_, false);
  ASSERT_NE(window_, nullptr);
  const tb::Rect& r = (*reinterpret_cast<tb::WindowPeek>(window_)->contRgn)->rgnBBox;
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 30);
  tb::Rect centred{0, 0, 30, 40};
  CenterRectOnScreen(&centred);
  EXPECT_EQ(r.left, centred.left);
  EXPECT_EQ(r.top, centred.top);
  const tb::Point mid = GlobalMid();
  EXPECT_EQ(ScreenPixel(mid.h, mid.v), kRed);
  // Another window over it and gone again: the window draws its picture itself.
  const tb::Rect over{static_cast<int16_t>(mid.v - 20), static_cast<int16_t>(mid.h - 20), static_cast<int16_t>(mid.v + 20),
                      static_cast<int16_t>(mid.h + 20)};
  tb::WindowPtr cover = tb::NewCWindow(nullptr, &over, reinterpret_cast<const unsigned char*>("\0"), tb::kTrue, 2,
                                       tb::kFrontmost, tb::kFalse, 0);
  ASSERT_NE(cover, nullptr);
  EXPECT_NE(ScreenPixel(mid.h, mid.v), kRed);
  tb::DisposeWindow(cover);
  EXPECT_EQ(ScreenPixel(mid.h, mid.v), kRed);
  tb::EventRecord e{};
  EXPECT_FALSE(tb::EventAvail(tb::updateMask, &e) && e.message == reinterpret_cast<uintptr_t>(window_))
      << "no update event for a window with a picture";
}

TEST_F(SplashWindow, AClickWithinTheFirst80TicksEndsTheBoxWithoutCredits) {
  Load(RedPicture(256, 240) + "DATA 133\n    invchars \"Credits\\rline two\"\n");
  tb::ScriptWait(40);
  tb::ScriptClick(tb::Point{10, 10});
  const uint32_t start = tb::TickCount();
  OpenSplashWindow(&window_, true);
  ASSERT_NE(window_, nullptr);
  EXPECT_LT(tb::TickCount() - start, 80u);
  EXPECT_EQ(CreditsGreyPixels(), 0);
}

TEST_F(SplashWindow, TheCreditsComeAfter80TicksAndRunUntilAClick) {
  Load(RedPicture(256, 240) + "DATA 133\n    invchars \"Credits\\rline two\"\n");
  tb::ScriptWait(500);
  tb::ScriptClick(tb::Point{10, 10});
  const uint32_t start = tb::TickCount();
  OpenSplashWindow(&window_, true);
  ASSERT_NE(window_, nullptr);
  EXPECT_GE(tb::TickCount() - start, 500u);
  EXPECT_GT(CreditsGreyPixels(), 1000);
}

}  // namespace

}  // namespace splash_window_test
