/*
 * Keeps colours brighter than white in 32-bit pixels by packing two integer bits per channel into
 * the first byte, and later turns them into displayable bytes. Samples go straight into the band
 * or, when oversampling, into a one-row accumulator that is averaged into the band once a pixel
 * row is complete. NewSampleAccum comes first, because it sets the oversampling the sample methods
 * divide by. Tone mapping rewrites pixels in place, so it belongs after the last sample. The
 * material preview has its own map but ends in the same tone mapping.
 */
#include "render/render_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/env_record.h"
#include "M/store/model_textures.h"
#include "base/report_lines.h"
#include "platform/toolbox/memory.h"
#include "render/render_output.h"
#include "plandraw/pixmap32.h"
#include "windows/color_palettes.h"
#include "windows/image_worlds.h"

namespace {

// One accumulator record per pixel column.
struct SampleSum {
  float red, green, blue;
  // Samples received so far; a count below gSamplesPerPixel means the background shows through
  // part of the pixel.
  int32_t count;
};

// Null while oversampling is 1, when samples go directly to the band.
SampleSum* gAccum = nullptr;
int32_t gAccumColumns = 0;
int16_t gOversample = 1;
int16_t gSamplesPerPixel = 1;

// The integer part's shift in the flag byte of channel 0 (red), 1 (green), 2 (blue).
constexpr int kIntShift[3] = {5, 3, 1};

// The column counts from the band's left edge but the row is a picture row, so a row paged out of
// the band gives null. The callers rely on that null as their bounds check.
uint8_t* BandPixelAt(int32_t column, int32_t row) {
  tb::PixMapHandle band = RenderOut().renderBand;
  if (band == nullptr || (*band)->baseAddr == nullptr) return nullptr;
  const tb::PixMap& pm = **band;
  const int32_t width = pm.bounds.right - pm.bounds.left;
  if (column < 0 || column >= width || row < pm.bounds.top || row >= pm.bounds.bottom) return nullptr;
  // The two top bits of rowBytes are flags, not length.
  const int32_t rowBytes = pm.rowBytes & 0x3fff;
  return reinterpret_cast<uint8_t*>(pm.baseAddr) + int64_t{row - pm.bounds.top} * rowBytes + int64_t{column} * 4;
}

void MarkBandWritten() { RenderOut().bandWritten = 1; }

// ORs into flags, so the caller must start them clean. For green, 2.5 stores integer part 2 as
// 0x10 and byte 127, which PixelLevel reads as 2 x 256 + 127 = 639.
void EncodeComponent(float x, int shift, uint8_t* flags, uint8_t* byte) {
  // Written as a negated test so that NaN ends up as 0 along with negatives.
  if (!(x > 0.0f)) {
    *byte = 0;
    return;
  }
  if (x > 1.0f) {
    // The integer part is kept up to 3; the fraction is that of the component itself, so 5.0 keeps
    // level 768 (integer part 3, fraction 0).
    const float whole = std::trunc(std::min(x, 1.0e6f));
    const int32_t i = std::min(static_cast<int32_t>(whole), 3);
    // Capping the fraction also covers an infinite component, whose difference from the capped
    // whole is still infinite.
    const float fraction = std::min(x - whole, 0.999999f);
    *flags = static_cast<uint8_t>(*flags | (i << shift));
    *byte = static_cast<uint8_t>(static_cast<int32_t>(fraction * 255.0f));
    return;
  }
  *byte = static_cast<uint8_t>(static_cast<int32_t>(x * 255.0f));
}

// k = truncate(255 / level x 1024) of an exposure word, and its level.
int32_t ExposureLevel(int16_t exposure) { return std::clamp<int32_t>(exposure >> 2, 105, 1023); }
// Scales the exposure's level to 255: level 510 gives 512, and (510 x 512) >> 10 = 255. Level 255
// gives exactly 1024, which changes nothing.
int32_t ExposureFactor(int32_t level) { return static_cast<int32_t>(255.0 / level * 1024.0); }

// Levels must not exceed 1023, or the shifted integer part would spill into another channel's
// bits. The mask 0x81 clears the old integer bits and keeps the two outer ones.
void SetLevels(uint8_t* p, const int32_t v[3]) {
  uint8_t flags = static_cast<uint8_t>(p[0] & 0x81);
  for (int c = 0; c < 3; ++c) {
    if (v[c] > 255) flags = static_cast<uint8_t>(flags | ((v[c] >> 8) << kIntShift[c]));
    p[1 + c] = static_cast<uint8_t>(v[c] & 0xFF);
  }
  p[0] = flags;
}

// Takes the first of the texel's four bytes; outside the texture the result is 0, fully clear.
uint8_t BkgTextureAlpha(int32_t column, int32_t row) {
  int16_t w = 0, h = 0;
  tb::Handle pixels = m3d::GetRtxtPixels(1, &w, &h);
  if (pixels == nullptr || column < 0 || row < 0 || column >= w || row >= h) return 0;
  const int64_t at = (int64_t{row} * w + column) * 4;
  if (at + 4 > tb::GetHandleSize(pixels)) return 0;
  return static_cast<uint8_t>((*pixels)[at]);
}

}  // namespace

