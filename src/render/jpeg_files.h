// JPEG pictures (picture kind '5') through the JPEG library "JPEG.DLL" (platform/jpeg/jpeg_dib.h):
// the library is bound once at the program's start by its four entry names and JPEG is offered only
// when all four were found. Its two conversions become the JPEG reader and writer of the file layer.
//
// The library works on files by their path: the reader and writer take the path of the open file
// refNum and leave that file open to their caller, who closes it as usual. Paths of 260 characters
// or more are refused.
#pragma once

#include <cstdint>

#include "platform/toolbox/gworld.h"
#include "platform/toolbox/types.h"

// Loads the library and looks up its four entries (nothing is reported when either is missing).
void LoadJPEGLib();
// Frees the library and clears the entries; FreeLibrary's result, 0 when nothing was loaded.
int FreeJPEGLib();
// True only when the library is loaded and all four entries were found.
bool HasJPEGLib();

// Reads the JPEG file open at refNum into a new bitmap picture (*picture; nil on failure). 0; -1111
// without the library's reading and freeing entries, for a path it cannot have or a file the library
// cannot convert; the memory layer's error when the picture cannot be made.
int16_t ReadJPEGFile(int16_t refNum, tb::Handle* picture);
// Writes the offscreen world (32 bits a pixel) or the picture (exactly one of them) as a JPEG file
// at the path of the open file refNum, at quality 85. depth: 24 colour, 40 grey, any other code the
// library's own choice (passed as 0). A bitmap picture goes to the library as it is; any other
// picture is drawn into a bitmap of its frame's size first. 0, or -1111 on any failure.
int16_t WriteJPEGFile(int16_t refNum, tb::GWorldPtr world, tb::Handle picture, int32_t depth);
