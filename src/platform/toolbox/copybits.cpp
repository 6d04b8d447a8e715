// CopyBits, StdBits and the pixel copy they share.
#include "platform/toolbox/copybits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_blit.h"
#include "platform/toolbox/quickdraw_copy.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"

namespace tb {
namespace qdraw {
namespace {

// The colours of an indexed map, read once per copy (entries beyond the block are left out).
std::vector<RGBColor> PaletteOf(const PixView& v) {
  // The buffer holds 256 entries, enough for an 8-bit index; the vector keeps just the n entries
  // that MapColors reports, so its size doubles as the limit for valid pixel values in ToRGB.
  RGBColor colors[256];
  const int32_t n = MapColors(v, colors);
  return std::vector<RGBColor>(colors, colors + n);
}

bool SameColor(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Colour conversions between two particular maps, with a cache of matches into an indexed map.
struct Converter {
  // Both views are held by pointer, so they must outlive the converter; CopyPixels keeps its
  // adjusted source view in a local for this reason.
  const PixView* src;
  const PixView* dst;
  std::vector<RGBColor> srcColors;
  std::vector<RGBColor> dstColors;
  bool identity = false;
  std::vector<uint32_t> cacheKey;
  std::vector<uint32_t> cacheValue;

  Converter(const PixView& s, const PixView& d) : src(&s), dst(&d) {
    srcColors = PaletteOf(s);
    dstColors = PaletteOf(d);
    // Pixels can pass through untouched only when both maps have the same depth and, for an
    // indexed source, the same colours in the same order: equal indexes would otherwise mean
    // different colours.
    if (s.depth == d.depth) {
      identity = s.direct || (srcColors.size() == dstColors.size() &&
                              std::equal(srcColors.begin(), srcColors.end(), dstColors.begin(), SameColor));
    }
    if (!d.direct) {
      // A key uses 24 bits, so 0xFFFFFFFF can never equal a real one and marks an empty slot.
      cacheKey.assign(4096, 0xFFFFFFFFu);
      cacheValue.assign(4096, 0);
    }
  }

  RGBColor ToRGB(uint32_t pixel) const {
    if (src->direct) return PixelToRGB(*src, pixel);
    if (pixel < srcColors.size()) return srcColors[pixel];
    // An index past the end of the colour table reads as black.
    return RGBColor{0, 0, 0};
  }

  uint32_t FromRGB(const RGBColor& c) {
    if (dst->direct) return RGBToPixel(*dst, c);
    const uint32_t key = (uint32_t{c.red} >> 8) << 16 | (uint32_t{c.green} >> 8) << 8 | (uint32_t{c.blue} >> 8);
    // Folds the upper 12 bits of the key onto the lower 12 to pick one of 4096 slots: key 0x336699
    // gives 0x699 ^ 0x336 = 0x5AF. Keys that share a slot overwrite one another, which costs a new
    // search but no wrong match, since the whole key is compared.
    const uint32_t slot = (key ^ (key >> 12)) & 4095;
    if (cacheKey[slot] == key) return cacheValue[slot];
    const int32_t best = ClosestOf(dstColors.data(), static_cast<int32_t>(dstColors.size()), c);
    // The cache is keyed by 8-bit components, so only colours that are exact at 8 bits are kept.
    if ((c.red & 0xFF) == (c.red >> 8) && (c.green & 0xFF) == (c.green >> 8) && (c.blue & 0xFF) == (c.blue >> 8)) {
      cacheKey[slot] = key;
      cacheValue[slot] = static_cast<uint32_t>(best);
    }
    return static_cast<uint32_t>(best);
  }

  uint32_t Convert(uint32_t pixel) {
    // Besides saving the search, this keeps the exact index when a colour table holds the same
    // colour twice.
    if (identity) return pixel;
    return FromRGB(ToRGB(pixel));
  }
};

}  // namespace

// Walks the destination pixels and looks up a source pixel for each one. Writing is limited to the
// part of dstRect inside the destination's bounds and the clip (nil means no clip); a destination
// pixel whose source falls outside the source's bounds is left as it was.
void CopyPixels(const PixView& srcIn, const IRect& srcRect, const PixView& dst, const IRect& dstRect, int16_t mode,
                const SpanSet* clip, const RGBColor& fore, const RGBColor& back) {
  if (srcRect.Empty() || dstRect.Empty()) return;
  SpanSet region = RectSpans(SectIRect(dstRect, dst.bounds));
  if (clip != nullptr) region = Combined(region, *clip, SetOp::kSect);
  if (region.Empty()) return;

  // A copy within one map reads from a copy of the source rows, so that moved pixels are not read
  // again after being written.
  PixView src = srcIn;
  std::vector<uint8_t> rows;
  // The vector must live to the end of the function, because src.base points into it from here on.
  if (srcIn.base == dst.base) {
    const int32_t height = srcIn.bounds.bottom - srcIn.bounds.top;
    rows.assign(srcIn.base, srcIn.base + static_cast<size_t>(height) * srcIn.rowBytes);
    src.base = rows.data();
  }

  // The dither flag is dropped and pattern modes are moved down onto the matching source modes, so
  // patXor (10) becomes srcXor (2). Transparent is a srcCopy that skips background pixels, and
  // other modes above notSrcBic are drawn as srcCopy.
  int32_t op = mode & ~ditherCopy;
  bool skipBack = false;
  if (op >= patCopy && op <= notPatBic) {
    op -= patCopy;
  } else if (op == transparent) {
    skipBack = true;
    op = srcCopy;
  } else if (op > notSrcBic) {
    op = srcCopy;
  }

  Converter conv(src, dst);
  const uint32_t forePix = RGBToPixel(dst, fore), backPix = RGBToPixel(dst, back);
  const uint32_t mask = PixelMask(dst.depth);
  const bool oneBit = src.depth == 1 && !src.direct;
  const int64_t sw = int64_t{srcRect.right} - srcRect.left, sh = int64_t{srcRect.bottom} - srcRect.top;
  const int64_t dw = int64_t{dstRect.right} - dstRect.left, dh = int64_t{dstRect.bottom} - dstRect.top;
  const bool unscaled = sw == dw && sh == dh;
  // Runs of bytes can be moved only when no pixel needs a colour change, a test or scaling, and
  // when a pixel fills whole bytes. One-bit sources are left out because their bits take the fore
  // and back colours.
  const bool plainCopy = op == srcCopy && !skipBack && !oneBit && conv.identity && unscaled && dst.depth >= 8;
  const int32_t bytesPerPixel = dst.depth / 8;

  for (const Band& b : region.bands) {
    const int32_t* sp = region.Spans(b);
    for (int32_t y = b.top; y < b.bottom; ++y) {
      // Samples at the middle of the destination row, in 64 bits so the products cannot overflow.
      // Stretching 2 rows to 4 reads rows 0, 0, 1, 1; shrinking 4 to 2 reads rows 1 and 3; at
      // equal sizes row i reads row i.
      const int64_t sy = srcRect.top + FloorDiv((2 * (int64_t{y} - dstRect.top) + 1) * sh, 2 * dh);
      if (sy < src.bounds.top || sy >= src.bounds.bottom) continue;
      const auto py = static_cast<int32_t>(sy - src.bounds.top);
      const int32_t dy = y - dst.bounds.top;
      for (int32_t k = 0; k < b.count; ++k) {
        int32_t x0 = sp[2 * k], x1 = sp[2 * k + 1];
        if (plainCopy) {
          // Same format, same size: whole runs of bytes, cut to the source's bounds.
          const int64_t offset = int64_t{srcRect.left} - dstRect.left;
          // Offset turns a destination x into a source x. With source left 10, destination left 50
          // and source bounds 0 to 30, offset is -40 and the run is cut to 40 up to 70.
          const int64_t lo = std::max<int64_t>(x0, src.bounds.left - offset);
          const int64_t hi = std::min<int64_t>(x1, src.bounds.right - offset);
          if (lo >= hi) continue;
          const uint8_t* from = src.base + static_cast<size_t>(py) * src.rowBytes +
                                static_cast<size_t>(lo + offset - src.bounds.left) * bytesPerPixel;
          uint8_t* to = dst.base + static_cast<size_t>(dy) * dst.rowBytes +
                        static_cast<size_t>(lo - dst.bounds.left) * bytesPerPixel;
          std::memmove(to, from, static_cast<size_t>(hi - lo) * bytesPerPixel);
          continue;
        }
        for (int32_t x = x0; x < x1; ++x) {
          // The same middle-of-pixel sampling as for rows, now across the columns.
          const int64_t sx = srcRect.left + FloorDiv((2 * (int64_t{x} - dstRect.left) + 1) * sw, 2 * dw);
          if (sx < src.bounds.left || sx >= src.bounds.right) continue;
          const uint32_t sv = GetPixel(src, static_cast<int32_t>(sx - src.bounds.left), py);
          const int32_t dx = x - dst.bounds.left;
          uint32_t out;
          if (oneBit) {
            // A clear bit is the background colour: transparent leaves the destination under it.
            if (skipBack && sv == 0) continue;
            out = ApplyMode(op, sv != 0, GetPixel(dst, dx, dy), forePix, backPix, mask);
          } else if (op == srcCopy || op == notSrcCopy) {
            RGBColor c = conv.ToRGB(sv);
            if (skipBack && SameColor(c, back)) continue;
            if (op == notSrcCopy) {
              // The colour is inverted, not the pixel value, since an inverted index would name an
              // unrelated table entry. The result therefore needs a fresh match even when both
              // maps share a format.
              c = RGBColor{static_cast<uint16_t>(~c.red), static_cast<uint16_t>(~c.green),
                           static_cast<uint16_t>(~c.blue)};
              out = conv.FromRGB(c);
            } else {
              out = conv.Convert(sv);
            }
          } else {
            const RGBColor c = conv.ToRGB(sv);
            // The remaining modes treat a coloured source as a one-bit mask: only pure white
            // counts as clear, so even a light grey such as 0xEEEE is a set bit drawn through the
            // fore and back pixels.
            const bool set = !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
            out = ApplyMode(op, set, GetPixel(dst, dx, dy), forePix, backPix, mask);
          }
          SetPixel(dst, dx, dy, out);
        }
      }
    }
  }
}

}  // namespace qdraw

// Draws into the current port, recording first if a picture is open and then copying through the
// port's clip. CopyBits comes here when its destination is that port and no bitsProc is installed.
void StdBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn) {
  GrafPtr port = qd.thePort;
  qdraw::PixView src;
  qdraw::DrawTarget t;
  if (srcRect == nullptr || dstRect == nullptr || !qdraw::ViewOfBitMap(srcBits, &src)) return;
  // An open picture takes the copy whatever the port's clip lets through.
  if (port != nullptr && port->picSave != nullptr && qdraw::IsRecordingPict(port)) {
    qdraw::RecordPictBits(port, srcBits, *srcRect, *dstRect, mode, maskRgn);
  }
  if (!qdraw::BeginDraw(port, &t)) return;
  qdraw::SpanSet clip = t.clip;
  // The mask region can only narrow the port's clip, never widen it.
  if (maskRgn != nullptr) clip = qdraw::Combined(clip, qdraw::RgnSpans(maskRgn), qdraw::SetOp::kSect);
  qdraw::CopyPixels(src, qdraw::ToIRect(*srcRect), t.view, qdraw::ToIRect(*dstRect), mode, &clip, port->rgbFgColor,
                    port->rgbBkColor);
}

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn) {
  qdraw::PixView src, dst;
  if (srcRect == nullptr || dstRect == nullptr) return;
  if (!qdraw::ViewOfBitMap(srcBits, &src) || !qdraw::ViewOfBitMap(dstBits, &dst)) return;
  GrafPtr port = qd.thePort;
  qdraw::PixView portView;
  // The destination counts as the current port when pixels, row size and top left corner all
  // agree. The copy then goes through the port's own procedure or StdBits, which bring in its clip
  // and picture recording; other destinations are limited by their bounds and the mask region
  // alone.
  if (qdraw::ViewOfPort(port, &portView) && portView.base == dst.base && portView.rowBytes == dst.rowBytes &&
      portView.bounds.top == dst.bounds.top && portView.bounds.left == dst.bounds.left) {
    if (port->grafProcs != nullptr && port->grafProcs->bitsProc != nullptr) {
      port->grafProcs->bitsProc(srcBits, srcRect, dstRect, mode, maskRgn);
    } else {
      StdBits(srcBits, srcRect, dstRect, mode, maskRgn);
    }
    return;
  }
  // The current port's colours apply even when the destination is another map; without a port the
  // copy is black on white.
  const RGBColor fore = port != nullptr ? port->rgbFgColor : RGBColor{0, 0, 0};
  const RGBColor back = port != nullptr ? port->rgbBkColor : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  qdraw::SpanSet mask;
  if (maskRgn != nullptr) mask = qdraw::RgnSpans(maskRgn);
  qdraw::CopyPixels(src, qdraw::ToIRect(*srcRect), dst, qdraw::ToIRect(*dstRect), mode,
                    maskRgn != nullptr ? &mask : nullptr, fore, back);
}

}  // namespace tb
