// Pictures that hold a device-independent bitmap: made from the pixels of a 32-bit pixel map, and
// drawn into the current port.
//
// A picture handle starts with a 24-byte header: the byte size of the whole picture (int32 at 0), the
// frame top, left, bottom and right (int16 from 4), the kind word at 18 (0 a bitmap) and the offset of
// the pixels at 20 (int32). The 40-byte bitmap header follows at 24 (size 40, width, height, 1 plane,
// 32 bits, no compression, image size), then the rows from the bottom up, each pixel stored as blue,
// green, red and a pad byte.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

constexpr int32_t kDIBPictHeader = 24;
constexpr int32_t kDIBInfoHeader = 40;
constexpr int32_t kDIBPixelOffset = kDIBPictHeader + kDIBInfoHeader;

// The rectangle (clipped to the map's bounds) of a 32-bit pixel map as a new bitmap picture whose
// pixel offset word holds value; nil for a nil or non-32-bit map, an empty rectangle or no memory.
tb::Handle PixMapToDIBPict(tb::PixMapHandle pm, const tb::Rect* rect, int32_t value, int32_t unused);
// Whether the handle holds a whole bitmap picture: its header, sizes and pixels inside the handle.
bool IsDIBPictValid(tb::Handle pict);
// The frame of a bitmap picture; false for a picture that is not valid.
bool GetDIBPictFrame(tb::Handle pict, tb::Rect* frame);
// Draws a bitmap picture into the current port with its top-left corner at (h, v), unscaled. False
// when the picture is not valid or the pixels cannot be had.
bool DrawDIBPict(tb::Handle pict, int16_t h, int16_t v);
