// Writing a pixel map, or the screen, to a PNG file (for tests and for looking at).
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

// Writes the map (a BitMap or, with the rowBytes flag, a PixMap of any depth) as 8-bit RGB.
// False when the map cannot be read or the file cannot be written.
bool WritePixMapPNG(const BitMap* map, const char* path);
bool WriteScreenPNG(const char* path);

}  // namespace tb
