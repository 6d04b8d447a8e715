// Pictures in portable form: the TIFF conversion of the picture service that plan files use for
// section 472, both ways, and what it does with TIFF data that does not hold.
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "support/bitmap_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/win32/dib_types.h"
#include "render/picture_files.h"
#include "render/tiff_pictures.h"

namespace portable_picts_test {

namespace {

// What the TIFF conversions answer for data or a picture they cannot take.
constexpr int16_t kCannot = -1;

// A recorded picture of a frame with a red bar and a black line.
tb::Handle RecordedPicture() {
  const tb::Rect bounds{0, 0, 40, 60};
  tb::GWorldPtr world = nullptr;
  EXPECT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::CGrafPtr oldPort = nullptr;
  tb::GDHandle oldDevice = nullptr;
  tb::GetGWorld(&oldPort, &oldDevice);
  tb::SetGWorld(world, nullptr);
  const tb::Rect frame{0, 0, 30, 40};
  tb::PicHandle pict = tb::OpenPicture(&frame);
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  const tb::Rect bar{5, 4, 12, 30};
  tb::PaintRect(&bar);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::MoveTo(2, 25);
  tb::LineTo(36, 25);
  tb::ClosePicture();
  tb::SetGWorld(oldPort, oldDevice);
  tb::DisposeGWorld(world);
  return reinterpret_cast<tb::Handle>(pict);
}

// The picture drawn at its frame's size: red, green and blue of every pixel, row by row from the top.
std::vector<uint8_t> Pixels(tb::Handle picture) {
  auto pic = reinterpret_cast<tb::PicHandle>(picture);
  const tb::Rect f = (**pic).picFrame;
  const int32_t w = f.right - f.left, h = f.bottom - f.top;
  tb::GWorldPtr world = DrawPictIntoWorld(pic, w, h);
  if (world == nullptr) return {};
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
  const int32_t row = (**pm).rowBytes & tb::kRowBytesMask;
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) rgb.insert(rgb.end(), base + y * row + 4 * x + 1, base + y * row + 4 * x + 4);
  }
  tb::DisposeGWorld(world);
  return rgb;
}

std::string Bytes(tb::Handle h) { return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))); }

// A little-endian TIFF of one image file directory whose entries are short or long values; no pixel
// data unless the entries point at some.
std::string TiffHeader(const std::vector<std::pair<uint16_t, uint32_t>>& entries) {
  std::string b("II*\0\x08\0\0\0", 8);
  auto put16 = [&b](uint32_t v) { b.append({static_cast<char>(v), static_cast<char>(v >> 8)}); };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put16(static_cast<uint32_t>(entries.size()));
  for (const auto& [tag, value] : entries) {
    put16(tag);
    put16(4);  // LONG
    put32(1);
    put32(value);
  }
  put32(0);
  return b;
}

