// The image world and the pixel services: 32-bit pixels into a bitmap (layout and row order), sizes
// from outside refused before anything is allocated, the five-second copy throttle, the background
// picture taken only when the world's factors agree, and the picture a finished world becomes.
#include "windows/image_worlds.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "support/image_store.h"
#include "support/screen_pixels.h"
#include "windows/model_windows.h"
#include "windows/window_images.h"
#include "windows/window_records.h"
#include "windows/view3d_state.h"
#include "windows/windows_fixture.h"

namespace image_worlds_test {

namespace {

// Goes through memcpy because p need not be aligned for a 32-bit read; the bytes are taken in the
// machine's own order.
int32_t Get32(const uint8_t* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

// Each test starts from a world of 4 rows by 5 columns whose red byte encodes the pixel's place,
// so a wrong row order or column offset shows up as a wrong number: red 23 can only be row 2,
// column 3.
class ImageWorlds : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    // A Rect lists top, left, bottom, right, so this is 4 rows by 5 columns.
    const tb::Rect r{0, 0, 4, 5};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, nullptr, nullptr, 0), tb::noErr);
    pm_ = tb::GetGWorldPixMap(world_);
    // Pixel (row y, column x) holds unused x, red 10y + x, green 100, blue 200.
    const int32_t rowBytes = (**pm_).rowBytes & tb::kRowBytesMask;
    // Rows are stepped by the map's own stride, which may be larger than 5 * 4 = 20 bytes; the
    // mask has removed the flag bits that share the rowBytes field.
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        uint8_t* p = reinterpret_cast<uint8_t*>((**pm_).baseAddr) + y * rowBytes + x * 4;
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(10 * y + x);
        p[2] = 100;
        p[3] = 200;
      }
    }
  }
  void TearDown() override {
    ResetImageWorlds();
    tb::DisposeGWorld(world_);
    // The 3D view's state is shared between tests, so the mode that the background test sets to 1
    // is put back here.
    Cur3DView().backgroundMode = 0;
    ResetModelWindows();
    WindowsFixture::TearDown();
  }
  tb::GWorldPtr world_ = nullptr;
  // Belongs to world_ and goes with it, so it is not disposed separately.
  tb::PixMapHandle pm_ = nullptr;
};

TEST_F(ImageWorlds, ThreeByTwoPixelsBecomeA64ByteHeaderAnd24PixelBytesBottomRowFirst) {
  const tb::Rect src{1, 1, 3, 4};  // rows 1 and 2, columns 1 to 3
  tb::PicHandle pict = nullptr;
  tb::Rect frame{};
  ASSERT_EQ(PixelsToDIB(pm_, &src, &pict, &frame, 32), 0);
  ASSERT_NE(pict, nullptr);
  const auto h = reinterpret_cast<tb::Handle>(pict);
  ASSERT_EQ(tb::GetHandleSize(h), 64 + 24);
  EXPECT_TRUE(emu::IsDIBPictValid(h));
  EXPECT_EQ(frame, (tb::Rect{0, 0, 2, 3}));
  const auto* b = reinterpret_cast<const uint8_t*>(*h);
  // The bitmap header starts 24 bytes into the picture and is 40 bytes long: its own size at 0,
  // width at 4, height at 8, bits per pixel at 14 and the pixel byte count at 20, here 3 * 2 * 4 =
  // 24. A positive height means that the bottom row is stored first.
  const uint8_t* info = b + 24;
  EXPECT_EQ(Get32(info), 40);
  EXPECT_EQ(Get32(info + 4), 3);
  EXPECT_EQ(Get32(info + 8), 2);
  EXPECT_EQ(info[14], 32);
  EXPECT_EQ(Get32(info + 20), 24);
  const uint8_t* px = b + 64;
  // The first row stored is the source's last (row 2): blue, green, red, the unused byte.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(px[i * 4 + 0], 200);
    EXPECT_EQ(px[i * 4 + 1], 100);
    EXPECT_EQ(px[i * 4 + 2], 20 + 1 + i) << "row 2, column " << 1 + i;
    EXPECT_EQ(px[i * 4 + 3], 1 + i);
    // The second stored row begins after 3 * 4 = 12 bytes and holds source row 1, whose reds are
    // 11, 12 and 13.
    EXPECT_EQ(px[12 + i * 4 + 2], 10 + 1 + i) << "row 1, column " << 1 + i;
  }
  tb::DisposeHandle(h);
}

