// The JPEG library's conversions: bitmaps of every uncompressed layout written as JPEG files and read
// back (colours, orientation, grey), its module binding, and damaged files that must fail cleanly.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/jpeg/jpeg_dib.h"
#include "platform/win32/dib_types.h"
#include "platform/win32/modules.h"
#include "support/test_output.h"

namespace jpeg_dib_test {

struct Rgb {
  int r, g, b;
};

// The colour of a pixel of the test image: four quadrants, red top left, green top right, blue
// bottom left, white bottom right (as seen, rows from the top).
Rgb QuadrantColour(int32_t x, int32_t y, int32_t w, int32_t h) {
  const bool right = x >= w / 2, bottom = y >= h / 2;
  if (!right && !bottom) return {255, 0, 0};
  if (right && !bottom) return {0, 255, 0};
  if (!right && bottom) return {0, 0, 255};
  return {255, 255, 255};
}

// A packed bitmap of the quadrant image in one layout: bits 1, 4 and 8 with a table of the four
// colours (1 bit: black and white only, the top half black), 16 (5-5-5), 24, 32, 32 with masks in
// another order; topDown stores the rows from the top.
std::vector<uint8_t> MakeDIB(int32_t w, int32_t h, int bits, bool masks, bool topDown) {
  const int32_t rowBytes = (w * bits + 31) / 32 * 4;
  std::vector<uint32_t> table;
  if (bits == 1) table = {0x000000, 0xFFFFFF};
  else if (bits <= 8) table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  const int32_t tableEntries = bits <= 8 ? static_cast<int32_t>(table.size()) : masks ? 3 : 0;
  std::vector<uint8_t> dib(40 + tableEntries * 4 + static_cast<size_t>(rowBytes) * h, 0);
  const w32::BITMAPINFOHEADER info{40, w, topDown ? -h : h, 1, static_cast<uint16_t>(bits),
                                   masks ? w32::BI_BITFIELDS : w32::BI_RGB, static_cast<uint32_t>(rowBytes * h), 0, 0,
                                   bits <= 8 ? static_cast<uint32_t>(table.size()) : 0, 0};
  std::memcpy(dib.data(), &info, sizeof info);
  uint8_t* t = dib.data() + 40;
  for (size_t i = 0; i < table.size(); ++i) {
    t[4 * i] = static_cast<uint8_t>(table[i]);
    t[4 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
    t[4 * i + 2] = static_cast<uint8_t>(table[i] >> 16);
  }
  // Masks: blue in the top byte, green, red in the low bytes (not the usual order).
  const uint32_t rMask = 0x0000FF00, gMask = 0x00FF0000, bMask = 0xFF000000;
  if (masks) {
    std::memcpy(t, &rMask, 4);
    std::memcpy(t + 4, &gMask, 4);
    std::memcpy(t + 8, &bMask, 4);
  }
  uint8_t* pixels = dib.data() + 40 + tableEntries * 4;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = pixels + static_cast<size_t>(topDown ? y : h - 1 - y) * rowBytes;
    for (int32_t x = 0; x < w; ++x) {
      const Rgb c = QuadrantColour(x, y, w, h);
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const int index = bits == 1 ? (bottom ? 1 : 0) : (bottom ? 2 : 0) + (right ? 1 : 0);
      switch (bits) {
        case 1: row[x / 8] |= static_cast<uint8_t>(index << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<uint8_t>(index << (x % 2 == 0 ? 4 : 0)); break;
        case 8: row[x] = static_cast<uint8_t>(index); break;
        case 16: {
          const uint32_t v = (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24: row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r; break;
        default: {
          const uint32_t v = masks ? uint32_t(c.r) << 8 | uint32_t(c.g) << 16 | uint32_t(c.b) << 24
                                   : uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
          std::memcpy(row + 4 * x, &v, 4);
          break;
        }
      }
    }
  }
  return dib;
}

class JpegDib : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    host_ = TestOutputPath("jpeg_dib_" + name + ".jpg");
    std::remove(host_.c_str());
    path_ = emu::HostPathToWin(host_);
  }
  void TearDown() override { std::remove(host_.c_str()); }

  // The colour of pixel (x, y) from the top of a bitmap the library made (8 or 24 bits, bottom-up).
  static Rgb PixelOf(const w32::JPEGDIBBuf& buf, int32_t x, int32_t y) {
    w32::BITMAPINFOHEADER info;
    std::memcpy(&info, buf.dib, sizeof info);
    int32_t pixelOffset = 0, rowBytes = 0;
    EXPECT_TRUE(emu::GetDIBInfo(buf.dib, nullptr, nullptr, &rowBytes, &pixelOffset, nullptr, nullptr));
    const auto* p = static_cast<const uint8_t*>(buf.dib) + pixelOffset +
                    static_cast<size_t>(info.biHeight - 1 - y) * rowBytes;
    if (info.biBitCount == 8) {
      const uint8_t* entry = static_cast<const uint8_t*>(buf.dib) + 40 + 4 * p[x];
      return {entry[2], entry[1], entry[0]};
    }
    return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
  }
  static void ExpectNear(const Rgb& got, const Rgb& want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 24) << where;
    EXPECT_NEAR(got.g, want.g, 24) << where;
    EXPECT_NEAR(got.b, want.b, 24) << where;
  }
  std::vector<uint8_t> FileBytes() const {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(host_.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(f);
    }
    return bytes;
  }
  void PutFile(const std::vector<uint8_t>& bytes) const {
    std::FILE* f = std::fopen(host_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  // A valid 64 x 48 colour JPEG written by the library, as bytes.
  std::vector<uint8_t> GoodJpeg() {
    const std::vector<uint8_t> dib = MakeDIB(64, 48, 24, false, false);
    EXPECT_NE(w32::ConvertDIBToJPEGFile(dib.data(), path_.c_str(), 24, 85), 0);
    return FileBytes();
  }

  std::string host_, path_;
};

TEST_F(JpegDib, EveryBitmapLayoutRoundTripsWithItsColoursTheRightWayUp) {
  struct Case {
    int bits;
    bool masks, topDown;
  };
  const Case cases[] = {{1, false, false}, {4, false, false}, {8, false, false}, {16, false, false},
                        {24, false, false}, {24, false, true}, {32, false, false}, {32, true, false}};
  const int32_t w = 64, h = 48;
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.bits) + (c.masks ? " masks" : "") + (c.topDown ? " top-down" : "");
    const std::vector<uint8_t> dib = MakeDIB(w, h, c.bits, c.masks, c.topDown);
    ASSERT_TRUE(emu::IsPackedDIBSound(dib.data(), static_cast<int64_t>(dib.size()))) << what;
    ASSERT_NE(w32::ConvertDIBToJPEGFile(dib.data(), path_.c_str(), 24, 85), 0) << what;
    w32::JPEGDIBBuf buf{};
    ASSERT_NE(w32::ConvertJPEGFileToDIB(path_.c_str(), &buf), 0) << what;
    ASSERT_NE(buf.dib, nullptr);
    w32::BITMAPINFOHEADER info;
    std::memcpy(&info, buf.dib, sizeof info);
    EXPECT_EQ(info.biWidth, w) << what;
    EXPECT_EQ(info.biHeight, h) << what;  // bottom-up
    EXPECT_EQ(info.biBitCount, 24) << what;
    EXPECT_TRUE(emu::IsPackedDIBSound(buf.dib, buf.size)) << what;
    // The middle of each quadrant (1 bit: black above, white below).
    for (int32_t y : {h / 4, 3 * h / 4}) {
      for (int32_t x : {w / 4, 3 * w / 4}) {
        const Rgb want = c.bits == 1 ? (y < h / 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}) : QuadrantColour(x, y, w, h);
        ExpectNear(PixelOf(buf, x, y), want, what + " at " + std::to_string(x) + "," + std::to_string(y));
      }
    }
    w32::FreeDIBBuffer(&buf);
    EXPECT_EQ(buf.dib, nullptr);
  }
}

