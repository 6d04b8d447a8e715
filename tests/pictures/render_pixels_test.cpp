// The renderer's pixel code and tone mapping: samples encoded with their integer parts, the
// oversampled average that fills missing samples from the band, the exposure scaling, the three tone
// modes and the peak.
#include "render/render_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "M/store/env_record.h"
#include "pictures/render_rig.h"
#include "plandraw/pixmap32.h"
#include "render/render_output.h"

namespace render_pixels_test {

namespace {

struct Px {
  int f, r, g, b;
  bool operator==(const Px& o) const { return f == o.f && r == o.r && g == o.g && b == o.b; }
};
void PrintTo(const Px& p, std::ostream* os) { *os << "{" << p.f << "," << p.r << "," << p.g << "," << p.b << "}"; }
Px Of(const uint8_t* p) { return Px{p[0], p[1], p[2], p[3]}; }

Px Encoded(float r, float g, float b) {
  uint8_t p[4];
  EncodeRenderPixel(p, r, g, b);
  return Of(p);
}

TEST(RenderPixels, SamplesAreEncodedWithTheirIntegerParts) {
  struct Case {
    float r, g, b;
    Px want;
  };
  const Case cases[] = {
      {1.5f, 0.5f, 3.2f, {39, 127, 127, 51}},  // 1 + 1 x 32 + 0 x 8 + 3 x 2, fractions truncated
      {1.0f, 1.0f, 1.0f, {1, 255, 255, 255}},  // 1.0 is 255 without integer bits
      {0.0f, 0.0f, 0.0f, {1, 0, 0, 0}},
      {5.0f, 0.0f, 0.0f, {1 + 3 * 32, 0, 0, 0}},  // integer part 3, fraction 0
      {0.0f, 2.25f, 0.0f, {1 + 2 * 8, 0, 63, 0}},
      {-1.0f, 0.5f, 0.0f, {1, 0, 127, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encoded(c.r, c.g, c.b), c.want) << c.r << " " << c.g << " " << c.b;
  uint8_t p[4];
  EncodeRenderPixel(p, 5.0f, 0.0f, 0.0f);
  EXPECT_EQ(PixelLevel(p, 0), 768);
}

// Tone-maps one pixel alone (row bytes 4); the pixel's bytes after.
Px ToneOne(Px in, int16_t exposure, const uint16_t* clip = nullptr, int16_t peak = -1) {
  uint8_t p[4] = {static_cast<uint8_t>(in.f), static_cast<uint8_t>(in.r), static_cast<uint8_t>(in.g),
                  static_cast<uint8_t>(in.b)};
  if (peak < 0) peak = PeakLevel(exposure, p, 4);
  ToneMapPixels(exposure, clip, p, 4, peak, 4, false);
  return Of(p);
}

TEST(RenderPixels, TheToneModesAndTheExposureLevel) {
  const uint16_t clip[3] = {0x1234, 0x5678, 0x9abc};
  // The default word 1022: mode 2 at level 255, no scaling, the soft knee above level 225.
  EXPECT_EQ(ToneOne({1, 225, 100, 0}, 1022), (Px{255, 225, 100, 0}));
  EXPECT_EQ(ToneOne({1, 226, 255, 0}, 1022), (Px{255, 228, 242, 0})) << "226 -> 228, 255 -> 242";
  EXPECT_EQ(ToneOne({1 + 3 * 32, 255, 0, 0}, 1022), (Px{255, 254, 0, 0})) << "level 1023 -> 254";
  EXPECT_EQ(ToneOne({1, 10, 20, 30}, 1020), (Px{255, 10, 20, 30})) << "mode 0 counts as mode 2";
  // Mode 1: pixels with integer bits get the clip colour when the peak is above 255.
  EXPECT_EQ(ToneOne({1 + 32, 10, 20, 30}, 255 * 4 + 1, clip), (Px{255, 0x12, 0x56, 0x9a}));
  EXPECT_EQ(ToneOne({1, 10, 20, 30}, 255 * 4 + 1, clip, 300), (Px{255, 10, 20, 30})) << "no integer bits";
  EXPECT_EQ(ToneOne({1 + 32, 10, 20, 30}, 255 * 4 + 1, nullptr), (Px{255, 244, 20, 30}))
      << "mode 1 without a clip colour is mode 2: the soft knee of level 266";
  // Mode 3 normalises by the peak: level 510 (integer part 1, byte 254) is the peak.
  EXPECT_EQ(ToneOne({1 + 32, 254, 255, 0}, 255 * 4 + 3), (Px{255, 255, 127, 0}));
  // Level 510 halves every level (k = 512): 200 -> 100; mode 2.
  EXPECT_EQ(ToneOne({1, 200, 100, 0}, 510 * 4 + 2), (Px{255, 100, 50, 0}));
  // Level 127 about doubles (k 2056): 200 -> 401 (integer part 1), then the soft knee:
  // 200 + 55 x (1 - 12.5 / 201).
  EXPECT_EQ(ToneOne({1, 200, 10, 0}, 127 * 4 + 2), (Px{255, 251, 20, 0}));
  // Exposure 0 or below leaves the pixels alone.
  EXPECT_EQ(ToneOne({1, 200, 10, 0}, 0), (Px{1, 200, 10, 0}));
  // Unrendered pixels get alpha 0 and keep their colour.
  EXPECT_EQ(ToneOne({0, 200, 10, 3}, 1022), (Px{0, 200, 10, 3}));
}

TEST(RenderPixels, ThePeakCountsIntegerPartsOnlyAtLevel255) {
  std::vector<uint8_t> px = {1, 250, 0, 0, 1 + 32, 10, 0, 0, 0, 255, 255, 255};
  EXPECT_EQ(PeakLevel(1022, px.data(), 12), 266) << "the pixel with an integer part";
  EXPECT_EQ(PeakLevel(0, px.data(), 12), 255);
  px[4] = 1;
  EXPECT_EQ(PeakLevel(1022, px.data(), 12), 255) << "no integer parts: never below 255";
  // Level 510 halves (k 512) and counts every rendered pixel: 250 -> 125, so 255.
  EXPECT_EQ(PeakLevel(510 * 4 + 2, px.data(), 12), 255);
  // Level 105 (k 2486): 250 -> 606.
  EXPECT_EQ(PeakLevel(105 * 4 + 3, px.data(), 12), 606);
}

class RenderSamples : public render_rig::RenderFolder {};

TEST_F(RenderSamples, AnOversampledPixelTakesTheBandsColourForMissingSamples) {
  CurEnv3D()->render.oversample = 2;
  CurEnv3D()->render.auxFlag = 1;
  const uint16_t plain[3] = {0x4000, 0x8000, 0xC000};  // bytes 64, 128, 192
  bool failed = true;
  ASSERT_GT(OpenRenderBands(1022, true, plain, 0, 0, 0, 8, 4, &failed), 0);
  EXPECT_FALSE(failed);
  ASSERT_EQ(NewSampleAccum(7, 0), 0);
  EXPECT_EQ(SamplesPerPixel(), 4);
  const float white[3] = {1.0f, 1.0f, 1.0f};
  // Pixel 2 of row 1 gets 3 of its 4 samples (sample columns 4, 5 of sample rows 2 and 3).
  PutRenderSample(4, 0, 2, white);
  PutRenderSample(5, 0, 2, white);
  PutRenderSample(4, 0, 3, white);
  // Pixel 3 gets all 4.
  for (int sr : {2, 3}) {
    for (int sc : {6, 7}) PutRenderSample(sc, 0, sr, white);
  }
  EXPECT_EQ(EndSampleRow(2, 7, false), 0);
  uint8_t p[4];
  ASSERT_EQ(GetBandPixel(2, 1, p), 0);
  EXPECT_EQ(p[0] & kPixelRendered, 0) << "nothing is averaged before the last sample row of the pixel";
  EXPECT_EQ(EndSampleRow(3, 7, false), 0);
  ASSERT_EQ(GetBandPixel(2, 1, p), 0);
  // (3 x 1.0 + 64 / 255) / 4, (3 + 128 / 255) / 4, (3 + 192 / 255) / 4.
  EXPECT_EQ(Of(p), (Px{1, 207, 223, 239}));
  ASSERT_EQ(GetBandPixel(3, 1, p), 0);
  EXPECT_EQ(Of(p), (Px{1, 255, 255, 255}));
  ASSERT_EQ(GetBandPixel(1, 1, p), 0);
  EXPECT_EQ(Of(p), (Px{0, 64, 128, 192})) << "a pixel without samples keeps the background";
  // Outside the band: refused.
  EXPECT_EQ(GetBandPixel(8, 1, p), -1111);
  EXPECT_EQ(GetBandPixel(0, 4, p), -1111);
  EXPECT_EQ(GetBandPixel(-1, 0, p), -1111);
  const uint8_t q[4] = {9, 9, 9, 9};
  SetBandPixel(0, 4, q);  // ignored
  float bg[3] = {};
  ASSERT_TRUE(GetBackgroundSample(2, 0, 0, bg));
  EXPECT_FLOAT_EQ(bg[1], 128 / 255.0f);
  EXPECT_FALSE(GetBackgroundSample(16, 0, 0, bg));
}

TEST_F(RenderSamples, WithoutOversamplingSamplesGoStraightIntoTheBand) {
  CurEnv3D()->render.oversample = 1;
  CurEnv3D()->render.auxFlag = 1;
  const uint16_t plain[3] = {0, 0, 0};
  bool failed = true;
  ASSERT_GT(OpenRenderBands(1022, true, plain, 0, 0, 0, 4, 3, &failed), 0);
  ASSERT_EQ(NewSampleAccum(3, 0), 0);
  EXPECT_EQ(NewSampleAccum(3, -2222), -2222) << "a negative result passes through";
  const float c[3] = {1.5f, 0.5f, 3.2f};
  PutRenderSample(1, 0, 2, c);
  uint8_t p[4];
  ASSERT_EQ(GetBandPixel(1, 2, p), 0);
  EXPECT_EQ(Of(p), (Px{39, 127, 127, 51}));
  EXPECT_EQ(RenderOut().bandWritten, 1);
  // The whole band tone-mapped: red level 383 -> soft knee 251, green 127 kept, blue level 819 -> 253.
  ASSERT_EQ(ToneMapBand(RenderOut().renderBand, 1022, CurEnv3D()->render.outRec, false), 0);
  ASSERT_EQ(GetBandPixel(1, 2, p), 0);
  EXPECT_EQ(Of(p), (Px{255, 251, 127, 253}));
  ASSERT_EQ(GetBandPixel(0, 0, p), 0);
  EXPECT_EQ(p[0], 0) << "unrendered: alpha 0";
}

}  // namespace

}  // namespace render_pixels_test