TEST_F(ImageWorlds, FramesOutsideTheMapOrOfUnsoundSizeAreRefusedWithoutAPicture) {
  const tb::Rect cases[] = {
      {0, 0, 0, 3},        // empty
      {2, 3, 1, 1},        // turned inside out
      {0, 0, 5, 5},        // past the map's bottom
      {-1, 0, 2, 2},       // above it
      {0, 0, 32767, 32767} // huge
  };
  for (const tb::Rect& r : cases) {
    // Set to null for each case, so the check below shows that a refusal leaves the caller's
    // variable alone.
    tb::PicHandle pict = nullptr;
    EXPECT_EQ(PixelsToDIB(pm_, &r, &pict, nullptr, 32), -50) << r;
    EXPECT_EQ(pict, nullptr);
    // Big enough for each of the small cases, so their refusal comes from the frame and not from
    // the space: 5 x 5 pixels would need 40 + 100 = 140 bytes.
    uint8_t buffer[200];
    EXPECT_EQ(FrameToDIB(pm_, &r, buffer, sizeof buffer), -50) << r;
  }
  // A movie frame that does not fit the caller's buffer.
  const tb::Rect ok{0, 0, 4, 5};
  // The full map needs a 40-byte header and 4 rows of 20 bytes, 120 in all; this buffer is one
  // byte short.
  uint8_t small[40 + 79];
  EXPECT_EQ(FrameToDIB(pm_, &ok, small, sizeof small), -50);
  uint8_t fits[40 + 80];
  EXPECT_EQ(FrameToDIB(pm_, &ok, fits, sizeof fits), 0);
  // A movie frame has no 24-byte picture part in front, so the height is at offset 8 of the buffer
  // itself.
  EXPECT_EQ(Get32(fits + 8), 4);
  // A given picture too short for the bitmap is not written past its end.
  tb::PicHandle shortPict = reinterpret_cast<tb::PicHandle>(tb::NewHandleClear(70));
  // A handle that is not null on entry is taken as the block to fill. Its 70 bytes would hold the
  // 64 bytes of headers but not the 80 of pixels, 144 together.
  EXPECT_EQ(PixelsToDIB(pm_, &ok, &shortPict, nullptr, 32), -50);
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(shortPict));
}

TEST_F(ImageWorlds, ScratchWorldsOfUnsoundSizeAreNeverAllocated) {
  EXPECT_TRUE(IsImageSizeSound(5000, 4000));
  EXPECT_FALSE(IsImageSizeSound(32767, 32767)) << "4 GB of pixels";
  EXPECT_FALSE(IsImageSizeSound(-3, 10));
  // Only 160000 bytes of pixels, but the width is beyond 32767, the largest 16-bit coordinate.
  EXPECT_FALSE(IsImageSizeSound(40000, 1));
  const tb::Rect huge{0, 0, 32767, 32767};
  EXPECT_EQ(NewLockedGWorld(&huge, 32, nullptr), nullptr);
  // Bottom and right lie before top and left, which gives a width and height of -10.
  const tb::Rect negative{10, 10, 0, 0};
  EXPECT_EQ(NewLockedGWorld(&negative, 32, nullptr), nullptr);
  const tb::Rect fine{0, 0, 6, 7};
  tb::PixMapHandle pm = NewLockedGWorld(&fine, 32, nullptr);
  ASSERT_NE(pm, nullptr);
  // Resolution is a 16.16 fixed-point number, so 72 dots per inch is 72 shifted left by 16.
  EXPECT_EQ((**pm).hRes, 72 << 16);
  EXPECT_EQ((**pm).cmpCount, 4);
  UnlockAndDisposeScratch(pm);
}

