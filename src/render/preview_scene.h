// The material preview's scene file: for every pixel of a small picture the pre-computed terms of the
// surfaces seen there, front to back, so that the preview shades a material without a model.
//
// Read and written in this machine's (little-endian) byte order. A 16-byte header of four int32:
// the data size (the bytes after the header), the kind (2, 3, 4 or 5 in the low 16 bits), the picture
// width and height.
//   - Kinds 2 and 4: a run list. A row (int16, -1 ends the list), then groups of a column (int16, -1
//     ends the row), a sample count n (int16) and n full samples of 20 bytes (kind 2) or 28 bytes
//     (kind 4: with texture u and v).
//   - Kinds 3 and 5: a second header of four int32 (row count R, column count K, pixel count P,
//     sample count S); R int16 (the index of each row's first pixel, -1 ends the table), K int16 (the
//     column of each row's first pixel, -1 for a row without pixels), P / 2 + 1 bytes of 4-bit sample
//     counts (high nibble first), S / 4 + 1 bytes of 2-bit codes (most significant pair first; low bit
//     the material slot, high bit the shadow marker), then S packed samples of four (kind 3) or six
//     (kind 5) 16-bit floats. A row's pixels run from its first pixel up to the next row's first
//     pixel (the last row's up to P) in consecutive columns; samples are consumed in order.
//
// The file is written by the scene maker of tools/ (with WritePreviewScene) and read by the
// material preview; every count, index and size read is checked against the file's length and the
// picture before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One surface seen in a pixel.
struct PreviewSample {
  int16_t shadow = 0;  // 0: lit by the sun
  int16_t slot = 0;    // 0 the edited material, 1 the scene's own material
  float distance = 0, diffuseCos = 0, specularCos = 0, viewCos = 0;
  float u = 0, v = 0;  // texture coordinates (kinds 4 and 5)
};

constexpr int16_t kPreviewRunList = 2;
constexpr int16_t kPreviewPacked = 3;
constexpr int16_t kPreviewRunListTex = 4;
constexpr int16_t kPreviewPackedTex = 5;
// The most samples one pixel of a packed file holds (its 4-bit count).
constexpr int32_t kPreviewMaxPacked = 15;

struct PreviewSceneInfo {
  int16_t kind = 0;
  int32_t width = 0, height = 0;
};

// The 16-bit form of a packed sample value and back: sign and the top exponent bit kept, four low
// exponent bits and ten mantissa bits; magnitudes from 2^-15 to below 2^16 (smaller ones pack as 0,
// larger ones as the largest).
uint16_t PackPreviewFloat(float value);
float UnpackPreviewFloat(uint16_t packed);

// Called for every pixel the file lists, with its samples front to back.
using PreviewPixelProc = void (*)(void* context, int32_t column, int32_t row, const PreviewSample* samples,
                                  int32_t count);

// Reads the header only: 0, or -1111 for a size below 16, a kind outside 2..5 or a picture size
// outside 1..4096.
int16_t ReadPreviewSceneHeader(const uint8_t* data, size_t size, PreviewSceneInfo* info);
// Decodes the whole file, calling proc for each pixel in file order: 0, or -1111 for a file that is
// short or whose tables leave the picture or the sample counts (proc may have been called for the
// pixels before the fault).
int16_t DecodePreviewScene(const uint8_t* data, size_t size, PreviewSceneInfo* info, PreviewPixelProc proc,
                           void* context);

// A picture's samples, row by row (width x height lists), written as a file of the kind (2..5). A
// packed file keeps at most 15 samples of a pixel; a row's pixels run from its first to its last
// pixel with samples.
std::vector<uint8_t> WritePreviewScene(int16_t kind, int32_t width, int32_t height,
                                       const std::vector<std::vector<PreviewSample>>& pixels);
