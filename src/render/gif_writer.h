// GIF pictures written (picture kind '6', and the library parts' preview pictures): any picture
// converted by the emulation to a palette bitmap, then encoded by giflib as a GIF87a stream of one
// interlaced image without extensions: screen and image the picture's size, a global colour table of
// 2^bits entries (bits 8 for the depth codes 8 and 40, 4 for 4 and 36, 1 for 1), background colour 1,
// no aspect, LZW with the minimum code size of the bits (at least 2).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

// The picture as the bytes of a GIF file in a new handle *data (the caller disposes of it), their
// count in *size. depth: the depth code of the conversion (a palette depth; 24 and the other direct
// depths are refused), dither 1 to dither. 0, or -1111 (both outputs 0) for a nil picture or
// argument, a picture that cannot be converted, a depth without a palette, or no memory.
int16_t PictToGIFData(tb::Handle picture, int32_t* size, tb::Handle* data, int32_t depth, int32_t dither);

// Appends the GIF stream of an image to out: width x height pixels of bits (1 to 8) a pixel, one
// byte an index, top row first, rows rowBytes apart; a colour table of colours entries (red, green,
// blue each), which must be 2^bits; the background index; interlaced (rows sent in the four passes)
// or not. 0, or -1111 (out as it was) for bits out of range, another colour count, sizes out of
// range or an encoding failure.
int16_t WriteGIFFile(int32_t width, int32_t height, int32_t bits, int32_t background, int32_t colours,
                     const uint8_t* table, bool interlaced, const uint8_t* pixels, int64_t rowBytes,
                     std::vector<uint8_t>* out);