// The time is passed in as milliseconds, so the test covers the five-second limit without waiting.
TEST_F(ImageWorlds, CopiesToTheWindowAtMostEveryFiveSecondsUnlessForced) {
  tb::WindowPtr w = OpenPictWin(200, 120, "Render");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(CreateImageWorld(w), 0);
  EXPECT_TRUE(CopyImageToWindowAt(true, 1000));
  EXPECT_FALSE(CopyImageToWindowAt(false, 5999)) << "4999 ms after the last copy";
  // Exactly 5000 ms after the copy at 1000. It passes only because the refused attempt at 5999 did
  // not count as a copy.
  EXPECT_TRUE(CopyImageToWindowAt(false, 6000));
  EXPECT_TRUE(CopyImageToWindowAt(true, 6001)) << "a forced copy always copies";
  EXPECT_FALSE(CopyImageToWindowAt(false, 6002));
  DisposeImageWorld();
  // Forced and long after the last copy, so the missing world is the only reason left to refuse.
  EXPECT_FALSE(CopyImageToWindowAt(true, 20000)) << "no world, nothing to copy";
}

TEST_F(ImageWorlds, BackgroundPictureOnlyWhenTheFactorsAgree) {
  ImageBackground bg;
  bg.storedWidth = 3125;
  bg.storedHeight = 16;
  double factor = 0;
  // Both ratios are 2: 6250 / 3125 across and 32 / 16 down.
  EXPECT_TRUE(BackgroundPictFactor(6250, 32, bg, &factor));
  EXPECT_EQ(factor, 2.0);
  // 586 / 3125 = 0.18752 against 3 / 16 = 0.1875: 0.00002 apart.
  EXPECT_FALSE(BackgroundPictFactor(586, 3, bg, &factor));
  // A stored width of zero gives no ratio and is refused.
  bg.storedWidth = 0;
  EXPECT_FALSE(BackgroundPictFactor(6250, 32, bg, &factor));

  // Through the world: a picture stored at the world's size is drawn; one a pixel wider is not,
  // and the sky and ground are painted instead.
  tb::WindowPtr w = OpenPictWin(200, 120, "Render");
  ASSERT_NE(w, nullptr);
  Cur3DView().backgroundMode = 1;
  ASSERT_EQ(CreateImageWorld(w), 0);
  const tb::Rect bounds = (**tb::GetGWorldPixMap(GetImageWorld())).bounds;
  // One pixel is enough for the picture, because the choice rests on the stored sizes in the
  // record, which are set separately below.
  const tb::Rect one{0, 0, 1, 1};
  tb::PicHandle pict = nullptr;
  ASSERT_EQ(PixelsToDIB(pm_, &one, &pict, nullptr, 32), 0);
  bg.picture = pict;
  bg.storedWidth = static_cast<int16_t>(bounds.right - bounds.left);
  bg.storedHeight = static_cast<int16_t>(bounds.bottom - bounds.top);
  bg.rect = tb::Rect{0, 0, bg.storedHeight, bg.storedWidth};
  SetImageBackground(bg);
  ASSERT_EQ(PaintImageBackground(), 0);
  EXPECT_EQ(GetLastBackgroundKind(), 1);
  // The height still gives a factor of 1 while the width falls just short of it; for a world 200
  // wide it would be 200 / 201, about 0.995.
  bg.storedWidth = static_cast<int16_t>(bg.storedWidth + 1);
  SetImageBackground(bg);
  ASSERT_EQ(PaintImageBackground(), 0);
  EXPECT_EQ(GetLastBackgroundKind(), 2);
  // A plain background takes neither.
  Cur3DView().backgroundMode = 0;
  ASSERT_EQ(PaintImageBackground(), 0);
  EXPECT_EQ(GetLastBackgroundKind(), 0);
  tb::KillPicture(pict);
}