TEST(PortablePicts, APictureComesBackFromItsTIFFWithTheSamePixels) {
  struct Case {
    const char* what;
    tb::Handle picture;
  };
  const Case cases[] = {{"bitmap", MakeBitmapPicture(7, 5)}, {"recorded", RecordedPicture()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.picture, nullptr);
    tb::Handle tiff = nullptr;
    ASSERT_EQ(PictToTIFFHdl(&tiff, c.picture), 0);
    ASSERT_NE(tiff, nullptr);
    // A baseline TIFF of this machine's order.
    EXPECT_EQ(Bytes(tiff).substr(0, 4), std::string("II*\0", 4));
    tb::Handle back = nullptr;
    ASSERT_EQ(TIFFBytesToDIBPict(*tiff, tb::GetHandleSize(tiff), &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(emu::IsDIBPictValid(back));
    tb::Rect a{}, b{};
    ASSERT_TRUE(emu::GetDIBPictFrame(back, &b));
    a = (**reinterpret_cast<tb::PicHandle>(c.picture)).picFrame;
    EXPECT_EQ(b.bottom - b.top, a.bottom - a.top);
    EXPECT_EQ(b.right - b.left, a.right - a.left);
    const std::vector<uint8_t> want = Pixels(c.picture);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(want == Pixels(back));
    tb::DisposeHandle(back);
    tb::DisposeHandle(tiff);
    tb::DisposeHandle(c.picture);
  }
  // The recorded picture's red bar is in the TIFF's pixels too (not an empty white image).
  tb::Handle rec = RecordedPicture();
  tb::Handle tiff = nullptr, back = nullptr;
  ASSERT_EQ(PictToTIFFHdl(&tiff, rec), 0);
  ASSERT_EQ(TIFFBytesToDIBPict(*tiff, tb::GetHandleSize(tiff), &back), 0);
  const std::vector<uint8_t> px = Pixels(back);
  const size_t at = (8 * 40 + 10) * 3;
  ASSERT_GT(px.size(), at + 2);
  EXPECT_EQ(px[at], 255);
  EXPECT_EQ(px[at + 1], 0);
  EXPECT_EQ(px[at + 2], 0);
  tb::DisposeHandle(back);
  tb::DisposeHandle(tiff);
  tb::DisposeHandle(rec);
}

// TIFF data of another kind than the writer's that the reader takes (8-bit grey, LZW, as libtiff
// writes it) reads with its grey levels; grey with an alpha sample is not among the kinds taken.
TEST(PortablePicts, GreyTIFFIsReadAndGreyWithAlphaRefused) {
  for (int samples : {1, 2}) {
    SCOPED_TRACE(samples);
    const std::string path = ::testing::TempDir() + "portable_picts_grey.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 3);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    if (samples == 2) {
      const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    uint8_t grey[2][3] = {{0, 128, 255}, {10, 64, 200}};
    uint8_t withAlpha[2][6] = {{0, 255, 128, 255, 255, 255}, {0, 0, 64, 255, 200, 255}};
    for (uint32_t y = 0; y < 2; ++y) {
      ASSERT_EQ(TIFFWriteScanline(t, samples == 1 ? grey[y] : withAlpha[y], y, 0), 1);
    }
    TIFFClose(t);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    std::remove(path.c_str());
    tb::Handle pict = nullptr;
    if (samples == 2) {
      EXPECT_EQ(TIFFBytesToDIBPict(buf, static_cast<int32_t>(n), &pict), kCannot);
      EXPECT_EQ(pict, nullptr);
      continue;
    }
    ASSERT_EQ(TIFFBytesToDIBPict(buf, static_cast<int32_t>(n), &pict), 0);
    const std::vector<uint8_t> px = Pixels(pict);
    const std::vector<uint8_t> want = {0, 0, 0, 128, 128, 128, 255, 255, 255, 10, 10, 10, 64, 64, 64, 200, 200, 200};
    EXPECT_TRUE(px == want);
    tb::DisposeHandle(pict);
  }
}

TEST(PortablePicts, TIFFDataThatDoesNotHoldGivesNoPicture) {
  tb::Handle picture = MakeBitmapPicture(6, 4);
  tb::Handle tiff = nullptr;
  ASSERT_EQ(PictToTIFFHdl(&tiff, picture), 0);
  const std::string good = Bytes(tiff);
  tb::DisposeHandle(tiff);
  struct Case {
    const char* what;
    std::string data;
    int16_t result;
  };
  std::vector<Case> cases = {
      {"empty", "", kCannot},
      {"not a TIFF", "GIF89a and more bytes", kCannot},
      {"header only", good.substr(0, 8), kCannot},
      {"pixels cut short", good.substr(0, 40), kCannot},
      {"too wide", TiffHeader({{256, 40000}, {257, 1}, {258, 8}, {262, 1}, {273, 8}, {277, 1}, {279, 40000}}), kCannot},
      // 9000 x 8000 pixels of 4 bytes: beyond the limit, refused before any pixel memory is taken.
      {"too many pixels", TiffHeader({{256, 9000}, {257, 8000}, {258, 8}, {262, 1}, {273, 8}, {277, 1}, {279, 10}}),
       kCannot},
      {"no width", TiffHeader({{257, 4}, {258, 8}, {262, 1}, {273, 8}, {277, 1}, {279, 4}}), kCannot},
  };
  // Truncated at every eighth byte of the writer's file.
  for (size_t cut = 8; cut < good.size(); cut += good.size() / 8) cases.push_back({"truncated", good.substr(0, cut), kCannot});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.data.size()));
    tb::Handle out = reinterpret_cast<tb::Handle>(1);
    EXPECT_EQ(TIFFBytesToDIBPict(c.data.data(), static_cast<int32_t>(c.data.size()), &out), c.result);
    EXPECT_EQ(out, nullptr);
  }
  tb::Handle out = reinterpret_cast<tb::Handle>(1);
  EXPECT_EQ(TIFFBytesToDIBPict(nullptr, 10, &out), tb::paramErr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(TIFFBytesToDIBPict(good.data(), -1, &out), tb::paramErr);

  // Pictures the writer cannot take: nil, too short for a header, an empty frame.
  tb::Handle none = reinterpret_cast<tb::Handle>(1);
  EXPECT_EQ(PictToTIFFHdl(&none, nullptr), kCannot);
  EXPECT_EQ(none, nullptr);
  tb::Handle shortOne = tb::NewHandleClear(10);
  EXPECT_EQ(PictToTIFFHdl(&none, shortOne), kCannot);
  tb::DisposeHandle(shortOne);
  tb::Handle empty = MakeBitmapPicture(2, 2);
  (**reinterpret_cast<tb::PicHandle>(empty)).picFrame = tb::Rect{0, 0, 0, 0};
  EXPECT_EQ(PictToTIFFHdl(&none, empty), kCannot);
  EXPECT_EQ(none, nullptr);
  tb::DisposeHandle(empty);
  tb::DisposeHandle(picture);
}

}  // namespace

}  // namespace portable_picts_test
