// GIF pictures: the first image of a GIF file (87a or 89a) decoded into a 32-bit bitmap picture of the
// file's logical screen size. Pixels the image leaves uncovered, and those of its transparent colour,
// are white.
//
// Every size is checked before memory is taken: the screen at most 32767 pixels a side and 256 MB of
// pixels; the image is decoded line by line into the screen and cut to it; a colour index beyond the
// colour table is left white. The decoding itself is giflib's.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The GIF held in size bytes as a new picture. 0, or -1111 (picture nil) for data that is no GIF, is
// cut short before its first image is whole, or is too large.
int16_t DecodeGIFBytes(const void* bytes, int32_t size, tb::Handle* picture);
// The GIF file refNum, read whole (at most 256 MB) from its start.
int16_t ReadGIFFile(int16_t refNum, tb::Handle* picture);