TEST_F(ImageWorlds, AFinishedWorldBecomesAValidPictureOfItsSize) {
  tb::WindowPtr w = OpenPictWin(150, 90, "Render");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(CreateImageWorld(w), 0);
  // From here until the port is restored, drawing goes to the image world, so the PaintRect below
  // lands there and not in the window.
  ASSERT_EQ(LockAndSetImageWorld(), 0);
  const tb::Rect dot{10, 10, 20, 20};
  tb::PaintRect(&dot);
  UnlockImageWorld();
  RestoreImageWorldPort();
  // Read before the conversion, since ImageWorldToPict disposes the world and its pixel map with
  // it.
  const tb::Rect bounds = (**tb::GetGWorldPixMap(GetImageWorld())).bounds;
  tb::PicHandle pict = nullptr;
  ASSERT_EQ(ImageWorldToPict(w, &pict), 0);
  EXPECT_EQ(GetImageWorld(), nullptr) << "the world is gone once it is a picture";
  ASSERT_NE(pict, nullptr);
  tb::Rect frame{};
  ASSERT_TRUE(emu::GetDIBPictFrame(reinterpret_cast<tb::Handle>(pict), &frame));
  EXPECT_EQ(frame.right - frame.left, bounds.right - bounds.left);
  EXPECT_EQ(frame.bottom - frame.top, bounds.bottom - bounds.top);
  tb::KillPicture(pict);
  tb::PicHandle none = nullptr;
  // The first call used up the world, so a second one reports an error.
  EXPECT_EQ(ImageWorldToPict(w, &none), -1111);
}

TEST_F(ImageWorlds, APortRectangleBecomesAPictureThatDrawsTheSamePixelsBack) {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle dev = nullptr;
  // The current port is saved and set back at the end, because TearDown disposes world_ and it
  // must not still be the current port then.
  tb::GetGWorld(&port, &dev);
  tb::SetGWorld(world_, nullptr);
  const tb::Rect r{0, 0, 2, 3};
  tb::PicHandle pict = MakePictFromRect(&r);
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ((**pict).picFrame, r);
  const tb::Rect outside{0, 0, 9, 9};
  EXPECT_EQ(MakePictFromRect(&outside), nullptr) << "past the port's pixels";
  const int32_t rowBytes = (**pm_).rowBytes & tb::kRowBytesMask;
  // Reads the base address anew on each call and skips the unused first byte of the pixel to reach
  // red.
  auto red = [&](int y, int x) { return reinterpret_cast<uint8_t*>((**pm_).baseAddr)[y * rowBytes + x * 4 + 1]; };
  const tb::Rect all{0, 0, 4, 5};
  tb::EraseRect(&all);
  // Erasing turned the pixel white, so the 12 found after drawing (10 * 1 + 2) can only have come
  // from the picture.
  ASSERT_EQ(red(1, 2), 0xFF);
  DrawKillPicture(pict);
  EXPECT_EQ(red(1, 2), 12);
  EXPECT_EQ(red(0, 0), 0);
  EXPECT_EQ(red(3, 4), 0xFF) << "outside the frame nothing is drawn";
  tb::SetGWorld(port, dev);
}

TEST_F(ImageWorlds, AFinishedImageIsShownInItsWindowAndKeptAsItsImage) {
  TempResFileRig store;
  tb::WindowPtr w = OpenPictWin(150, 90, "Render");
  ASSERT_NE(w, nullptr);
  // Sizes that the pixels cannot give are refused and leave the window as it was.
  EXPECT_FALSE(ShowImageInWindow(w, pm_, 6, 2)) << "wider than the pixel map";
  EXPECT_FALSE(ShowImageInWindow(w, pm_, 3, 0));
  EXPECT_FALSE(ShowImageInWindow(w, pm_, -3, 2));
  EXPECT_EQ(GetWinImage(w), nullptr);
  ASSERT_TRUE(ShowImageInWindow(w, pm_, 3, 2));
  tb::Handle image = GetWinImage(w);
  ASSERT_NE(image, nullptr);
  tb::Rect frame{};
  ASSERT_TRUE(emu::GetDIBPictFrame(image, &frame));
  EXPECT_EQ(frame.right - frame.left, 3);
  EXPECT_EQ(frame.bottom - frame.top, 2);
  // The window shows the pixels at the top left of its drawing area: red 10 x row + column.
  const tb::Rect area = GetWinDrawRect(w, 0);
  // Two columns right and one row down from the area's corner is source pixel (1, 2), with red 10
  // * 1 + 2 = 12. Colour channels are 16 bits wide, so the checks compare their high bytes.
  const tb::RGBColor shown = ScreenColorAt(w, static_cast<int16_t>(area.left + 2), static_cast<int16_t>(area.top + 1));
  EXPECT_EQ(shown.red >> 8, 12);
  EXPECT_EQ(shown.green >> 8, 100);
  EXPECT_EQ(shown.blue >> 8, 200);
}

