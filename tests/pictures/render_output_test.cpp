// The renderer's output band and image file: the band's rows from the free memory, the image file's
// header and rows, a large picture rendered band by band and read back, pixel rows completed every
// oversample-th sample row, and the image file read back whole, in parts and into maps of other
// widths.
#include "render/render_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "pictures/picture_rig.h"
#include "pictures/render_rig.h"
#include "plandraw/pixmap32.h"
#include "render/render_image.h"
#include "render/render_pixels.h"

namespace render_output_test {

namespace {

using render_rig::Out;

class RenderOutput : public render_rig::RenderFolder {
 protected:
  std::string ImageBytes() const {
    std::ifstream in(ImagePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static RenderImageHeader HeaderOf(const std::string& bytes) {
    RenderImageHeader h{};
    if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
    return h;
  }
  // Leaves free bytes of free memory.
  static void LeaveFree(int64_t bytes) { tb::SetMemoryCeiling(tb::GetMemoryInUse() + bytes); }
};

TEST_F(RenderOutput, TheBandsRowsFollowTheFreeMemory) {
  struct Case {
    int32_t width, height;
    int64_t freeBytes;
    uint8_t aux;
    int16_t rows;
  };
  const Case cases[] = {
      {300, 200, 4 << 20, 0, 200},        // 1 MB / 1200 = 873, at most the height
      {2000, 1500, 2 << 20, 0, 16},       // 128 KB / 8000
      {2000, 1500, 1 << 20, 0, 2},        // 1 MB or less: 2 rows
      {2000, 1500, 8 << 20, 0, 131},      // 1 MB / 8000
      {200000 / 4, 100, 2 << 20, 0, 1},   // at least one row
      {300, 200, 4 << 20, 1, 200},        // the whole picture when twice its bytes are free
      {2000, 1500, 20 << 20, 1, 0},       // 24 000 000 bytes do not fit
  };
  for (const Case& c : cases) {
    CurEnv3D()->render.auxFlag = c.aux;
    LeaveFree(c.freeBytes);
    EXPECT_EQ(BandRows(c.width, c.height), c.rows) << c.width << " x " << c.height << " free " << c.freeBytes;
  }
  tb::SetMemoryCeiling(0);
  CurEnv3D()->render.auxFlag = 1;
  // height x row bytes x 2 is computed in 64 bits: 32000 x 32000 x 8 passes 32 bits.
  EXPECT_EQ(BandRows(32000, 32000), 0);
}

TEST_F(RenderOutput, TheImageFileHoldsItsHeaderAndTheBackgroundRows) {
  CurEnv3D()->render.oversample = 1;
  const uint16_t plain[3] = {0x1100, 0x2200, 0x3300};
  bool failed = true;
  ASSERT_EQ(OpenRenderBands(1022, true, plain, 0, 0, 0, 30, 20, &failed), 20 * 30 * 4);
  EXPECT_FALSE(failed);
  const std::string bytes = ImageBytes();
  ASSERT_EQ(bytes.size(), 22u + 20u * 120u);
  const RenderImageHeader h = HeaderOf(bytes);
  EXPECT_EQ(h.version, 3);
  EXPECT_EQ(h.width, 30);
  EXPECT_EQ(h.height, 20);
  EXPECT_EQ(h.bandRows, 20);
  EXPECT_EQ(h.completed, 0);
  EXPECT_EQ(h.rowBytes, 120);
  EXPECT_EQ(h.zero, 0);
  EXPECT_EQ(h.exposure, 1022);
  EXPECT_EQ(h.clip[0], 65535);
  EXPECT_EQ(h.clip[1], 0);
  EXPECT_EQ(h.clip[2], 65535);
  // Every row: unrendered pixels of the plain colour's high bytes.
  for (size_t at = 22; at < bytes.size(); at += 4) {
    ASSERT_EQ(bytes.substr(at, 4), std::string("\x00\x11\x22\x33", 4)) << at;
  }
}

TEST_F(RenderOutput, TheBackgroundPictureIsDrawnIntoTheImageFileAndAMissingOneReported) {
  InstallPictFileWriters();
  // A 30 x 20 bitmap file in the scratch folder, the render settings' background picture.
  tb::Handle picture = picture_rig::MakePicture(30, 20, [](int32_t x, int32_t y) {
    return picture_rig::Rgb{x * 8, y * 10, 50};
  });
  {
    int16_t ref = 0;
    std::ofstream(folder_ + "/back.bmp", std::ios::binary | std::ios::trunc) << "";
    ASSERT_EQ(MakeFileRef(dir_, "back.bmp", &ref), 0);
    ASSERT_EQ(WritePictFile(ref, '2', nullptr, picture), 0);
    FreeFileRef(&ref);
  }
  tb::DisposeHandle(picture);
  int16_t vol = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dir_, &vol, &folderId);
  const unsigned char name[] = "\x08" "back.bmp";
  SetBackgroundSpec(vol, folderId, name);
  {
    // The picture is read by its recognised kind and drawn fitted into a rectangle.
    tb::FSSpec spec{};
    ASSERT_EQ(tb::FSMakeFSSpec(vol, folderId, name, &spec), tb::noErr);
    tb::PicHandle pic = nullptr;
    ASSERT_EQ(ReadPictureSpec(&spec, &pic), 0);
    tb::Rect frame{};
    ASSERT_TRUE(tb::GetPictureFrame(pic, &frame));
    EXPECT_EQ(frame.right - frame.left, 30);
    EXPECT_EQ(frame.bottom - frame.top, 20);
    tb::KillPicture(pic);
    const unsigned char text[] = "\x08" "text.bmp";
    std::ofstream(folder_ + "/text.bmp", std::ios::binary | std::ios::trunc) << "no picture";
    ASSERT_EQ(tb::FSMakeFSSpec(vol, folderId, text, &spec), tb::noErr);
    EXPECT_EQ(ReadPictureSpec(&spec, &pic), -1111);
    EXPECT_EQ(pic, nullptr);
  }
  RenderSettings& r = CurEnv3D()->render;
  r.bkgPict = 1;
  const int16_t place[4] = {0, 0, 20, 30};
  std::memcpy(r.bkgPictRect, place, sizeof place);
  r.oversample = 1;
  const uint16_t plain[3] = {0x1100, 0x2200, 0x3300};
  bool failed = true;
  ASSERT_EQ(OpenRenderBands(1022, true, plain, 0, 0, 0, 30, 20, &failed), 20 * 30 * 4);
  EXPECT_FALSE(failed);
  std::string bytes = ImageBytes();
  ASSERT_EQ(bytes.size(), 22u + 20u * 120u);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 7}, std::pair{29, 19}}) {
    const uint8_t want[4] = {0, static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 10), 50};
    EXPECT_EQ(std::memcmp(bytes.data() + 22 + (y * 30 + x) * 4, want, 4), 0) << x << ", " << y;
  }
  uint8_t p[4];
  ASSERT_EQ(GetBandPixel(5, 7, p), 0) << "the band holds the first rows";
  EXPECT_EQ(p[1], 40);
  DisposeRenderBand();

  // A missing picture: the failure flag, and the plain background in the file.
  const unsigned char gone[] = "\x08" "gone.bmp";
  SetBackgroundSpec(vol, folderId, gone);
  failed = false;
  ASSERT_EQ(OpenRenderBands(1022, true, plain, 0, 0, 0, 30, 20, &failed), 20 * 30 * 4);
  EXPECT_TRUE(failed);
  bytes = ImageBytes();
  ASSERT_EQ(bytes.size(), 22u + 20u * 120u);
  EXPECT_EQ(bytes.substr(22 + 4 * 37, 4), std::string("\x00\x11\x22\x33", 4));

  // A picture that reads but whose offscreen world (30 x 20 x 4 bytes) finds too little memory:
  // the plain background in the file again, and the failure flag, not a silent picture-less run.
  SetBackgroundSpec(vol, folderId, name);
  failed = false;
  LeaveFree(2000);
  const int32_t got = OpenRenderBands(1022, true, plain, 0, 0, 0, 30, 20, &failed);
  tb::SetMemoryCeiling(0);
  ASSERT_GT(got, 0);
  EXPECT_TRUE(failed) << "the background picture left out is reported";
  bytes = ImageBytes();
  ASSERT_EQ(bytes.size(), 22u + 20u * 120u);
  EXPECT_EQ(bytes.substr(22 + 4 * 37, 4), std::string("\x00\x11\x22\x33", 4));
  DisposeRenderBand();
  SetPictFileProcs(PictFileProcs{});
}

