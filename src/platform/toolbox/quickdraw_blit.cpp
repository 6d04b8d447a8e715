// Pattern fills of span sets, with fast paths for the common depths.
#include "platform/toolbox/quickdraw_blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/memory_disposals.h"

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

// The words of the eight pixels of a pattern row copied at 32 bits, twice over (so that the eight
// from any start lie together), for the last rows seen: a pattern's rows come back every eighth row.
struct RowWords {
  bool valid = false;
  uint8_t bits = 0;
  uint32_t fore = 0, back = 0;
  uint32_t words[16] = {};
};
RowWords gRowWords[8];

inline const uint32_t* CopyRowWords(uint8_t bits, uint32_t nFore, uint32_t nBack) {
  RowWords& e = gRowWords[((bits * 157u) >> 5) & 7];
  if (!e.valid || e.bits != bits || e.fore != nFore || e.back != nBack) {
    for (int32_t b = 0; b < 16; ++b) e.words[b] = ((bits >> (7 - (b & 7))) & 1) != 0 ? nFore : nBack;
    e.valid = true;
    e.bits = bits;
    e.fore = nFore;
    e.back = nBack;
  }
  return e.words;
}

// The words of the eight pixels x0 .. x0 + 7 of a pattern row at 32 bits (pixel x takes bit 7 - (x & 7)
// of the row: the fore word where it is set, the back word elsewhere), worked out four at a time.
inline void RowWordsAt(uint8_t bits, int32_t x0, uint32_t nFore, uint32_t nBack, uint32_t* out) {
  using U32x4 = uint32_t __attribute__((vector_size(16)));
  // The row turned so that its first bit is pixel x0's.
  const int32_t s = x0 & 7;
  const auto turned = static_cast<uint8_t>((bits << s) | (bits >> (8 - s)));
  const U32x4 row = {turned, turned, turned, turned};
  const U32x4 fore = {nFore, nFore, nFore, nFore}, back = {nBack, nBack, nBack, nBack};
  const auto setLo = reinterpret_cast<U32x4>((row & U32x4{0x80, 0x40, 0x20, 0x10}) != 0);
  const auto setHi = reinterpret_cast<U32x4>((row & U32x4{0x08, 0x04, 0x02, 0x01}) != 0);
  const U32x4 lo = (fore & setLo) | (back & ~setLo), hi = (fore & setHi) | (back & ~setHi);
  std::memcpy(out, &lo, 16);
  std::memcpy(out + 4, &hi, 16);
}

// Stores n pixels from p on, pixel i taking words[i & 7]: eight pixels (32 bytes) at a time.
inline void CopyRow32(uint8_t* p, int32_t n, const uint32_t* words) {
  // Local copies, which the stores into the row cannot change, stay in registers.
  using Words4 = uint32_t __attribute__((vector_size(16)));
  Words4 lo, hi;
  std::memcpy(&lo, words, 16);
  std::memcpy(&hi, words + 4, 16);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(p + 4 * i, &lo, 16);
    std::memcpy(p + 4 * i + 16, &hi, 16);
  }
  for (; i < n; ++i) std::memcpy(p + 4 * i, &words[i & 7], 4);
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
    // Thirty-two bytes (eight pixels) a store.
    uint8_t block[32];
    for (int k = 0; k < 8; ++k) std::memcpy(block + 4 * k, &value, 4);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(p + 4 * i, block, 32);
    for (; i < n; ++i) std::memcpy(p + 4 * i, &value, 4);
    return;
  }
  // Pixel x takes bit 7 - (x & 7) of the row, inverted in the modes 4 to 7.
  const auto bits = static_cast<uint8_t>((op & 4) ? ~patRow : patRow);
  auto set = [bits](int32_t x) { return ((bits >> (7 - (x & 7))) & 1) != 0; };
  switch (op & 3) {
    case 0: {
      // The row repeats every eight pixels: the words of the row from x0 on.
      CopyRow32(p, n, CopyRowWords(bits, nFore, nBack) + (x0 & 7));
      return;
    }
    case 1:
    case 3: {
      const uint32_t value = (op & 3) == 1 ? nFore : nBack;
      for (int32_t i = 0; i < n; ++i) {
        if (set(x0 + i)) std::memcpy(p + 4 * i, &value, 4);
      }
      return;
    }
    default:
      for (int32_t i = 0; i < n; ++i) {
        if (!set(x0 + i)) continue;
        uint32_t w;
        std::memcpy(&w, p + 4 * i, 4);
        w ^= nMask;
        std::memcpy(p + 4 * i, &w, 4);
      }
      return;
  }
}