// A renderer of bands: row y of the image gets red y, green 7 x (the band's number + 1), blue 200;
// the band numbered fail (0-based) cannot be rendered.
struct BandRun {
  // Counts the calls, the failing one included, and so also gives the number of the band being
  // rendered, starting at 0.
  int32_t calls = 0;
  // -1 matches no band number, so by default no band fails.
  int32_t fail = -1;
  std::vector<std::array<int32_t, 2>> bands;  // top, rows
};

// Called back by ShowImageInBands, with data pointing to the test's BandRun. The band's map holds
// only its own rows: y starts at 0 in each band, and top + y is the row in the whole image.
bool RenderBand(void* data, tb::PixMapHandle band, int32_t top, int32_t rows, int32_t width) {
  auto* run = static_cast<BandRun*>(data);
  const int32_t number = run->calls++;
  // Recorded before the failure check, so the band that fails is listed too.
  run->bands.push_back({top, rows});
  if (number == run->fail) return false;
  const int32_t rowBytes = (**band).rowBytes & tb::kRowBytesMask;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = reinterpret_cast<uint8_t*>((**band).baseAddr) + y * rowBytes + x * 4;
      p[0] = 0;
      p[1] = static_cast<uint8_t>(top + y);
      p[2] = static_cast<uint8_t>(7 * (number + 1));
      p[3] = 200;
    }
  }
  return true;
}

