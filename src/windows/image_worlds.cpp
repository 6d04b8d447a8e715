/*
 * Keeps two offscreen worlds in file-level state, the image world tied to one window and a scratch
 * world for short pixel jobs, and turns 32-bit pixels into bitmap pictures. CreateImageWorld
 * allocates the image world and paints its background; drawing then goes between locking and
 * setting its port and the matching restore and unlock, CopyImageToWindowAt shows progress, and
 * ImageWorldToPict ends the cycle by converting and disposing of it. Finished images from
 * elsewhere pass through the scratch world and DrawAndKeepImage instead. Since each world is a
 * single global, making a new one kills any pixel map handle taken from the old.
 */
#include "windows/image_worlds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/date_texts.h"
#include "base/report_lines.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "windows/color_palettes.h"
#include "windows/view3d_state.h"
#include "windows/window_images.h"
#include "windows/window_records.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kPatternList = 1000;  // the program's pattern list

// Null means there is no image world. The window beside it is set only once the world exists and
// is cleared together with it.
tb::GWorldPtr gWorld = nullptr;
tb::WindowPtr gWorldWin = nullptr;
// The port and device that were current when CreateImageWorld ran; DisposeImageWorld leaves them,
// so the port can still be restored after the world is gone.
tb::CGrafPtr gWinPort = nullptr;
tb::GDHandle gWinDevice = nullptr;
int32_t gLastCopy = 0;
ImageBackground gBackground;
int16_t gLastBackground = 0;

tb::GWorldPtr gScratch = nullptr;
tb::CGrafPtr gSavedPort = nullptr;
tb::GDHandle gSavedDevice = nullptr;
// Non-zero overrides the screen search in WindowScreenDepth.
int16_t gDepthChoice = 0;
// An empty rectangle means that no window size has been saved, and RestoreWinSize then does
// nothing.
tb::Rect gSavedWinSize{};
int16_t gSavedImageW = 0;
int16_t gSavedImageH = 0;

constexpr double kFactorTolerance = 0.00001;

// The result is 32-bit because a rectangle from -32768 to 32767 is 65535 wide, more than a 16-bit
// coordinate can hold.
int32_t Width(const tb::Rect& r) { return int32_t{r.right} - r.left; }
int32_t Height(const tb::Rect& r) { return int32_t{r.bottom} - r.top; }

// Null without a world, so callers that dereference the result test gWorld first.
tb::PixMapHandle WorldMap() { return gWorld != nullptr ? tb::GetGWorldPixMap(gWorld) : nullptr; }

// The bytes of a 32-bit bitmap of the rectangle, its information header written at info.
void WriteDIBHeader(uint8_t* info, int32_t width, int32_t height) {
  // Clearing first leaves the fields not written below (resolution and colour counts) at zero. The
  // fields go in by memcpy because info points into a byte buffer that need not be aligned.
  std::memset(info, 0, emu::kDIBInfoSize);
  auto put32 = [info](int at, int32_t v) { std::memcpy(info + at, &v, 4); };
  auto put16 = [info](int at, int16_t v) { std::memcpy(info + at, &v, 2); };
  put32(0, emu::kDIBInfoSize);
  put32(4, width);
  // A positive height declares the rows bottom first, which is the order WriteDIBPixels stores
  // them in; the two must change together.
  put32(8, height);
  put16(12, 1);
  put16(14, 32);
  put32(16, 0);
  // The product fits in 32 bits only because every caller has passed the size through
  // IsImageSizeSound, which caps it at 2^30 bytes.
  put32(20, width * height * 4);
}

