/*
 * Creates, fills, copies and turns pixel maps that live in ordinary memory rather than in an
 * offscreen world. NewPixMap32 allocates the header, pixels and colour table, and DisposePixMap32
 * releases the three together. The fill and clear routines first go through Pm32RowsOf, which
 * strips the flag bits from the row length and rejects empty maps. A 32-bit pixel is stored as a
 * pad byte followed by red, green and blue; the pad byte can carry a mask, which is why some
 * routines here clear or generate it.
 */
#include "plandraw/pixmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plandraw/pixmap_rotate.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/fixed_math.h"

namespace {

// The top bit of rowBytes tells QuickDraw that the record is a PixMap and not a plain BitMap.
constexpr int16_t kPm32Mark = static_cast<int16_t>(0x8000);
// Removes the flag bits from rowBytes. It also caps a row at 16383 bytes, which is 4095 whole
// 32-bit pixels.
constexpr int32_t kPm32RowMask = 0x3fff;
constexpr double kPm32ThreeQuarters = 3.0 * M_PI / 2.0;

// The colour's high bytes.
struct Pm32Rgb {
  uint8_t r, g, b;
};
// Components are 16-bit and the high byte is kept, so 0x80FF becomes 0x80. A null colour gives
// black.
Pm32Rgb Pm32HighBytes(const tb::RGBColor* c) {
  if (c == nullptr) return {0, 0, 0};
  return {static_cast<uint8_t>(c->red >> 8), static_cast<uint8_t>(c->green >> 8), static_cast<uint8_t>(c->blue >> 8)};
}

// The map's rows: the pixel block, the masked row length and the bounds' extent.
struct Pm32Rows {
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  int32_t rows = 0;
  int32_t left = 0, right = 0;
  int16_t depth = 0;
};
// Returns false for a nil map, missing pixels or no rows. The output may be partly filled by then,
// so it must not be used after false. The depth is passed on unchecked.
bool Pm32RowsOf(tb::PixMapHandle pm, Pm32Rows* out) {
  if (pm == nullptr || *pm == nullptr) return false;
  const tb::PixMap& m = **pm;
  out->rowBytes = m.rowBytes & kPm32RowMask;
  out->rows = m.bounds.bottom - m.bounds.top;
  out->left = m.bounds.left;
  out->right = m.bounds.right;
  out->depth = m.pixelSize;
  out->base = reinterpret_cast<uint8_t*>(tb::GetPixBaseAddr(pm));
  return out->base != nullptr && out->rows > 0 && out->rowBytes > 0;
}

void Pm32PutDirect(uint8_t* p, int32_t bytesPerPixel, const Pm32Rgb& c) {
  if (bytesPerPixel == 4) {
    p[0] = 0;
    p[1] = c.r;
    p[2] = c.g;
    p[3] = c.b;
  } else {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
}

// Mixes two components with w from 0 to 0.5: 0 gives an even mix and 0.5 gives own alone. With own
// 200, other 100 and w 0.25 the result is 0.75 * 200 + 0.25 * 100 = 175.
uint8_t Pm32Blend(uint8_t own, uint8_t other, double w) {
  return static_cast<uint8_t>(std::clamp((0.5 + w) * own + (0.5 - w) * other, 0.0, 255.0));
}

// The split column of a row whose ends lie on both sides: n vStart / (vStart - vEnd), truncated and
// kept inside the row.
int32_t Pm32SplitColumn(double n, double vStart, double vEnd) {
  // Finds where a straight line between the two end values passes zero. For n = 100, vStart = 30
  // and vEnd = -10 the split is 100 * 30 / 40 = 75.
  const double s = n * vStart / (vStart - vEnd);
  if (!std::isfinite(s)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(s), 0.0, n));
}

void Pm32FillDirect(const Pm32Rows& m, int32_t bytesPerPixel, const Pm32Rgb& c1, double a, double b, double c, const Pm32Rgb& c2,
                bool smooth) {
  // The count comes from the row length and not the bounds, so padding at the end of a row is
  // painted too.
  const int32_t n = m.rowBytes / bytesPerPixel;
  for (int32_t y = 0; y < m.rows; ++y) {
    uint8_t* row = m.base + static_cast<int64_t>(y) * m.rowBytes;
    // The plane is divided by a x + b y + c: positive values take the first colour, zero and
    // negative ones the second. Along a row the value changes linearly, so the side changes at
    // most once and a single split column is enough.
    const double vStart = c + b * y, vEnd = vStart + a * n;
    const Pm32Rgb& startColour = vStart > 0 ? c1 : c2;
    const Pm32Rgb& otherColour = vStart > 0 ? c2 : c1;
    int32_t split = n;
    if ((vStart > 0) != (vEnd > 0)) split = Pm32SplitColumn(n, vStart, vEnd);
    for (int32_t x = 0; x < n; ++x) {
      const bool startSide = x < split;
      const Pm32Rgb& own = startSide ? startColour : otherColour;
      uint8_t* p = row + static_cast<int64_t>(x) * bytesPerPixel;
      const double v = smooth ? vStart + a * x : 0.0;
      const double av = std::fabs(v);
      // Pixels whose value lies strictly between -1 and 1 are blended towards the other colour,
      // evenly near the line and fading out at 1. The value is a distance in pixels when a and b
      // form a unit vector; other lengths widen or narrow the band.
      if (smooth && av > 0 && av < 1) {
        const Pm32Rgb& other = startSide ? otherColour : startColour;
        const double w = av / 2;
        Pm32PutDirect(p, bytesPerPixel, {Pm32Blend(own.r, other.r, w), Pm32Blend(own.g, other.g, w), Pm32Blend(own.b, other.b, w)});
      } else {
        Pm32PutDirect(p, bytesPerPixel, own);
      }
    }
  }
}

// Writes an index into column x of a row of 1, 2, 4, 8 or 16 bits (most significant bits first; 16-bit
// words high byte first).
void Pm32PutIndex(uint8_t* row, int32_t x, int16_t depth, uint32_t index) {
  switch (depth) {
    case 16:
      row[2 * x] = static_cast<uint8_t>(index >> 8);
      row[2 * x + 1] = static_cast<uint8_t>(index);
      return;
    case 8: row[x] = static_cast<uint8_t>(index); return;
    default: {
      // For depths of 1, 2 and 4 a pixel stays within one byte. At depth 4, column 3 starts at bit
      // 12, so the shift is 8 - 4 - 4 = 0 and the low half of the second byte changes, while the
      // mask keeps its neighbour.
      const int32_t bit = x * depth;
      const int shift = 8 - depth - (bit & 7);
      const uint8_t mask = static_cast<uint8_t>(((1u << depth) - 1) << shift);
      uint8_t& byte = row[bit >> 3];
      byte = static_cast<uint8_t>((byte & ~mask) | ((index << shift) & mask));
    }
  }
}

void Pm32FillIndexed(const Pm32Rows& m, uint32_t i1, double a, double b, double c, uint32_t i2) {
  const int32_t width = std::max(m.right - m.left, 0);
  // Columns the rows can hold.
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(width, static_cast<int64_t>(m.rowBytes) * 8 / m.depth));
  // Drops index bits that do not fit the depth. The 32-bit case is separate because shifting a
  // 32-bit value by 32 is undefined.
  const uint32_t mask = m.depth >= 32 ? 0xFFFFFFFFu : (1u << m.depth) - 1;
  i1 &= mask;
  i2 &= mask;
  for (int32_t y = 0; y < m.rows; ++y) {
    uint8_t* row = m.base + static_cast<int64_t>(y) * m.rowBytes;
    const double vStart = c + b * y, vEnd = vStart + a * m.right;
    const uint32_t startIndex = vStart > 0 ? i1 : i2, otherIndex = vStart > 0 ? i2 : i1;
    int32_t split = n;
    // The split is worked out from column 0 to the right bound and then moved by the left bound.
    // With left = 10, a split at 60 becomes column 50 of the row.
    if ((vStart > 0) != (vEnd > 0)) split = std::clamp(Pm32SplitColumn(m.right, vStart, vEnd) - m.left, 0, n);
    if (m.depth == 1) {
      // 1-bit rows are cleared and the bits of a non-zero index set one by one.
      std::memset(row, 0, static_cast<size_t>(std::min((n + 7) / 8, m.rowBytes)));
      for (int32_t x = 0; x < n; ++x)
        if ((x < split ? startIndex : otherIndex) != 0) tb::BitSet(row, x);
      continue;
    }
    for (int32_t x = 0; x < n; ++x) Pm32PutIndex(row, x, m.depth, x < split ? startIndex : otherIndex);
  }
}

}  // namespace

