/*
 * Turns the pixels of a map by mapping each destination pixel back to a source position, or, for
 * quarter turns, each source pixel forward to its one destination. NewRotatedGWorld cuts the
 * source, lets RotatedSize work out the turned box and its 16.16 offsets, makes a world of that
 * size and hands both to RotatePixMap. The offsets tie the two steps together: they must come from
 * the same angle and the same cut rectangle as the copy. RotatePixMap then picks the exact or the
 * sampled copy, both of which reach pixels through GetPix and SetPix.
 */
#include "plandraw/pixmap_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dialogs/error_alerts.h"
#include "base/number_texts.h"
#include "geom/geom_tolerances.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"

namespace {

// In radians. Over 30000 pixels this much angle moves an edge by about 3 pixels, so angles snapped
// to a quarter turn also need their sine and cosine rounded (see RotatedSize).
constexpr double kAngleTol = 0.0001;

// A pixel map's rows, as the rotation reads and writes them.
struct PixRows {
  uint8_t* base = nullptr;
  int64_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int16_t depth = 0;
  int16_t left = 0;  // bounds' top-left
  int16_t top = 0;
};

// Sizes that make no sense become 0 x 0 rather than an error, so the loops of a caller do nothing.
// True can therefore come with a nil base, but only for an empty map; test the size or the base
// before touching pixels.
bool RowsOf(tb::PixMapHandle pm, PixRows* out) {
  if (pm == nullptr || *pm == nullptr) return false;
  const tb::PixMap& m = **pm;
  out->base = reinterpret_cast<uint8_t*>(tb::GetPixBaseAddr(pm));
  out->rowBytes = m.rowBytes & 0x3FFF;
  out->width = m.bounds.right - m.bounds.left;
  out->height = m.bounds.bottom - m.bounds.top;
  out->depth = m.pixelSize;
  out->left = m.bounds.left;
  out->top = m.bounds.top;
  if (out->width < 0 || out->height < 0) out->width = out->height = 0;
  // A map whose rows cannot hold its width is not touched.
  if (out->rowBytes * 8 < static_cast<int64_t>(out->width) * out->depth) out->width = out->height = 0;
  return out->base != nullptr || out->width == 0 || out->height == 0;
}

bool SupportedDepth(int16_t d) { return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32; }

// Does no range check: x and y must lie inside the map. Bytes are joined high byte first, whatever
// the byte order of the machine, so SetPix writes back exactly what was read.
uint32_t GetPix(const PixRows& m, int32_t x, int32_t y) {
  const uint8_t* row = m.base + static_cast<int64_t>(y) * m.rowBytes;
  switch (m.depth) {
    case 32: {
      const uint8_t* p = row + static_cast<int64_t>(x) * 4;
      return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    case 16: {
      const uint8_t* p = row + static_cast<int64_t>(x) * 2;
      return (uint32_t{p[0]} << 8) | p[1];
    }
    case 8: return row[x];
    default: {
      // The leftmost pixel sits in the highest bits of its byte. With depth 2 and x = 5, bit is
      // 10, so the pixel is in byte 1 at shift 8 - 2 - 2 = 4.
      const int64_t bit = static_cast<int64_t>(x) * m.depth;
      const int shift = 8 - m.depth - static_cast<int>(bit & 7);
      return (row[bit >> 3] >> shift) & ((1u << m.depth) - 1);
    }
  }
}

void SetPix(const PixRows& m, int32_t x, int32_t y, uint32_t v) {
  uint8_t* row = m.base + static_cast<int64_t>(y) * m.rowBytes;
  switch (m.depth) {
    case 32: {
      uint8_t* p = row + static_cast<int64_t>(x) * 4;
      p[0] = static_cast<uint8_t>(v >> 24);
      p[1] = static_cast<uint8_t>(v >> 16);
      p[2] = static_cast<uint8_t>(v >> 8);
      p[3] = static_cast<uint8_t>(v);
      return;
    }
    case 16: {
      uint8_t* p = row + static_cast<int64_t>(x) * 2;
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v);
      return;
    }
    case 8: row[x] = static_cast<uint8_t>(v); return;
    default: {
      const int64_t bit = static_cast<int64_t>(x) * m.depth;
      const int shift = 8 - m.depth - static_cast<int>(bit & 7);
      // Several pixels share this byte, so only the bits under the mask may change; v is masked
      // too, so that a value too large for the depth cannot spill into a neighbour.
      const auto mask = static_cast<uint8_t>(((1u << m.depth) - 1) << shift);
      uint8_t& b = row[bit >> 3];
      b = static_cast<uint8_t>((b & ~mask) | ((v << shift) & mask));
      return;
    }
  }
}

// Whether set bits of a 1-bit map are its light colour (then the map is inverted around the copy so
// that set bits mark the drawn pixels).
bool SetBitIsLight(tb::PixMapHandle pm) {
  tb::CTabHandle ct = (*pm)->pmTable;
  // ctSize is the number of entries less one, so below 1 there are not two colours to compare and
  // the map is left as it is.
  if (ct == nullptr || *ct == nullptr || (*ct)->ctSize < 1) return false;
  auto lum = [](const tb::RGBColor& c) { return int64_t{c.red} + c.green + c.blue; };
  return lum((*ct)->ctTable[1].rgb) > lum((*ct)->ctTable[0].rgb);
}

// Rounds towards minus infinity: -1 gives -1, where plain division would give 0. Without this,
// positions just left of or above the source would count as column or row 0 and widen the image by
// a pixel.
int64_t FloorDiv16(int64_t v) { return v >= 0 ? v >> 16 : -((-v + 0xFFFF) >> 16); }

// Rounds to a 16.16 value that fits 32 bits; offsets of 32768 pixels or more are held at the
// limit, and a non-finite value becomes 0.
int32_t ClampFixed(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::round(v), -2147483647.0, 2147483647.0));
}