// The pixels of the rectangle, bottom row first, each reserved-red-green-blue pixel as blue, green,
// red, reserved.
void WriteDIBPixels(tb::PixMapHandle pm, const tb::Rect& src, uint8_t* out) {
  const tb::PixMap& m = **pm;
  // The top bits of rowBytes are flags, not length, and would throw the row addresses far off if
  // left in.
  const int32_t rowBytes = m.rowBytes & tb::kRowBytesMask;
  const int32_t w = Width(src), h = Height(src);
  for (int32_t y = 0; y < h; ++y) {
    // Source coordinates are those of the map's bounds, not offsets from its first row. With
    // bounds.top 10 and src.bottom 20, the first output row (y = 0) reads map row 9.
    const int32_t srcRow = src.bottom - 1 - y - m.bounds.top;
    const uint8_t* row = reinterpret_cast<const uint8_t*>(m.baseAddr) + static_cast<int64_t>(srcRow) * rowBytes +
                         static_cast<int64_t>(src.left - m.bounds.left) * 4;
    uint8_t* dst = out + static_cast<int64_t>(y) * w * 4;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + x * 4;
      // Source bytes 00 11 22 33 come out as 33 22 11 00.
      dst[x * 4 + 0] = p[3];
      dst[x * 4 + 1] = p[2];
      dst[x * 4 + 2] = p[1];
      dst[x * 4 + 3] = p[0];
    }
  }
}

// Whether the rectangle lies inside the 32-bit map and is a sound image size.
bool SourceSound(tb::PixMapHandle pm, const tb::Rect* src) {
  // The handle and the pointer behind it are tested before any field is read. The bounds test
  // after it is what keeps WriteDIBPixels from reading outside the map, as that routine checks
  // nothing itself.
  if (pm == nullptr || *pm == nullptr || src == nullptr || (**pm).pixelSize != 32 || (**pm).baseAddr == nullptr)
    return false;
  const tb::Rect& b = (**pm).bounds;
  if (src->top < b.top || src->left < b.left || src->bottom > b.bottom || src->right > b.right) return false;
  return IsImageSizeSound(Width(*src), Height(*src));
}

}  // namespace

// The side limit alone is not enough: 32767 x 32767 passes it but needs over 4 GB. 16384 x 16384
// comes to exactly 2^30 bytes and is still accepted. The first operand is widened so that the
// product is formed in 64 bits.
bool IsImageSizeSound(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
  return int64_t{width} * 4 * height <= kMaxImageBytes;
}

// Any earlier image world is disposed of first, even if this call then fails. The answer is 0, or
// -1111 with no world left behind.
int16_t CreateImageWorld(tb::WindowPtr window) {
  DisposeImageWorld();
  if (window == nullptr) return -1111;
  tb::Rect r = GetWinDrawRect(window, 0);
  if (!IsImageSizeSound(Width(r), Height(r))) return -1111;
  // Noted before anything switches ports, for RestoreImageWorldPort to return to.
  tb::GetGWorld(&gWinPort, &gWinDevice);
  tb::GDHandle dev = tb::GetGDevice();
  // Stays 0 when the current device has no pixel map, which leaves the choice of depth to
  // NewGWorld below.
  int16_t depth = dev != nullptr && (**dev).gdPMap != nullptr ? (**(**dev).gdPMap).pixelSize : 0;
  tb::Rect bounds = r;
  if (depth == 0) {
    // The depth of the deepest screen the rectangle overlaps, in global coordinates.
    tb::GrafPtr old = nullptr;
    tb::GetPort(&old);
    tb::SetPort(window);
    tb::Point tl{r.top, r.left}, br{r.bottom, r.right};
    tb::LocalToGlobal(&tl);
    tb::LocalToGlobal(&br);
    bounds = tb::Rect{tl.v, tl.h, br.v, br.h};
    tb::SetPort(old);
  }
  if (tb::NewGWorld(&gWorld, depth, &bounds, nullptr, nullptr, 0) != tb::noErr || gWorld == nullptr) {
    gWorld = nullptr;
    return -1111;
  }
  // Set before the background is painted and undone by DisposeImageWorld if the painting fails.
  gWorldWin = window;
  if (PaintImageBackground() != 0) {
    DisposeImageWorld();
    return -1111;
  }
  // Creation counts as a copy, so the first unforced copy comes no sooner than 5000 ms after it.
  gLastCopy = GetMsClock();
  return 0;
}

// Works without a world too, so creating, converting and resetting call it without a test.
void DisposeImageWorld() {
  if (gWorld != nullptr) tb::DisposeGWorld(gWorld);
  gWorld = nullptr;
  gWorldWin = nullptr;
}

