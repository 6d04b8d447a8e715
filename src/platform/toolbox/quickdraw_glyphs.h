// Glyph images and font metrics from FreeType, rendered without anti-aliasing (one bit a pixel), so
// that the same text always gives the same pixels. Text bytes are Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"

namespace tb::qdraw {

struct StrikeSpec {
  int16_t font;
  int16_t size;  // 0 means the default size (12)
  Style face;    // bold and italic matter here; the other styles are drawn around the glyphs
};

struct StrikeInfo {
  int32_t ascent;
  int32_t descent;
  int32_t widMax;
  int32_t leading;
};

struct GlyphImage {
  int32_t left;     // pixels from the pen to the image's left edge
  int32_t top;      // pixels from the baseline up to the image's top row
  int32_t width;
  int32_t rows;
  int32_t advance;  // in 1/64 pixel: whole pixels unless fractional widths are on
  std::vector<uint8_t> bits;  // width x rows, one byte (0 or 1) a pixel
};

// The size a port's txSize asks for, limited to what the rasteriser will make.
int16_t EffectiveTextSize(int16_t txSize);
// The character of a byte of the program's 8-bit set (Windows-1252) as a Unicode code point.
uint32_t CharToUnicode(uint8_t ch);
bool GetStrikeInfo(const StrikeSpec& spec, StrikeInfo* info);
// The pixel sizes of a font whose file holds fixed strikes only (a bitmap font), smallest first; it
// draws every other size from its nearest strike stretched to that size. Empty for an outline font, which draws at every
// size, and when no font file can be had.
std::vector<int16_t> FixedStrikeSizes(int16_t font);
// The family name and style of a font file that can be drawn (outlines or fixed strikes); false for
// a file that is none.
bool ReadFontFileFamily(const std::string& path, std::string* family, bool* bold, bool* italic);
// The glyph of one character byte; null when no font file can be had.
const GlyphImage* GetGlyphImage(const StrikeSpec& spec, uint8_t ch);

}  // namespace tb::qdraw