TEST_F(JpegDib, DepthCodesChooseGreyOrColourAndOthersAreRefused) {
  const std::vector<uint8_t> dib = MakeDIB(32, 32, 24, false, false);
  // 40: a grey JPEG, read back as 8 bits with a table of 256 greys.
  ASSERT_NE(w32::ConvertDIBToJPEGFile(dib.data(), path_.c_str(), 40, 85), 0);
  w32::JPEGDIBBuf buf{};
  ASSERT_NE(w32::ConvertJPEGFileToDIB(path_.c_str(), &buf), 0);
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, buf.dib, sizeof info);
  EXPECT_EQ(info.biBitCount, 8);
  EXPECT_EQ(info.biClrUsed, 256u);
  const Rgb red = PixelOf(buf, 8, 8), white = PixelOf(buf, 24, 24);
  EXPECT_EQ(red.r, red.g);
  EXPECT_LT(red.r, 128);  // red is a dark grey
  EXPECT_GT(white.r, 230);
  w32::FreeDIBBuffer(&buf);
  // 0: the library's own choice, colour.
  ASSERT_NE(w32::ConvertDIBToJPEGFile(dib.data(), path_.c_str(), 0, 85), 0);
  ASSERT_NE(w32::ConvertJPEGFileToDIB(path_.c_str(), &buf), 0);
  std::memcpy(&info, buf.dib, sizeof info);
  EXPECT_EQ(info.biBitCount, 24);
  w32::FreeDIBBuffer(&buf);
  // Another code, a compressed bitmap, a relative path: nothing written.
  std::remove(host_.c_str());
  EXPECT_EQ(w32::ConvertDIBToJPEGFile(dib.data(), path_.c_str(), 8, 85), 0);
  std::vector<uint8_t> rle = MakeDIB(32, 32, 8, false, false);
  rle[16] = static_cast<uint8_t>(w32::BI_RLE8);
  EXPECT_EQ(w32::ConvertDIBToJPEGFile(rle.data(), path_.c_str(), 24, 85), 0);
  EXPECT_EQ(w32::ConvertDIBToJPEGFile(dib.data(), "picture.jpg", 24, 85), 0);
  EXPECT_TRUE(FileBytes().empty());
}

