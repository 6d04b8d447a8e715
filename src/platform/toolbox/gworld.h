// Offscreen graphics worlds: a colour port with its own pixel map (1, 2, 4, 8, 16 or 32 bits) and,
// unless asked otherwise, its own graphics device.
//
// The pixels are one non-relocatable block, so baseAddr stays valid for the life of the world (or
// until UpdateGWorld replaces the pixels); LockPixels always succeeds. New pixels are white.
// rowBytes is a multiple of 4 and, as in every pixel map, below 0x4000: a world wider than that
// allows at its depth is refused with paramErr.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

using QDErr = OSErr;
using GWorldFlags = uint32_t;

constexpr GWorldFlags pixPurge = 1u << 0;
constexpr GWorldFlags noNewDevice = 1u << 1;
constexpr GWorldFlags useTempMem = 1u << 2;
constexpr GWorldFlags keepLocal = 1u << 3;
constexpr GWorldFlags pixelsPurgeable = 1u << 6;
constexpr GWorldFlags pixelsLocked = 1u << 7;
constexpr GWorldFlags mapPix = 1u << 16;
constexpr GWorldFlags newDepth = 1u << 17;
constexpr GWorldFlags alignPix = 1u << 18;
constexpr GWorldFlags newRowBytes = 1u << 19;
constexpr GWorldFlags reallocPix = 1u << 20;
constexpr GWorldFlags clipPix = 1u << 28;
constexpr GWorldFlags stretchPix = 1u << 29;
constexpr GWorldFlags ditherPix = 1u << 30;
constexpr GWorldFlags gwFlagErr = 1u << 31;

// pixelDepth 0 (or below) takes the depth of the deepest screen the rectangle meets.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                GDHandle aGDevice, GWorldFlags flags);
// Changes depth, bounds or colour table in place (the world pointer stays). With clipPix the old
// pixels are copied to the same coordinates of the new map, with stretchPix scaled onto the new
// bounds; otherwise the new pixels are white. Answers what changed, or gwFlagErr with the world as
// it was.
GWorldFlags UpdateGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                         GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenGWorld);
void SetGWorld(CGrafPtr port, GDHandle gdh);
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
GDHandle GetGWorldDevice(GWorldPtr offscreenGWorld);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
GWorldFlags GetPixelsState(PixMapHandle pm);
void SetPixelsState(PixMapHandle pm, GWorldFlags state);
Ptr GetPixBaseAddr(PixMapHandle pm);
Boolean PixMap32Bit(PixMapHandle pm);

PixMapHandle NewPixMap();
void DisposePixMap(PixMapHandle pm);
void CopyPixMap(PixMapHandle srcPM, PixMapHandle dstPM);

}  // namespace tb