// The colour of sample (x, y) in the large picture.
void Colour(int32_t x, int32_t y, float c[3]) {
  c[0] = static_cast<float>(x % 251) / 250.0f;
  c[1] = static_cast<float>(y % 157) / 80.0f;  // up to 1.95: integer parts
  c[2] = static_cast<float>((x + y) % 13) / 12.0f;
}

TEST_F(RenderOutput, ALargePictureRenderedBandByBandReadsBackEqual) {
  constexpr int16_t kW = 2000, kH = 1500;
  CurEnv3D()->render.oversample = 1;
  LeaveFree(2 << 20);
  const uint16_t plain[3] = {0, 0, 0};
  bool failed = true;
  ASSERT_EQ(OpenRenderBands(1022, true, plain, 0, 0, 0, kW, kH, &failed), 16 * kW * 4);
  ASSERT_EQ(NewSampleAccum(kW - 1, 0), 0);
  ResetRowRect(kW);
  float c[3];
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      if ((x + y) % 5 == 0) continue;  // some pixels keep the background
      Colour(x, y, c);
      PutRenderSample(x, 0, y, c);
    }
    ASSERT_EQ(EndSampleRow(y, kW - 1, false), 0) << y;
  }
  // The last band is written back as the picture is shown.
  ASSERT_EQ(PageBand(false, true), 0);
  tb::SetMemoryCeiling(0);
  const std::string bytes = ImageBytes();
  ASSERT_EQ(bytes.size(), 22u + size_t{kH} * kW * 4);
  const RenderImageHeader h = HeaderOf(bytes);
  EXPECT_EQ(h.bandRows, 16);
  EXPECT_EQ(h.completed, kH);
  int32_t wrong = 0;
  for (int32_t y = 0; y < kH && wrong < 5; ++y) {
    for (int32_t x = 0; x < kW && wrong < 5; ++x) {
      uint8_t want[4] = {0, 0, 0, 0};
      if ((x + y) % 5 != 0) {
        Colour(x, y, c);
        EncodeRenderPixel(want, c[0], c[1], c[2]);
      }
      if (std::memcmp(bytes.data() + 22 + (int64_t{y} * kW + x) * 4, want, 4) != 0) {
        ADD_FAILURE() << "pixel " << x << ", " << y;
        ++wrong;
      }
    }
  }
}

