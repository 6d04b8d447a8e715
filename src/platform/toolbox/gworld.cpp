// Offscreen graphics worlds and pixel map records.
#include "platform/toolbox/gworld.h"

#include <cstring>
#include <vector>

#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/quickdraw_copy.h"
#include "platform/toolbox/quickdraw_draw.h"

namespace tb {
namespace {

// What the port record itself cannot tell: whether the device belongs to the world and must be
// disposed with it, and which block holds the pixels. The locked flag is only remembered for
// GetPixelsState; it does not affect the memory.
struct WorldInfo {
  GWorldPtr port;
  GDHandle device;
  bool ownDevice;
  Ptr pixels;
  bool locked;
};

// The live worlds. FindWorld and FindWorldOfPixMap return pointers into this vector, so such a
// pointer must not be used after a push_back or an erase.
std::vector<WorldInfo> gWorlds;

WorldInfo* FindWorld(GWorldPtr port) {
  for (WorldInfo& w : gWorlds) {
    if (w.port == port) return &w;
  }
  return nullptr;
}

// Matches the handle, not the record it leads to. UpdateGWorld overwrites the record behind the
// same handle, so a world is still found after its pixels were replaced.
WorldInfo* FindWorldOfPixMap(PixMapHandle pm) {
  for (WorldInfo& w : gWorlds) {
    if (w.port->portPixMap == pm) return &w;
  }
  return nullptr;
}

bool ValidDepth(int32_t depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32;
}

// Accepts null and handles that are no longer valid, so callers can pass a map's table without
// checking it.
void DisposeTable(CTabHandle t) {
  if (t != nullptr && IsValidHandle(reinterpret_cast<Handle>(t))) DisposeHandle(reinterpret_cast<Handle>(t));
}

// HandToHand puts the handle of the copy into h, so the caller's table is left alone and the
// result has an owner of its own. Null when the copy fails.
CTabHandle CopyTable(CTabHandle t) {
  Handle h = reinterpret_cast<Handle>(t);
  if (HandToHand(&h) != noErr) return nullptr;
  return reinterpret_cast<CTabHandle>(h);
}

// The table a direct map carries: one entry, seed = components x component size.
CTabHandle DirectTable(int16_t cmpCount, int16_t cmpSize) {
  // Eight bytes of header and a single entry; ctSize holds the entry count less one, hence 0. The
  // seed is 3 x 8 = 24 for 32-bit maps and 3 x 5 = 15 for 16-bit ones.
  Handle h = NewHandleClear(8 + sizeof(ColorSpec));
  if (h == nullptr) return nullptr;
  auto t = reinterpret_cast<CTabHandle>(h);
  (*t)->ctSeed = cmpCount * cmpSize;
  (*t)->ctFlags = static_cast<int16_t>(0x8000);
  (*t)->ctSize = 0;
  return t;
}

// Carries a half-built map between MakeMap and its caller. It has no destructor: the caller either
// takes over both members or calls FreeMap.
struct NewMap {
  PixMapHandle pm = nullptr;
  Ptr pixels = nullptr;
};

// The table is reached through the map record, so it goes before the record's handle. Clearing the
// struct at the end makes a second call do nothing.
void FreeMap(NewMap* m) {
  if (m->pm != nullptr) {
    DisposeTable((*m->pm)->pmTable);
    DisposeHandle(reinterpret_cast<Handle>(m->pm));
  }
  if (m->pixels != nullptr) DisposePtr(m->pixels);
  *m = NewMap{};
}

// Makes a pixel map with white pixels. Returns noErr or the error.
OSErr MakeMap(int16_t depth, const Rect& bounds, CTabHandle ctab, NewMap* out) {
  *out = NewMap{};
  const int64_t width = int64_t{bounds.right} - bounds.left, height = int64_t{bounds.bottom} - bounds.top;
  // Empty and inverted rectangles are refused before anything is allocated.
  if (width <= 0 || height <= 0) return paramErr;
  // Rounds each row up to whole 32-bit words: 33 pixels at depth 1 give (33 + 31) / 32 = 2 words,
  // so 8 bytes.
  const int64_t rowBytes = (width * depth + 31) / 32 * 4;
  // The byte count shares its field with flag bits and must fit below them. At 32 bits a width of
  // 4095 takes 16380 bytes and passes, while 4096 takes 16384 and is refused.
  if (rowBytes > kRowBytesMask) return paramErr;
  const int64_t bytes = rowBytes * height;
  if (bytes > INT32_MAX) return memFullErr;
  out->pixels = NewPtrClear(static_cast<Size>(bytes));
  if (out->pixels == nullptr) return MemError() != noErr ? MemError() : memFullErr;
  Handle h = NewHandleClear(sizeof(PixMap));
  if (h == nullptr) {
    FreeMap(out);
    return memFullErr;
  }
  out->pm = reinterpret_cast<PixMapHandle>(h);
  const bool direct = depth > 8;
  CTabHandle table = nullptr;
  if (direct) {
    table = DirectTable(3, depth == 32 ? 8 : 5);
  } else if (ctab != nullptr && *ctab != nullptr) {
    // A copy, because the map disposes its table when it goes, and the caller keeps the one passed
    // in.
    table = CopyTable(ctab);
  } else {
    table = GetCTable(depth);
  }
  if (table == nullptr) {
    // The record's pmTable is still null from the cleared allocation, so this releases just the
    // record and the pixels.
    FreeMap(out);
    return memFullErr;
  }
  PixMap& pm = **out->pm;
  pm.baseAddr = out->pixels;
  pm.rowBytes = static_cast<int16_t>(rowBytes | kPixMapFlag);
  pm.bounds = bounds;
  pm.pmVersion = 0;
  pm.hRes = pm.vRes = 72 << 16;
  pm.pixelType = direct ? kRGBDirect : kIndexedPixel;
  pm.pixelSize = depth;
  pm.cmpCount = direct ? 3 : 1;
  pm.cmpSize = depth == 32 ? 8 : (depth == 16 ? 5 : depth);
  pm.pixelFormat = static_cast<OSType>(depth);
  pm.pmTable = table;
  // White everywhere: the white pixel value of the map, repeated.
  qdraw::PixView v;
  qdraw::ViewOfPixMap(out->pm, &v);
  // Needs the finished record, as the white value depends on the map's format and, for indexed
  // maps, its table. Where white is 0 the cleared block is already right and the loop is skipped.
  const uint32_t white = qdraw::RGBToPixel(v, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  if (white != 0) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) qdraw::SetPixel(v, x, y, white);
    }
  }
  return noErr;
}

