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

// The most bytes a TIFF file read whole may have.
constexpr int32_t kMaxTIFFFileBytes = 256 << 20;

// The width, height and bits per pixel (bits per sample times samples per pixel: 24 for 8-bit RGB)
// of the first image of TIFF data, read from its directory alone. 0; -1111 for data that is no TIFF,
// sizes of 0 or beyond the picture limits; paramErr for nil data or a negative length.
int16_t GetTIFFInfo(const void* data, int32_t length, int32_t* width, int32_t* height, int16_t* bits);
// The TIFF file open at refNum read whole (at most kMaxTIFFFileBytes) into a new bitmap picture (the
// reader of picture kind '4'). 0, a read error, -1111 for a file that is too large or no TIFF that
// libtiff reads whole, memFullErr.
int16_t ReadTIFFFile(int16_t refNum, tb::Handle* picture);
// GetTIFFInfo of the TIFF file open at refNum.
int16_t ReadTIFFFileInfo(int16_t refNum, int32_t* width, int32_t* height, int16_t* bits);

// Gives the plan files these conversions for their pictures in portable form (at the program's
// start).
void InstallPortablePictProcs();
