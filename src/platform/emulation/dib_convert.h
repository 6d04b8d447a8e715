// Any picture as a packed device-independent bitmap at a depth code: the emulation's conversion that
// every picture writer (bitmap, TIFF, GIF files, bitmap frames of animations) goes through.
//
// Depth codes: 1, 4, 8, 16, 24 and 32 bits a pixel; 36 (4 bits, 16 greys) and 40 (8 bits, 256 greys);
// 0 takes 24. The palette depths use fixed tables: black and white (1), the 16 standard colours (4),
// the emulation's default 256-colour table (8, GetWindowsDefaultCTable), the grey ramps (36, 40). A
// colour becomes the nearest entry of the table; with dithering the error of each pixel is spread
// over its neighbours to the right and below (error diffusion), so that a field between two entries
// shows as a mix of both. The direct depths take the colour as it is (16 bits: 5 bits a component).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

namespace emu {

// The bits a pixel of a depth code (0 gives 24); 0 for a code that is no depth.
int32_t DIBBitsOfDepth(int32_t depth);
// The colour table of a depth code (entries blue, green, red, 0) into out (room for 256 entries,
// 1024 bytes); the number of entries, 0 for the direct depths and codes that are no depth.
int32_t DIBColourTable(int32_t depth, uint8_t* out);

// The emulation's default 256-colour table as a new colour table (the caller disposes of it): the
// first ten and last ten of the system's fixed colours, a 6 x 6 x 6 colour cube (levels 0, 51, ..., 255)
// from entry 10 and 20 greys from entry 226.
tb::CTabHandle GetWindowsDefaultCTable();

// Pixels of 32 bits (bytes pad, red, green, blue) of a width x height area, rows rowStride bytes
// apart, top row first, as a packed bitmap at a depth code into dib (room for the size
// PackedDIBSize gives): header, colour table, rows bottom-up. False for a code that is no depth or
// sizes out of range.
bool PixelsToPackedDIB(const uint8_t* pixels, int64_t rowStride, int32_t width, int32_t height, int32_t depth,
                       bool dither, uint8_t* dib);
// The bytes of the packed bitmap of a width x height picture at a depth code; 0 for a code that is
// no depth, an empty or too large size (a side beyond 32767, pixels past 256 MB, or a total past 2 GB).
int64_t PackedDIBSize(int32_t width, int32_t height, int32_t depth);

// The picture (drawn at width x height, its frame filling it, white where it leaves nothing) as a
// packed bitmap at the depth code. With a nil dib: true and *size the bytes it needs. With a dib of
// *size bytes at least: true and the bitmap in it. False for a nil picture or size, a code that is no
// depth, sizes out of range, a buffer too small, a picture that cannot be drawn. rect and the last
// argument are not used.
tb::Boolean PictToDIBitmap(tb::Handle pict, const tb::Rect* rect, void* dib, int32_t* size, int32_t depth,
                           int32_t width, int32_t height, int32_t dither, int32_t unused);

// The picture, at its frame's size, as two new non-relocatable blocks: *head the 14-byte bitmap
// file header ("BM", file size, 0, offset of the pixels), *data the packed bitmap; the caller
// disposes of both. The same head for either form (the last argument 0 or 1): a frame record made of
// the two is a whole bitmap file. 0, or -1111 with both outputs nil. The fourth argument is not used.
int16_t GetDIBitmap(tb::Handle pict, int32_t depth, int32_t dither, int32_t unused, tb::Ptr* data, int32_t* dataSize,
                    tb::Ptr* head, int32_t* headSize, int32_t form);

}  // namespace emu
