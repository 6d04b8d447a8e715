/*
 * Decodes and encodes the preview scene format in memory buffers. DecodePreviewScene has the
 * 16-byte header checked, cuts the body to the length the header states and hands it to the run
 * list or the packed decoder by kind; both gather one pixel's samples in a reused buffer and pass
 * them to the caller's callback. WritePreviewScene does the reverse for the same two layouts.
 * Packed samples go through the 16-bit float pair and lose precision, while the run list keeps
 * full floats.
 */
#include "render/preview_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int16_t kSceneBad = -1111;
constexpr int32_t kSceneHeaderBytes = 16;
// Within 4096 each row and column number fits the int16 fields of both layouts, and -1 stays free
// as an end mark.
constexpr int32_t kSceneMaxSide = 4096;

int32_t SceneI32(const uint8_t* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
int16_t SceneI16(const uint8_t* p) {
  int16_t v = 0;
  std::memcpy(&v, p, 2);
  return v;
}
uint16_t SceneU16(const uint8_t* p) {
  uint16_t v = 0;
  std::memcpy(&v, p, 2);
  return v;
}
float SceneF32(const uint8_t* p) {
  float v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

void ScenePutI32(std::vector<uint8_t>* out, int32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out->insert(out->end(), b, b + 4);
}
void ScenePutI16(std::vector<uint8_t>* out, int16_t v) {
  uint8_t b[2];
  std::memcpy(b, &v, 2);
  out->insert(out->end(), b, b + 2);
}
void ScenePutF32(std::vector<uint8_t>* out, float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out->insert(out->end(), b, b + 4);
}

bool SceneTextured(int16_t kind) { return kind == kPreviewRunListTex || kind == kPreviewPackedTex; }

// The run list of kinds 2 and 4 inside data[0..size).
int16_t DecodeRunList(const uint8_t* data, size_t size, const PreviewSceneInfo& info, PreviewPixelProc proc,
                      void* context) {
  const bool tex = SceneTextured(info.kind);
  const size_t sampleBytes = tex ? 28 : 20;
  size_t at = 0;
  std::vector<PreviewSample> samples;
  for (;;) {
    // The offset moves on only past bytes already checked, so it never exceeds size and the
    // unsigned subtraction cannot wrap.
    if (size - at < 2) return kSceneBad;
    const int16_t row = SceneI16(data + at);
    at += 2;
    if (row == -1) return 0;
    if (row < 0 || row >= info.height) return kSceneBad;
    for (;;) {
      if (size - at < 2) return kSceneBad;
      const int16_t column = SceneI16(data + at);
      at += 2;
      if (column == -1) break;
      if (column < 0 || column >= info.width || size - at < 2) return kSceneBad;
      const int16_t n = SceneI16(data + at);
      at += 2;
      // Dividing the bytes left avoids a product that could overflow: with 50 bytes left and
      // 20-byte samples, n may be at most 2. A count of 0 is accepted and still reaches the
      // callback.
      if (n < 0 || static_cast<size_t>(n) > (size - at) / sampleBytes) return kSceneBad;
      samples.resize(static_cast<size_t>(n));
      for (int16_t i = 0; i < n; ++i) {
        const uint8_t* p = data + at;
        PreviewSample& s = samples[static_cast<size_t>(i)];
        s.shadow = SceneI16(p);
        s.slot = SceneI16(p + 2);
        if (s.slot != 0 && s.slot != 1) return kSceneBad;
        s.distance = SceneF32(p + 4);
        s.diffuseCos = SceneF32(p + 8);
        s.specularCos = SceneF32(p + 12);
        s.viewCos = SceneF32(p + 16);
        s.u = tex ? SceneF32(p + 20) : 0.0f;
        s.v = tex ? SceneF32(p + 24) : 0.0f;
        at += sampleBytes;
      }
      // The next group overwrites this buffer, so the callback must copy whatever it wants to
      // keep.
      if (proc != nullptr) proc(context, column, row, samples.data(), n);
    }
  }
}

// The packed tables of kinds 3 and 5 inside data[0..size) (the part after the first header).
int16_t DecodePacked(const uint8_t* data, size_t size, const PreviewSceneInfo& info, PreviewPixelProc proc,
                     void* context) {
  if (size < 16) return kSceneBad;
  const int32_t rows = SceneI32(data), columns = SceneI32(data + 4), pixels = SceneI32(data + 8),
                count = SceneI32(data + 12);
  if (rows < 0 || columns < 0 || pixels < 0 || count < 0) return kSceneBad;
  const bool tex = SceneTextured(info.kind);
  const int64_t sampleBytes = tex ? 12 : 8;
  // Offsets count from the start of the body and are 64-bit, so large counts cannot wrap before
  // the check against size. For kind 3 with 3 rows, 2 columns, 3 pixels and 5 samples: columns at
  // 22, counts at 26, codes at 28, samples at 30, end at 70.
  const int64_t rowTab = 16, colTab = rowTab + 2 * int64_t{rows}, nibbles = colTab + 2 * int64_t{columns},
                codes = nibbles + pixels / 2 + 1, packed = codes + count / 4 + 1,
                end = packed + int64_t{count} * sampleBytes;
  if (end > static_cast<int64_t>(size)) return kSceneBad;
  std::vector<PreviewSample> samples;
  samples.reserve(kPreviewMaxPacked);
  int32_t pixel = 0, sample = 0;
  // Consumes the next pixel of the file, moving pixel and sample on together. Samples carry no
  // pixel number, so passing over a pixel without this call would shift the samples of the pixels
  // after it. False when the count asks for more samples than remain.
  const auto take = [&](int32_t row, int32_t column, bool draw) -> bool {
    const uint8_t byte = data[nibbles + pixel / 2];
    const int32_t n = (pixel & 1) == 0 ? byte >> 4 : byte & 0x0F;
    if (n > count - sample) return false;
    samples.clear();
    for (int32_t i = 0; i < n; ++i, ++sample) {
      // Sample 5 has its code in byte 1, shifted down by 4; a code of 2 gives slot 0 and shadow 1.
      const int32_t code = (data[codes + sample / 4] >> (6 - 2 * (sample & 3))) & 3;
      const uint8_t* p = data + packed + int64_t{sample} * sampleBytes;
      PreviewSample s;
      s.slot = static_cast<int16_t>(code & 1);
      s.shadow = static_cast<int16_t>(code >> 1);
      s.distance = UnpackPreviewFloat(SceneU16(p));
      s.diffuseCos = UnpackPreviewFloat(SceneU16(p + 2));
      s.specularCos = UnpackPreviewFloat(SceneU16(p + 4));
      s.viewCos = UnpackPreviewFloat(SceneU16(p + 6));
      if (tex) {
        s.u = UnpackPreviewFloat(SceneU16(p + 8));
        s.v = UnpackPreviewFloat(SceneU16(p + 10));
      }
      samples.push_back(s);
    }
    if (draw && proc != nullptr) proc(context, column, row, samples.data(), n);
    ++pixel;
    return true;
  };
  for (int32_t k = 0; k < rows; ++k) {
    const int16_t first = SceneI16(data + rowTab + 2 * k);
    if (first == -1) break;
    // A row ends where the next begins, and the last row at the pixel count: entries 0, 2, -1 with
    // 5 pixels give row 0 the pixels 0 and 1 and row 1 the pixels 2 to 4.
    int32_t next = pixels;
    if (k + 1 < rows) {
      const int16_t after = SceneI16(data + rowTab + 2 * (k + 1));
      if (after != -1) next = after;
    }
    // Row starts must not go backwards, and next stays within the pixel count, which keeps the
    // count index in take inside its table.
    if (first < pixel || next < first || next > pixels) return kSceneBad;
    // Pixels the row table passes over still own their samples: they are consumed, not drawn.
    while (pixel < first) {
      if (!take(-1, -1, false)) return kSceneBad;
    }
    if (next == first) continue;
    // Tested after the empty-row case, so a row without pixels needs neither a column entry nor a
    // place in the picture.
    if (k >= columns || k >= info.height) return kSceneBad;
    const int16_t column = SceneI16(data + colTab + 2 * k);
    if (column < 0 || column >= info.width || next - first > info.width - column) return kSceneBad;
    for (int32_t i = 0; pixel < next; ++i) {
      if (!take(k, column + i, true)) return kSceneBad;
    }
  }
  return 0;
}

}  // namespace

// Works on the float's bits. An exponent field of 112..127 or 128..143 is reduced to four bits,
// and bit 0x4000 tells which range it came from: 1.0 has field 127 and packs as 0x3C00, 2.0 has
// 128 and packs as 0x4000. NaN becomes 0.
uint16_t PackPreviewFloat(float value) {
  if (std::isnan(value)) return 0;
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
  int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
  uint32_t mantissa = ((bits & 0x7FFFFF) + 0x1000) >> 13;  // ten bits, rounded to nearest
  // Rounding can carry out of the ten bits, as for 1.99999, which becomes 2.0; the carry goes into
  // the exponent first so that the range tests see the rounded value.
  if (mantissa == 0x400) {
    mantissa = 0;
    ++exponent;
  }
  // From 2^17 up, infinity included, the result is the largest code, which reads back as 131008;
  // below 2^-15 only the sign is left.
  if (exponent >= 144) return static_cast<uint16_t>(sign | 0x7FFF);
  if (exponent < 112) return sign;
  uint16_t packed = 0;
  if (exponent >= 128) {
    packed = static_cast<uint16_t>(sign | 0x4000 | ((exponent - 128) << 10) | mantissa);
  } else {
    // 2^-15 itself has field 112 and mantissa 0 and so becomes zero; the smallest magnitude kept
    // is 1.125 x 2^-15.
    packed = static_cast<uint16_t>(sign | ((exponent - 112) << 10) | mantissa);
    // The reader adds the exponent's bias only when bits 14..7 are not all clear: smaller values
    // would come back as nearly zero, so they are written as zero.
    if ((packed & 0x7F80) == 0) packed = sign;
  }
  return packed;
}

float UnpackPreviewFloat(uint16_t packed) {
  uint32_t bits = (static_cast<uint32_t>(packed & 0xC000) << 16) | (static_cast<uint32_t>(packed & 0x3FFF) << 13);
  // Adds 112 back to the exponent field of values below 2: 0x3C00 shifts to 0x07800000 and the sum
  // 0x3F800000 is 1.0. A packed zero must skip this or it would come back as 2^-15.
  if ((packed & 0x4000) == 0 && (packed & 0x7F80) != 0) bits += 0x38000000;
  float value = 0;
  std::memcpy(&value, &bits, 4);
  return value;
}

int16_t ReadPreviewSceneHeader(const uint8_t* data, size_t size, PreviewSceneInfo* info) {
  if (data == nullptr || size < kSceneHeaderBytes) return kSceneBad;
  const int16_t kind = static_cast<int16_t>(SceneI32(data + 4) & 0xFFFF);
  const int32_t width = SceneI32(data + 8), height = SceneI32(data + 12);
  if (kind < kPreviewRunList || kind > kPreviewPackedTex) return kSceneBad;
  if (width < 1 || width > kSceneMaxSide || height < 1 || height > kSceneMaxSide) return kSceneBad;
  info->kind = kind;
  info->width = width;
  info->height = height;
  return 0;
}

int16_t DecodePreviewScene(const uint8_t* data, size_t size, PreviewSceneInfo* info, PreviewPixelProc proc,
                           void* context) {
  PreviewSceneInfo local;
  if (info == nullptr) info = &local;
  if (ReadPreviewSceneHeader(data, size, info) != 0) return kSceneBad;
  const int32_t dataSize = SceneI32(data);
  // The header check has shown size to be at least 16, so the subtraction cannot wrap. Bytes
  // beyond the stated data size are ignored.
  if (dataSize < 0 || static_cast<size_t>(dataSize) > size - kSceneHeaderBytes) return kSceneBad;
  const uint8_t* body = data + kSceneHeaderBytes;
  if (info->kind == kPreviewRunList || info->kind == kPreviewRunListTex) {
    return DecodeRunList(body, static_cast<size_t>(dataSize), *info, proc, context);
  }
  return DecodePacked(body, static_cast<size_t>(dataSize), *info, proc, context);
}

std::vector<uint8_t> WritePreviewScene(int16_t kind, int32_t width, int32_t height,
                                       const std::vector<std::vector<PreviewSample>>& pixels) {
  std::vector<uint8_t> body;
  const bool tex = SceneTextured(kind);
  const auto pixelAt = [&](int32_t column, int32_t row) -> const std::vector<PreviewSample>& {
    return pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
  };
  if (kind == kPreviewRunList || kind == kPreviewRunListTex) {
    for (int32_t row = 0; row < height; ++row) {
      bool any = false;
      for (int32_t column = 0; column < width; ++column) {
        const auto& list = pixelAt(column, row);
        if (list.empty()) continue;
        // The row number waits for the row's first pixel with samples, so empty rows take no
        // bytes; a picture without samples becomes just the final -1.
        if (!any) ScenePutI16(&body, static_cast<int16_t>(row));
        any = true;
        ScenePutI16(&body, static_cast<int16_t>(column));
        ScenePutI16(&body, static_cast<int16_t>(list.size()));
        for (const PreviewSample& s : list) {
          ScenePutI16(&body, s.shadow);
          ScenePutI16(&body, s.slot);
          for (float f : {s.distance, s.diffuseCos, s.specularCos, s.viewCos}) ScenePutF32(&body, f);
          if (tex) {
            ScenePutF32(&body, s.u);
            ScenePutF32(&body, s.v);
          }
        }
      }
      if (any) ScenePutI16(&body, -1);
    }
    ScenePutI16(&body, -1);
  } else {
    std::vector<int16_t> rowTab, colTab;
    std::vector<int32_t> counts;
    std::vector<const PreviewSample*> order;
    for (int32_t row = 0; row < height; ++row) {
      int32_t first = -1, last = -1;
      for (int32_t column = 0; column < width; ++column) {
        if (pixelAt(column, row).empty()) continue;
        if (first < 0) first = column;
        last = column;
      }
      // Recorded before the row's own counts are added, so an empty row has the same index as the
      // row after it, which the decoder reads as no pixels.
      rowTab.push_back(static_cast<int16_t>(counts.size()));
      colTab.push_back(static_cast<int16_t>(first));
      // Gaps between the first and last pixel get a count of 0, because the decoder numbers
      // columns consecutively: samples in columns 3 and 5 give three counts.
      for (int32_t column = first; first >= 0 && column <= last; ++column) {
        const auto& list = pixelAt(column, row);
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(list.size()), kPreviewMaxPacked);
        counts.push_back(n);
        for (int32_t i = 0; i < n; ++i) order.push_back(&list[static_cast<size_t>(i)]);
      }
    }
    rowTab.push_back(-1);
    const int32_t p = static_cast<int32_t>(counts.size()), s = static_cast<int32_t>(order.size());
    ScenePutI32(&body, static_cast<int32_t>(rowTab.size()));
    ScenePutI32(&body, static_cast<int32_t>(colTab.size()));
    ScenePutI32(&body, p);
    ScenePutI32(&body, s);
    for (int16_t v : rowTab) ScenePutI16(&body, v);
    for (int16_t v : colTab) ScenePutI16(&body, v);
    std::vector<uint8_t> nibbles(static_cast<size_t>(p / 2 + 1), 0), codes(static_cast<size_t>(s / 4 + 1), 0);
    for (int32_t i = 0; i < p; ++i) {
      nibbles[static_cast<size_t>(i / 2)] |= static_cast<uint8_t>((i & 1) == 0 ? counts[static_cast<size_t>(i)] << 4
                                                                               : counts[static_cast<size_t>(i)]);
    }
    for (int32_t i = 0; i < s; ++i) {
      const PreviewSample& x = *order[static_cast<size_t>(i)];
      // One bit is kept for each field, so any nonzero slot or shadow reads back as 1.
      const int32_t code = (x.slot != 0 ? 1 : 0) | (x.shadow != 0 ? 2 : 0);
      codes[static_cast<size_t>(i / 4)] |= static_cast<uint8_t>(code << (6 - 2 * (i & 3)));
    }
    body.insert(body.end(), nibbles.begin(), nibbles.end());
    body.insert(body.end(), codes.begin(), codes.end());
    for (const PreviewSample* x : order) {
      for (float f : {x->distance, x->diffuseCos, x->specularCos, x->viewCos}) {
        ScenePutI16(&body, static_cast<int16_t>(PackPreviewFloat(f)));
      }
      if (tex) {
        ScenePutI16(&body, static_cast<int16_t>(PackPreviewFloat(x->u)));
        ScenePutI16(&body, static_cast<int16_t>(PackPreviewFloat(x->v)));
      }
    }
  }
  std::vector<uint8_t> out;
  ScenePutI32(&out, static_cast<int32_t>(body.size()));
  ScenePutI32(&out, kind);
  ScenePutI32(&out, width);
  ScenePutI32(&out, height);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