TEST_F(ImageWorlds, AnImageMadeInFourBandsIsShownWholeWithTheLastBandTakingTheRest) {
  TempResFileRig store;
  tb::WindowPtr w = OpenPictWin(150, 90, "Bands");
  ASSERT_NE(w, nullptr);
  BandRun run;
  ASSERT_TRUE(ShowImageInBands(w, 5, 10, RenderBand, &run));
  ASSERT_EQ(run.bands.size(), 4u);
  // 10 rows in 4 bands give 10 / 4 = 2 rows each; the last band starts at row 6 and takes the
  // remaining 4.
  const std::array<int32_t, 2> want[4] = {{0, 2}, {2, 2}, {4, 2}, {6, 4}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(run.bands[i], want[i]) << "band " << i;
  tb::Handle image = GetWinImage(w);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(tb::GetHandleSize(image), 64 + 5 * 4 * 10);
  const auto* px = reinterpret_cast<const uint8_t*>(*image) + 64;
  // Bitmap rows bottom first: stored row r is image row 9 - r, with the green of its band.
  for (int32_t r = 0; r < 10; ++r) {
    const int32_t y = 9 - r;
    // Halving works only for the first three bands: row 8 would give 4, but rows 6 to 9 all belong
    // to band 3.
    const int32_t band = y < 6 ? y / 2 : 3;
    EXPECT_EQ(px[r * 20 + 2], y) << "red of row " << y;
    EXPECT_EQ(px[r * 20 + 1], 7 * (band + 1)) << "green of row " << y;
    EXPECT_EQ(px[r * 20 + 0], 200);
  }
  const tb::Rect area = GetWinDrawRect(w, 0);
  // Row 7 lies in the last band, so its red is 7 and its green 7 * 4 = 28.
  const tb::RGBColor shown = ScreenColorAt(w, static_cast<int16_t>(area.left + 1), static_cast<int16_t>(area.top + 7));
  EXPECT_EQ(shown.red >> 8, 7);
  EXPECT_EQ(shown.green >> 8, 28);
}

TEST_F(ImageWorlds, ABandThatCannotBeRenderedLeavesTheWindowAsItWas) {
  TempResFileRig store;
  tb::WindowPtr w = OpenPictWin(150, 90, "Bands");
  ASSERT_NE(w, nullptr);
  BandRun run;
  run.fail = 2;
  EXPECT_FALSE(ShowImageInBands(w, 5, 10, RenderBand, &run));
  EXPECT_EQ(run.calls, 3) << "no band after the one that failed";
  // Two bands were already rendered, yet the window has no image: nothing is stored in it unless
  // all the bands succeed.
  EXPECT_EQ(GetWinImage(w), nullptr);
  BandRun none;
  EXPECT_FALSE(ShowImageInBands(w, 0, 10, RenderBand, &none));
  EXPECT_FALSE(ShowImageInBands(w, 40000, 10, RenderBand, &none));
  EXPECT_FALSE(ShowImageInBands(w, 5, 10, nullptr, &none));
  EXPECT_EQ(none.calls, 0) << "unsound sizes are refused before any band";
}

TEST_F(ImageWorlds, PolygonsFillInTheirColourAndKeepThePenColour) {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle dev = nullptr;
  tb::GetGWorld(&port, &dev);
  tb::SetGWorld(world_, nullptr);
  const int32_t rowBytes = (**pm_).rowBytes & tb::kRowBytesMask;
  auto pixel = [&](int y, int x) {
    const uint8_t* p = reinterpret_cast<uint8_t*>((**pm_).baseAddr) + y * rowBytes + x * 4;
    return std::array<int, 3>{p[1], p[2], p[3]};
  };
  const tb::Rect all{0, 0, 4, 5};
  // Sets the white that EraseRect fills with and the black pen that the check after the fill
  // expects to find again.
  SetBlackOnWhite();
  tb::EraseRect(&all);
  const tb::RGBColor green{0, 0xFFFF, 0};
  // A rectangle of 3 x 2 pixels at the top left, as a four-point polygon.
  const tb::Point quad[4] = {{0, 0}, {0, 3}, {2, 3}, {2, 0}};
  // A Point is row first, then column, so the four corners enclose rows 0 and 1 and columns 0 to
  // 2. Only the first two are passed here.
  FillPolyColour(2, quad, green);
  EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{0xFF, 0xFF, 0xFF})) << "two points fill nothing";
  FillPolyColour(4, quad, green);
  EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{0, 0xFF, 0}));
  EXPECT_EQ(pixel(1, 2), (std::array<int, 3>{0, 0xFF, 0}));
  EXPECT_EQ(pixel(2, 0), (std::array<int, 3>{0xFF, 0xFF, 0xFF})) << "below the polygon";
  EXPECT_EQ(pixel(0, 3), (std::array<int, 3>{0xFF, 0xFF, 0xFF})) << "right of the polygon";
  tb::RGBColor fore{};
  tb::GetForeColor(&fore);
  EXPECT_EQ(fore.red, 0);
  EXPECT_EQ(fore.green, 0) << "the pen colour is black again";
  // At 4 bytes a point, 9000 points take 36000 bytes, more than the signed 16-bit size of a
  // QuickDraw polygon can count. The first three make a triangle over pixel (2, 2) and the rest
  // repeat its first corner, so a fill that went ahead would colour the pixel checked below.
  std::vector<tb::Point> huge(9000, tb::Point{1, 1});
  huge[1] = tb::Point{3, 4};
  huge[2] = tb::Point{3, 0};
  tb::EraseRect(&all);
  FillPolyColour(static_cast<int32_t>(huge.size()), huge.data(), green);
  EXPECT_EQ(pixel(2, 2), (std::array<int, 3>{0xFF, 0xFF, 0xFF})) << "more points than a polygon holds fill nothing";
  tb::SetGWorld(port, dev);
}

}  // namespace

}  // namespace image_worlds_test