void EncodeRenderPixel(uint8_t out[4], float red, float green, float blue) {
  uint8_t flags = kPixelRendered;
  EncodeComponent(red, kIntShift[0], &flags, &out[1]);
  EncodeComponent(green, kIntShift[1], &flags, &out[2]);
  EncodeComponent(blue, kIntShift[2], &flags, &out[3]);
  out[0] = flags;
}

int32_t PixelLevel(const uint8_t pixel[4], int channel) {
  if (channel < 0 || channel > 2) return 0;
  return ((pixel[0] >> kIntShift[channel]) & 3) * 256 + pixel[1 + channel];
}

// ---- The sample accumulator ----

int16_t NewSampleAccum(int32_t lastColumn, int16_t resultIn) {
  // An earlier failure is handed on before anything changes, so an existing accumulator survives
  // it.
  if (resultIn < 0) return resultIn;
  DisposeSampleAccum();
  gOversample = std::clamp<int16_t>(CurEnv3D()->render.oversample, 1, 4);
  gSamplesPerPixel = static_cast<int16_t>(gOversample * gOversample);
  if (gOversample == 1) return 0;
  if (lastColumn < 0 || lastColumn >= kMaxRenderSide) return ReportError(7, 100);
  const int64_t bytes = int64_t{lastColumn + 1} * static_cast<int64_t>(sizeof(SampleSum));
  gAccum = reinterpret_cast<SampleSum*>(tb::NewPtrClear(static_cast<tb::Size>(bytes)));
  if (gAccum == nullptr) return ReportError(7, 100);
  gAccumColumns = lastColumn + 1;
  return 0;
}

void DisposeSampleAccum() {
  if (gAccum != nullptr) tb::DisposePtr(reinterpret_cast<tb::Ptr>(gAccum));
  gAccum = nullptr;
  gAccumColumns = 0;
}

int16_t SampleOversample() { return gOversample; }
int16_t SamplesPerPixel() { return gSamplesPerPixel; }

// When oversampling, the row arguments are ignored: the accumulator holds a single pixel row, so
// FlushSampleAccum must run before samples of the next one arrive.
void PutRenderSample(int32_t sampleColumn, int32_t baseRow, int32_t sampleRow, const float colour[3]) {
  MarkBandWritten();
  if (gOversample > 1 && gAccum != nullptr) {
    const int32_t column = sampleColumn / gOversample;
    // Tests the sample column itself, because division truncates towards zero and -1 / 3 would
    // pass as column 0.
    if (sampleColumn < 0 || column >= gAccumColumns) return;
    SampleSum& s = gAccum[column];
    s.red += colour[0];
    s.green += colour[1];
    s.blue += colour[2];
    ++s.count;
    return;
  }
  uint8_t* p = BandPixelAt(sampleColumn, baseRow + sampleRow / gOversample);
  if (p != nullptr) EncodeRenderPixel(p, colour[0], colour[1], colour[2]);
}

void FlushSampleAccum(int32_t lastColumn, int32_t pixelRow) {
  if (gAccum == nullptr) return;
  const int32_t last = std::min(lastColumn, gAccumColumns - 1);
  const float spp = static_cast<float>(gSamplesPerPixel);
  for (int32_t col = 0; col <= last; ++col) {
    SampleSum& s = gAccum[col];
    // A column without samples keeps its background pixel, still not marked as rendered.
    if (s.count == 0) continue;
    uint8_t* p = BandPixelAt(col, pixelRow);
    if (p != nullptr) {
      // Missing samples count as background, read before the pixel is overwritten. With 4 samples
      // per pixel, one black sample over a 255 background gives (0 + 3 x 1.0) / 4 = 0.75, byte
      // 191.
      if (s.count < gSamplesPerPixel) {
        const float missing = static_cast<float>(gSamplesPerPixel - s.count);
        s.red += p[1] / 255.0f * missing;
        s.green += p[2] / 255.0f * missing;
        s.blue += p[3] / 255.0f * missing;
      }
      EncodeRenderPixel(p, s.red / spp, s.green / spp, s.blue / spp);
    }
    // Cleared even when the pixel lies outside the band, so nothing leaks into the next row.
    s = SampleSum{};
  }
}

