// Pixel maps as the drawing code sees them: checked views onto the memory of a BitMap or PixMap,
// pixel values by depth, and colours to pixel values and back.
//
// Pixel values: indexed depths (1, 2, 4, 8) hold colour-table indexes packed from the high bits of
// each byte; 16-bit pixels are 0RRRRRGGGGGBBBBB and 32-bit pixels are 0x00RRGGBB, both stored with
// the most significant byte first (a 32-bit pixel is the bytes pad, red, green, blue).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/quickdraw_types.h"

namespace tb::qdraw {

struct PixView {
  uint8_t* base;
  int32_t rowBytes;
  IRect bounds;     // local coordinates of the map: pixel (0, 0) is local (bounds.left, bounds.top)
  int32_t depth;    // bits per pixel: 1, 2, 4, 8, 16 or 32
  bool direct;      // 16 and 32 bits
  CTabHandle ctab;  // colour table of indexed maps (nil means the standard table of the depth)
};

// Reads a BitMap pointer that may point at a PixMap (rowBytes top bit). False when the map cannot be
// drawn into safely: no memory, a depth other than 1, 2, 4, 8, 16, 32, rows too short for the bounds.
bool ViewOfBitMap(const BitMap* bm, PixView* out);
bool ViewOfPixMap(PixMapHandle pm, PixView* out);
bool ViewOfPort(GrafPtr port, PixView* out);
// The same for a look at the map's depth and colours only, not its pixels: lines held back by a
// batch for it (quickdraw_batch.h) stay held, where the calls above write them first.
bool ViewOfBitMapKeepingHeld(const BitMap* bm, PixView* out);
bool ViewOfPixMapKeepingHeld(PixMapHandle pm, PixView* out);

uint32_t GetPixel(const PixView& v, int32_t x, int32_t y);  // x, y from the map's top-left pixel
void SetPixel(const PixView& v, int32_t x, int32_t y, uint32_t value);
uint32_t PixelMask(int32_t depth);  // the bits XOR drawing inverts: every colour bit of the depth

// The pixel value of a colour: its bits at the direct depths, the closest colour of the map's
// table at the indexed ones.
uint32_t IndexedRGBToPixel(const PixView& v, const RGBColor& c);
inline uint32_t RGBToPixel(const PixView& v, const RGBColor& c) {
  switch (v.depth) {
    case 32: return (uint32_t{c.red} >> 8) << 16 | (uint32_t{c.green} >> 8) << 8 | (uint32_t{c.blue} >> 8);
    case 16: return (uint32_t{c.red} >> 11) << 10 | (uint32_t{c.green} >> 11) << 5 | (uint32_t{c.blue} >> 11);
    default: return IndexedRGBToPixel(v, c);
  }
}
RGBColor PixelToRGB(const PixView& v, uint32_t pixel);
// The colours of an indexed map (at most 256): its own table's entries that lie inside the table's
// block, or the standard colours of its depth when it has no table. Returns the count.
int32_t MapColors(const PixView& v, RGBColor* out);
// The closest of n colours (by squared distance; the first of equals wins).
int32_t ClosestOf(const RGBColor* colors, int32_t n, const RGBColor& c);

inline uint32_t Load32BE(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline void Store32BE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace tb::qdraw
