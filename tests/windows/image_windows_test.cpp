// Image windows: the stored picture drawn at the bars' offsets with erased bands beside a small
// picture, a thumb drag that scrolls the picture and draws only the band that came into view, and
// scrolling that brings a rectangle of the window into view.
#include <gtest/gtest.h>

#include "platform/backend/headless.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "support/image_store.h"
#include "support/screen_pixels.h"
#include "windows/scroll_bars.h"
#include "windows/window_frames.h"
#include "windows/window_images.h"
#include "windows/windows_fixture.h"
#include "windows/zoom_display.h"

namespace image_windows_test {

namespace {

constexpr tb::RGBColor kRed{0xFFFF, 0, 0};
constexpr tb::RGBColor kBlue{0, 0, 0xFFFF};

class ImageWindows : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    ASSERT_EQ(store_.Error(), 0);
  }
  void TearDown() override {
    if (window_ != nullptr) DisposeWin(window_);
    if (pict_ != nullptr) tb::DisposeHandle(pict_);  // a picture no window took
    WindowsFixture::TearDown();
    tb::StopHeadless();
  }
  // A picture red in its top rows (above row split) and blue below.
  void MakePicture(int16_t width, int16_t height, int16_t split) {
    tb::GWorldPtr world = nullptr;
    const tb::Rect bounds{0, 0, height, width};
    ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::CGrafPtr savePort;
    tb::GDHandle saveDevice;
    tb::GetGWorld(&savePort, &saveDevice);
    tb::SetGWorld(world, nullptr);
    const tb::Rect top{0, 0, split, width}, bottom{split, 0, height, width};
    tb::RGBForeColor(&kRed);
    tb::PaintRect(&top);
    tb::RGBForeColor(&kBlue);
    tb::PaintRect(&bottom);
    tb::SetGWorld(savePort, saveDevice);
    pict_ = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, emu::kDIBPictValue, 0);
    tb::DisposeGWorld(world);
    ASSERT_NE(pict_, nullptr);
  }
  void OpenImageWin(int16_t width, int16_t height) {
    const tb::Rect frame{100, 100, 400, 500};  // content 385 x 285
    const tb::Rect pictRect{0, 0, height, width};
    window_ = CreateWin(&frame, "i", "i", tb::zoomDocProc, nullptr, 31, 0, &pictRect, 0, nullptr);
    ASSERT_NE(window_, nullptr);
    // The picture becomes the window's stored image.
    SaveWinImage(window_, reinterpret_cast<tb::PicHandle>(pict_));
    pict_ = nullptr;
    ASSERT_TRUE(Is3DOrPictWin(window_));
    tb::ShowWindow(window_);
    tb::SelectWindow(window_);
    SetCurWin(window_);
    for (int16_t slot : {kVertBarSlot, kHorzBarSlot}) tb::HiliteControl(GetWinControl(window_, slot), 0);
  }
  // The screen's pixel under a local point of the window.
  tb::RGBColor Pixel(int16_t h, int16_t v) { return ScreenColorAt(window_, h, v); }
  static bool Same(const tb::RGBColor& a, const tb::RGBColor& b) {
    return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) && (a.blue >> 8) == (b.blue >> 8);
  }
  TempResFileRig store_;
  tb::Handle pict_ = nullptr;
  tb::WindowPtr window_ = nullptr;
};

TEST_F(ImageWindows, ASmallPictureLeavesErasedBandsBesideIt) {
  MakePicture(100, 80, 40);
  OpenImageWin(100, 80);
  EXPECT_EQ(tb::GetControlMaximum(GetWinControl(window_, kVertBarSlot)), 0);
  EXPECT_EQ(tb::GetControlMaximum(GetWinControl(window_, kHorzBarSlot)), 0);
  tb::SetPort(window_);
  tb::RGBForeColor(&kBlue);
  const tb::Rect all = window_->portRect;
  tb::ClipRect(&all);  // the window keeps its clip at its content; the paint covers the bars too
  tb::PaintRect(&all);
  DrawImageWin(window_);
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_TRUE(Same(Pixel(50, 20), kRed));
  EXPECT_TRUE(Same(Pixel(50, 60), kBlue));
  EXPECT_TRUE(Same(Pixel(200, 20), white)) << "right of the picture";
  EXPECT_TRUE(Same(Pixel(50, 200), white)) << "below the picture";
  EXPECT_TRUE(Same(Pixel(392, 100), kBlue)) << "the bar's strip is not the picture's";
}

