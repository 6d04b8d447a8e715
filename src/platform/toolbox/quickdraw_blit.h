// Writing pixel sets into pixel maps with a pattern and a transfer mode.
#pragma once

#include <cstring>

#include "platform/toolbox/quickdraw_pixels.h"
#include "platform/toolbox/quickdraw_spans.h"

namespace tb::qdraw {

// What a pattern or source bit does to a destination pixel, for the eight boolean modes (the mode
// number & 7): 0 copy, 1 or, 2 xor, 3 bic, 4-7 the same with the bit inverted.
//   copy: bit ? fore : back      or: bit ? fore : unchanged
//   xor:  bit ? inverted : unchanged (every colour bit of the pixel flips, so twice restores it)
//   bic:  bit ? back : unchanged
inline uint32_t ApplyMode(int32_t op, bool bit, uint32_t dst, uint32_t fore, uint32_t back, uint32_t mask) {
  if (op & 4) bit = !bit;
  switch (op & 3) {
    case 0: return bit ? fore : back;
    case 1: return bit ? fore : dst;
    case 2: return bit ? (dst ^ mask) : dst;
    default: return bit ? back : dst;
  }
}

// Fills the spans (local coordinates, already inside the map's bounds) with the pattern in the
// given mode (pattern modes 8-15; 0-7 are taken as the matching pattern mode). fore and back are
// pixel values of the map.
void FillSpans(const PixView& v, const SpanSet& spans, int16_t mode, const Pattern& pat, uint32_t fore,
               uint32_t back);
// FillSpans one run at a time, for shapes made row by row: the mode, pattern and pixel values are
// taken once, and each run (local coordinates, already inside the map's bounds) gets what FillSpans
// gives it. Where every pixel gets the same value at 32 or 8 bits (a solid pattern copied, or or
// bic where it sets every bit) the run is stored in line.
class RunFiller {
 public:
  RunFiller(const PixView& v, int16_t mode, const Pattern& pat, uint32_t fore, uint32_t back);
  void Fill(int32_t y, int32_t left, int32_t right) const {
    if (uniformBytes_ == 0) {
      FillGeneral(y, left, right);
      return;
    }
    uint8_t* p = v_.base + static_cast<size_t>(y - v_.bounds.top) * v_.rowBytes;
    if (uniformBytes_ == 4) {
      if (right - left > kShortRun) {  // long runs go sixteen bytes a store
        FillGeneral(y, left, right);
        return;
      }
      p += 4 * static_cast<size_t>(left - v_.bounds.left);
      for (int32_t i = left; i < right; ++i, p += 4) std::memcpy(p, uniform_, 4);
    } else {
      std::memset(p + (left - v_.bounds.left), uniform_[3], static_cast<size_t>(right - left));
    }
  }

 private:
  static constexpr int32_t kShortRun = 8;
  void FillGeneral(int32_t y, int32_t left, int32_t right) const;