// Source rectangle relative to the map: x0, y0, width, height, all within the map.
struct SrcArea {
  int32_t x0, y0, w, h;
};

// Walks the source and computes where each pixel lands. hI and vI are corner positions between
// pixels, hence the - 1 wherever an axis runs backwards. A 4 x 3 area turned by q = 1 has hI = 4
// and vI = 0: x = 3 lands in row 0 and x = 0 in row 3, so the right edge becomes the top.
void QuarterTurnCopy(const PixRows& s, const PixRows& d, const SrcArea& a, int16_t q, bool mirror, int32_t hI,
                     int32_t vI) {
  for (int32_t y = 0; y < a.h; ++y) {
    for (int32_t x = 0; x < a.w; ++x) {
      int32_t k = 0, j = 0;
      switch (q) {
        case 0: k = x - hI; j = y - vI; break;
        case 1: k = y - vI; j = hI - 1 - x; break;
        case 2: k = hI - 1 - x; j = vI - 1 - y; break;
        default: k = vI - 1 - y; j = x - hI; break;
      }
      if (k < 0 || j < 0 || k >= d.width || j >= d.height) continue;
      // Only the pixel read is mirrored, within the area and not the whole map; the landing place
      // stays that of x, which amounts to flipping first and turning afterwards.
      const int32_t sx = mirror ? a.w - 1 - x : x;
      SetPix(d, k, j, GetPix(s, a.x0 + sx, a.y0 + y));
    }
  }
}