// A positive request is passed through unchecked, so the caller has to test it with ValidDepth.
// Otherwise the depth comes from the deepest device meeting the bounds, then the main device, then
// 32 when there is none with a pixel map.
int16_t DepthFor(int16_t pixelDepth, const Rect& bounds) {
  if (pixelDepth > 0) return pixelDepth;
  GDHandle gd = GetMaxDevice(&bounds);
  if (gd == nullptr) gd = GetMainDevice();
  if (gd == nullptr || (*gd)->gdPMap == nullptr) return 32;
  return (*(*gd)->gdPMap)->pixelSize;
}

}  // namespace

// Builds all the parts first and checks them together, so the world is registered and handed out
// only when complete. On an error the caller's pointer is left null.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                GDHandle aGDevice, GWorldFlags flags) {
  if (offscreenGWorld == nullptr || boundsRect == nullptr) return paramErr;
  *offscreenGWorld = nullptr;
  const int16_t depth = DepthFor(pixelDepth, *boundsRect);
  if (!ValidDepth(depth)) return cDepthErr;
  NewMap map;
  OSErr err = MakeMap(depth, *boundsRect, cTable, &map);
  if (err != noErr) return err;
  auto port = reinterpret_cast<GWorldPtr>(NewPtrClear(sizeof(CGrafPort)));
  RgnHandle vis = NewRgn(), clip = NewRgn();
  GDHandle device = nullptr;
  const bool ownDevice = (flags & noNewDevice) == 0;
  if (ownDevice) {
    device = NewDeviceForPixMap(map.pm, static_cast<int16_t>(1 << ramInit));
  } else {
    // A borrowed device: the one passed in or else the current one. It is recorded with ownDevice
    // false, so disposing the world leaves it alone.
    device = aGDevice != nullptr ? aGDevice : GetGDevice();
  }
  if (port == nullptr || vis == nullptr || clip == nullptr || device == nullptr) {
    if (port != nullptr) DisposePtr(reinterpret_cast<Ptr>(port));
    DisposeRgn(vis);
    DisposeRgn(clip);
    if (ownDevice && device != nullptr) DisposeHandle(reinterpret_cast<Handle>(device));
    FreeMap(&map);
    return memFullErr;
  }
  port->portPixMap = map.pm;
  port->visRgn = vis;
  port->clipRgn = clip;
  qdraw::ResetPortState(port);
  gWorlds.push_back(WorldInfo{port, device, ownDevice, map.pixels, false});
  *offscreenGWorld = port;
  return noErr;
}

