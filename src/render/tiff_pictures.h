// Pictures to and from TIFF data in memory, over libtiff: the portable form in which plan files
// carry pictures for the other platform (section 472 of planfile/portable_picts.h).
//
// A picture becomes a baseline TIFF: one image of 8-bit red, green and blue samples, uncompressed, in
// strips, at 72 dots per inch, drawn at its frame's size. TIFF data of any kind libtiff reads becomes
// a 32-bit bitmap picture of this platform (its first image; transparent parts laid over white).
// Width and height are checked in 64 bits against the picture limits (emu::kMaxDIBSide a side,
// kMaxPictPixelBytes in all) before any pixel memory is taken.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The picture as TIFF data in a new handle *out. 0; -1111 for a nil or damaged picture, an empty
// frame or one beyond the limits; memFullErr. *out is nil on failure.
int16_t PictToTIFF(tb::Handle* out, tb::Handle picture);
// TIFF data of length bytes as a new bitmap picture *out. 0; -1111 for data that is no TIFF libtiff
// can read whole or an image beyond the limits; paramErr for nil data or a negative length;
// memFullErr. *out is nil on failure.
int16_t TIFFToPict(const void* data, int32_t length, tb::Handle* out);

// Gives the plan files these conversions for their pictures in portable form (at the program's
// start).
void InstallPortablePictProcs();