void Fill8Row(uint8_t* row, int32_t x0, int32_t x1, int32_t op, uint8_t patRow, uint32_t fore,
              uint32_t back) {
  if ((op & 3) == 0 && (patRow == 0x00 || patRow == 0xFF)) {
    bool bit = (patRow == 0xFF) != ((op & 4) != 0);
    std::memset(row + x0, static_cast<int>(bit ? fore : back), static_cast<size_t>(x1 - x0));
    return;
  }
  if ((op & 3) == 0) {
    // The row repeats every eight pixels: their bytes once, then copied along.
    const auto bits = static_cast<uint8_t>((op & 4) ? ~patRow : patRow);
    uint8_t bytes[8];
    for (int32_t b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(((bits >> (7 - b)) & 1) != 0 ? fore : back);
    for (int32_t x = x0; x < x1; ++x) row[x] = bytes[x & 7];
    return;
  }
  for (int32_t x = x0; x < x1; ++x) {
    const bool bit = (patRow >> (7 - (x & 7))) & 1;
    row[x] = static_cast<uint8_t>(ApplyMode(op, bit, row[x], fore, back, 0xFF));
  }
}

// One run of a row (map-relative x0 .. x1, row py) as FillSpans fills it.
inline void FillRun(const PixView& v, uint8_t* row, int32_t py, int32_t x0, int32_t x1, int32_t op,
                    uint8_t patRow, uint32_t fore, uint32_t back, uint32_t mask) {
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

// The last indexed table seen (nil with the depth for a standard table), as it was then: its block and
// seed, and the count of disposed handles (while that stays, the handle is still the same block); and
// the pixels found in it for a few colours. A table's contents changed in place are
// seen once CTabChanged gave it a new seed, as the Toolbox asks of whoever changes a table.
struct ColorCache {
  CTabHandle table = nullptr;
  int32_t depth = 0;
  const void* block = nullptr;
  int32_t seed = 0;
  uint64_t disposed = 0;
  struct Entry {
    RGBColor rgb;
    uint32_t pixel;
  };
  Entry entries[8];
  int32_t used = 0;
  int32_t next = 0;
};
ColorCache gColors;

bool SameTable(const PixView& v) {
  if (v.ctab != gColors.table || v.depth != gColors.depth) return false;
  if (v.ctab == nullptr || *v.ctab == nullptr) return v.ctab == nullptr;
  return *v.ctab == gColors.block && (*v.ctab)->ctSeed == gColors.seed && CountDisposedHandles() == gColors.disposed;
}

// The pixel of a colour in the table the cache holds (checked by the caller).
uint32_t LookUpColor(const PixView& v, const RGBColor& c) {
  for (int32_t i = 0; i < gColors.used; ++i) {
    const RGBColor& e = gColors.entries[i].rgb;
    if (e.red == c.red && e.green == c.green && e.blue == c.blue) return gColors.entries[i].pixel;
  }
  const uint32_t pixel = RGBToPixel(v, c);
  gColors.entries[gColors.next] = {c, pixel};
  gColors.next = (gColors.next + 1) % 8;
  if (gColors.used < 8) ++gColors.used;
  return pixel;
}

}  // namespace

void CachedIndexedPenPixels(const PixView& v, const RGBColor& fore, const RGBColor& back, uint32_t* forePix,
                            uint32_t* backPix) {
  *forePix = CachedRGBToPixel(v, fore);
  *backPix = v.depth >= 16 ? RGBToPixel(v, back) : LookUpColor(v, back);
}

bool UniformIndexedPenPixel(const PixView& v, int16_t mode, const Pattern& pat, const RGBColor& fore,
                            const RGBColor& back, uint32_t* value) {
  uint64_t rows;
  std::memcpy(&rows, pat.pat, sizeof rows);
  if (v.direct || v.depth >= 16 || (rows != 0 && rows != ~uint64_t{0})) return false;
  const int32_t op = mode & 7;
  const bool bit = (rows != 0) != ((op & 4) != 0);
  switch (op & 3) {
    case 0: break;
    case 1:
    case 3:
      if (!bit) return false;
      break;
    default: return false;
  }
  // Copy takes the fore colour where the bit is set, or and bic set where it is: the fore colour for
  // or, the back colour for bic.
  const bool useFore = (op & 3) == 1 || ((op & 3) == 0 && bit);
  *value = CachedRGBToPixel(v, useFore ? fore : back);
  return true;
}

uint32_t CachedRGBToPixel(const PixView& v, const RGBColor& c) {
  if (v.depth >= 16) return RGBToPixel(v, c);
  if (!SameTable(v)) {
    gColors.table = v.ctab;
    gColors.depth = v.depth;
    gColors.used = 0;
    gColors.next = 0;
    const bool any = v.ctab != nullptr && *v.ctab != nullptr;
    gColors.block = any ? *v.ctab : nullptr;
    gColors.seed = any ? (*v.ctab)->ctSeed : 0;
    gColors.disposed = CountDisposedHandles();
  }
  return LookUpColor(v, c);
}

void FillRectPixels(const PixView& v, const IRect& r, int16_t mode, const Pattern& pat, uint32_t fore,
                    uint32_t back) {
  const int32_t op = mode & 7;
  const uint32_t mask = PixelMask(v.depth);
  const int32_t x0 = r.left - v.bounds.left, x1 = r.right - v.bounds.left;
  if ((op & 3) == 0 && v.depth == 8) {
    // Copy at 8 bits: rows of a solid pattern row are one byte value.
    const size_t n = static_cast<size_t>(x1 - x0);
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const int32_t py = y - v.bounds.top;
      uint8_t* row = v.base + static_cast<size_t>(py) * v.rowBytes;
      const uint8_t patRow = pat.pat[py & 7];
      if (patRow != 0x00 && patRow != 0xFF) {
        FillRun(v, row, py, x0, x1, op, patRow, fore, back, mask);
        continue;
      }
      const bool bit = (patRow == 0xFF) != ((op & 4) != 0);
      std::memset(row + x0, static_cast<int>(bit ? fore : back), n);
    }
    return;
  }
  if ((op & 3) == 0 && v.depth == 32) {
    // Copy at 32 bits: each row from the words of its pattern row (solid rows too, as Fill32Row
    // stores them), without working the mode out again row by row.
    const uint32_t nFore = Native32(fore), nBack = Native32(back);
    const uint8_t invert = (op & 4) != 0 ? 0xFF : 0x00;
    // The eight words from x0 on of each pattern row the rectangle meets, worked out once for all
    // its rows.
    const int32_t py0 = r.top - v.bounds.top;
    const int32_t nRows = r.bottom - r.top;
    uint32_t rowWords[8][8];
    for (int32_t k = 0; k < std::min(nRows, 8); ++k) {
      const int32_t py = py0 + k;
      const auto bits = static_cast<uint8_t>(pat.pat[py & 7] ^ invert);
      RowWordsAt(bits, x0, nFore, nBack, rowWords[py & 7]);
    }
    const int32_t n = x1 - x0;
    uint8_t* p = v.base + static_cast<ptrdiff_t>(py0) * v.rowBytes + 4 * static_cast<ptrdiff_t>(x0);
    for (int32_t k = 0; k < nRows; ++k, p += v.rowBytes) CopyRow32(p, n, rowWords[(py0 + k) & 7]);
    return;
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const int32_t py = y - v.bounds.top;
    FillRun(v, v.base + static_cast<size_t>(py) * v.rowBytes, py, x0, x1, op, pat.pat[py & 7], fore, back, mask);
  }
}