// Reads only the colour bytes, so it must be asked before a rendered value replaces the background
// there.
bool GetBackgroundSample(int32_t sampleColumn, int32_t baseRow, int32_t rowOffset, float colour[3]) {
  const uint8_t* p = BandPixelAt(sampleColumn / gOversample, baseRow + rowOffset / gOversample);
  if (p == nullptr) return false;
  for (int c = 0; c < 3; ++c) colour[c] = p[1 + c] / 255.0f;
  return true;
}

int16_t GetBandPixel(int32_t column, int32_t row, uint8_t pixel[4]) {
  const uint8_t* p = BandPixelAt(column, row);
  if (p == nullptr) return -1111;
  std::memcpy(pixel, p, 4);
  return 0;
}

// Pixels outside the band are dropped silently, and bandWritten is left alone, unlike in
// PutRenderSample.
void SetBandPixel(int32_t column, int32_t row, const uint8_t pixel[4]) {
  if (uint8_t* p = BandPixelAt(column, row); p != nullptr) std::memcpy(p, pixel, 4);
}

// ---- Tone mapping ----

int16_t PeakLevel(int16_t exposure, const uint8_t* pixels, int64_t byteCount) {
  if (exposure <= 0 || pixels == nullptr) return 255;
  const int32_t level = ExposureLevel(exposure);
  const int32_t k = ExposureFactor(level);
  const bool allRendered = level != 255;
  int32_t peak = 255;
  for (int64_t at = 0; at + 4 <= byteCount; at += 4) {
    const uint8_t* p = pixels + at;
    if ((p[0] & kPixelRendered) == 0) continue;
    // At level 255 nothing is scaled, so only pixels with integer bits can exceed 255.
    if (!allRendered && (p[0] & kPixelIntBits) == 0) continue;
    for (int c = 0; c < 3; ++c) peak = std::max(peak, std::min((PixelLevel(p, c) * k) >> 10, 1023));
  }
  return static_cast<int16_t>(peak);
}

// Run it once per pixel: the first byte ends as alpha, and a second pass would read 255 there as
// integer parts of 3.
void ToneMapPixels(int16_t exposure, const uint16_t* clip, uint8_t* pixels, int64_t byteCount, int16_t peak,
                   int32_t rowBytes, bool useBkgAlpha) {
  if (exposure <= 0 || pixels == nullptr) return;
  const int32_t level = ExposureLevel(exposure);
  const int32_t k = ExposureFactor(level);
  // The low two bits choose how bright levels are treated; the rest of the word is the exposure
  // level.
  int mode = exposure & 3;
  if (mode == 0 || (mode == 1 && clip == nullptr)) mode = 2;
  const float s = 255.0f / static_cast<float>(std::max<int16_t>(peak, 1));
  for (int64_t at = 0; at + 4 <= byteCount; at += 4) {
    uint8_t* p = pixels + at;
    if ((p[0] & kPixelRendered) == 0) {
      uint8_t alpha = 0;
      if (useBkgAlpha && rowBytes > 0) {
        alpha = BkgTextureAlpha(static_cast<int32_t>((at % rowBytes) / 4), static_cast<int32_t>(at / rowBytes));
      }
      p[0] = alpha;
      continue;
    }
    int32_t v[3];
    for (int c = 0; c < 3; ++c) v[c] = PixelLevel(p, c);
    if (level != 255) {
      for (int c = 0; c < 3; ++c) v[c] = std::min((v[c] * k) >> 10, 1023);
      // Written back because in-range channels are not touched again below, and mode 1 tests the
      // integer bits of the scaled levels.
      SetLevels(p, v);
    }
    if (mode == 1) {
      // One channel above 255 is enough to replace the whole pixel with the clip colour.
      if (peak > 255 && (p[0] & kPixelIntBits) != 0) {
        for (int c = 0; c < 3; ++c) p[1 + c] = static_cast<uint8_t>(clip[c] >> 8);
      }
    } else if (mode == 2) {
      for (int c = 0; c < 3; ++c) {
        // Compresses highlights smoothly below 255: level 300 gives 200 + 55 x (1 - 12.5 / 100) =
        // 248, and 1023 gives 254.
        if (v[c] >= 226) p[1 + c] = static_cast<uint8_t>(200.0 + 55.0 * (1.0 - 12.5 / (v[c] - 200)));
      }
    } else if (peak > 255) {
      // Scales so that the peak lands on 255: with peak 510, level 255 becomes 127.
      for (int c = 0; c < 3; ++c) p[1 + c] = static_cast<uint8_t>(std::min(255, static_cast<int>(v[c] * s)));
    }
    p[0] = 255;
  }
}