TEST_F(RenderOutput, Oversample3CompletesAPixelRowEveryThirdSampleRow) {
  CurEnv3D()->render.oversample = 3;
  CurEnv3D()->render.auxFlag = 1;
  const uint16_t plain[3] = {0, 0, 0};
  bool failed = true;
  // Four rows, of which three are rendered: the band is not moved on at its last row.
  ASSERT_GT(OpenRenderBands(1022, true, plain, 0, 0, 0, 4, 4, &failed), 0);
  ASSERT_EQ(NewSampleAccum(3, 0), 0);
  ResetRowRect(4);
  const float white[3] = {1, 1, 1};
  uint8_t p[4];
  for (int32_t s = 0; s < 9; ++s) {
    for (int32_t sc = 0; sc < 12; ++sc) PutRenderSample(sc, 0, s, white);
    ASSERT_EQ(EndSampleRow(s, 3, false), 0);
    const int32_t done = (s + 1) / 3;  // pixel rows completed so far
    for (int32_t y = 0; y < 4; ++y) {
      ASSERT_EQ(GetBandPixel(0, y, p), 0);
      EXPECT_EQ(p[0] & kPixelRendered, y < done ? 1 : 0) << "sample row " << s << ", pixel row " << y;
    }
    EXPECT_EQ(RenderOut().rowRect.top, done - 1) << s;
  }
  ASSERT_EQ(GetBandPixel(3, 2, p), 0);
  EXPECT_EQ(p[1], 255) << "nine white samples average to white";
}