// Returns nil when the sizes do not fit: a width of 100 needs rowBytes from 400 to 16383. On
// success the caller owns the map and releases it with DisposePixMap32.
tb::PixMapHandle NewPixMap32(int16_t width, int16_t height, int16_t rowBytes, int16_t resolution) {
  if (width < 0 || height < 0 || width > kMaxPixMap32Width || rowBytes < 4 * width || rowBytes > kPm32RowMask)
    return nullptr;
  tb::Handle h = tb::NewHandleClear(sizeof(tb::PixMap));
  if (h == nullptr) return nullptr;
  auto pm = reinterpret_cast<tb::PixMapHandle>(h);
  // (height + 1) x rowBytes stays far below 2^31 within the limits above; it is computed in 64 bits
  // all the same.
  const int64_t bytes = (int64_t{height} + 1) * rowBytes;
  tb::Ptr pixels = bytes > 0 ? tb::NewPtrClear(static_cast<tb::Size>(bytes)) : nullptr;
  // Zero bytes arise only with both width and rowBytes 0; such a map is valid but has no pixel
  // block.
  if (bytes > 0 && pixels == nullptr) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  tb::PixMap& m = **pm;
  m.baseAddr = pixels;
  m.rowBytes = static_cast<int16_t>(rowBytes | kPm32Mark);
  m.bounds = tb::Rect{0, 0, height, width};
  m.pmVersion = 4;
  m.packType = 0;
  m.packSize = 0;
  // Resolutions are 16.16 fixed-point values, so 72 is stored as 0x00480000.
  m.hRes = m.vRes = tb::Long2Fix(resolution);
  // Type 16 marks direct RGB pixels. Three components of 8 bits use 24 of the 32 bits and leave
  // the pad byte.
  m.pixelType = 16;
  m.pixelSize = 32;
  m.cmpCount = 3;
  m.cmpSize = 8;
  // A non-zero result means the colour table could not be set, so everything allocated so far is
  // released again.
  if (SetDirectCTable(pm) != 0) {
    if (pixels != nullptr) tb::DisposePtr(pixels);
    tb::DisposeHandle(h);
    return nullptr;
  }
  return pm;
}

