// Paste into the preview picture window (kind 31): the clipboard's picture becomes the window's
// image, brought down to 128 pixels on its longer side; an empty clipboard is refused and leaves the
// image that was there; other windows are left alone.
#include "planfile/pict_paste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "support/alert_rig.h"
#include "support/image_store.h"
#include "windows/window_close.h"
#include "windows/window_images.h"
#include "windows/windows_fixture.h"

namespace preview_paste_test {

namespace {

// A bitmap picture of w x h pixels: red with a blue left half.
tb::Handle RedBluePicture(int16_t w, int16_t h) {
  tb::GWorldPtr world = nullptr;
  // Rect fields run top, left, bottom, right, so the height goes in before the width.
  const tb::Rect bounds{0, 0, h, w};
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != 0) return nullptr;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // The current port and device are saved here and put back before the world is disposed, so
  // drawing never stays aimed at a freed world.
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  const tb::RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  tb::RGBForeColor(&red);
  tb::PaintRect(&bounds);
  // Blue goes on after red and covers columns 0 to w / 2 - 1; a 300 wide picture gets 150 blue
  // columns and keeps 150 red ones.
  const tb::Rect left{0, 0, h, static_cast<int16_t>(w / 2)};
  tb::RGBForeColor(&blue);
  tb::PaintRect(&left);
  tb::SetGWorld(port, device);
  // The picture must be made while the world still exists. The caller owns the returned handle,
  // which is null if the world could not be created.
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, emu::kDIBPictValue, 0);
  tb::DisposeGWorld(world);
  return pict;
}

// Takes over the handle and disposes it once the scrap has been filled. A failed ASSERT here ends
// only this helper, not the test that called it.
void PutOnClipboard(tb::Handle pict) {
  ASSERT_NE(pict, nullptr);
  ASSERT_EQ(tb::ZeroScrap(), 0);
  // PutScrap is given the raw pointer behind the handle, so the block is locked to keep it from
  // moving during the call.
  tb::HLock(pict);
  ASSERT_EQ(tb::PutScrap(tb::GetHandleSize(pict), tb::FourCC("PICT"), *pict), 0);
  tb::HUnlock(pict);
  tb::DisposeHandle(pict);
}

// Pixel counts by colour; other collects whatever is neither clearly red nor clearly blue, such as
// blends made by scaling at the colour border.
struct Ink {
  int64_t red = 0, blue = 0, other = 0;
};

// The window's image drawn at its frame: its size and the count of red and blue pixels.
Ink ImageInk(tb::WindowPtr window, tb::Rect* frame) {
  // With no image or no readable frame, the counts stay zero and the caller's frame is emptied, so
  // size checks fail rather than read stale values. Both ways out pass the image to
  // RestoreWinImageState.
  Ink ink;
  tb::Handle image = GetWinImage(window);
  if (image == nullptr || !emu::GetDIBPictFrame(image, frame)) {
    RestoreWinImageState(image);
    *frame = tb::Rect{};
    return ink;
  }
  // The frame is moved to the origin with its size unchanged, so the picture is drawn 1:1 and the
  // loops can start at 0.
  const tb::Rect bounds{0, 0, static_cast<int16_t>(frame->bottom - frame->top),
                        static_cast<int16_t>(frame->right - frame->left)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == 0) {
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    tb::DrawPicture(reinterpret_cast<tb::PicHandle>(image), &bounds);
    tb::SetGWorld(port, device);
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    // The top two bits of rowBytes are flags in a PixMap, not length. Rows may be padded, so the
    // loop steps by this value and not by 4 * width.
    const int32_t rowBytes = (*pm)->rowBytes & 0x3FFF;
    for (int v = 0; v < bounds.bottom; ++v) {
      const auto* row = reinterpret_cast<const uint8_t*>((*pm)->baseAddr) + static_cast<size_t>(v) * rowBytes;
      for (int x = 0; x < bounds.right; ++x) {
        // A 32-bit pixel stores an unused byte first, then red, green and blue.
        const uint8_t r = row[4 * x + 1], g = row[4 * x + 2], b = row[4 * x + 3];
        if (r > 200 && g < 60 && b < 60) ++ink.red;
        else if (b > 200 && r < 60 && g < 60) ++ink.blue;
        else ++ink.other;
      }
    }
    tb::DisposeGWorld(world);
  }
  RestoreWinImageState(image);
  return ink;
}

class PreviewPaste : public WindowsFixture {
 protected:
  bool Headless() const override { return true; }
  void SetUp() override {
    WindowsFixture::SetUp();
    // The rig is created after the base set-up and released after the base tear-down, so it
    // outlasts the fixture's windows.
    rig_ = std::make_unique<TempResFileRig>();
    ASSERT_EQ(rig_->Error(), 0);
    StartAlertRig();
    ClearShownAlerts();
    // The clipboard outlives a single test, so each one starts with it emptied.
    tb::ZeroScrap();
  }
  void TearDown() override {
    StopAlertRig();
    WindowsFixture::TearDown();
    rig_.reset();
  }
  tb::WindowPtr NewPreviewWin() {
    const tb::Rect frame{100, 100, 300, 300};
    const tb::Rect pictRect{0, 0, 128, 128};
    return CreateWin(&frame, "p", "p", tb::zoomDocProc, nullptr, kWinKindPicture2, 0, &pictRect, 0, nullptr);
  }
  std::unique_ptr<TempResFileRig> rig_;
};

