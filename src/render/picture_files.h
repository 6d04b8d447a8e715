// The picture file writers the file layer hands an open file to (base/temp_names.h WritePictFile):
// here the Windows bitmap ('2'). A picture is drawn at its own size into an offscreen world and its
// pixels written at the depth the user chose in the Save dialog.
//
// Not written yet: TIFF, JPEG, GIF and the metafile kinds have no writer, and of the depths only
// 16, 24 and 32 bits of colour and 8 bits of grey (depth code 40) are written; the palette depths
// (1, 4, 8 bits of colour, 4 of grey) are refused with -1111.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Writes the picture as a bitmap file (14-byte file header, then the packed bitmap) to the open file
// refNum. depth: a depth code (0 takes 24 bits); dither is not used by the depths written. 0, a write
// error, or -1111 for a nil, undrawable or oversized picture and a depth not written.
int16_t WriteBMPFile(int16_t refNum, tb::Handle picture, int32_t depth, int32_t dither);

// Gives the file layer this module's writers (at the program's start).
void InstallPictFileWriters();