// Works row by row through the destination. In each row the pixels that fall in the source form
// one unbroken run, so it is enough to find one of them and spread left and right until the source
// is left. Destination pixels outside the run keep their contents.
void AnyAngleCopy(const PixRows& s, const PixRows& d, const SrcArea& a, double angle, bool mirror, int64_t hOff,
                  int64_t vOff) {
  // Widened to 64 bits because k * cs alone reaches 2^31 at k = 32768.
  const auto sn = static_cast<int64_t>(ClampFixed(std::sin(angle) * 65536.0));
  const auto cs = static_cast<int64_t>(ClampFixed(std::cos(angle) * 65536.0));
  // Sampling at the centre of every destination pixel.
  const int64_t hBase = hOff + (cs - sn) / 2;
  // Half a step along both axes: k + 1/2 and j + 1/2 put into the offset formula add (sn + cs) / 2
  // here and (cs - sn) / 2 to the column.
  const int64_t vBase = vOff + (sn + cs) / 2;
  auto source = [&](int32_t k, int32_t j, int32_t* col, int32_t* row) {
    const int64_t c = FloorDiv16(hBase + k * cs - j * sn);
    const int64_t r = FloorDiv16(vBase + k * sn + j * cs);
    if (c < 0 || r < 0 || c >= a.w || r >= a.h) return false;
    *col = static_cast<int32_t>(mirror ? a.w - 1 - c : c);
    *row = static_cast<int32_t>(r);
    return true;
  };
  auto copy = [&](int32_t k, int32_t j, int32_t col, int32_t row) {
    const uint32_t v = GetPix(s, a.x0 + col, a.y0 + row);
    if (s.depth <= 4) {
      if (v != 0) SetPix(d, k, j, v);  // sub-byte depths merge the drawn pixels
    } else {
      SetPix(d, k, j, v);
    }
  };
  int32_t seed = -1;
  bool started = false;
  for (int32_t j = 0; j < d.height; ++j) {
    int32_t col = 0, row = 0;
    int32_t k0 = -1;
    // The middle of the previous run is usually inside this row's run as well, which saves the
    // search from the left edge. When it is not, the whole row is searched.
    if (seed >= 0 && source(seed, j, &col, &row)) {
      k0 = seed;
    } else {
      for (int32_t k = 0; k < d.width; ++k) {
        if (source(k, j, &col, &row)) {
          k0 = k;
          break;
        }
      }
    }
    if (k0 < 0) {
      // The source's image is convex: once rows were filled, an empty row ends it.
      if (started) break;
      continue;
    }
    started = true;
    int32_t lo = k0, hi = k0;
    copy(k0, j, col, row);
    for (int32_t k = k0 - 1; k >= 0 && source(k, j, &col, &row); --k) {
      copy(k, j, col, row);
      lo = k;
    }
    for (int32_t k = k0 + 1; k < d.width && source(k, j, &col, &row); ++k) {
      copy(k, j, col, row);
      hi = k;
    }
    // Taken from the ends of the run just copied, as the starting guess for the next row.
    seed = lo + (hi - lo) / 2;
  }
}

}  // namespace

double NormRotAngle(double angle) {
  if (!std::isfinite(angle)) return 0.0;
  double a = std::fmod(angle, kTwoPi);
  // fmod keeps the sign of the angle, so -pi/2 becomes 3 pi/2 here. A tiny negative angle can
  // round up to 2 pi itself; the next test turns that into 0 and keeps the range half open.
  if (a < 0.0) a += kTwoPi;
  if (a < kAngleTol || kTwoPi - a < kAngleTol) return 0.0;
  return a;
}

int16_t QuarterTurnOf(double angle) {
  const double a = NormRotAngle(angle);
  // Angles just below 2 pi need no case of their own, since NormRotAngle has already made them 0.
  for (int16_t q = 0; q < 4; ++q) {
    if (std::fabs(a - q * (kPi / 2.0)) < kAngleTol) return q;
  }
  return -1;
}

// Turns the opposite way to the corners in RotatedSize, that is from destination back to source:
// sine 1 and cosine 0 take (10, 0) to (0, 10), down the screen.
tb::Point RotatePoint(int32_t h, int32_t v, double sine, double cosine) {
  tb::Point p{};
  p.h = RoundShort(cosine * h - sine * v);
  p.v = RoundShort(cosine * v + sine * h);
  return p;
}

