// The screen framebuffer and its main device.
#include "platform/backend/framebuffer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"

namespace tb {
namespace {

// The pixel map's baseAddr points into this block, so StopScreen frees it only after the device
// and the map are gone.
std::unique_ptr<uint8_t[]> gPixels;
PixMapHandle gScreenMap = nullptr;
GDHandle gScreenDevice = nullptr;

// The pixels free themselves, but the two handles have no destructor: RemoveExtraScreens must
// dispose of them before the entry is erased.
struct ExtraScreen {
  std::unique_ptr<uint8_t[]> pixels;
  PixMapHandle map = nullptr;
  GDHandle device = nullptr;
};
std::vector<ExtraScreen> gExtras;

// The framebuffer's rows are 32-bit pixels; rowBytes keeps to the 14 bits a pixel map can hold.
constexpr int32_t kMaxWidth = kRowBytesMask / 4;

// The screen's handles are given back before the program's static data goes, so that a program that
// never stops the screen still ends with every block accounted for.
void StopScreenAtExit() { StopScreen(); }

}  // namespace

// An earlier screen is torn down before the size is checked, so a false return leaves no screen at
// all, not the old one.
bool StartScreen(int16_t width, int16_t height) {
  StopScreen();
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(StopScreenAtExit);
    atExitSet = true;
  }
  // Four bytes a pixel in 14 bits allow 4095 pixels (16380 bytes); 4096 would need 16384.
  if (width <= 0 || height <= 0 || width > kMaxWidth) return false;
  const int32_t rowBytes = width * 4;
  const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
  gPixels.reset(new (std::nothrow) uint8_t[bytes]);
  if (!gPixels) return false;
  // White: pad 0, then red, green and blue at full intensity.
  for (size_t i = 0; i < bytes; i += 4) {
    gPixels[i] = 0;
    gPixels[i + 1] = gPixels[i + 2] = gPixels[i + 3] = 0xFF;
  }
  Handle h = NewHandleClear(sizeof(PixMap));
  if (h == nullptr) {
    gPixels.reset();
    return false;
  }
  gScreenMap = reinterpret_cast<PixMapHandle>(h);
  PixMap& pm = **gScreenMap;
  pm.baseAddr = reinterpret_cast<Ptr>(gPixels.get());
  // The flag shares this word with the row length, so a reader must mask it off to get the bytes
  // per row.
  pm.rowBytes = static_cast<int16_t>(rowBytes | kPixMapFlag);
  pm.bounds = Rect{0, 0, height, width};
  pm.pmVersion = 0;
  // Resolutions are 16.16 fixed-point numbers: 72 dots per inch has 72 in the upper half.
  pm.hRes = pm.vRes = 72 << 16;
  pm.pixelType = kRGBDirect;
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  pm.cmpSize = 8;
  pm.pixelFormat = 32;
  pm.pmTable = nullptr;
  const auto flags = static_cast<int16_t>((1 << gdDevType) | (1 << ramInit) | (1 << mainScreen) | (1 << allInit) |
                                          (1 << screenDevice) | static_cast<int32_t>(1u << screenActive));
  gScreenDevice = NewDeviceForPixMap(gScreenMap, flags);
  // Without a device the map and pixels are given back and the globals cleared, the same state
  // StopScreen leaves.
  if (gScreenDevice == nullptr) {
    DisposeHandle(reinterpret_cast<Handle>(gScreenMap));
    gScreenMap = nullptr;
    gPixels.reset();
    return false;
  }
  InstallMainDevice(gScreenDevice);
  return true;
}

