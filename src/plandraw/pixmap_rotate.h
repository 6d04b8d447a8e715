// Turning (and mirroring) the pixels of an offscreen world by any angle into a new world.
//
// Angles are radians, counter-clockwise as seen on the screen (pixel v runs down). Exact quarter
// turns copy pixel by pixel; other angles sample the source at the centre of every destination pixel
// (nearest neighbour) with 16.16 fixed-point steps in 64-bit arithmetic. Pixel values are copied
// unchanged, so source and destination share their pixel size (1, 2, 4, 8, 16 or 32) and colour table.
//
// The 16.16 offsets of a turn are the source position (relative to the source rectangle's top-left)
// of the destination's top-left corner: for destination pixel (k, j) the source is
// column = (hOff + k cos - j sin) / 65536, row = (vOff + k sin + j cos) / 65536, taken at pixel centres.
#pragma once

#include <cstdint>

#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// The angle brought into [0, 2 pi); values within 0.0001 of 0 or 2 pi, and non-finite ones, give 0.
double NormRotAngle(double angle);
// 0 for 0 (or 2 pi), 1 for pi/2, 2 for pi, 3 for 3 pi/2 (each within 0.0001 after normalising), -1
// otherwise.
int16_t QuarterTurnOf(double angle);

// (round(cos h - sin v), round(cos v + sin h)), each clamped into 16 bits.
tb::Point RotatePoint(int32_t h, int32_t v, double sine, double cosine);

// The size of the rectangle (0, 0, *width, *height) turned by angle: the bounding box of its turned
// corners (for quarter turns with sine and cosine rounded to integers). With clip the rectangle is
// first cut by clipRect (which may move it off the origin); an empty cut gives 0 for both sizes and
// offsets. The offsets are the source position of the box's top-left corner, in 16.16.
void RotatedSize(int32_t* width, int32_t* height, double angle, bool clip, const tb::Rect* clipRect,
                 tb::Fixed* hOffset, tb::Fixed* vOffset);

// RotatedSize of the whole rectangle (no clip): the form the renderer's image export asks for.
void RotatedPixSize(int32_t* width, int32_t* height, double angle, tb::Fixed* hOffset, tb::Fixed* vOffset);

// Gives a direct-colour pixel map the colour table of direct pixels in pmTable (16 bytes: seed
// cmpCount x cmpSize, flags 0x8000, size 0), replacing any table it held. 0, or -1111 when the
// table cannot be had (the map keeps its old one).
int16_t SetDirectCTable(tb::PixMapHandle pm);

// Turns the pixels of srcRect (in the source map's bounds; nil: the whole map) into the destination
// map, whose bounds' top-left is position (0, 0). With mirror the source is flipped left to right
// first. Different or unsupported pixel sizes write a diagnostic and copy nothing; an empty
// destination gets nothing.
void RotatePixMap(tb::PixMapHandle src, tb::PixMapHandle dst, double angle, bool mirror, const tb::Rect* srcRect,
                  tb::Fixed hOffset, tb::Fixed vOffset);

// A new world holding the source world's pixels (cut by clipRect when given, in the source's local
// coordinates) turned by angle and mirrored as asked, of the source's pixel size and colour table,
// bounds (0, 0, height, width). The world creation error; *out is nil when it failed.
tb::OSErr NewRotatedGWorld(tb::GWorldPtr src, tb::GWorldPtr* out, double angle, bool mirror, const tb::Rect* clipRect);

// Complements every byte of the map's rows.
void InvertPixMapBits(tb::PixMapHandle pm);