tb::GWorldPtr GetImageWorld() { return gWorld; }

// Without a world the answer is 0 as well, so 0 alone does not prove that pixels are locked;
// PaintImageBackground tests gWorld separately for that reason.
int16_t LockImageWorld() {
  if (gWorld == nullptr) return 0;
  return tb::LockPixels(WorldMap()) ? 0 : -1111;
}

void UnlockImageWorld() {
  if (gWorld != nullptr) tb::UnlockPixels(WorldMap());
}

void SetImageWorldPort() {
  if (gWorld != nullptr) tb::SetGWorld(gWorld, nullptr);
}

// Goes back to the port noted by CreateImageWorld, not to whatever was current just before
// SetImageWorldPort.
void RestoreImageWorldPort() {
  if (gWinPort != nullptr) tb::SetGWorld(gWinPort, gWinDevice);
}

// The port changes only after a successful lock. A caller that gets 0 owes both
// RestoreImageWorldPort and UnlockImageWorld.
int16_t LockAndSetImageWorld() {
  const int16_t err = LockImageWorld();
  if (err == 0) SetImageWorldPort();
  return err;
}

bool CopyImageToWindowAt(bool force, int32_t nowMs) {
  if (gWorld == nullptr || gWorldWin == nullptr) return false;
  // With the last copy at 10000, a call at 14999 is refused and one at 15000 copies.
  if (!force && nowMs - gLastCopy < kImageCopyIntervalMs) return false;
  // A forced copy restarts the interval too.
  gLastCopy = nowMs;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle dev = nullptr;
  tb::GetGWorld(&port, &dev);
  tb::SetGWorld(gWorldWin, nullptr);
  SetBlackOnWhite();
  // The target is the window's rectangle as it is now and the source the whole world, so after a
  // resize CopyBits scales the image to fit.
  const tb::Rect dst = GetWinDrawRect(gWorldWin, 0);
  const tb::Rect src = (**WorldMap()).bounds;
  // The pixels must stay put while CopyBits reads them through the dereferenced map.
  tb::LockPixels(WorldMap());
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*WorldMap()), tb::GetPortBitMapForCopyBits(gWorldWin), &src,
               &dst, tb::srcCopy, nullptr);
  tb::UnlockPixels(WorldMap());
  tb::SetGWorld(port, dev);
  return true;
}

bool CopyImageToWindow(bool force) { return CopyImageToWindowAt(force, GetMsClock()); }

namespace {

// The finished picture of a width x height image shown in the window: the image palette, drawn at
// its size at the top left of the drawing area (which is then valid), kept as the window's image.
void DrawAndKeepImage(tb::WindowPtr window, tb::PicHandle picture, int32_t width, int32_t height) {
  // The frame kept with the image starts at 0,0, wherever in the window the picture is drawn.
  const tb::Rect rect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::SetPort(window);
  SetWinImagePalette(window);
  ActivateWinPalette(window, false);
  const tb::Rect area = GetWinDrawRect(window, 0);
  // The sums are made in 32 bits and capped before the cast: an area top of 40 plus a height of
  // 32767 gives 32807, which would turn negative as a 16-bit coordinate.
  tb::Rect at{area.top, area.left, static_cast<int16_t>(std::min<int32_t>(area.top + height, 32767)),
              static_cast<int16_t>(std::min<int32_t>(area.left + width, 32767))};
  // An image larger than the drawing area is cut off there instead of painting over the rest of
  // the window.
  tb::ClipRect(&area);
  SetBlackOnWhite();
  tb::DrawPicture(picture, &at);
  // Takes the area out of the update region, so no update event follows for what was just drawn.
  tb::ValidRect(&area);
  // The window keeps the picture as its image (a window that keeps none disposes of it).
  SaveWinImage(window, picture, &rect);
  tb::SetPort(save);
}

// Messages of the banded image: status texts (list 2006) and error texts (list 2005).
constexpr int16_t kBandNotRenderedMsg = 56;
constexpr int16_t kNoPictureMsg = 54;
constexpr int16_t kNoScratchWorldErr = 14;
constexpr int32_t kBands = 4;

}  // namespace

