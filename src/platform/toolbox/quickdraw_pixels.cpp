// Pixel access by depth and colour matching.
#include "platform/toolbox/quickdraw_pixels.h"

#include <algorithm>

#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw_batch.h"

namespace tb::qdraw {

namespace {

// Turns a BitMap or PixMap into a checked PixView and reads, writes and colour-matches pixels
// through it. The ViewOf functions all end in ViewOfBitMapKeepingHeld, which fills the view and
// has it checked here; the plain variants then write held lines into the map's memory before
// pixels are looked at. The check also sets the direct flag and demands rows long enough for the
// bounds: 10 pixels at depth 1 need 10 bits, so rowBytes must be at least 2. GetPixel and SetPixel
// rely on that check and test no coordinates themselves. Colour conversion at indexed depths goes
// through MapColors.
bool CheckView(PixView* v) {
  if (v->base == nullptr || v->rowBytes <= 0 || v->bounds.Empty()) return false;
  switch (v->depth) {
    case 1: case 2: case 4: case 8: v->direct = false; break;
    case 16: case 32: v->direct = true; break;
    default: return false;
  }
  const int64_t width = int64_t{v->bounds.right} - v->bounds.left;
  return int64_t{v->rowBytes} * 8 >= width * v->depth;
}

}  // namespace

// The view is filled before it is checked, so *out is overwritten even when the result is false.
// The false given for direct is provisional; CheckView sets it from the depth.
bool ViewOfBitMapKeepingHeld(const BitMap* bm, PixView* out) {
  if (bm == nullptr) return false;
  if (bm->rowBytes & kPixMapFlag) {
    const auto* pm = reinterpret_cast<const PixMap*>(bm);
    *out = PixView{reinterpret_cast<uint8_t*>(pm->baseAddr), pm->rowBytes & kRowBytesMask, ToIRect(pm->bounds),
                   pm->pixelSize, false, pm->pmTable};
  } else {
    *out = PixView{reinterpret_cast<uint8_t*>(bm->baseAddr), bm->rowBytes & kRowBytesMask, ToIRect(bm->bounds), 1,
                   false, nullptr};
  }
  return CheckView(out);
}

bool ViewOfBitMap(const BitMap* bm, PixView* out) {
  if (!ViewOfBitMapKeepingHeld(bm, out)) return false;
  // Whoever looks at a map's pixels sees the lines drawn into it.
  WriteHeldLinesOver(out->base, int64_t{out->rowBytes} * (int64_t{out->bounds.bottom} - out->bounds.top));
  return true;
}

bool ViewOfPixMap(PixMapHandle pm, PixView* out) {
  if (pm == nullptr || *pm == nullptr) return false;
  return ViewOfBitMap(reinterpret_cast<const BitMap*>(*pm), out);
}

bool ViewOfPixMapKeepingHeld(PixMapHandle pm, PixView* out) {
  if (pm == nullptr || *pm == nullptr) return false;
  return ViewOfBitMapKeepingHeld(reinterpret_cast<const BitMap*>(*pm), out);
}

bool ViewOfPort(GrafPtr port, PixView* out) {
  if (port == nullptr) return false;
  return ViewOfPixMap(port->portPixMap, out);
}

// x and y must lie inside the view, counted from its top-left pixel and not in local coordinates.
uint32_t GetPixel(const PixView& v, int32_t x, int32_t y) {
  const uint8_t* row = v.base + static_cast<size_t>(y) * v.rowBytes;
  switch (v.depth) {
    case 32: return Load32BE(row + 4 * static_cast<size_t>(x)) & 0x00FFFFFFu;
    case 16: return (uint32_t{row[2 * x]} << 8 | row[2 * x + 1]) & 0x7FFFu;
    case 8: return row[x];
    default: {
      const int32_t bitPos = x * v.depth;
      // Leftmost pixels sit in the high bits. At depth 2, x = 5 gives bitPos 10, so byte 1 and
      // shift 8 - 2 - 2 = 4: bits 5 and 4 of that byte.
      const int32_t shift = 8 - v.depth - (bitPos & 7);
      return (row[bitPos >> 3] >> shift) & ((1u << v.depth) - 1);
    }
  }
}

void SetPixel(const PixView& v, int32_t x, int32_t y, uint32_t value) {
  uint8_t* row = v.base + static_cast<size_t>(y) * v.rowBytes;
  switch (v.depth) {
    case 32: {
      uint8_t* p = row + 4 * static_cast<size_t>(x);
      // The pad byte p[0] keeps its old content, and GetPixel masks it off.
      p[1] = static_cast<uint8_t>(value >> 16);
      p[2] = static_cast<uint8_t>(value >> 8);
      p[3] = static_cast<uint8_t>(value);
      return;
    }
    case 16:
      row[2 * x] = static_cast<uint8_t>((value >> 8) & 0x7F);
      row[2 * x + 1] = static_cast<uint8_t>(value);
      return;
    case 8: row[x] = static_cast<uint8_t>(value); return;
    default: {
      const int32_t bitPos = x * v.depth;
      const int32_t shift = 8 - v.depth - (bitPos & 7);
      const uint32_t mask = ((1u << v.depth) - 1) << shift;
      uint8_t& b = row[bitPos >> 3];
      // Neighbouring pixels share this byte, so only the masked bits change; excess high bits of
      // value are cut off.
      b = static_cast<uint8_t>((b & ~mask) | ((value << shift) & mask));
      return;
    }
  }
}

uint32_t PixelMask(int32_t depth) {
  switch (depth) {
    case 32: return 0x00FFFFFFu;
    case 16: return 0x7FFFu;
    default: return (1u << depth) - 1;
  }
}

int32_t MapColors(const PixView& v, RGBColor* out) {
  if (v.direct) return 0;
  CTabHandle t = v.ctab;
  if (t == nullptr || *t == nullptr) return GetStandardColors(v.depth, out);
  const Size bytes = GetHandleSize(reinterpret_cast<Handle>(t));
  // ctSize holds the entry count less one, so -1 means an empty table.
  int32_t n = (*t)->ctSize + 1;
  const int32_t fits = bytes < 8 ? 0 : (bytes - 8) / static_cast<int32_t>(sizeof(ColorSpec));
  // The count is also held to what the block really contains after its 8-byte header, and to the
  // 256 entries that callers provide room for.
  n = std::min({n, fits, 256});
  for (int32_t i = 0; i < n; ++i) out[i] = (*t)->ctTable[i].rgb;
  return std::max(n, 0);
}

int32_t ClosestOf(const RGBColor* colors, int32_t n, const RGBColor& c) {
  int32_t best = 0;
  // Distances need 64 bits: one channel's squared difference can reach 65535 * 65535. With n = 0
  // the loop is skipped and index 0 is returned.
  int64_t bestD = INT64_MAX;
  for (int32_t i = 0; i < n; ++i) {
    const RGBColor& e = colors[i];
    const int64_t dr = int64_t{e.red} - c.red, dg = int64_t{e.green} - c.green, db = int64_t{e.blue} - c.blue;
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t IndexedRGBToPixel(const PixView& v, const RGBColor& c) {
  RGBColor colors[256]{};  // a map without a colour table fills none of them
  const int32_t n = MapColors(v, colors);
  // A table may have more entries than the depth can address, so the index is cut to the depth's
  // bits.
  return static_cast<uint32_t>(ClosestOf(colors, n, c)) & PixelMask(v.depth);
}

RGBColor PixelToRGB(const PixView& v, uint32_t pixel) {
  switch (v.depth) {
    case 32: {
      const auto r = static_cast<uint16_t>((pixel >> 16) & 0xFF), g = static_cast<uint16_t>((pixel >> 8) & 0xFF),
                 b = static_cast<uint16_t>(pixel & 0xFF);
      return RGBColor{static_cast<uint16_t>(r * 0x101), static_cast<uint16_t>(g * 0x101),
                      static_cast<uint16_t>(b * 0x101)};
    }
    case 16: {
      // Five bits widen to sixteen by repeating the bit pattern.
      auto widen = [](uint32_t x) {
        // 31 widens to 0xFFFF and 16 to 0x8421; the top five bits stay x, so RGBToPixel gives the
        // same pixel back.
        return static_cast<uint16_t>((x << 11) | (x << 6) | (x << 1) | (x >> 4));
      };
      return RGBColor{widen((pixel >> 10) & 31), widen((pixel >> 5) & 31), widen(pixel & 31)};
    }
    default: {
      RGBColor colors[256];
      const int32_t n = MapColors(v, colors);
      // MapColors fills only the first n entries, so an index past them gives black instead of
      // reading an unfilled one.
      if (static_cast<int64_t>(pixel) >= n) return RGBColor{0, 0, 0};
      return colors[pixel];
    }
  }
}

}  // namespace tb::qdraw
