// 32-bit direct-colour pixel maps of rendered images: made and disposed, cleared, filled with one
// colour or with two colours divided by a straight line (the renderer's sky and ground on each side
// of the horizon), copied with a generated transparency mask, and turned by three quarters of a
// turn for image export.
//
// A map made here is a PixMap handle whose pixels are a non-relocatable block of (height + 1) x
// rowBytes bytes (one spare row), rowBytes carrying the pixel-map mark 0x8000 (readers mask 0x3fff),
// bounds (0, 0, height, width), version 4, 32 bits of direct colour in three 8-bit components and
// the direct colour table. A 32-bit pixel is four bytes: the pad (alpha) byte, then red, green, blue.
// Because readers mask the row length with 0x3fff, a map wider than 4095 pixels (or whose rows
// cannot hold its width) is refused rather than made with rows that overlap.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

constexpr int16_t kMaxPixMap32Width = 4095;

// A new map of width x height pixels, rows rowBytes apart, at the resolution (dots per inch). Nil
// when a size is negative, the width passes kMaxPixMap32Width, the rows cannot hold the width or
// pass 0x3fff bytes, or memory is short (nothing made is left behind).
tb::PixMapHandle NewPixMap32(int16_t width, int16_t height, int16_t rowBytes, int16_t resolution);
// Disposes the pixels, the colour table and the handle; nil does nothing.
void DisposePixMap32(tb::PixMapHandle pm);
// Sets the pad byte of every pixel to 0: only maps of 32 bits or more, unpacked (packType below 2),
// with pixels.
void ClearPixMapAlpha(tb::PixMapHandle pm);
// Copies rows of 32-bit pixels and makes their transparency mask. With bit 0x1 of *flags the
// source's own pad bytes are kept when any of them is not 0; otherwise (or when all are 0, which
// clears the bit) mode 1 makes the pad bytes of rows within border of the top or bottom 0 and the
// rest 0xFF, mode 2 the same for columns within border of the left or right; other modes leave
// the pad bytes as copied. A width or row count below 1 copies nothing.
void CopyPixRowsMasked(uint8_t* dst, const uint8_t* src, int32_t dstRow, int32_t srcRow, int32_t width, int32_t rows,
                       int16_t mode, int16_t border, int16_t* flags);
// Every pixel of the first rows rows becomes pad 0 and the colour's high bytes (rows are clamped to
// the map's height).
void FillPixMap32(tb::PixMapHandle pm, int32_t rows, const tb::RGBColor* color);
// Fills the whole map with colour1 where a x + b y + c > 0 and colour2 elsewhere (x from the row
// start, y from the first row). 24- and 32-bit maps are filled directly and, with smooth 2 or more
// and colours that differ, pixels with 0 < |v| < 1 are blended; maps of 1, 2, 4, 8 and 16 bits take
// the colours' indexes on the current device.
void FillPixMapSplit(tb::PixMapHandle pm, const tb::RGBColor* color1, double a, double b, double c,
                     const tb::RGBColor* color2, int16_t smooth);
// hRes = vRes = the resolution as 16.16.
void SetPixMapRes(tb::PixMapHandle pm, int16_t resolution);
// A new 32-bit map holding the source (width x height) turned by three quarters of a turn; width
// and height become the turned map's. 0, or -1111 (nothing made, *out nil) when it cannot be made.
int16_t NewRotatedPixMap(int16_t* width, int16_t* height, tb::PixMapHandle source, tb::PixMapHandle* out);