// pixmap must not be the scratch world's own map: NewLockedGWorld disposes of that world before
// the pixels are copied out of it.
bool ShowImageInWindow(tb::WindowPtr window, tb::PixMapHandle pixmap, int32_t width, int32_t height) {
  if (window == nullptr || pixmap == nullptr || !IsImageSizeSound(width, height)) return false;
  const tb::Rect from = (**pixmap).bounds;
  if (int32_t{from.right} - from.left < width || int32_t{from.bottom} - from.top < height) return false;
  const tb::Rect src{from.top, from.left, static_cast<int16_t>(from.top + height), static_cast<int16_t>(from.left + width)};
  const tb::Rect rect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  // Always 32 bits deep, whatever pixmap has, because PixelsToDIB accepts nothing else; CopyBits
  // does the conversion.
  tb::PixMapHandle scratch = NewLockedGWorld(&rect, 32, nullptr);
  if (scratch == nullptr) return false;
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pixmap), reinterpret_cast<const tb::BitMap*>(*scratch), &src, &rect,
               tb::srcCopy, nullptr);
  tb::PicHandle picture = nullptr;
  const int16_t err = PixelsToDIB(scratch, &rect, &picture, nullptr, 32);
  // Released before the result is looked at, so that success and failure both give the scratch
  // world back.
  UnlockAndDisposeScratch(scratch);
  if (err != 0 || picture == nullptr) return false;
  DrawAndKeepImage(window, picture, width, height);
  return true;
}

// render must not make a scratch world of its own, since that would dispose of the band it is
// filling.
bool ShowImageInBands(tb::WindowPtr window, int32_t width, int32_t height, BandRenderer render, void* data) {
  if (window == nullptr || render == nullptr || !IsImageSizeSound(width, height)) return false;
  // The whole bitmap picture, filled band by band: rows are kept bottom first, so band rows
  // [top, top + rows) lie at bitmap rows height - top - rows onwards.
  const int64_t pixelBytes = int64_t{width} * 4 * height;
  tb::Handle pict = tb::NewHandleClear(static_cast<tb::Size>(emu::kDIBPictValue + pixelBytes));
  if (pict == nullptr) {
    ReportMsgInd(kNoPictureMsg);
    return false;
  }
  WriteDIBHeader(reinterpret_cast<uint8_t*>(*pict) + emu::kPictHeaderSize, width, height);
  // The division drops the remainder: 10 rows give bands of 2, 2, 2 and 4. With 3 rows bandRows is
  // 0, the first three bands are skipped and the last one holds the whole image.
  const int32_t bandRows = height / kBands;
  for (int32_t band = 0; band < kBands; ++band) {
    const int32_t top = band * bandRows;
    const int32_t rows = band == kBands - 1 ? height - top : bandRows;
    if (rows <= 0) continue;
    const tb::Rect rect{0, 0, static_cast<int16_t>(rows), static_cast<int16_t>(width)};
    tb::PixMapHandle world = NewLockedGWorld(&rect, 32, nullptr);
    if (world == nullptr) {
      ReportError(kNoScratchWorldErr, 0);
      tb::DisposeHandle(pict);
      return false;
    }
    if (!render(data, world, top, rows, width)) {
      UnlockAndDisposeScratch(world);
      ReportMsgInd(kBandNotRenderedMsg);
      tb::DisposeHandle(pict);
      return false;
    }
    // For 10 rows the first band (top 0, 2 rows) goes to bitmap row 8 and the last (top 6, 4 rows)
    // to bitmap row 0. The handle is dereferenced anew for each band, as calls that allocate may
    // move its block.
    const int64_t at = emu::kDIBPictValue + int64_t{height - top - rows} * width * 4;
    WriteDIBPixels(world, rect, reinterpret_cast<uint8_t*>(*pict) + at);
    UnlockAndDisposeScratch(world);
    if (band == 0) SetWinImagePalette(window);
  }
  emu::SetDIBPictureHeader(pict, emu::kDIBPictValue);
  DrawAndKeepImage(window, reinterpret_cast<tb::PicHandle>(pict), width, height);
  return true;
}