// Meant for maps built like those of NewPixMap32, since the base address goes to DisposePtr. The
// pixels and table are released before the handle through which they are reached.
void DisposePixMap32(tb::PixMapHandle pm) {
  if (pm == nullptr) return;
  if (*pm != nullptr) {
    if ((*pm)->baseAddr != nullptr) tb::DisposePtr((*pm)->baseAddr);
    if ((*pm)->pmTable != nullptr) tb::DisposeHandle(reinterpret_cast<tb::Handle>((*pm)->pmTable));
  }
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(pm));
}

void ClearPixMapAlpha(tb::PixMapHandle pm) {
  Pm32Rows m;
  // Maps below 32 bits have no pad byte at this position, and those with packType 2 or more are
  // left unchanged.
  if (!Pm32RowsOf(pm, &m) || m.depth < 32 || (*pm)->packType >= 2) return;
  for (int32_t y = 0; y < m.rows; ++y) {
    uint8_t* row = m.base + static_cast<int64_t>(y) * m.rowBytes;
    for (int32_t i = 0; i + 3 < m.rowBytes; i += 4) row[i] = 0;
  }
}

// Copies pixel rows and settles their pad bytes. Each row copies dstRow bytes whatever srcRow is,
// so the source must be readable that far from the start of each row. Bit 0 of flags asks to keep
// the pad bytes that came with the source.
void CopyPixRowsMasked(uint8_t* dst, const uint8_t* src, int32_t dstRow, int32_t srcRow, int32_t width, int32_t rows,
                       int16_t mode, int16_t border, int16_t* flags) {
  if (dst == nullptr || src == nullptr || width < 1 || rows < 1 || dstRow < 4 * width) return;
  const bool keepAsked = flags != nullptr && (*flags & 0x1) != 0;
  bool keep = keepAsked;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* to = dst + static_cast<int64_t>(r) * dstRow;
    std::memcpy(to, src + static_cast<int64_t>(r) * srcRow, static_cast<size_t>(dstRow));
    // While copying, one pad byte per row is sampled along the diagonal. A non-zero one proves the
    // source has a mask, which spares the full scan below. Here keep means that only zeros have
    // been found so far.
    if (keep) keep = to[4 * static_cast<int64_t>(std::min(r, width - 1))] == 0;
  }
  if (keep) {
    const int64_t total = static_cast<int64_t>(rows) * dstRow;
    for (int64_t i = 0; i < total && keep; i += 4) keep = dst[i] == 0;
  }
  if (keepAsked) {
    // Pad bytes of their own are kept; a source without any gets the generated mask.
    if (!keep) return;
    *flags = static_cast<int16_t>(*flags & ~0x1);
  }
  // Mode 1 builds the mask from whole rows and mode 2 from columns, with 0 in the border and 0xFF
  // inside. Other modes leave the copied pad bytes as they are.
  if (mode != 1 && mode != 2) return;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* row = dst + static_cast<int64_t>(r) * dstRow;
    const bool rowClear = r < border || r > rows - border;
    for (int32_t k = 0; k < width; ++k) {
      const bool clear = mode == 1 ? rowClear : (k < border || k > width - border);
      row[4 * static_cast<int64_t>(k)] = clear ? 0 : 0xFF;
    }
  }
}