TEST_F(JpegDib, QualityChangesTheFileSize) {
  std::vector<uint8_t> dib = MakeDIB(64, 64, 24, false, false);
  // Noise, so that the quality matters.
  for (size_t i = 40; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i * 7919 % 251);
  ASSERT_NE(w32::ConvertDIBToJPEGFile(dib.data(), path_.c_str(), 24, 20), 0);
  const size_t low = FileBytes().size();
  ASSERT_NE(w32::ConvertDIBToJPEGFile(dib.data(), path_.c_str(), 24, 95), 0);
  EXPECT_GT(FileBytes().size(), low);
}

// Offset of the frame header's height field (marker FF C0: length, precision, height, width).
size_t FrameSizeOffset(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 5;
  }
  return 0;
}

TEST_F(JpegDib, DamagedFilesFailWithNothingLeftAllocated) {
  const std::vector<uint8_t> good = GoodJpeg();
  ASSERT_GT(good.size(), 200u);
  const size_t sof = FrameSizeOffset(good);
  ASSERT_GT(sof, 0u);
  auto withSize = [&](int height, int width) {
    std::vector<uint8_t> b = good;
    b[sof] = static_cast<uint8_t>(height >> 8), b[sof + 1] = static_cast<uint8_t>(height);
    b[sof + 2] = static_cast<uint8_t>(width >> 8), b[sof + 3] = static_cast<uint8_t>(width);
    return b;
  };
  std::vector<uint8_t> garbage(good.size());
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 31 + 7);
  std::vector<uint8_t> noSOI = good;
  noSOI[1] = 0x00;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty file", {}},
      {"the start marker only", {0xFF, 0xD8}},
      {"cut after the headers", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(sof + 20))},
      {"cut in the image data", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3))},
      {"cut before the end marker", std::vector<uint8_t>(good.begin(), good.end() - 40)},
      {"no start marker", noSOI},
      {"garbage", garbage},
      {"width 0", withSize(48, 0)},
      {"65535 x 65535", withSize(65535, 65535)},
      {"20000 x 20000 (over 256 MB of pixels)", withSize(20000, 20000)},
      {"40000 x 2 (a side over 32767)", withSize(2, 40000)},
  };
  for (const Case& c : cases) {
    PutFile(c.bytes);
    w32::JPEGDIBBuf buf{reinterpret_cast<void*>(1), 5};
    EXPECT_EQ(w32::ConvertJPEGFileToDIB(path_.c_str(), &buf), 0) << c.what;
    EXPECT_EQ(buf.dib, nullptr) << c.what;
    EXPECT_EQ(buf.size, 0) << c.what;
    w32::FreeDIBBuffer(&buf);
  }
  // A missing file and a path that is not a full one.
  std::remove(host_.c_str());
  w32::JPEGDIBBuf buf{};
  EXPECT_EQ(w32::ConvertJPEGFileToDIB(path_.c_str(), &buf), 0);
  EXPECT_EQ(w32::ConvertJPEGFileToDIB("picture.jpg", &buf), 0);
  // The untouched file still reads.
  PutFile(good);
  ASSERT_NE(w32::ConvertJPEGFileToDIB(path_.c_str(), &buf), 0);
  w32::FreeDIBBuffer(&buf);
}

