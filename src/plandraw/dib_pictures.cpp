/*
 * Converts between 32-bit pixel maps, whose pixels lie as pad, red, green, blue from the top row
 * down, and bitmap pictures, which reverse both the byte and the row order. PixMapToDIBPict builds
 * a picture in a new handle that passes to the caller. The functions that take a picture go
 * through ReadLayout first, so they agree on what is valid and touch no pixel before the sizes are
 * checked against the handle. Drawing unpacks the picture into an offscreen world and copies that
 * to the current port.
 */
#include "plandraw/dib_pictures.h"

#include <algorithm>
#include <cstring>

#include "base/memory_blocks.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"

namespace {

// Copied to and from the picture as raw bytes, so the order and width of the fields are the stored
// format; the assertion below stops a build in which the size changes.
struct InfoHeader {
  int32_t size;
  int32_t width;
  int32_t height;
  int16_t planes;
  int16_t bitCount;
  int32_t compression;
  int32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  int32_t clrUsed;
  int32_t clrImportant;
};
static_assert(sizeof(InfoHeader) == kDIBInfoHeader);

// The checked layout of a bitmap picture.
struct DIBLayout {
  int32_t width;
  int32_t height;
  int32_t pixels;  // offset of the first (bottom) row
};

// Fills out only on success. The header's total size, frame and pixel offset words are not
// consulted: the pixels are taken to start at 24 + 40 = 64.
bool ReadLayout(tb::Handle pict, DIBLayout* out) {
  if (pict == nullptr || *pict == nullptr) return false;
  const int32_t size = GetHdlSize(pict);
  if (size < kDIBPixelOffset) return false;
  int16_t kind;
  std::memcpy(&kind, *pict + 18, 2);
  if (kind != 0) return false;
  InfoHeader info;
  std::memcpy(&info, *pict + kDIBPictHeader, sizeof info);
  if (info.size != kDIBInfoHeader || info.bitCount != 32 || info.compression != 0) return false;
  // The upper limit lets both sizes fit the int16 sides of a tb::Rect; a positive height goes with
  // the bottom-up rows that DrawDIBPict expects.
  if (info.width <= 0 || info.height <= 0 || info.width > 32767 || info.height > 32767) return false;
  // Needs 64 bits, as 32767 * 32767 * 4 is beyond int32. A handle longer than the pixels need is
  // accepted.
  const int64_t bytes = int64_t{info.width} * info.height * 4;
  if (bytes > size - kDIBPixelOffset) return false;
  *out = DIBLayout{info.width, info.height, kDIBPixelOffset};
  return true;
}

}  // namespace

tb::Handle PixMapToDIBPict(tb::PixMapHandle pm, const tb::Rect* rect, int32_t value, int32_t unused) {
  (void)unused;
  if (pm == nullptr || *pm == nullptr || rect == nullptr || (*pm)->baseAddr == nullptr || (*pm)->pixelSize != 32) {
    return nullptr;
  }
  const tb::Rect& b = (*pm)->bounds;
  // Parts of rect outside the map are cut off, not padded, so the picture can be smaller than
  // rect.
  const tb::Rect r{std::max(rect->top, b.top), std::max(rect->left, b.left), std::min(rect->bottom, b.bottom),
                   std::min(rect->right, b.right)};
  if (r.right <= r.left || r.bottom <= r.top) return nullptr;
  const int32_t w = r.right - r.left;
  const int32_t h = r.bottom - r.top;
  const int64_t bytes = int64_t{kDIBPixelOffset} + int64_t{w} * h * 4;
  if (bytes > INT32_MAX) return nullptr;
  const auto total = static_cast<int32_t>(bytes);
  // The clearing matters: the kind word at 18 is not written below and must be 0 for ReadLayout. A
  // picture of 2 by 3 pixels takes 64 + 2 * 3 * 4 = 88 bytes.
  tb::Handle pict = NewHdlClear(total);
  if (pict == nullptr) return nullptr;
  char* p = *pict;
  std::memcpy(p, &total, 4);
  const int16_t frame[4] = {0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  std::memcpy(p + 4, frame, sizeof frame);
  std::memcpy(p + 20, &value, 4);
  const InfoHeader info{kDIBInfoHeader, w, h, 1, 32, 0, w * h * 4, 0, 0, 0, 0};
  std::memcpy(p + kDIBPictHeader, &info, sizeof info);
  // The top bits of a pixel map's rowBytes are flags and must be masked off before it serves as
  // the row stride.
  const int32_t rowBytes = (*pm)->rowBytes & tb::kRowBytesMask;
  const auto* base = reinterpret_cast<const uint8_t*>((*pm)->baseAddr);
  for (int32_t y = 0; y < h; ++y) {
    // Rows go bottom-up: the picture's first row is the rectangle's last.
    const uint8_t* src = base + static_cast<size_t>(r.bottom - 1 - y - b.top) * rowBytes + (r.left - b.left) * 4;
    auto* dst = reinterpret_cast<uint8_t*>(p + kDIBPixelOffset + static_cast<size_t>(y) * w * 4);
    for (int32_t x = 0; x < w; ++x) {
      dst[4 * x + 0] = src[4 * x + 3];
      dst[4 * x + 1] = src[4 * x + 2];
      dst[4 * x + 2] = src[4 * x + 1];
      dst[4 * x + 3] = 0;
    }
  }
  return pict;
}

bool IsDIBPictValid(tb::Handle pict) {
  DIBLayout l;
  return ReadLayout(pict, &l);
}

bool GetDIBPictFrame(tb::Handle pict, tb::Rect* frame) {
  DIBLayout l;
  if (!ReadLayout(pict, &l) || frame == nullptr) return false;
  *frame = tb::Rect{0, 0, static_cast<int16_t>(l.height), static_cast<int16_t>(l.width)};
  return true;
}

bool DrawDIBPict(tb::Handle pict, int16_t h, int16_t v) {
  DIBLayout l;
  if (!ReadLayout(pict, &l)) return false;
  const tb::Rect bounds{0, 0, static_cast<int16_t>(l.height), static_cast<int16_t>(l.width)};
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return false;
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  tb::LockPixels(pm);
  const int32_t rowBytes = (*pm)->rowBytes & tb::kRowBytesMask;
  auto* base = reinterpret_cast<uint8_t*>((*pm)->baseAddr);
  for (int32_t y = 0; y < l.height; ++y) {
    // Undoes the row reversal: with a height of 3, row 0 of the world reads stored row 2.
    const auto* src = reinterpret_cast<const uint8_t*>(*pict + l.pixels + static_cast<size_t>(l.height - 1 - y) * l.width * 4);
    uint8_t* dst = base + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = 0; x < l.width; ++x) {
      dst[4 * x + 0] = 0;
      dst[4 * x + 1] = src[4 * x + 2];
      dst[4 * x + 2] = src[4 * x + 1];
      dst[4 * x + 3] = src[4 * x + 0];
    }
  }
  tb::SetGWorld(port, device);
  const tb::Rect dest{v, h, static_cast<int16_t>(v + l.height), static_cast<int16_t>(h + l.width)};
  // CopyBits tints what it copies by the port's fore and back colours; black on white leaves the
  // pixels as they are. The port's own colours are put back afterwards.
  const tb::RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBColor fore, back;
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  tb::RGBForeColor(&black);
  tb::RGBBackColor(&white);
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pm), tb::GetPortBitMapForCopyBits(port), &bounds, &dest,
               tb::srcCopy, nullptr);
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  tb::UnlockPixels(pm);
  tb::DisposeGWorld(world);
  return true;
}
