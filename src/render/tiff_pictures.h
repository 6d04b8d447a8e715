// TIFF pictures (picture kind '4', and the portable form in which plan files carry pictures), over
// libtiff.
//
// Reading: the first image of the file. Its directory is parsed and checked here before libtiff
// decodes anything: a fixed set of baseline forms is accepted (no compression or LZW, PackBits with
// 1 bit a pixel; 1, 2, 4 or 8 bits of grey or palette, 5-6-5, 8-8-8 and 8-8-8-8 RGB; one plane; fill
// order, orientation and thresholding 1; predictor 1 or 2) and everything else refused with -1. Every
// count, offset and size read from the file is checked against the data's length, sides at most 32767
// and 256 MB of pixels, before libtiff allocates. libtiff decodes the strips or tiles; their bytes go
// into a packed bitmap: 1 bit; 2 and 4 bits as 4 bits; 8 bits with the colour map or a grey ramp;
// 16 bits as 5-5-5; 24 and 32 bits as they are (blue first).
//
// Writing: little-endian, one image, 96 dots an inch, the top row first, laid out by the bitmap's bits
// and width: below 800 pixels LZW strips of at most 8192 bytes; from 800 pixels LZW tiles 96 pixels
// wide (80 rows at 8 bits, 16 rows at 24 and 32 bits) or, at 1, 4 and 16 bits, uncompressed strips of
// one row. Predictor 2 with LZW at 16, 24 and 32 bits. 1 bit: black is zero; 4 and 8 bits: a colour
// map; 16 bits: widened to 8-8-8; 32 bits: one extra (associated alpha) sample.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The most bytes a TIFF file read whole may have.
constexpr int32_t kMaxTIFFFileBytes = 256 << 20;

// The height, width, bits a pixel and colour count of the bitmap the first image of TIFF data
// becomes: from the handle's first dataSize bytes when a handle is given, else from the file open
// at refNum (read from its start). base: an offset added to every offset in the data (0 for all
// callers). 0; -1 for data that is no TIFF this reader takes, or no handle and no file; a read error.
int16_t GetTIFFInfo(int16_t refNum, int32_t base, tb::Handle data, int32_t dataSize, int32_t* height, int32_t* width,
                    int16_t* bits, int32_t* colours);
// The TIFF file open at refNum read into a new bitmap picture (the reader of kind '4'). 0; -1 for a
// file that is no TIFF this reader takes; a read error; memFullErr. *picture nil on failure.
int16_t ReadTIFFFile(int16_t refNum, tb::Handle* picture);
// The decoding step alone, from the file open at refNum: the 40-byte header and the colour table
// into header (headerRoom bytes), the rows bottom-up into pixels (pixelRoom bytes), as GetTIFFInfo
// sizes them. 0; -1 also when a room is too small.
int16_t ReadTIFFFileDIB(int16_t refNum, void* header, int32_t headerRoom, void* pixels, int32_t pixelRoom);
// TIFF data of dataSize bytes in a handle as a new bitmap picture; the handle's lock state is kept.
// paramErr for a nil handle or a size past the handle.
int16_t TIFFHdlToDIBPict(tb::Handle data, int32_t dataSize, tb::Handle* picture);
// The same from bytes in memory (the plan files' portable pictures).
int16_t TIFFBytesToDIBPict(const void* data, int32_t length, tb::Handle* picture);
// What the Open dialog's preview tells of the TIFF file open at refNum: the width, height and bits
// a pixel of its picture.
int16_t ReadTIFFFileInfo(int16_t refNum, int32_t* width, int32_t* height, int16_t* bits);

// A packed bitmap (40-byte header, table, rows) as TIFF data in a new handle *out (its size may
// exceed the TIFF's length). 0; -1 for a bitmap that cannot be written (a side of 0, compression,
// bits other than 1, 4, 8, 16, 24, 32); -108 without memory.
int16_t DIBToTIFFHdl(tb::Handle* out, const void* dib);
// The same written to the file open at refNum from its start.
int16_t WriteTIFFFile(int16_t refNum, const void* dib);
// The picture converted at the depth code (dithered when dither is 1) and written to the file open at
// refNum (the writer of kind '4'). -1111 when it cannot be converted.
int16_t WriteTIFFPict(int16_t refNum, tb::Handle picture, int32_t depth, int32_t dither);
// The picture at 24 bits as TIFF data in a new handle (the plan files' portable pictures). -1 when
// it cannot be converted or written.
int16_t PictToTIFFHdl(tb::Handle* out, tb::Handle picture);
// The bitmap file open at refNum read and written as TIFF data in a new handle.
int16_t BMPFileToTIFFHdl(tb::Handle* out, int16_t refNum);

// Gives the plan files these conversions for their pictures in portable form (at the program's
// start).
void InstallPortablePictProcs();