// A CMYK JPEG as print programs write it (an Adobe marker, the inks stored inverted: 255 no ink),
// made with the codec directly: it reads as colour.
TEST_F(JpegDib, ACMYKFileReadsAsItsColours) {
  std::FILE* f = std::fopen(host_.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  // Red: no cyan, full magenta and yellow, no black; inverted.
  std::vector<JSAMPLE> row;
  for (int x = 0; x < 16; ++x) row.insert(row.end(), {255, 0, 0, 255});
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  w32::JPEGDIBBuf buf{};
  ASSERT_NE(w32::ConvertJPEGFileToDIB(path_.c_str(), &buf), 0);
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, buf.dib, sizeof info);
  EXPECT_EQ(info.biBitCount, 24);
  ExpectNear(PixelOf(buf, 8, 4), Rgb{255, 0, 0}, "CMYK red");
  w32::FreeDIBBuffer(&buf);
}

TEST_F(JpegDib, TheLibraryIsLoadableByItsNameOnlyOnceRegistered) {
  w32::RegisterBuiltInLibrary(w32::kJPEGLibName, nullptr, 0);
  EXPECT_EQ(w32::LoadLibraryA("JPEG.DLL"), nullptr);
  w32::RegisterJPEGLibrary();
  w32::HMODULE lib = w32::LoadLibraryA("jpeg.dll");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(w32::LoadLibraryA("JPEG.DLL"), lib);  // a second load counts on the same module
  EXPECT_EQ(w32::LoadLibraryA("C:\\JPEG.DLL"), nullptr);
  for (const char* name : {"ConvertJPEGFileToDIB", "ConvertDIBToJPEGFile", "FreeDIBBuffer", "FreeJPEGBuffer"}) {
    EXPECT_NE(w32::GetProcAddress(lib, name), nullptr) << name;
  }
  EXPECT_EQ(w32::GetProcAddress(lib, "convertjpegfiletodib"), nullptr);
  EXPECT_EQ(w32::GetProcAddress(lib, "Missing"), nullptr);
  EXPECT_EQ(w32::GetProcAddress(w32::GetProgramModule(), "FreeDIBBuffer"), nullptr);
  // The entries are the library's: reading through the looked-up one works.
  const std::vector<uint8_t> good = GoodJpeg();
  auto toDIB = reinterpret_cast<int (*)(const char*, w32::JPEGDIBBuf*)>(w32::GetProcAddress(lib, "ConvertJPEGFileToDIB"));
  w32::JPEGDIBBuf buf{};
  EXPECT_NE(toDIB(path_.c_str(), &buf), 0);
  w32::FreeDIBBuffer(&buf);
  EXPECT_TRUE(w32::FreeLibrary(lib));
  EXPECT_TRUE(w32::FreeLibrary(lib));
  EXPECT_FALSE(w32::FreeLibrary(lib));
  w32::RegisterBuiltInLibrary(w32::kJPEGLibName, nullptr, 0);
}

}  // namespace jpeg_dib_test