// A pointer that is not in the registry is ignored. Everything that could still refer to the world
// is detached before its memory is released.
void DisposeGWorld(GWorldPtr world) {
  WorldInfo* w = FindWorld(world);
  if (w == nullptr) return;
  qdraw::WriteHeldLines();  // lines held for its pixels go in before they are freed
  qdraw::DropRecordings(world);
  if (qd.thePort == world) {
    qd.thePort = nullptr;
    SetGDevice(GetMainDevice());
  }
  // Covers a world whose own device is current while another port is. A borrowed device may stay
  // current, since it outlives the world.
  if (GetGDevice() == w->device && w->ownDevice) SetGDevice(GetMainDevice());
  PixMapHandle pm = world->portPixMap;
  DisposeTable((*pm)->pmTable);
  DisposeHandle(reinterpret_cast<Handle>(pm));
  DisposePtr(w->pixels);
  DisposeRgn(world->visRgn);
  DisposeRgn(world->clipRgn);
  if (w->ownDevice) DisposeHandle(reinterpret_cast<Handle>(w->device));
  // Erasing invalidates w, so this follows its last use.
  gWorlds.erase(gWorlds.begin() + (w - gWorlds.data()));
  DisposePtr(reinterpret_cast<Ptr>(world));
}

// Three outcomes: a null world is created, a pure move changes coordinates only, and anything else
// builds a new map and swaps it in. The new map is complete before the old one is touched, so a
// failure leaves the world as it was.
GWorldFlags UpdateGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                         GDHandle aGDevice, GWorldFlags flags) {
  if (offscreenGWorld == nullptr || boundsRect == nullptr) return gwFlagErr;
  if (*offscreenGWorld == nullptr) {
    return NewGWorld(offscreenGWorld, pixelDepth, boundsRect, cTable, aGDevice, flags) == noErr ? 0 : gwFlagErr;
  }
  GWorldPtr world = *offscreenGWorld;
  WorldInfo* w = FindWorld(world);
  if (w == nullptr) return gwFlagErr;
  PixMapHandle oldPM = world->portPixMap;
  // Copied by value because the record is overwritten below while the old bounds and table are
  // still needed.
  const PixMap old = **oldPM;
  const int16_t depth = pixelDepth > 0 ? pixelDepth : old.pixelSize;
  if (!ValidDepth(depth)) return gwFlagErr;
  const Rect& nb = *boundsRect;
  const bool sameSize = (nb.right - nb.left) == (old.bounds.right - old.bounds.left) &&
                        (nb.bottom - nb.top) == (old.bounds.bottom - old.bounds.top);
  const bool depthChanged = depth != old.pixelSize;
  bool tableChanged = false;
  if (depth <= 8 && cTable != nullptr && *cTable != nullptr && old.pmTable != nullptr && *old.pmTable != nullptr) {
    // Tables are compared by seed alone; different colours under an equal seed count as no change.
    tableChanged = (*cTable)->ctSeed != (*old.pmTable)->ctSeed;
  }
  GWorldFlags result = 0;
  if (!depthChanged && sameSize && !tableChanged) {
    // Only the coordinates move: the same pixels under new bounds.
    (*oldPM)->bounds = nb;
    world->portRect = nb;
    RectRgn(world->visRgn, &nb);
    return 0;
  }
  NewMap map;
  // An indexed map takes the caller's table, else the old one if the depth stays, else the default
  // for the new depth. Resizing at 8 bits thus keeps the colours, while going from 8 to 4 bits
  // without a table uses GetCTable(4). Direct maps get null because MakeMap builds their table.
  if (MakeMap(depth, nb, depth <= 8 ? (cTable != nullptr ? cTable : (depth == old.pixelSize ? old.pmTable : nullptr))
                                    : nullptr,
              &map) != noErr) {
    return gwFlagErr;
  }
  if (flags & (clipPix | stretchPix)) {
    qdraw::PixView from, to;
    qdraw::ViewOfPixMap(oldPM, &from);
    qdraw::ViewOfPixMap(map.pm, &to);
    const qdraw::IRect src = qdraw::ToIRect(old.bounds);
    // With both flags set, stretching wins.
    const qdraw::IRect dst = (flags & stretchPix) ? qdraw::ToIRect(nb) : src;
    qdraw::CopyPixels(from, src, to, dst, srcCopy, nullptr, RGBColor{0, 0, 0}, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  }
  // Swap the new map in; the port record and its device stay the same.
  **oldPM = **map.pm;
  // The world's record now holds the new table, so the old one is reached through the saved copy.
  // Only the temporary handle of the new map is disposed; its table and pixels live on in the
  // world.
  DisposeTable(old.pmTable);
  DisposeHandle(reinterpret_cast<Handle>(map.pm));
  DisposePtr(w->pixels);
  w->pixels = map.pixels;
  world->portRect = nb;
  RectRgn(world->visRgn, &nb);
  if (w->ownDevice) {
    (*w->device)->gdType = depth > 8 ? directType : clutType;
    (*w->device)->gdRect = nb;
  }
  // A change of size alone reports reallocPix; going from 8 to 16 bits adds newDepth, newRowBytes
  // and mapPix.
  result |= reallocPix;
  if (depthChanged) result |= newDepth | newRowBytes;
  if (tableChanged || depthChanged) result |= mapPix;
  return result;
}

// For an offscreen world the registered device is used and gdh is ignored. For another port a null
// gdh leaves the current device in place.
void SetGWorld(CGrafPtr port, GDHandle gdh) {
  SetPort(port);
  WorldInfo* w = FindWorld(port);
  if (w != nullptr) {
    SetGDevice(w->device);
  } else if (gdh != nullptr) {
    SetGDevice(gdh);
  }
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  if (port != nullptr) *port = qd.thePort;
  if (gdh != nullptr) *gdh = GetGDevice();
}

GDHandle GetGWorldDevice(GWorldPtr offscreenGWorld) {
  WorldInfo* w = FindWorld(offscreenGWorld);
  return w != nullptr ? w->device : nullptr;
}

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) {
  return offscreenGWorld != nullptr ? offscreenGWorld->portPixMap : nullptr;
}