void FillPixels(const PixView& v, const int32_t* xy, int32_t count, int16_t mode, const Pattern& pat,
                uint32_t fore, uint32_t back) {
  const int32_t op = mode & 7;
  const uint32_t mask = PixelMask(v.depth);
  const uint32_t invert = (op & 4) != 0 ? 1 : 0;
  if (v.depth == 32) {
    // Per pixel what Fill32Row writes: fore and back whole words, xor flipping the colour bits.
    const uint32_t nFore = Native32(fore), nBack = Native32(back), nMask = Native32(0x00FFFFFFu);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t x = xy[2 * i] - v.bounds.left, py = xy[2 * i + 1] - v.bounds.top;
      const uint32_t bit = ((pat.pat[py & 7] >> (7 - (x & 7))) & 1) ^ invert;
      uint8_t* p = v.base + static_cast<size_t>(py) * v.rowBytes + 4 * static_cast<size_t>(x);
      uint32_t w;
      switch (op & 3) {
        case 0: w = bit ? nFore : nBack; break;
        case 1:
          if (!bit) continue;
          w = nFore;
          break;
        case 2:
          if (!bit) continue;
          std::memcpy(&w, p, 4);
          w ^= nMask;
          break;
        default:
          if (!bit) continue;
          w = nBack;
          break;
      }
      std::memcpy(p, &w, 4);
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = xy[2 * i] - v.bounds.left, py = xy[2 * i + 1] - v.bounds.top;
    const bool bit = (pat.pat[py & 7] >> (7 - (x & 7))) & 1;
    if (v.depth == 8) {
      uint8_t& px = v.base[static_cast<size_t>(py) * v.rowBytes + static_cast<size_t>(x)];
      px = static_cast<uint8_t>(ApplyMode(op, bit, px, fore, back, 0xFF));
    } else {
      SetPixel(v, x, py, ApplyMode(op, bit, GetPixel(v, x, py), fore, back, mask));
    }
  }
}