void FillPixMap32(tb::PixMapHandle pm, int32_t rows, const tb::RGBColor* color) {
  Pm32Rows m;
  if (!Pm32RowsOf(pm, &m)) return;
  const Pm32Rgb c = Pm32HighBytes(color);
  // Pixels are taken as four bytes without looking at the depth, so this fits 32-bit maps. Row
  // padding is filled as well.
  const int32_t n = (m.rowBytes & 0x3ffc) / 4;
  // A rows value beyond the map is cut to its height; zero or less paints nothing.
  rows = std::min(rows, m.rows);
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* row = m.base + static_cast<int64_t>(y) * m.rowBytes;
    for (int32_t x = 0; x < n; ++x) Pm32PutDirect(row + 4 * static_cast<int64_t>(x), 4, c);
  }
}

void FillPixMapSplit(tb::PixMapHandle pm, const tb::RGBColor* color1, double a, double b, double c,
                     const tb::RGBColor* color2, int16_t smooth) {
  Pm32Rows m;
  if (!Pm32RowsOf(pm, &m) || color1 == nullptr || color2 == nullptr) return;
  // A non-finite coefficient would give no usable split column, so nothing is painted.
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return;
  if (m.depth < 24) {
    if (m.depth != 1 && m.depth != 2 && m.depth != 4 && m.depth != 8 && m.depth != 16) return;
    // Color2Index answers for the current device, so the indexes suit the map when its colours
    // match that device's.
    const uint32_t i1 = static_cast<uint32_t>(tb::Color2Index(color1));
    const uint32_t i2 = static_cast<uint32_t>(tb::Color2Index(color2));
    Pm32FillIndexed(m, i1, a, b, c, i2);
    return;
  }
  // Only the high bytes are painted, so colours that differ just in their low bytes count as equal
  // and blending is skipped.
  const bool differ = color1->red >> 8 != color2->red >> 8 || color1->green >> 8 != color2->green >> 8 ||
                      color1->blue >> 8 != color2->blue >> 8;
  Pm32FillDirect(m, m.depth == 24 ? 3 : 4, Pm32HighBytes(color1), a, b, c, Pm32HighBytes(color2), smooth >= 2 && differ);
}

void SetPixMapRes(tb::PixMapHandle pm, int16_t resolution) {
  if (pm == nullptr || *pm == nullptr) return;
  (*pm)->hRes = (*pm)->vRes = tb::Long2Fix(resolution);
}

// Makes a new map holding the source turned by three quarters of a full turn. The width and height
// go in as the source's size and come back as the turned size; when -1111 is returned they are
// unchanged and the output map is nil. The caller owns the new map.
int16_t NewRotatedPixMap(int16_t* width, int16_t* height, tb::PixMapHandle source, tb::PixMapHandle* out) {
  if (out != nullptr) *out = nullptr;
  if (width == nullptr || height == nullptr || source == nullptr || out == nullptr) return -1111;
  // Captured before the sizes are overwritten, because RotatePixMap still needs the source's
  // extent.
  const tb::Rect srcRect{0, 0, *height, *width};
  int32_t w = *width, h = *height;
  tb::Fixed hOff = 0, vOff = 0;
  RotatedPixSize(&w, &h, kPm32ThreeQuarters, &hOff, &vOff);
  if (w < 0 || h < 0 || w > kMaxPixMap32Width || h > 32767) return -1111;
  // Each row has one spare pixel: a width of 100 gives 404 bytes. The limit of 32767 keeps the
  // cast in range, and NewPixMap32 then refuses rows that are still too long.
  tb::PixMapHandle pm = NewPixMap32(static_cast<int16_t>(w), static_cast<int16_t>(h),
                                    static_cast<int16_t>(std::min(4 * w + 4, 32767)), 72);
  if (pm == nullptr) return -1111;
  *width = static_cast<int16_t>(w);
  *height = static_cast<int16_t>(h);
  *out = pm;
  RotatePixMap(source, pm, kPm32ThreeQuarters, false, &srcRect, hOff, vOff);
  return 0;
}