// Succeeds for any non-null map, including one that belongs to no world; there the lock is simply
// not recorded.
Boolean LockPixels(PixMapHandle pm) {
  if (pm == nullptr) return kFalse;
  if (WorldInfo* w = FindWorldOfPixMap(pm)) w->locked = true;
  return kTrue;
}

void UnlockPixels(PixMapHandle pm) {
  if (WorldInfo* w = FindWorldOfPixMap(pm)) w->locked = false;
}

GWorldFlags GetPixelsState(PixMapHandle pm) {
  WorldInfo* w = FindWorldOfPixMap(pm);
  return (w != nullptr && w->locked) ? pixelsLocked : 0;
}

// Just the pixelsLocked bit is looked at; other state bits have no effect.
void SetPixelsState(PixMapHandle pm, GWorldFlags state) {
  if (state & pixelsLocked) {
    LockPixels(pm);
  } else {
    UnlockPixels(pm);
  }
}

Ptr GetPixBaseAddr(PixMapHandle pm) {
  if (pm == nullptr || *pm == nullptr) return nullptr;
  qdraw::WriteHeldLines();  // the pixels read through the address hold every line drawn
  return (*pm)->baseAddr;
}

Boolean PixMap32Bit(PixMapHandle) { return kFalse; }

// Takes depth and layout from the main device but no pixels, so the caller must supply baseAddr.
// The table is a separate one, so DisposePixMap does not free the device's. Without a main device
// map the record stays zeroed.
PixMapHandle NewPixMap() {
  Handle h = NewHandleClear(sizeof(PixMap));
  if (h == nullptr) return nullptr;
  auto pm = reinterpret_cast<PixMapHandle>(h);
  GDHandle gd = GetMainDevice();
  if (gd != nullptr && (*gd)->gdPMap != nullptr) {
    const PixMap model = **(*gd)->gdPMap;
    **pm = model;
    (*pm)->baseAddr = nullptr;
    (*pm)->pmTable = model.pixelSize > 8 ? DirectTable(model.cmpCount, model.cmpSize)
                                         : (model.pmTable != nullptr ? CopyTable(model.pmTable) : nullptr);
  }
  return pm;
}

// Frees the table and the record but not the pixels at baseAddr, which stay with whoever allocated
// them.
void DisposePixMap(PixMapHandle pm) {
  if (pm == nullptr) return;
  DisposeTable((*pm)->pmTable);
  DisposeHandle(reinterpret_cast<Handle>(pm));
}

// Afterwards both maps point at the same pixels, but each has its own table. The old table is
// released last, once the new copy has been made.
void CopyPixMap(PixMapHandle srcPM, PixMapHandle dstPM) {
  if (srcPM == nullptr || dstPM == nullptr || srcPM == dstPM) return;
  CTabHandle oldTable = (*dstPM)->pmTable;
  const PixMap src = **srcPM;
  **dstPM = src;
  (*dstPM)->pmTable = src.pmTable != nullptr ? CopyTable(src.pmTable) : nullptr;
  DisposeTable(oldTable);
}

}  // namespace tb