void SetImagePixels(const PixView& v, const IRect& clip, const uint8_t* bits, int32_t width, int32_t rows,
                    int32_t h, int32_t top, uint32_t value) {
  const IRect area = SectIRect(SectIRect(clip, v.bounds), IRect{top, h, top + rows, h + width});
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* src = bits + static_cast<size_t>(y - top) * width;
    const int32_t py = y - v.bounds.top;
    uint8_t* row = v.base + static_cast<size_t>(py) * v.rowBytes;
    for (int32_t x = area.left; x < area.right; ++x) {
      if (src[x - h] == 0) continue;
      const int32_t px = x - v.bounds.left;
      if (v.depth == 32) {
        // As SetPixel: the colour bytes, the pad byte left alone.
        row[4 * px + 1] = static_cast<uint8_t>(value >> 16);
        row[4 * px + 2] = static_cast<uint8_t>(value >> 8);
        row[4 * px + 3] = static_cast<uint8_t>(value);
      } else if (v.depth == 8) {
        row[px] = static_cast<uint8_t>(value);
      } else {
        SetPixel(v, px, py, value);
      }
    }
  }
}

RunFiller::RunFiller(const PixView& v, int16_t mode, const Pattern& pat, uint32_t fore, uint32_t back)
    : v_(v), pat_(pat), op_(mode & 7), fore_(fore), back_(back), mask_(PixelMask(v.depth)) {
  uint32_t value = 0;
  if ((v.depth == 32 || v.depth == 8) && UniformValue(mode, pat, fore, back, &value)) {
    // As Fill32Row and Fill8Row store it: a 32-bit pixel as a whole word, an 8-bit one as its byte.
    Store32BE(uniform_, value);
    uniformBytes_ = v.depth == 32 ? 4 : 1;
  }
}

void RunFiller::FillGeneral(int32_t y, int32_t left, int32_t right) const {
  const int32_t py = y - v_.bounds.top;
  FillRun(v_, v_.base + static_cast<size_t>(py) * v_.rowBytes, py, left - v_.bounds.left, right - v_.bounds.left,
          op_, pat_.pat[py & 7], fore_, back_, mask_);
}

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
        FillRun(v, row, py, sp[2 * k] - v.bounds.left, sp[2 * k + 1] - v.bounds.left, op, patRow, fore, back, mask);
      }
    }
  }
}

}  // namespace tb::qdraw