// The first call measures the peak and stores it for the caller; later calls must pass it back so
// that they scale alike.
int16_t ToneMapRows(tb::PixMapHandle map, int64_t byteCount, int16_t exposure, const uint16_t* clip, bool firstCall,
                    int16_t* peak, bool useBkgAlpha) {
  if (map == nullptr || (*map)->baseAddr == nullptr || peak == nullptr) return 0;
  uint8_t* base = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  const int32_t rowBytes = (*map)->rowBytes & 0x3fff;
  const tb::Rect b = (*map)->bounds;
  // Never past the map's own rows.
  byteCount = std::min<int64_t>(byteCount, int64_t{rowBytes} * (b.bottom - b.top));
  if (firstCall) *peak = PeakLevel(exposure, base, byteCount);
  ToneMapPixels(exposure, clip, base, byteCount, *peak, rowBytes, useBkgAlpha);
  // Comes after the mapping, so the palette code receives finished colour bytes.
  if (firstCall) UpdImagePalette(base, b.right - b.left, b.bottom - b.top, rowBytes);
  return 0;
}

// The peak is measured from this band alone.
int16_t ToneMapBand(tb::PixMapHandle band, int16_t exposure, const uint16_t* clip, bool useBkgAlpha) {
  if (band == nullptr || (*band)->baseAddr == nullptr) return -1111;
  const tb::Rect b = (*band)->bounds;
  int16_t peak = 255;
  return ToneMapRows(band, int64_t{(*band)->rowBytes & 0x3fff} * (b.bottom - b.top), exposure, clip, true, &peak,
                     useBkgAlpha);
}

// ---- The material preview's pixel map ----

namespace {

tb::PixMapHandle gPreview = nullptr;

}  // namespace

void OpenPreviewBuf(int16_t width, int16_t height) {
  ClosePreviewMap();
  gPreview = NewPixMap32(width, height, static_cast<int16_t>(width * 4), 72);
  if (gPreview == nullptr) return;
  const uint16_t* g = CurEnv3D()->render.groundColour;
  const tb::RGBColor ground{g[0], g[1], g[2]};
  FillPixMap32(gPreview, height, &ground);
}

void PutPreviewPixel(int32_t column, int32_t row, const float colour[3]) {
  if (gPreview == nullptr) return;
  const tb::PixMap& pm = **gPreview;
  if (column < 0 || row < 0 || column >= pm.bounds.right - pm.bounds.left || row >= pm.bounds.bottom - pm.bounds.top) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(pm.baseAddr) + int64_t{row} * (pm.rowBytes & 0x3fff) + int64_t{column} * 4;
  // Leaves the pixel unmarked as rendered, so the tone mapping at closing keeps its colour bytes
  // unchanged.
  p[0] = 0;
  for (int c = 0; c < 3; ++c) {
    const float v = colour[c];
    p[1 + c] = v >= 1.0f ? 255 : v > 0.0f ? static_cast<uint8_t>(static_cast<int32_t>(v * 255.0f)) : 0;
  }
}

void ClosePreviewBuf() {
  if (gPreview == nullptr) return;
  const tb::Rect frame = (*gPreview)->bounds;
  const int64_t bytes = int64_t{(*gPreview)->rowBytes & 0x3fff} * (frame.bottom - frame.top);
  // 1022 splits into level 255 and mode 2, so no exposure scaling takes place and the clip colour
  // goes unused.
  ToneMapPixels(1022, CurEnv3D()->render.outRec, reinterpret_cast<uint8_t*>((*gPreview)->baseAddr), bytes, 255,
                (*gPreview)->rowBytes & 0x3fff, false);
  tb::PicHandle picture = nullptr;
  if (PixelsToDIB(gPreview, &frame, &picture, nullptr, 32) == 0 && picture != nullptr) DrawKillPicture(picture);
  // The map is released only after the picture has been made from it.
  ClosePreviewMap();
}

// Discards the map without drawing; clearing the handle makes a repeated call harmless.
void ClosePreviewMap() {
  if (gPreview != nullptr) DisposePixMap32(gPreview);
  gPreview = nullptr;
}
