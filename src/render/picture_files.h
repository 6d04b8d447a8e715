// The picture file readers and writers the file layer hands an open file to (base/temp_names.h
// ReadPictFile, WritePictFile): here the Windows bitmap ('2') and, for reading, GIF ('6',
// render/gif_reader.h). A picture is drawn at its own size into an offscreen world and its
// pixels written at the depth the user chose in the Save dialog.
//
// Every depth code of the Save dialog is written: 16, 24 and 32 bits of colour directly; 1 bit (black
// and white), 4 bits (the 16 VGA colours), 8 bits (a 6 x 6 x 6 colour cube) and 4 or 8 bits of grey
// (codes 36, 40) by the nearest colour of a fixed palette, without dithering.
//
// TIFF ('4') is read through render/tiff_pictures.h, JPEG ('5') read and written through
// render/jpeg_files.h.
//
// Not built yet: the metafile kinds have no reader or writer, TIFF and GIF no writer.
#pragma once

#include <cstdint>

#include "platform/toolbox/gworld.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/types.h"

// The most pixel bytes (32 bits a pixel) a picture read or written may have.
constexpr int64_t kMaxPictPixelBytes = int64_t{256} << 20;

// An offscreen world of 32 bits (bytes pad, red, green, blue a pixel) of width x height with the
// picture drawn into it scaled to fill it (white where the picture leaves nothing); nil when the
// picture cannot be drawn or no world can be had. The caller disposes of it.
tb::GWorldPtr DrawPictIntoWorld(tb::PicHandle picture, int32_t width, int32_t height);

// Writes the picture as a bitmap file (14-byte file header, then the packed bitmap) to the open file
// refNum. depth: a depth code (0 takes 24 bits); dither is not used. 0, a write error, or -1111 for a
// nil, undrawable or oversized picture and a code that is no depth.
int16_t WriteBMPFile(int16_t refNum, tb::Handle picture, int32_t depth, int32_t dither);

// Reads a bitmap file (the 40-byte information header; colour table and pixels right after it, as
// the writer puts them) from the open file refNum into a new bitmap picture. Every size in the file
// is checked against the bytes the file has before anything is made. 0, a read error, or -1111 for
// a file that is no bitmap, one with the older 12-byte header, or one larger than 256 MB.
int16_t ReadBMPFile(int16_t refNum, tb::Handle* picture);

// What the Open dialog's preview rows tell of a picture file of a file kind open at refNum, read from
// its header: width, height and bits per pixel as the file stores them (a TIFF of 8-bit RGB: 24,
// though its picture is read at 32). 0; -1111 for a kind without such a reader (the caller then
// tells the picture's own) or a file that is no picture of the kind; a read error.
int16_t ReadPictFileInfo(int16_t refNum, int16_t fileKind, int32_t* width, int32_t* height, int16_t* bits);

// Gives the file layer this module's reader and writers, and the plan files the conversions of
// their pictures in portable form (at the program's start).
void InstallPictFileWriters();