// Negative sizes count as 0. After a cut the offsets are measured from the corner of the cut
// rectangle, not from that of the full one, so the copy must be given the same cut.
void RotatedSize(int32_t* width, int32_t* height, double angle, bool clip, const tb::Rect* clipRect,
                 tb::Fixed* hOffset, tb::Fixed* vOffset) {
  if (width == nullptr || height == nullptr) return;
  int32_t w = std::max(*width, 0), h = std::max(*height, 0);
  auto zero = [&]() {
    *width = *height = 0;
    if (hOffset != nullptr) *hOffset = 0;
    if (vOffset != nullptr) *vOffset = 0;
  };
  if (clip && clipRect != nullptr) {
    const int32_t l = std::max<int32_t>(0, clipRect->left), t = std::max<int32_t>(0, clipRect->top);
    const int32_t r = std::min<int32_t>(w, clipRect->right), b = std::min<int32_t>(h, clipRect->bottom);
    if (r <= l || b <= t) {
      zero();
      return;
    }
    w = r - l;
    h = b - t;
  }
  if (w == 0 || h == 0) {
    zero();
    return;
  }
  const double a = NormRotAngle(angle);
  double sn = std::sin(a), cs = std::cos(a);
  if (QuarterTurnOf(a) >= 0) {
    // Makes them exactly 0, 1 or -1, so that a quarter turn just swaps or keeps the sizes and its
    // offsets are whole pixels.
    sn = std::round(sn);
    cs = std::round(cs);
  }
  // Forward turn on the screen (v down): (h, v) -> (cos h + sin v, cos v - sin h).
  const double ch[4] = {0.0, static_cast<double>(w), 0.0, static_cast<double>(w)};
  const double cv[4] = {0.0, 0.0, static_cast<double>(h), static_cast<double>(h)};
  double minH = 0.0, minV = 0.0, maxH = 0.0, maxV = 0.0;
  for (int i = 0; i < 4; ++i) {
    // Each corner is rounded by itself before the box is taken. A 100 x 100 square at 45 degrees
    // has corners at h 0, 71, 71, 141 and v 0, -71, 71, 0, giving a box of 141 x 142.
    const double th = std::round(cs * ch[i] + sn * cv[i]);
    const double tv = std::round(cs * cv[i] - sn * ch[i]);
    if (i == 0) {
      minH = maxH = th;
      minV = maxV = tv;
    } else {
      minH = std::min(minH, th);
      maxH = std::max(maxH, th);
      minV = std::min(minV, tv);
      maxV = std::max(maxV, tv);
    }
  }
  *width = static_cast<int32_t>(std::min(maxH - minH, 2147483647.0));
  *height = static_cast<int32_t>(std::min(maxV - minV, 2147483647.0));
  // The top-left corner turned back: (cos h - sin v, cos v + sin h).
  if (hOffset != nullptr) *hOffset = ClampFixed((cs * minH - sn * minV) * 65536.0);
  if (vOffset != nullptr) *vOffset = ClampFixed((cs * minV + sn * minH) * 65536.0);
}

void RotatedPixSize(int32_t* width, int32_t* height, double angle, tb::Fixed* hOffset, tb::Fixed* vOffset) {
  RotatedSize(width, height, angle, false, nullptr, hOffset, vOffset);
}

int16_t SetDirectCTable(tb::PixMapHandle pm) {
  if (pm == nullptr || *pm == nullptr) return -1111;
  tb::Handle h = tb::NewHandleClear(sizeof(tb::ColorTable));
  if (h == nullptr) return -1111;
  auto table = reinterpret_cast<tb::CTabHandle>(h);
  (*table)->ctSeed = (*pm)->cmpCount * (*pm)->cmpSize;
  (*table)->ctFlags = static_cast<int16_t>(0x8000);
  (*table)->ctSize = 0;
  // The old table goes only after the new one has been obtained, so a failed allocation leaves the
  // map usable.
  if ((*pm)->pmTable != nullptr) tb::DisposeHandle(reinterpret_cast<tb::Handle>((*pm)->pmTable));
  (*pm)->pmTable = table;
  return 0;
}