// Copies the picture's handle, not the picture. Nothing here disposes of it, so the owner must
// keep it alive as long as it is set.
void SetImageBackground(const ImageBackground& background) { gBackground = background; }

bool BackgroundPictFactor(int32_t worldWidth, int32_t worldHeight, const ImageBackground& background, double* factor) {
  if (background.storedWidth <= 0 || background.storedHeight <= 0) return false;
  const double fw = static_cast<double>(worldWidth) / background.storedWidth;
  const double fh = static_cast<double>(worldHeight) / background.storedHeight;
  // An 800 x 600 world with a stored 400 x 300 picture gives 2.0 both ways and fits; 801 x 600
  // gives 2.0025 against 2.0 and is refused. On refusal *factor is left untouched.
  if (std::fabs(fw - fh) > kFactorTolerance) return false;
  if (factor != nullptr) *factor = fw;
  return true;
}

int16_t GetLastBackgroundKind() { return gLastBackground; }

int16_t PaintImageBackground() {
  if (gWorld == nullptr || LockImageWorld() != 0) return -1111;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle dev = nullptr;
  tb::GetGWorld(&port, &dev);
  tb::SetGWorld(gWorld, nullptr);
  tb::PenSize(1, 1);
  const tb::Rect all = (**WorldMap()).bounds;
  tb::ClipRect(&all);
  const View3DLook& view = Cur3DView();
  // The plain view background goes down first in every case; a backgroundMode of 0 or less leaves
  // it at that.
  EraseRectColour(&all, View3DBackground());
  gLastBackground = 0;
  if (view.backgroundMode > 0) {
    double factor = 0;
    if (gBackground.picture != nullptr && BackgroundPictFactor(Width(all), Height(all), gBackground, &factor)) {
      tb::Rect pr{};
      // Scaled edges are cut toward zero: an edge at 25 with a factor of 1.5 gives 37.
      pr.top = static_cast<int16_t>(std::trunc(gBackground.rect.top * factor));
      pr.left = static_cast<int16_t>(std::trunc(gBackground.rect.left * factor));
      pr.bottom = static_cast<int16_t>(std::trunc(gBackground.rect.bottom * factor));
      pr.right = static_cast<int16_t>(std::trunc(gBackground.rect.right * factor));
      // The stored rectangle counts from 0,0, so it is moved to the world's own origin after
      // scaling.
      tb::OffsetRect(&pr, all.left, all.top);
      // Covers whatever part of the world the picture's rectangle leaves free.
      EraseRectColour(&all, gBackground.ground);
      tb::DrawPicture(gBackground.picture, &pr);
      gLastBackground = 1;
    } else {
      // The horizon of the projection is not computed yet: the upper half is sky, the lower ground.
      tb::Rect sky = all, ground = all;
      // Both rectangles share this edge, so no row is left between them. With 601 rows the sky
      // gets 300 and the ground 301.
      sky.bottom = ground.top = static_cast<int16_t>(all.top + Height(all) / 2);
      EraseRectColour(&sky, gBackground.sky);
      EraseRectColour(&ground, gBackground.ground);
      gLastBackground = 2;
    }
  }
  tb::SetGWorld(port, dev);
  UnlockImageWorld();
  return 0;
}