TEST_F(ImageWindows, DraggingTheThumbScrollsThePictureAndDrawsOnlyTheNewBand) {
  // 405 rows: 120 more than the content shows; red above row 200, blue below.
  MakePicture(300, 405, 200);
  OpenImageWin(300, 405);
  tb::ControlHandle bar = GetWinControl(window_, kVertBarSlot);
  ASSERT_EQ(tb::GetControlMaximum(bar), 120);
  DrawImageWin(window_);
  EXPECT_TRUE(Same(Pixel(50, 190), kRed));
  // Drag the thumb to the bar's end.
  tb::Rect thumb{};
  ASSERT_TRUE(tb::GetControlPartRect(bar, tb::inThumb, &thumb));
  tb::SetPort(window_);
  tb::Point at{static_cast<int16_t>((thumb.top + thumb.bottom) / 2), static_cast<int16_t>((thumb.left + thumb.right) / 2)};
  tb::Point g = at;
  tb::LocalToGlobal(&g);
  tb::Point end = g;
  end.v = static_cast<int16_t>(end.v + 400);
  tb::ScriptMouseMove(g);
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(end);
  tb::ScriptMouseUp();
  tb::EventRecord e;
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
  TrackImageWinScroll(e.where);
  tb::FlushEvents(tb::everyEvent, 0);
  EXPECT_EQ(tb::GetControlValue(bar), 120);
  EXPECT_TRUE(Same(Pixel(50, 70), kRed)) << "row 190 of the picture moved up by 120";
  EXPECT_TRUE(Same(Pixel(50, 85), kBlue)) << "row 205";
  EXPECT_TRUE(Same(Pixel(50, 280), kBlue)) << "the band at the bottom is drawn";
}

TEST_F(ImageWindows, ScrollingToARectangleMovesTheLeastTheBarsAllow) {
  // 405 rows: 120 more than the content's 285; red above row 200, blue below.
  MakePicture(300, 405, 200);
  OpenImageWin(300, 405);
  tb::ControlHandle vbar = GetWinControl(window_, kVertBarSlot);
  tb::ControlHandle hbar = GetWinControl(window_, kHorzBarSlot);
  ASSERT_EQ(tb::GetControlMaximum(vbar), 120);
  DrawImageWin(window_);
  ASSERT_TRUE(Same(Pixel(50, 190), kRed));
  struct Case {
    tb::Rect target;
    int16_t value;
    const char* what;
  };
  const Case cases[] = {
      {{300, 50, 310, 60}, 25, "25 rows below the content: 25 down"},
      {{100, 50, 110, 60}, 25, "inside: no move"},
      {{-50, 50, -40, 60}, 0, "above: up, but not past the start"},
      {{1000, 50, 1001, 51}, 120, "far below: to the bar's end"},
      {{-30, 50, 600, 60}, 90, "taller than the content: its top shown"},
  };
  for (const Case& c : cases) {
    ScrollWinTo(window_, c.target);
    EXPECT_EQ(tb::GetControlValue(vbar), c.value) << c.what;
    EXPECT_EQ(tb::GetControlValue(hbar), 0) << "the picture is no wider than the content: " << c.what;
    // The shown rows follow the bar: local row v shows picture row v + value.
    EXPECT_TRUE(Same(Pixel(50, static_cast<int16_t>(195 - c.value)), kRed)) << c.what;
    EXPECT_TRUE(Same(Pixel(50, static_cast<int16_t>(205 - c.value)), kBlue)) << c.what;
  }
  ScrollWinTo(window_, tb::Rect{-200, 0, -199, 1});
  EXPECT_EQ(tb::GetControlValue(vbar), 0);
  EXPECT_TRUE(Same(Pixel(50, 190), kRed)) << "back at the start, the band at the top drawn again";
  ScrollWinTo(window_, tb::Rect{305, 50, 306, 51});
  ASSERT_EQ(tb::GetControlValue(vbar), 21);
  EXPECT_TRUE(Same(Pixel(50, 280), kBlue)) << "the uncovered band at the bottom is drawn";
}

}  // namespace

}  // namespace image_windows_test
