// Pattern fills of span sets, with fast paths for the common depths.
#include "platform/toolbox/quickdraw_blit.h"

#include <algorithm>
#include <cstring>

namespace tb::qdraw {
namespace {

// A 32-bit pixel value in the byte order it has in memory, as a native word.
uint32_t Native32(uint32_t value) {
  uint8_t b[4];
  Store32BE(b, value);
  uint32_t w;
  std::memcpy(&w, b, 4);
  return w;
}

void Fill32Row(uint8_t* row, int32_t x0, int32_t x1, int32_t op, uint8_t patRow, uint32_t fore,
               uint32_t back) {
  auto* p = reinterpret_cast<uint8_t*>(row) + 4 * static_cast<size_t>(x0);
  const int32_t n = x1 - x0;
  const uint32_t nFore = Native32(fore), nBack = Native32(back), nMask = Native32(0x00FFFFFFu);
  const bool uniform = patRow == 0x00 || patRow == 0xFF;
  if (uniform) {
    bool bit = patRow == 0xFF;
    if (op & 4) bit = !bit;
    int32_t kind = op & 3;
    uint32_t value;
    switch (kind) {
      case 0: value = bit ? nFore : nBack; break;
      case 1: if (!bit) return; value = nFore; break;
      case 2: {
        if (!bit) return;
        for (int32_t i = 0; i < n; ++i) {
          uint32_t w;
          std::memcpy(&w, p + 4 * i, 4);
          w ^= nMask;
          std::memcpy(p + 4 * i, &w, 4);
        }
        return;
      }
      default: if (!bit) return; value = nBack; break;
    }
    if (reinterpret_cast<uintptr_t>(p) % alignof(uint32_t) == 0) {
      std::fill_n(reinterpret_cast<uint32_t*>(p), n, value);
    } else {
      for (int32_t i = 0; i < n; ++i) std::memcpy(p + 4 * i, &value, 4);
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t px = x0 + i;
    const bool bit = (patRow >> (7 - (px & 7))) & 1;
    uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    uint32_t out;
    bool b = (op & 4) ? !bit : bit;
    switch (op & 3) {
      case 0: out = b ? nFore : nBack; break;
      case 1: out = b ? nFore : w; break;
      case 2: out = b ? (w ^ nMask) : w; break;
      default: out = b ? nBack : w; break;
    }
    std::memcpy(p + 4 * i, &out, 4);
  }
}

void Fill8Row(uint8_t* row, int32_t x0, int32_t x1, int32_t op, uint8_t patRow, uint32_t fore,
              uint32_t back) {
  if ((op & 3) == 0 && (patRow == 0x00 || patRow == 0xFF)) {
    bool bit = (patRow == 0xFF) != ((op & 4) != 0);
    std::memset(row + x0, static_cast<int>(bit ? fore : back), static_cast<size_t>(x1 - x0));
    return;
  }
  for (int32_t x = x0; x < x1; ++x) {
    const bool bit = (patRow >> (7 - (x & 7))) & 1;
    row[x] = static_cast<uint8_t>(ApplyMode(op, bit, row[x], fore, back, 0xFF));
  }
}

}  // namespace

void FillSpans(const PixView& v, const SpanSet& spans, int16_t mode, const Pattern& pat, uint32_t fore,
               uint32_t back) {
  const int32_t op = mode & 7;
  const uint32_t mask = PixelMask(v.depth);
  // Patterns are aligned to the map's pixel grid: pixel (x, y) of the map uses row y & 7, bit x & 7.
  for (const Band& b : spans.bands) {
    const int32_t* sp = spans.Spans(b);
    for (int32_t y = b.top; y < b.bottom; ++y) {
      const int32_t py = y - v.bounds.top;
      uint8_t* row = v.base + static_cast<size_t>(py) * v.rowBytes;
      const uint8_t patRow = pat.pat[py & 7];
      for (int32_t k = 0; k < b.count; ++k) {
        const int32_t x0 = sp[2 * k] - v.bounds.left, x1 = sp[2 * k + 1] - v.bounds.left;
        if (v.depth == 32) {
          Fill32Row(row, x0, x1, op, patRow, fore, back);
        } else if (v.depth == 8) {
          Fill8Row(row, x0, x1, op, patRow, fore, back);
        } else {
          for (int32_t x = x0; x < x1; ++x) {
            const bool bit = (patRow >> (7 - (x & 7))) & 1;
            SetPixel(v, x, py, ApplyMode(op, bit, GetPixel(v, x, py), fore, back, mask));
          }
        }
      }
    }
  }
}

}  // namespace tb::qdraw