// Uses the world up: once past the first test it is gone on failure as well. A port, if given, is
// shown the image before the conversion.
int16_t ImageWorldToPict(tb::GrafPtr port, tb::PicHandle* picture) {
  if (picture != nullptr) *picture = nullptr;
  if (gWorld == nullptr) return -1111;
  tb::PixMapHandle pm = WorldMap();
  tb::LockPixels(pm);
  if (port != nullptr) {
    tb::CGrafPtr old = nullptr;
    tb::GDHandle dev = nullptr;
    tb::GetGWorld(&old, &dev);
    tb::SetGWorld(port, nullptr);
    SetBlackOnWhite();
    const tb::Rect src = (**pm).bounds;
    const tb::Rect dst = GetWinDrawRect(port, 0);
    tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pm), tb::GetPortBitMapForCopyBits(port), &src, &dst,
                 tb::srcCopy, nullptr);
    tb::SetGWorld(old, dev);
  }
  const tb::Rect all = (**pm).bounds;
  tb::Handle pict = emu::PixMapToDIBPict(pm, &all, emu::kDIBPictValue, 0);
  // A picture that fails the check is dropped and reported like a failed allocation.
  if (pict != nullptr && !emu::IsDIBPictValid(pict)) {
    tb::DisposeHandle(pict);
    pict = nullptr;
  }
  // Only now, with the pixels converted, may the map be unlocked and the world disposed of.
  tb::UnlockPixels(pm);
  DisposeImageWorld();
  if (pict == nullptr) return -1111;
  if (picture != nullptr) {
    *picture = reinterpret_cast<tb::PicHandle>(pict);
  } else {
    // Nobody takes the picture, so it is freed here; the answer is still 0.
    tb::DisposeHandle(pict);
  }
  return 0;
}

tb::PixMapHandle NewLockedGWorld(const tb::Rect* rect, int16_t depth, tb::CTabHandle table) {
  // The old scratch world goes even when the new request is refused on the next line.
  DisposeScratchWorld();
  if (rect == nullptr || !IsImageSizeSound(Width(*rect), Height(*rect))) return nullptr;
  // A depth of 0 is passed on as -1, because NewGWorld gives 0 a meaning of its own: the depth of
  // the screens under the rectangle.
  if (tb::NewGWorld(&gScratch, depth == 0 ? -1 : depth, rect, table, nullptr, 0) != tb::noErr || gScratch == nullptr) {
    gScratch = nullptr;
    return nullptr;
  }
  tb::PixMapHandle pm = tb::GetGWorldPixMap(gScratch);
  if (pm == nullptr || !tb::LockPixels(pm)) {
    DisposeScratchWorld();
    return nullptr;
  }
  (**pm).cmpCount = static_cast<int16_t>(depth == 32 ? 4 : -1);
  return pm;
}

void SetScratchWorld() {
  if (gScratch != nullptr) tb::SetGWorld(gScratch, nullptr);
}

void DisposeScratchWorld() {
  if (gScratch != nullptr) tb::DisposeGWorld(gScratch);
  gScratch = nullptr;
}

// Unlocks the given map but disposes of whichever scratch world is current, so pixmap should be
// the one the last NewLockedGWorld returned.
void UnlockAndDisposeScratch(tb::PixMapHandle pixmap) {
  if (pixmap != nullptr) tb::UnlockPixels(pixmap);
  DisposeScratchWorld();
}

// The window is made current first, so the port saved is the window's. There is one slot only: a
// second save overwrites the first.
void SaveGWorld(tb::WindowPtr window) {
  if (window != nullptr) tb::SetPort(window);
  tb::GetGWorld(&gSavedPort, &gSavedDevice);
}

void RestoreGWorld(tb::WindowPtr window) {
  if (gSavedPort != nullptr) tb::SetGWorld(gSavedPort, gSavedDevice);
  if (window != nullptr) tb::SetPort(window);
}

tb::PixMapHandle GetWorldPixMap(tb::GWorldPtr world) { return world != nullptr ? tb::GetGWorldPixMap(world) : nullptr; }

