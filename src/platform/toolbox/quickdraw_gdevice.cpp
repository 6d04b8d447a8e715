// Graphics device records, the device list and the current device.
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"

namespace tb {
namespace {

// Builds graphics device records in zeroed handles and tracks two of them, the main device and the
// current one. Both globals may go stale, so the readers test them on use: a dead main device
// makes GetMainDevice call StartScreen, and a dead current device falls back to the main one.
// Walking the devices starts at the main device and follows gdNextGD until a dead or null handle
// ends it.
GDHandle gMainDevice = nullptr;
GDHandle gCurDevice = nullptr;

// The order matters: the handle is dereferenced only once IsValidHandle has accepted it.
bool IsLive(GDHandle gd) { return gd != nullptr && IsValidHandle(reinterpret_cast<Handle>(gd)) && *gd != nullptr; }

}  // namespace

// The record keeps the caller's pixel map handle itself, not a copy, and is neither installed nor
// linked into the list here. A depth of 8 gives clutType, 16 or 32 gives directType.
GDHandle NewDeviceForPixMap(PixMapHandle pm, int16_t flags) {
  if (pm == nullptr || *pm == nullptr) return nullptr;
  Handle h = NewHandleClear(sizeof(GDevice));
  if (h == nullptr) return nullptr;
  auto gd = reinterpret_cast<GDHandle>(h);
  GDevice& d = **gd;
  d.gdRefNum = 0;
  d.gdID = 0;
  d.gdType = (*pm)->pixelSize > 8 ? directType : clutType;
  d.gdResPref = 4;
  d.gdFlags = flags;
  if ((*pm)->pixelSize > 1) d.gdFlags = static_cast<int16_t>(d.gdFlags | (1 << gdDevType));
  d.gdPMap = pm;
  d.gdRect = (*pm)->bounds;
  d.gdMode = 0;
  d.gdNextGD = nullptr;
  return gd;
}

void InstallMainDevice(GDHandle gd) {
  gMainDevice = gd;
  gCurDevice = gd;
}

void RemoveMainDevice() {
  gMainDevice = nullptr;
  gCurDevice = nullptr;
}

GDHandle GetMainDevice() {
  if (!IsLive(gMainDevice)) {
    // Cleared first, so that if StartScreen installs nothing the caller gets null and not the dead
    // handle.
    gMainDevice = nullptr;
    StartScreen(kDefaultScreenWidth, kDefaultScreenHeight);
  }
  return gMainDevice;
}

GDHandle GetGDevice() {
  if (!IsLive(gCurDevice)) gCurDevice = GetMainDevice();
  return gCurDevice;
}

void SetGDevice(GDHandle gd) {
  // Null leaves the current device as it was. The handle is not checked here; GetGDevice does that
  // when it is next read.
  if (gd != nullptr) gCurDevice = gd;
}

GDHandle GetDeviceList() { return GetMainDevice(); }

GDHandle GetNextDevice(GDHandle curDevice) {
  if (!IsLive(curDevice)) return nullptr;
  return (*curDevice)->gdNextGD;
}

Boolean TestDeviceAttribute(GDHandle gdh, int16_t attribute) {
  if (!IsLive(gdh) || attribute < 0 || attribute > 15) return kFalse;
  // The unsigned cast keeps the sign of gdFlags out of the shift when bit 15 is set.
  return ((static_cast<uint16_t>((*gdh)->gdFlags) >> attribute) & 1) ? kTrue : kFalse;
}

void SetDeviceAttribute(GDHandle gdh, int16_t attribute, Boolean value) {
  if (!IsLive(gdh) || attribute < 0 || attribute > 15) return;
  auto flags = static_cast<uint16_t>((*gdh)->gdFlags);
  if (value) {
    flags = static_cast<uint16_t>(flags | (1u << attribute));
  } else {
    flags = static_cast<uint16_t>(flags & ~(1u << attribute));
  }
  (*gdh)->gdFlags = static_cast<int16_t>(flags);
}

GDHandle GetMaxDevice(const Rect* globalRect) {
  // The deepest device meeting the rectangle; with one screen that is the main device when it meets.
  GDHandle best = nullptr;
  // Below every real depth, so the first device that meets the rectangle is taken; on equal depths
  // the earlier one in the list stays.
  int16_t bestDepth = -1;
  for (GDHandle gd = GetDeviceList(); gd != nullptr; gd = GetNextDevice(gd)) {
    const Rect& r = (*gd)->gdRect;
    if (globalRect != nullptr && (globalRect->right <= r.left || globalRect->left >= r.right ||
                                  globalRect->bottom <= r.top || globalRect->top >= r.bottom)) {
      continue;
    }
    const int16_t depth = (*(*gd)->gdPMap)->pixelSize;
    if (depth > bestDepth) {
      best = gd;
      bestDepth = depth;
    }
  }
  return best;
}

void DisposeGDevice(GDHandle gdh) {
  if (!IsLive(gdh) || gdh == gMainDevice) return;
  // The current device must move to the main one before its handle is released.
  if (gCurDevice == gdh) gCurDevice = gMainDevice;
  DisposeHandle(reinterpret_cast<Handle>(gdh));
}

}  // namespace tb