// Works on whole rows, padding included, and for any depth. A second call restores the map, which
// RotatePixMap relies on for its source.
void InvertPixMapBits(tb::PixMapHandle pm) {
  PixRows m;
  if (!RowsOf(pm, &m) || m.base == nullptr) return;
  for (int32_t y = 0; y < m.height; ++y) {
    uint8_t* row = m.base + static_cast<int64_t>(y) * m.rowBytes;
    for (int64_t i = 0; i < m.rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
  }
}

void RotatePixMap(tb::PixMapHandle src, tb::PixMapHandle dst, double angle, bool mirror, const tb::Rect* srcRect,
                  tb::Fixed hOffset, tb::Fixed vOffset) {
  PixRows s, d;
  if (!RowsOf(src, &s) || !RowsOf(dst, &d)) return;
  if (s.depth != d.depth || !SupportedDepth(s.depth)) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "RotatePixMap: pixel sizes %d and %d", s.depth, d.depth);
    WriteDebugMsg(msg);
    return;
  }
  if (d.width < 1 || d.height < 1 || s.width < 1 || s.height < 1) return;
  SrcArea area{0, 0, s.width, s.height};
  if (srcRect != nullptr) {
    // Moves the rectangle from the map's bounds to positions counted from its first pixel: with
    // bounds starting at 10, a left of 15 becomes column 5.
    const int32_t l = std::max<int32_t>(srcRect->left - s.left, 0), t = std::max<int32_t>(srcRect->top - s.top, 0);
    const int32_t r = std::min<int32_t>(srcRect->right - s.left, s.width);
    const int32_t b = std::min<int32_t>(srcRect->bottom - s.top, s.height);
    if (r <= l || b <= t) return;
    area = SrcArea{l, t, r - l, b - t};
  }
  if (!tb::LockPixels(src) || !tb::LockPixels(dst)) WriteDebugMsg("RotatePixMap: pixels not locked");
  const bool invert = s.depth == 1 && SetBitIsLight(src);
  // If 1 is white and 0 black, the sampled copy would skip the black pixels, as it leaves out
  // zeros. Inverting makes black 1 for the time of the copy. The destination is inverted too so
  // that its existing pixels merge in the same sense, but not when it is the source, where a
  // second inversion would cancel the first.
  if (invert) {
    InvertPixMapBits(src);
    if (dst != src) InvertPixMapBits(dst);
  }
  const double a = NormRotAngle(angle);
  const int16_t q = QuarterTurnOf(a);
  if (q >= 0) {
    const int32_t hI = RoundL(hOffset / 65536.0), vI = RoundL(vOffset / 65536.0);
    QuarterTurnCopy(s, d, area, q, mirror, hI, vI);
  } else {
    AnyAngleCopy(s, d, area, a, mirror, hOffset, vOffset);
  }
  if (invert) {
    InvertPixMapBits(src);
    if (dst != src) InvertPixMapBits(dst);
  }
  tb::UnlockPixels(src);
  tb::UnlockPixels(dst);
}

tb::OSErr NewRotatedGWorld(tb::GWorldPtr src, tb::GWorldPtr* out, double angle, bool mirror, const tb::Rect* clipRect) {
  if (out == nullptr) return tb::paramErr;
  *out = nullptr;
  if (src == nullptr) return tb::paramErr;
  tb::PixMapHandle spm = tb::GetGWorldPixMap(src);
  if (spm == nullptr || *spm == nullptr) return tb::paramErr;
  const tb::Rect bounds = (*spm)->bounds;
  const double a = NormRotAngle(angle);
  int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  tb::Rect area = bounds;
  tb::Rect relClip{};
  if (clipRect != nullptr) {
    // Differences of two 16-bit coordinates can pass 16 bits (30000 - -10000 = 40000), so they are
    // limited before narrowing.
    relClip = tb::Rect{static_cast<int16_t>(std::clamp(clipRect->top - bounds.top, -32767, 32767)),
                       static_cast<int16_t>(std::clamp(clipRect->left - bounds.left, -32767, 32767)),
                       static_cast<int16_t>(std::clamp(clipRect->bottom - bounds.top, -32767, 32767)),
                       static_cast<int16_t>(std::clamp(clipRect->right - bounds.left, -32767, 32767))};
    if (!tb::SectRect(&bounds, clipRect, &area)) area = tb::Rect{0, 0, 0, 0};
  }
  tb::Fixed hOff = 0, vOff = 0;
  RotatedSize(&w, &h, a, clipRect != nullptr, clipRect != nullptr ? &relClip : nullptr, &hOff, &vOff);
  // The new bounds are 16-bit: a 30000 x 30000 source at 45 degrees would need about 42426 and is
  // refused.
  if (w > 32767 || h > 32767) return tb::paramErr;
  const tb::Rect dstBounds{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  const int16_t depth = (*spm)->pixelSize;
  // Up to 8 bits the pixel values are indexes and mean the same colours only with the source's own
  // table; deeper pixels hold their colour themselves.
  tb::CTabHandle table = depth <= 8 ? (*spm)->pmTable : nullptr;
  const tb::OSErr err = tb::NewGWorld(out, depth, &dstBounds, table, nullptr, 0);
  if (err != tb::noErr) {
    *out = nullptr;
    return err;
  }
  // An empty cut still yields a world, with empty bounds and noErr, and nothing is copied into it.
  if (w > 0 && h > 0) RotatePixMap(spm, tb::GetGWorldPixMap(*out), a, mirror, &area, hOff, vOff);
  return tb::noErr;
}