// The unnamed last argument has no effect; the bitmap is 32-bit whatever the caller passes.
int16_t PixelsToDIB(tb::PixMapHandle pixmap, const tb::Rect* srcRect, tb::PicHandle* picture, tb::Rect* dstRect,
                    int16_t) {
  if (picture == nullptr || !SourceSound(pixmap, srcRect)) return -50;
  const int32_t w = Width(*srcRect), h = Height(*srcRect);
  const int64_t pixelBytes = int64_t{w} * 4 * h;
  const int64_t total = emu::kDIBPictValue + pixelBytes;
  tb::Handle pict = reinterpret_cast<tb::Handle>(*picture);
  if (pict == nullptr) {
    pict = tb::NewHandleClear(static_cast<tb::Size>(total));
    if (pict == nullptr) return -1111;
  } else if (tb::GetHandleSize(pict) < total) {
    // A picture handed in is not grown; one that is too small is refused before anything is
    // written to it.
    return -50;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(*pict);
  WriteDIBHeader(bytes + emu::kPictHeaderSize, w, h);
  WriteDIBPixels(pixmap, *srcRect, bytes + emu::kDIBPictValue);
  emu::SetDIBPictureHeader(pict, emu::kDIBPictValue);
  *picture = reinterpret_cast<tb::PicHandle>(pict);
  if (dstRect != nullptr) *dstRect = tb::Rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  return 0;
}

int16_t FrameToDIB(tb::PixMapHandle pixmap, const tb::Rect* rect, uint8_t* bitmapInfo, int64_t room) {
  if (bitmapInfo == nullptr || !SourceSound(pixmap, rect)) return -50;
  const int32_t w = Width(*rect), h = Height(*rect);
  // A 640 x 480 frame needs 40 + 1228800 = 1228840 bytes. The pixels follow the header directly,
  // as no colour table lies between them.
  if (room < emu::kDIBInfoSize + int64_t{w} * 4 * h) return -50;
  WriteDIBHeader(bitmapInfo, w, h);
  WriteDIBPixels(pixmap, *rect, bitmapInfo + emu::kDIBInfoSize);
  return 0;
}

tb::PicHandle MakePictFromRect(const tb::Rect* rect) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr || rect == nullptr) return nullptr;
  SetBlackOnWhite();
  tb::PicHandle picture = nullptr;
  return PixelsToDIB(port->portPixMap, rect, &picture, nullptr, 32) == 0 ? picture : nullptr;
}

void DrawKillPicture(tb::PicHandle picture) {
  if (picture == nullptr) return;
  // A handle shorter than a picture record has no frame to read, so it is disposed of without
  // being drawn.
  if (tb::GetHandleSize(reinterpret_cast<tb::Handle>(picture)) >= static_cast<tb::Size>(sizeof(tb::Picture))) {
    const tb::Rect frame = (**picture).picFrame;
    tb::DrawPicture(picture, &frame);
  }
  tb::KillPicture(picture);
}

void MakePixMapCTable(tb::PixMapHandle pixmap) {
  if (pixmap == nullptr) return;
  // Allocated before the old table is let go, so a shortage of memory leaves the map as it was.
  // ctSize holds the last index, hence 0 for one entry.
  tb::CTabHandle table = reinterpret_cast<tb::CTabHandle>(tb::NewHandleClear(sizeof(tb::ColorTable)));
  if (table == nullptr) return;
  (**table).ctSeed = int32_t{(**pixmap).cmpCount} * (**pixmap).cmpSize;
  (**table).ctFlags = static_cast<int16_t>(0x8000);
  (**table).ctSize = 0;
  if ((**pixmap).pmTable != nullptr) tb::DisposeCTable((**pixmap).pmTable);
  (**pixmap).pmTable = table;
}

int16_t WindowScreenDepth(tb::WindowPtr window) {
  if (gDepthChoice != 0) return gDepthChoice;
  tb::Rect global{};
  if (window != nullptr) GetWinGlobalRect(window, &global);
  int16_t depth = 0;
  // Starting below zero lets the first device with a pixel map win even with no overlap, so a
  // window off every screen, or none at all, still gets a depth. On equal areas the earlier device
  // stays.
  int64_t best = -1;
  for (tb::GDHandle gd = tb::GetDeviceList(); gd != nullptr; gd = tb::GetNextDevice(gd)) {
    tb::Rect common{};
    const int64_t area = tb::SectRect(&global, &(**gd).gdRect, &common) ? int64_t{Width(common)} * Height(common) : 0;
    if (area > best && (**gd).gdPMap != nullptr) {
      best = area;
      depth = (**(**gd).gdPMap).pixelSize;
    }
  }
  return depth;
}

void SetImageDepthChoice(int16_t depth) { gDepthChoice = depth; }