  const PixView& v_;
  const Pattern& pat_;
  int32_t op_;
  uint32_t fore_, back_, mask_;
  int32_t uniformBytes_ = 0;  // 4 or 1 when every pixel gets uniform_ (the pixel's bytes in memory)
  uint8_t uniform_[4] = {0, 0, 0, 0};
};

// The value every pixel gets when the pattern and mode give one whatever the pixel (copy of a solid
// pattern, or and bic where the pattern sets every bit); false otherwise.
inline bool UniformValue(int16_t mode, const Pattern& pat, uint32_t fore, uint32_t back, uint32_t* value) {
  uint64_t rows;
  static_assert(sizeof rows == sizeof pat.pat);
  std::memcpy(&rows, pat.pat, sizeof rows);
  if (rows != 0 && rows != ~uint64_t{0}) return false;
  const int32_t op = mode & 7;
  const bool bit = (rows != 0) != ((op & 4) != 0);
  switch (op & 3) {
    case 0: *value = bit ? fore : back; return true;
    case 1: *value = fore; return bit;
    case 3: *value = back; return bit;
    default: return false;
  }
}

// UniformValue at a direct depth from the pen's colours, converting only the colour it gives.
inline bool UniformPenPixel(const PixView& v, int16_t mode, const Pattern& pat, const RGBColor& fore,
                            const RGBColor& back, uint32_t* value) {
  uint64_t rows;
  std::memcpy(&rows, pat.pat, sizeof rows);
  if (!v.direct || (rows != 0 && rows != ~uint64_t{0})) return false;
  const int32_t op = mode & 7;
  const bool bit = (rows != 0) != ((op & 4) != 0);
  switch (op & 3) {
    case 0: *value = RGBToPixel(v, bit ? fore : back); return true;
    case 1: *value = RGBToPixel(v, fore); return bit;
    case 3: *value = RGBToPixel(v, back); return bit;
    default: return false;
  }
}

// FillSpans of one rectangle (local coordinates, already inside the map's bounds), without a span set.
void FillRectPixels(const PixView& v, const IRect& r, int16_t mode, const Pattern& pat, uint32_t fore,
                    uint32_t back);
// FillSpans of single pixels (local coordinates inside the map's bounds), one call for a list of
// them: each gets what FillSpans gives it.
void FillPixels(const PixView& v, const int32_t* xy, int32_t count, int16_t mode, const Pattern& pat,
                uint32_t fore, uint32_t back);
// Sets the pixels of a one-byte-a-pixel image (bits, width x rows) whose top-left lies at local
// (h, v) to value, where a bit is set and the pixel lies inside clip (and the map): what CopyBits of
// the image as a one-bit source gives in the modes that change set bits only.
void SetImagePixels(const PixView& v, const IRect& clip, const uint8_t* bits, int32_t width, int32_t rows,
                    int32_t h, int32_t top, uint32_t value);

// RGBToPixel that keeps the pixels it found for an indexed map's colour table while the table's
// bytes stay the same, so that drawing in one colour does not search the table on every call.
uint32_t CachedRGBToPixel(const PixView& v, const RGBColor& c);
// UniformValue at an indexed depth from the pen's colours, looking up only the colour it gives (as
// CachedRGBToPixel does).
bool UniformIndexedPenPixel(const PixView& v, int16_t mode, const Pattern& pat, const RGBColor& fore,
                            const RGBColor& back, uint32_t* value);
// Both colours of a pen with one look at the table.
void CachedIndexedPenPixels(const PixView& v, const RGBColor& fore, const RGBColor& back, uint32_t* forePix,
                            uint32_t* backPix);
inline void CachedPenPixels(const PixView& v, const RGBColor& fore, const RGBColor& back, uint32_t* forePix,
                            uint32_t* backPix) {
  if (v.direct) {
    *forePix = RGBToPixel(v, fore);
    *backPix = RGBToPixel(v, back);
  } else {
    CachedIndexedPenPixels(v, fore, back, forePix, backPix);
  }
}

// The view of a port's map and its clip as one rectangle (local coordinates, inside the map's
// bounds; may be empty), for the calls that draw straight into the map: nil when the port has no
// map that can be drawn into or its visible or clip region is not a rectangle. The target of the
// port drawn into last is kept and made again when the port, its map or its regions differ in any
// field it comes from; the result stays valid until the next call.
struct PortTarget {
  PixView view;
  IRect clip;
  uint64_t generation;  // counts up whenever the target is made anew
};
// RectTargetOf writes the lines held back by a batch for the map first (quickdraw_batch.h);
// RectTargetKeepingHeld, for the line drawing that holds them, does not.
const PortTarget* RectTargetOf(GrafPtr port);
const PortTarget* RectTargetKeepingHeld(GrafPtr port);
// The same copied out; false where RectTargetOf gives nil.
bool RectTargetOfPort(GrafPtr port, PixView* v, IRect* clip);
// While a batch is open (quickdraw_batch.h), holds FillRectPixels(t.view, area, mode, pat, fore,
// back) of a 32-bit map to be written with the held lines, in the order drawn; false (nothing held)
// when no batch is open or the map is of another depth. area lies inside t.clip.
bool HoldRectPixels(const PortTarget& t, const IRect& area, int16_t mode, const Pattern& pat, uint32_t fore,
                    uint32_t back);

}  // namespace tb::qdraw