// An image file of 10 x 100 pixels whose row y is red y (rendered), one pixel with an integer part.
void WriteRowsImage() {
  tb::PixMapHandle map = NewPixMap32(10, 100, 40, 72);
  ASSERT_NE(map, nullptr);
  auto* base = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      uint8_t* q = base + y * 40 + x * 4;
      q[0] = 1;
      q[1] = static_cast<uint8_t>(y);
      q[2] = static_cast<uint8_t>(x);
      q[3] = 0;
    }
  }
  base[50 * 40] = 1 + 32;  // pixel (0, 50): red level 306
  ASSERT_EQ(CreateRenderImage(10, 100, 100, 1022, map), 0);
  DisposePixMap32(map);
}

TEST_F(RenderOutput, TheImageFileIsReadInPartsAndIntoMapsOfOtherWidths) {
  WriteRowsImage();
  tb::PixMapHandle map = NewPixMap32(10, 40, 40, 72);
  ASSERT_NE(map, nullptr);
  auto* base = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  const struct {
    int16_t part;
    int first, rows;
  } parts[] = {{1, 0, 33}, {2, 33, 33}, {3, 66, 34}};
  for (const auto& pt : parts) {
    std::memset(base, 0xEE, 40 * 40);
    int16_t peak = 777;
    ASSERT_EQ(ReadRenderImage(map, pt.part, 3, &peak, false), 0) << pt.part;
    EXPECT_EQ(peak, 777) << "a part measures no peak";
    EXPECT_EQ(base[1], pt.first) << pt.part;
    EXPECT_EQ(base[(pt.rows - 1) * 40 + 1], pt.first + pt.rows - 1) << pt.part;
    EXPECT_EQ(base[(pt.rows - 1) * 40], 255) << "tone-mapped: alpha 255";
    EXPECT_EQ(base[pt.rows * 40 + 1], 0xEE) << "nothing read past the part's rows";
  }
  DisposePixMap32(map);

  // Part 0: all rows, the peak measured (level 306).
  map = NewPixMap32(10, 100, 40, 72);
  int16_t peak = 0;
  ASSERT_EQ(ReadRenderImage(map, 0, 0, &peak, false), 0);
  EXPECT_EQ(peak, 306);
  DisposePixMap32(map);

  // A wider map gets each row's tail zeroed; a narrower one each row cut.
  map = NewPixMap32(12, 100, 48, 72);
  base = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  std::memset(base, 0xEE, 48 * 100);
  ASSERT_EQ(ReadRenderImage(map, 0, 0, &peak, false), 0);
  EXPECT_EQ(base[7 * 48 + 1], 7);
  EXPECT_EQ(base[7 * 48 + 9 * 4 + 2], 9);
  for (int i = 40; i < 48; ++i) EXPECT_EQ(base[7 * 48 + i], 0) << "tail byte " << i;
  DisposePixMap32(map);
  map = NewPixMap32(8, 100, 32, 72);
  base = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  ASSERT_EQ(ReadRenderImage(map, 0, 0, &peak, false), 0);
  EXPECT_EQ(base[7 * 32 + 1], 7) << "the file position skips the rest of each row";
  EXPECT_EQ(base[7 * 32 + 7 * 4 + 2], 7);
  DisposePixMap32(map);
}

TEST_F(RenderOutput, ADamagedImageFileIsRefused) {
  WriteRowsImage();
  const std::string good = ImageBytes();
  struct Damage {
    const char* what;
    int at;
    int16_t value;
  };
  const Damage cases[] = {{"version 2", 0, 2},          {"width 0", 2, 0},           {"height -1", 4, -1},
                          {"band rows past the height", 6, 101}, {"completed past the height", 8, 101},
                          {"row bytes not width x 4", 10, 44}};
  tb::PixMapHandle map = NewPixMap32(10, 100, 40, 72);
  for (const Damage& d : cases) {
    std::string bad = good;
    std::memcpy(bad.data() + d.at, &d.value, 2);
    std::ofstream(ImagePath(), std::ios::binary | std::ios::trunc) << bad;
    int16_t peak = 0;
    EXPECT_EQ(ReadRenderImage(map, 0, 0, &peak, false), -1111) << d.what;
  }
  std::ofstream(ImagePath(), std::ios::binary | std::ios::trunc) << good.substr(0, good.size() - 1);
  int16_t peak = 0;
  EXPECT_EQ(ReadRenderImage(map, 0, 0, &peak, false), -1111) << "a file shorter than its rows";
  DisposePixMap32(map);
}

}  // namespace

}  // namespace render_output_test
