// The offscreen image world of the 3D and picture windows: one world at a time, for the window's
// image rectangle, painted with the 3D view's background, copied to the window at most every five
// seconds while an image builds up and turned into a bitmap picture when it is done. Beside it the
// pixel services that the 3D, rendering and movie output share: a locked scratch world, the saved
// world, 32-bit pixel rectangles copied into device-independent bitmaps, and a few small drawing
// operations.
//
// Every size here comes from a window, a picture frame or a file: width x 4 x height is computed in
// 64 bits and a negative, empty or oversized frame is refused before anything is allocated.
#pragma once

#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The copy throttle: a copy that is not forced waits this long after the last one.
constexpr int32_t kImageCopyIntervalMs = 5000;
// The largest side of a world or bitmap made here (picture frames are 16-bit).
constexpr int32_t kMaxImageSide = 32767;
// The most bytes of pixels one world or bitmap may take.
constexpr int64_t kMaxImageBytes = int64_t{1} << 30;

// Whether a width x height 32-bit image may be made: both sides 1..32767 and 4 x width x height
// within kMaxImageBytes.
bool IsImageSizeSound(int32_t width, int32_t height);

// ---- The image world ----
int16_t CreateImageWorld(tb::WindowPtr window);
void DisposeImageWorld();
tb::GWorldPtr GetImageWorld();
int16_t LockImageWorld();
void UnlockImageWorld();
void SetImageWorldPort();
void RestoreImageWorldPort();
int16_t LockAndSetImageWorld();
// Copies the world onto the window's image rectangle; unless forced only when 5000 ms have passed
// since the last copy. True when it copied.
bool CopyImageToWindow(bool force);
// The same at a given time of the millisecond clock.
bool CopyImageToWindowAt(bool force, int32_t nowMs);
int16_t PaintImageBackground();
// Shows a finished width x height image of 32-bit pixels (the top left of pixmap) in a 3D or picture
// window: the pixels become a bitmap picture, the window takes the image palette and draws it into
// its drawing area, and keeps it as its image. False, the window unchanged, for a size that is not
// sound or larger than the pixel map, or when memory is short.
bool ShowImageInWindow(tb::WindowPtr window, tb::PixMapHandle pixmap, int32_t width, int32_t height);
// The same for an image made in four horizontal bands of height / 4 rows (the last takes the rest),
// so that only one band's pixels are at hand at a time: render fills a scratch world of width x rows
// with rows [top, top + rows) of the image and answers whether it could. A band that could not be
// rendered (status 56), a picture or band world that cannot be had (status 54, error 14) are
// reported and false is the answer, the window unchanged.
using BandRenderer = bool (*)(void* data, tb::PixMapHandle band, int32_t top, int32_t rows, int32_t width);
bool ShowImageInBands(tb::WindowPtr window, int32_t width, int32_t height, BandRenderer render, void* data);
// The world as a bitmap picture (the world is disposed); -1111 without a world or picture.
int16_t ImageWorldToPict(tb::GrafPtr port, tb::PicHandle* picture);

// The background picture of the 3D environment: its stored size, the rectangle it is drawn into at
// that size, and the sky and ground colours that stand in when it does not fit.
struct ImageBackground {
  tb::PicHandle picture = nullptr;  // nil: none
  int16_t storedWidth = 0;
  int16_t storedHeight = 0;
  tb::Rect rect{};
  tb::RGBColor sky{0x9999, 0xCCCC, 0xFFFF};
  tb::RGBColor ground{0x9999, 0x9999, 0x6666};
};
void SetImageBackground(const ImageBackground& background);
// The factor a world of the size scales the background picture by: true when the width and height
// factors agree within 0.00001.
bool BackgroundPictFactor(int32_t worldWidth, int32_t worldHeight, const ImageBackground& background, double* factor);
// What the last PaintImageBackground painted: 0 plain, 1 the picture, 2 sky and ground.
int16_t GetLastBackgroundKind();

// ---- The scratch world and the saved world ----
// A locked scratch world of the rectangle; depth 0 is the emulation's default. Nil when it cannot be
// made (nothing is left behind). Only one exists at a time: a new one replaces the old. Its
// resolution is the emulation's 72 dpi (SetPixMapRes gives it another).
tb::PixMapHandle NewLockedGWorld(const tb::Rect* rect, int16_t depth, tb::CTabHandle table);
void SetScratchWorld();
void DisposeScratchWorld();
void UnlockAndDisposeScratch(tb::PixMapHandle pixmap);
void SaveGWorld(tb::WindowPtr window);
void RestoreGWorld(tb::WindowPtr window);
tb::PixMapHandle GetWorldPixMap(tb::GWorldPtr world);

// ---- Bitmaps ----
// The 32-bit pixels of srcRect as a bitmap: into a new picture (*picture nil) or the one given, which
// must hold the bitmap; rows bottom first, each pixel blue, green, red, reserved. dstRect (may be nil)
// takes the frame. 0, -1111 for no memory, -50 for a bad size or a map that is not 32-bit.
int16_t PixelsToDIB(tb::PixMapHandle pixmap, const tb::Rect* srcRect, tb::PicHandle* picture, tb::Rect* dstRect,
                    int16_t depth);
// The same for one movie frame into a caller's buffer of room bytes (40-byte header and pixels).
int16_t FrameToDIB(tb::PixMapHandle pixmap, const tb::Rect* rect, uint8_t* bitmapInfo, int64_t room);
// The current port's pixels inside the rectangle as a bitmap picture; nil when the rectangle is not
// within the port's pixels or memory is short.
tb::PicHandle MakePictFromRect(const tb::Rect* rect);
// Draws the picture at its frame into the current port and disposes of it.
void DrawKillPicture(tb::PicHandle picture);
// A one-entry colour table for the map: seed component count x size, flags 0x8000.
void MakePixMapCTable(tb::PixMapHandle pixmap);

// ---- Small drawing operations ----
int16_t WindowScreenDepth(tb::WindowPtr window);
void SetImageDepthChoice(int16_t depth);  // the chosen image depth; 0 that of the screen
void SetStatTextStyle(int16_t size);
void DrawStringAt(int32_t h, const unsigned char* text);
void EraseRectColour(const tb::Rect* rect, const tb::RGBColor& rgb);
// Pattern index of the program's pattern list (resource 1000); black when the list has no such item.
tb::Pattern GetListPattern(int16_t index);
// Fills the polygon of count pixel points in the colour (the pen colour is kept). Fewer than 3 points,
// or more than a polygon can hold, fill nothing.
void FillPolyColour(int32_t count, const tb::Point* points, const tb::RGBColor& rgb);
void SetBlackOnWhite();
void CopyBitsTo(tb::PixMapHandle pixmap, const tb::Rect* srcRect, tb::GrafPtr port, const tb::Rect* dstRect,
                int16_t mode);

// A window sized to the 3D view's image (the window's size saved first), and its size restored.
void SizeWinTo3DImage(tb::WindowPtr window, bool save);
void RestoreWinSize(tb::WindowPtr window, bool restore);

void ResetImageWorlds();
