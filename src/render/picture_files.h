// The picture file readers and writers the file layer hands an open file to (base/temp_names.h
// ReadPictFile, WritePictFile), by picture kind:
//   '0' PICT: never read or written (ReadPICTFile, WritePICTFile refuse);
//   '2' Windows bitmap: ReadBMPFile, WriteBMPFile (here);
//   '4' TIFF: render/tiff_pictures.h;  '5' JPEG: render/jpeg_files.h;
//   '6' GIF: read by render/gif_reader.h, written by render/gif_writer.h;
//   '7' enhanced metafile, '?' placeable metafile: render/metafile_pictures.h.
// Every other kind from '0' to '?' is refused with -1111 both ways.
//
// Pictures are held in memory in two forms: a bitmap picture (the emulation's picture header, a packed
// device-independent bitmap from byte 24) and a metafile picture (a 24-byte header the program fills,
// the bytes of an enhanced metafile from byte 24). Writers convert any picture to a bitmap at the
// depth code the user chose through the emulation's PictToDIBitmap (platform/emulation/dib_convert.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/gworld.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/types.h"

// The most pixel bytes (32 bits a pixel) a picture read or written may have.
constexpr int64_t kMaxPictPixelBytes = int64_t{256} << 20;

// An offscreen world of 32 bits (bytes pad, red, green, blue a pixel) of width x height with the
// picture drawn into it scaled to fill it (white where the picture leaves nothing); nil when the
// picture cannot be drawn or no world can be had. The caller disposes of it.
tb::GWorldPtr DrawPictIntoWorld(tb::PicHandle picture, int32_t width, int32_t height);

// The alpha channel of a picture whose file kept one: a 32-bit bitmap picture (a TIFF of four
// samples, a 32-bit BMP) holds it in each pixel's fourth byte. Taken by nearest pixel onto width x
// height, rows from the top, into alpha (255 opaque). False, alpha left empty, for any other picture,
// for sides outside 1..32767 or over the picture cap, and for a bitmap whose fourth bytes are all 0
// (filler, as 32-bit bitmaps without alpha hold: the same as no alpha channel).
bool PictAlphaPlane(tb::PicHandle picture, int32_t width, int32_t height, std::vector<uint8_t>* alpha);

// PICT files are neither read nor written: -1111, *picture nil.
int16_t ReadPICTFile(int16_t refNum, tb::Handle* picture);
int16_t WritePICTFile(int16_t refNum, tb::Handle picture, int32_t depth, int32_t dither);

// The pixels of a 32-bit offscreen world as a new non-relocatable block holding a packed 24-bit
// bitmap (40-byte header, rows bottom-up, blue, green, red, rows padded to 4 bytes); the caller
// disposes of it. Nil for a world that is not 32 bits a pixel or whose pixels cannot be locked.
tb::Ptr GWorldToDIB(tb::GWorldPtr world);

// Opens the file reference (file layer) for writing, writes head then data, closes it: the open
// error, else the file's sticky error. -1111 for a nil block or a length that is not positive.
int16_t WriteHeadAndData(int16_t fileRef, const void* data, int32_t dataLength, const void* head, int32_t headLength);

// Writes the picture as a bitmap file (14-byte file header, then the packed bitmap the emulation
// makes at the depth code, dithered when dither is 1) to the open file refNum. 0, the first write
// error, or -1111 for a nil or undrawable picture, one beyond the limits and a code that is no depth.
int16_t WriteBMPFile(int16_t refNum, tb::Handle picture, int32_t depth, int32_t dither);

// Reads a bitmap file from the open file refNum into a new bitmap picture: the 12-byte (older) and
// 40-byte information headers (and the later 52, 56, 108 and 124-byte ones, their first 40 bytes and
// their masks), 1 to 32 bits a pixel, RLE8 and RLE4 data, bit fields (made 5-5-5 or
// 8-8-8), rows stored top-down (made bottom-up), pixels after a gap (where the file header's pixel
// offset puts them). The colour table of a file above 8 bits a pixel is dropped. Every size is
// checked in 64 bits against the file's length before memory is taken (sides at most 32767, 256 MB
// of pixels). 0, a read error, or -1111 for a file that is no bitmap or one beyond the limits.
int16_t ReadBMPFile(int16_t refNum, tb::Handle* picture);

// Expands RLE8 (compression 1) or RLE4 (2) data of dataSize bytes into the pixel area of a bitmap
// with the 40-byte header (its compression, width and height; the area is the full size GetDIBInfo
// gives, zeroed first). Reads stop at dataSize; writes outside the area are dropped. False for
// another compression or a header that is not sound.
bool DecodeBMPRLE(const void* header, void* pixels, const void* data, int32_t dataSize);

// Rewrites the pixels of a bit-field bitmap (16 or 32 bits) in place as 5-5-5 or 8-8-8 pixels from
// the three masks; the standard layouts are left as they are. True.
bool FixBMPBitFields(const void* header, void* pixels, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// What the Open dialog's preview rows tell of a picture file of a file kind open at refNum, read from
// its header: width, height and bits per pixel as the file stores them. 0; -1111 for a kind without
// such a reader (the caller then tells the picture's own) or a file that is no picture of the kind; a
// read error.
int16_t ReadPictFileInfo(int16_t refNum, int16_t fileKind, int32_t* width, int32_t* height, int16_t* bits);

// Gives the file layer this module's reader and writers, and the plan files the conversions of
// their pictures in portable form (at the program's start).
void InstallPictFileWriters();