void SetStatTextStyle(int16_t size) {
  tb::TextFont(1);
  tb::TextSize(size);
  tb::PenMode(8);
}

// Sets only the horizontal place; the line the pen is on is kept.
void DrawStringAt(int32_t h, const unsigned char* text) {
  if (text == nullptr) return;
  tb::Point pen{};
  tb::GetPen(&pen);
  // A place beyond the coordinate plane on either side becomes 32767 (off the drawing).
  tb::MoveTo(static_cast<int16_t>(h > 32767 || h < -32767 ? 32767 : h), pen.v);
  tb::DrawString(text);
}

void EraseRectColour(const tb::Rect* rect, const tb::RGBColor& rgb) {
  if (rect == nullptr) return;
  tb::RGBColor old{};
  tb::GetBackColor(&old);
  tb::RGBBackColor(&rgb);
  tb::EraseRect(rect);
  tb::RGBBackColor(&old);
}

tb::Pattern GetListPattern(int16_t index) {
  tb::Pattern pat{};
  // Filled before the lookup, so the pattern is solid black if that writes nothing.
  std::memset(pat.pat, 0xFF, sizeof pat.pat);
  tb::GetIndPattern(&pat, kPatternList, index);
  return pat;
}

void FillPolyColour(int32_t count, const tb::Point* points, const tb::RGBColor& rgb) {
  // A polygon record counts its size in 16 bits: 10 bytes of head and 4 per point.
  if (points == nullptr || count < 3 || count > (32767 - 10) / 4 - 1) return;
  tb::PolyHandle poly = tb::OpenPoly();
  if (poly == nullptr) return;
  tb::MoveTo(points[0].h, points[0].v);
  for (int32_t i = 1; i < count; ++i) tb::LineTo(points[i].h, points[i].v);
  tb::LineTo(points[0].h, points[0].v);
  tb::ClosePoly();
  tb::RGBColor old{};
  tb::GetForeColor(&old);
  tb::RGBForeColor(&rgb);
  tb::PaintPoly(poly);
  tb::RGBForeColor(&old);
  tb::KillPoly(poly);
}

// CopyBits tints its result with the port's colours, so copies that must keep their pixels
// unchanged call this first.
void SetBlackOnWhite() {
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
}

// Does not lock the map; the caller must hold it locked during the call.
void CopyBitsTo(tb::PixMapHandle pixmap, const tb::Rect* srcRect, tb::GrafPtr port, const tb::Rect* dstRect,
                int16_t mode) {
  if (pixmap == nullptr || port == nullptr || srcRect == nullptr || dstRect == nullptr) return;
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pixmap), tb::GetPortBitMapForCopyBits(port), srcRect, dstRect,
               mode, nullptr);
}

void SizeWinTo3DImage(tb::WindowPtr window, bool save) {
  if (window == nullptr) return;
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  if (save) {
    // Saved even when the view has no usable image size and the window is then left as it is.
    gSavedWinSize = window->portRect;
    gSavedImageW = w;
    gSavedImageH = h;
  }
  if (w >= 1 && h >= 1) tb::SizeWindow(window, w, h, true);
}

void RestoreWinSize(tb::WindowPtr window, bool restore) {
  if (window == nullptr || !restore || tb::EmptyRect(&gSavedWinSize)) return;
  tb::SizeWindow(window, static_cast<int16_t>(Width(gSavedWinSize)), static_cast<int16_t>(Height(gSavedWinSize)),
                 true);
  // The view's image size goes back along with the window, to the pair noted at the save.
  SetSingleImagePane(gSavedImageW, gSavedImageH);
}

void ResetImageWorlds() {
  DisposeImageWorld();
  DisposeScratchWorld();
  // Drops the background picture's handle without disposing of the picture, which belongs to
  // whoever set it.
  gBackground = ImageBackground{};
  gLastBackground = 0;
  gLastCopy = 0;
  gSavedPort = nullptr;
  gSavedDevice = nullptr;
  gDepthChoice = 0;
  gSavedWinSize = tb::Rect{};
}