bool AddScreen(const Rect& place, int16_t depth) {
  GDHandle main = GetMainDevice();
  if (main == nullptr) return false;
  const int32_t width = static_cast<int32_t>(place.right) - place.left;
  const int32_t height = static_cast<int32_t>(place.bottom) - place.top;
  if (width <= 0 || height <= 0) return false;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) return false;
  // Rows are rounded up to whole 32-bit words: 100 pixels at depth 1 give (100 + 31) / 32 = 4
  // words, so 16 bytes.
  const int32_t rowBytes = ((width * depth + 31) / 32) * 4;
  if (rowBytes > kRowBytesMask) return false;
  ExtraScreen extra;
  const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
  extra.pixels.reset(new (std::nothrow) uint8_t[bytes]);
  if (!extra.pixels) return false;
  // Direct pixels become white with every byte 0xFF, the pad byte included (StartScreen leaves its
  // pad 0); indexed pixels all take index 0.
  std::memset(extra.pixels.get(), depth > 8 ? 0xFF : 0, bytes);
  Handle h = NewHandleClear(sizeof(PixMap));
  if (h == nullptr) return false;
  extra.map = reinterpret_cast<PixMapHandle>(h);
  PixMap& pm = **extra.map;
  pm.baseAddr = reinterpret_cast<Ptr>(extra.pixels.get());
  pm.rowBytes = static_cast<int16_t>(rowBytes | kPixMapFlag);
  pm.bounds = place;
  pm.hRes = pm.vRes = 72 << 16;
  pm.pixelType = depth > 8 ? kRGBDirect : kIndexedPixel;
  pm.pixelSize = depth;
  pm.cmpCount = depth > 8 ? 3 : 1;
  // Bits per component: 8 at depth 32, 5 at depth 16, and the whole pixel for an indexed depth.
  pm.cmpSize = depth == 32 ? 8 : depth == 16 ? 5 : depth;
  pm.pixelFormat = static_cast<uint32_t>(depth);
  pm.pmTable = depth <= 8 ? GetCTable(depth) : nullptr;
  const auto flags = static_cast<int16_t>((1 << ramInit) | (1 << allInit) | (1 << screenDevice) |
                                          static_cast<int32_t>(1u << screenActive));
  extra.device = NewDeviceForPixMap(extra.map, flags);
  // The pixels go with the local extra on return; the colour table and the map must be released by
  // hand, the table first because it is reached through the map.
  if (extra.device == nullptr) {
    if (pm.pmTable != nullptr) DisposeCTable(pm.pmTable);
    DisposeHandle(h);
    return false;
  }
  // Chained behind the last device.
  GDHandle last = main;
  while ((*last)->gdNextGD != nullptr) last = (*last)->gdNextGD;
  (*last)->gdNextGD = extra.device;
  // Moving the entry, now or when the vector grows, leaves the pixel block at its address, so the
  // map's baseAddr stays valid.
  gExtras.push_back(std::move(extra));
  return true;
}

// The chain is cut at the main device first, so that it does not lead to records about to be
// disposed of.
void RemoveExtraScreens() {
  if (gScreenDevice != nullptr) (*gScreenDevice)->gdNextGD = nullptr;
  for (ExtraScreen& e : gExtras) {
    if (e.map != nullptr && (*e.map)->pmTable != nullptr) DisposeCTable((*e.map)->pmTable);
    if (e.device != nullptr) DisposeHandle(reinterpret_cast<Handle>(e.device));
    if (e.map != nullptr) DisposeHandle(reinterpret_cast<Handle>(e.map));
  }
  gExtras.clear();
}

// Extra screens go first, while the main device whose chain holds them still exists, and the main
// device is uninstalled before its record is disposed of. Each part is tested and then cleared, so
// repeated calls, as from StartScreen and at exit, do no harm.
void StopScreen() {
  RemoveExtraScreens();
  if (gScreenDevice != nullptr) {
    RemoveMainDevice();
    DisposeHandle(reinterpret_cast<Handle>(gScreenDevice));
    gScreenDevice = nullptr;
  }
  if (gScreenMap != nullptr) {
    DisposeHandle(reinterpret_cast<Handle>(gScreenMap));
    gScreenMap = nullptr;
  }
  gPixels.reset();
}

PixMapHandle GetScreenPixMap() { return gScreenMap; }

}  // namespace tb