TEST_F(PreviewPaste, ThePictureBecomesTheWindowsImageAtMost128PixelsOnItsLongerSide) {
  tb::WindowPtr w = NewPreviewWin();
  ASSERT_NE(w, nullptr);
  // Cleared so that the flag seen after the paste can only come from the paste.
  SetWinChanged(w, false);
  // The longer side goes from 300 to 128, and the other follows in proportion: 150 * 128 / 300 =
  // 64.
  PutOnClipboard(RedBluePicture(300, 150));
  PasteIntoPreviewWin(w);
  EXPECT_TRUE(ShownAlerts().empty()) << LastAlertText();
  tb::Rect frame{};
  const Ink ink = ImageInk(w, &frame);
  EXPECT_EQ(frame.right - frame.left, 128);
  EXPECT_EQ(frame.bottom - frame.top, 64);
  // The picture fills the image: half blue on the left, half red on the right.
  EXPECT_GT(ink.red, 128 * 64 / 2 - 200) << "other " << ink.other;
  // Each half is 64 x 64 = 4096 pixels; the slack of 200 allows about three blended columns of 64
  // at the border.
  EXPECT_GT(ink.blue, 128 * 64 / 2 - 200) << "other " << ink.other;
  EXPECT_TRUE(IsWinChanged(w));

  // A second paste replaces the image; a small picture keeps its size.
  PutOnClipboard(RedBluePicture(40, 20));
  PasteIntoPreviewWin(w);
  // At 40 x 20 nothing is scaled, so the red half is exactly 20 x 20 pixels. This call also
  // refills frame for the two checks below.
  EXPECT_EQ(ImageInk(w, &frame).red, 20 * 20);
  EXPECT_EQ(frame.right - frame.left, 40);
  EXPECT_EQ(frame.bottom - frame.top, 20);
  DisposeWin(w);
}

TEST_F(PreviewPaste, AnEmptyClipboardIsRefusedAndTheImageStays) {
  tb::WindowPtr w = NewPreviewWin();
  ASSERT_NE(w, nullptr);
  PutOnClipboard(RedBluePicture(60, 30));
  PasteIntoPreviewWin(w);
  tb::ZeroScrap();
  // The first paste set the changed flag, so the flag and the alert list are both reset to make
  // the checks see the second paste alone.
  ClearShownAlerts();
  SetWinChanged(w, false);
  PasteIntoPreviewWin(w);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  // A find result of 0 means the alert starts with the list text; more may follow it.
  EXPECT_EQ(LastAlertText().find(ListItemText(708, 19)), 0u) << LastAlertText();
  tb::Rect frame{};
  EXPECT_EQ(ImageInk(w, &frame).red, 30 * 30) << "the earlier image is kept";
  EXPECT_FALSE(IsWinChanged(w));
  DisposeWin(w);
}

TEST_F(PreviewPaste, OtherWindowsAreLeftAlone) {
  PutOnClipboard(RedBluePicture(60, 30));
  const tb::Rect frame{100, 100, 300, 300};
  const tb::Rect pictRect{0, 0, 128, 128};
  // Built with the same arguments as the preview window apart from the name and the kind, 30, so
  // the kind is what makes the paste skip it.
  tb::WindowPtr pictWin = CreateWin(&frame, "q", "q", tb::zoomDocProc, nullptr, 30, 0, &pictRect, 0, nullptr);
  ASSERT_NE(pictWin, nullptr);
  PasteIntoPreviewWin(pictWin);
  PasteIntoPreviewWin(plan_);
  PasteIntoPreviewWin(nullptr);
  EXPECT_EQ(GetWinImage(pictWin), nullptr);
  EXPECT_TRUE(ShownAlerts().empty());
  DisposeWin(pictWin);
}

TEST(PreviewImageRect, TheLongerSideComesDownTo128) {
  struct Case {
    tb::Rect in;
    int16_t w, h;
  };
  // Rectangles are top, left, bottom, right, followed by the expected width and height. One zero
  // side is enough to give the full 128 square, as with 80 x 0. A 50 x 400 input gives 50 * 128 /
  // 400 = 16 wide, while 1000 x 1 would give a height of 0.128 and is held at 1. Sizes within 128
  // are kept, and only moved to the origin.
  const Case cases[] = {
      {{0, 0, 0, 0}, 128, 128},       {{10, 10, 10, 90}, 128, 128},   {{5, 5, 55, 105}, 100, 50},
      {{0, 0, 128, 128}, 128, 128},   {{0, 0, 150, 300}, 128, 64},    {{0, 0, 400, 50}, 16, 128},
      {{0, 0, 1, 1000}, 128, 1},      {{-20, -30, 20, 30}, 60, 40},   {{0, 0, 32767, 32767}, 128, 128},
  };
  for (const Case& c : cases) {
    const tb::Rect r = PreviewImageRect(c.in);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, c.w) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    EXPECT_EQ(r.bottom, c.h) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
  }
}

}  // namespace

}  // namespace preview_paste_test
