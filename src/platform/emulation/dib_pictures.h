// Pictures that hold a packed device-independent bitmap: the emulation's calls that make and read
// them, and the checked drawing of a bitmap into the current port.
//
// A packed bitmap is the 40-byte information header (platform/win32/dib_types.h), its colour table
// (4 bytes an entry: blue, green, red, 0; three 32-bit masks with BI_BITFIELDS) and the pixel rows,
// each padded to a multiple of 4 bytes, from the bottom up (from the top down when the height is
// negative). A bitmap picture holds one from byte 24 after the picture header
// (platform/toolbox/pictures.h). Every size, count and offset of a bitmap is checked against the
// bytes that hold it before it is read.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "platform/win32/dib_types.h"

namespace emu {

constexpr int32_t kPictHeaderSize = 24;
constexpr int32_t kDIBInfoSize = 40;
// The value the program gives SetDIBPictureHeader: the offset of the pixels of a bitmap without a
// colour table.
constexpr int32_t kDIBPictValue = kPictHeaderSize + kDIBInfoSize;
// The largest width and height of a bitmap (picture frames are 16-bit).
constexpr int32_t kMaxDIBSide = 32767;

// Fills the 24-byte header of a handle that holds a packed bitmap from byte 24: its size, the frame
// (0, 0, height, width), kind 0 and value. False (the header left as it was) when the handle is too
// short or its bitmap header fails GetDIBInfo.
tb::Boolean SetDIBPictureHeader(tb::Handle pict, int32_t value);
// The rectangle (cut to the map's bounds) of a 32-bit pixel map as a new 32-bit bitmap picture made
// with value; nil for a nil or non-32-bit map, an empty rectangle or no memory. The fourth argument
// is not used.
tb::Handle PixMapToDIBPict(tb::PixMapHandle pm, const tb::Rect* rect, int32_t value, int32_t unused);
// The rectangle (cut to the map's bounds) of a 32-bit pixel map as a packed 32-bit bitmap (40-byte
// header, rows bottom-up, bytes blue, green, red, 0) into dib: its bytes. With a nil dib only the
// bytes it needs (40 + w x h x 4). 0 for a nil or non-32-bit map, an empty rectangle or a size past 2 GB.
int32_t PixRectToDIB32(tb::PixMapHandle pm, const tb::Rect* rect, void* dib);
// The rectangle (in the coordinates of the picture's frame) of any picture drawn into a new 32-bit
// bitmap picture of width x height pixels (the rectangle scaled to fill it): *out, the caller's.
// paramErr for a nil or empty argument or a picture that cannot be drawn, memFullErr without
// memory; *out is nil then.
tb::OSErr PictToDIBPict(tb::Handle pict, const tb::Rect* rect, tb::Handle* out, int16_t width, int16_t height);
// Reads a bitmap information header: the colour table entries (three masks count as three), the
// colour table's size in bytes, the bytes of a row, the offset of the pixels from the header, the
// bytes the pixels take as stored (compressed ones: biSizeImage) and uncompressed. Any out argument
// may be nil. Zero when the header is not sound: biSize other than 40, planes other than 1, a depth
// other than 1, 4, 8, 16, 24 and 32, a compression the depth cannot have, a width or height of 0 or
// above kMaxDIBSide, more than 256 colours (or more than the depth has), sizes past 2^31.
tb::Boolean GetDIBInfo(const void* header, int32_t* colors, int32_t* colorTableBytes, int32_t* rowBytes,
                       int32_t* pixelOffset, int32_t* storedSize, int32_t* fullSize);

// The layer's own checks and drawing.
// Whether the bytes hold a whole packed bitmap (header, table and stored pixels).
bool IsPackedDIBSound(const void* dib, int64_t available);
// Whether a handle holds a whole bitmap picture: kind 0, its size word within the handle, a sound
// bitmap from byte 24.
bool IsDIBPictValid(tb::Handle pict);
// The frame of a sound bitmap picture.
bool GetDIBPictFrame(tb::Handle pict, tb::Rect* frame);
// Draws a packed bitmap (uncompressed; masks only in the standard layouts) into the current port,
// scaled to dst. False, with nothing drawn, when it is not sound or cannot be drawn.
// Into a port that records a picture the bitmap goes whole, as one bits record.
bool DrawPackedDIB(const void* dib, int64_t available, const tb::Rect* dst);
// The same with a transfer mode (CopyBits's): the bitmap's pixels go through the port's bits
// procedure with it. A one-bit bitmap draws with its second colour as the foreground colour and its
// first as the background colour (what the boolean modes paint with).
bool DrawPackedDIBMode(const void* dib, int64_t available, const tb::Rect* dst, int16_t mode);
// DrawPackedDIB with the bitmap handed to the port's bits procedure whole: one copy from all of its
// own pixels to dst (the procedure scales), what a printer's page takes at its own resolution. A
// bitmap wider than 4095 pixels, taller than 32767 or of more than 16M pixels is drawn as by
// DrawPackedDIB (a pixel map's row holds at most 16383 bytes).
bool DrawPackedDIBWhole(const void* dib, int64_t available, const tb::Rect* dst);

}  // namespace emu
