// Ports: opening and closing, the current port, origin, clip and coordinate conversion.
#include <cstring>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_draw.h"

namespace tb {

// Holds the QuickDraw globals and manages ports through qd.thePort, the current port that most
// calls here act on and that they quietly ignore when it is null. OpenPort allocates a port's
// pixel map and regions, InitPort copies the device's map into it, resets its state and makes it
// current, and ClosePort releases what was allocated. The pixel map's bounds tie local coordinates
// to the pixels: a global point is the local point less the bounds' top-left corner. SetOrigin,
// MovePortTo and the two point conversions all rest on that relation.
QDGlobals qd = {};

namespace {

// The last error set stays until the next SetQDErr or InitGraf; reading it through QDError does
// not clear it.
OSErr gQDErr = noErr;

constexpr Rect kWideOpen{-32767, -32767, 32767, 32767};

// The whole record is copied, so the new map shares the model's pixel memory and colour table;
// only the PixMap record itself is new. Without a model it stays all zero. The model is
// dereferenced after the allocation, so its pointer is current even if the block moved.
PixMapHandle NewPixMapLike(PixMapHandle model) {
  Handle h = NewHandleClear(sizeof(PixMap));
  if (h == nullptr) return nullptr;
  auto pm = reinterpret_cast<PixMapHandle>(h);
  if (model != nullptr && *model != nullptr) **pm = **model;
  return pm;
}

}  // namespace

namespace qdraw {
void SetQDErr(OSErr err) { gQDErr = err; }
GrafPtr CurrentPort() { return qd.thePort; }
}  // namespace qdraw

OSErr QDError() { return gQDErr; }

// The argument is ignored. No port is current afterwards, so one has to be opened or set before
// drawing.
void InitGraf(void*) {
  qd.randSeed = 1;
  qd.white = WhitePattern();
  qd.black = BlackPattern();
  qd.gray = GrayPattern();
  qd.ltGray = LtGrayPattern();
  qd.dkGray = DkGrayPattern();
  qd.arrow = GetQDArrow();
  qd.thePort = nullptr;
  GDHandle main = GetMainDevice();
  if (main != nullptr && (*main)->gdPMap != nullptr) {
    const PixMap& pm = **(*main)->gdPMap;
    qd.screenBits.baseAddr = pm.baseAddr;
    // The flag bits are masked off so that screenBits reads as a plain BitMap; with the PixMap
    // flag left on, ViewOfBitMap would take the smaller record for a PixMap.
    qd.screenBits.rowBytes = static_cast<int16_t>(pm.rowBytes & kRowBytesMask);
    qd.screenBits.bounds = pm.bounds;
  }
  gQDErr = noErr;
}

namespace qdraw {

void ResetPortState(GrafPtr port) {
  port->device = 0;
  port->portVersion = static_cast<int16_t>(0xC000);
  port->grafVars = nullptr;
  port->chExtra = 0;
  port->pnLocHFrac = 0;
  // The port takes its size from its pixel map, so the map must be filled in before this call, as
  // InitPort does. Without a map the port is empty.
  port->portRect = (port->portPixMap != nullptr && *port->portPixMap != nullptr) ? (*port->portPixMap)->bounds
                                                                                  : Rect{0, 0, 0, 0};
  if (port->visRgn != nullptr) RectRgn(port->visRgn, &port->portRect);
  if (port->clipRgn != nullptr) RectRgn(port->clipRgn, &kWideOpen);
  port->bkPat = WhitePattern();
  port->fillPat = BlackPattern();
  port->rgbFgColor = RGBColor{0, 0, 0};
  port->rgbBkColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  port->pnLoc = Point{0, 0};
  port->pnSize = Point{1, 1};
  port->pnMode = patCopy;
  port->pnPat = BlackPattern();
  port->pnVis = 0;
  port->txFont = 0;
  port->txFace = normal;
  port->txMode = srcOr;
  port->txSize = 0;
  port->spExtra = 0;
  port->fgColor = blackColor;
  port->bkColor = whiteColor;
  port->colrBit = 0;
  port->patStretch = 0;
  port->picSave = nullptr;
  port->rgnSave = nullptr;
  port->polySave = nullptr;
  port->grafProcs = nullptr;
}

}  // namespace qdraw

// Works on a port whose handles are already valid or null. The device map is copied into the
// existing handle rather than replacing it, so the port keeps its own record.
void InitPort(GrafPtr port) {
  if (port == nullptr) return;
  GDHandle dev = GetGDevice();
  PixMapHandle devMap = dev != nullptr ? (*dev)->gdPMap : nullptr;
  if (port->portPixMap != nullptr && devMap != nullptr && *devMap != nullptr) **port->portPixMap = **devMap;
  qdraw::ResetPortState(port);
  qd.thePort = port;
}

void OpenPort(GrafPtr port) {
  if (port == nullptr) return;
  // Clearing first makes every handle null, which the null tests in InitPort and ResetPortState
  // depend on when an allocation fails. In that case the error is set, but the port is still
  // initialised and made current.
  std::memset(static_cast<void*>(port), 0, sizeof(*port));
  GDHandle dev = GetGDevice();
  port->portPixMap = NewPixMapLike(dev != nullptr ? (*dev)->gdPMap : nullptr);
  port->visRgn = NewRgn();
  port->clipRgn = NewRgn();
  if (port->portPixMap == nullptr || port->visRgn == nullptr || port->clipRgn == nullptr) {
    qdraw::SetQDErr(memFullErr);
  }
  InitPort(port);
}

void ClosePort(GrafPtr port) {
  if (port == nullptr) return;
  // Recordings go first, while the port's fields still lead to them. The pixel memory and colour
  // table are not disposed, since the port's map only points at them.
  qdraw::DropRecordings(port);
  DisposeRgn(port->visRgn);
  DisposeRgn(port->clipRgn);
  if (port->portPixMap != nullptr) DisposeHandle(reinterpret_cast<Handle>(port->portPixMap));
  port->visRgn = nullptr;
  port->clipRgn = nullptr;
  port->portPixMap = nullptr;
  if (qd.thePort == port) qd.thePort = nullptr;
}

void OpenCPort(CGrafPtr port) { OpenPort(port); }
void InitCPort(CGrafPtr port) { InitPort(port); }
void CloseCPort(CGrafPtr port) { ClosePort(port); }

void SetPort(GrafPtr port) { qd.thePort = port; }

void GetPort(GrafPtr* port) {
  if (port != nullptr) *port = qd.thePort;
}

void SetOrigin(int16_t h, int16_t v) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  // The differences are taken in 32 bits, because two 16-bit coordinates can lie up to 65535
  // apart.
  const int32_t dh = int32_t{h} - port->portRect.left, dv = int32_t{v} - port->portRect.top;
  if (dh == 0 && dv == 0) return;
  auto shift = [](Rect* r, int32_t dx, int32_t dy) {
    r->left = static_cast<int16_t>(r->left + dx);
    r->right = static_cast<int16_t>(r->right + dx);
    r->top = static_cast<int16_t>(r->top + dy);
    r->bottom = static_cast<int16_t>(r->bottom + dy);
  };
  // Moving portRect, the map's bounds and visRgn by the same amount renames the coordinates and
  // leaves the port on the same pixels. With portRect.left 0 and bounds.left -100, an origin of h
  // = 10 gives 10 and -90, and the left edge is still global 100. clipRgn is not moved, so it
  // keeps its local numbers and covers other pixels.
  shift(&port->portRect, dh, dv);
  if (port->portPixMap != nullptr && *port->portPixMap != nullptr) shift(&(*port->portPixMap)->bounds, dh, dv);
  OffsetRgn(port->visRgn, static_cast<int16_t>(dh), static_cast<int16_t>(dv));
}

void MovePortTo(int16_t leftGlobal, int16_t topGlobal) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || port->portPixMap == nullptr || *port->portPixMap == nullptr) return;
  Rect& b = (*port->portPixMap)->bounds;
  // The size has to be read before left and top are overwritten. With portRect.left 10 and
  // leftGlobal 100, bounds.left becomes -90, so local 10 maps to global 100.
  const int32_t w = int32_t{b.right} - b.left, h = int32_t{b.bottom} - b.top;
  b.left = static_cast<int16_t>(port->portRect.left - leftGlobal);
  b.top = static_cast<int16_t>(port->portRect.top - topGlobal);
  b.right = static_cast<int16_t>(b.left + w);
  b.bottom = static_cast<int16_t>(b.top + h);
}

// Only the right and bottom of portRect change; the pixel map and visRgn keep their extent.
void PortSize(int16_t width, int16_t height) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  port->portRect.right = static_cast<int16_t>(port->portRect.left + width);
  port->portRect.bottom = static_cast<int16_t>(port->portRect.top + height);
}

void ClipRect(const Rect* r) {
  if (qd.thePort == nullptr || r == nullptr) return;
  RectRgn(qd.thePort->clipRgn, r);
}

// The region is copied into the port's own clipRgn, so the caller keeps ownership of rgn.
void SetClip(RgnHandle rgn) {
  if (qd.thePort == nullptr) return;
  CopyRgn(rgn, qd.thePort->clipRgn);
}

void GetClip(RgnHandle rgn) {
  if (qd.thePort == nullptr) return;
  CopyRgn(qd.thePort->clipRgn, rgn);
}

void LocalToGlobal(Point* pt) {
  GrafPtr port = qd.thePort;
  if (pt == nullptr || port == nullptr || port->portPixMap == nullptr || *port->portPixMap == nullptr) return;
  const Rect& b = (*port->portPixMap)->bounds;
  pt->h = static_cast<int16_t>(pt->h - b.left);
  pt->v = static_cast<int16_t>(pt->v - b.top);
}

void GlobalToLocal(Point* pt) {
  GrafPtr port = qd.thePort;
  if (pt == nullptr || port == nullptr || port->portPixMap == nullptr || *port->portPixMap == nullptr) return;
  const Rect& b = (*port->portPixMap)->bounds;
  pt->h = static_cast<int16_t>(pt->h + b.left);
  pt->v = static_cast<int16_t>(pt->v + b.top);
}

void SetPortBits(const BitMap* bm) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || bm == nullptr || port->portPixMap == nullptr || *port->portPixMap == nullptr) return;
  PixMap& pm = **port->portPixMap;
  if (bm->rowBytes & kPixMapFlag) {
    // The record is copied but not its colour table, so the port then shares that table with the
    // source map.
    pm = *reinterpret_cast<const PixMap*>(bm);
    return;
  }
  pm.baseAddr = bm->baseAddr;
  // The port's record stays a PixMap even for plain bitmap memory, so the flag is added; without
  // it ViewOfBitMap would ignore the depth and table set below.
  pm.rowBytes = static_cast<int16_t>((bm->rowBytes & kRowBytesMask) | kPixMapFlag);
  pm.bounds = bm->bounds;
  pm.pixelType = kIndexedPixel;
  pm.pixelSize = 1;
  pm.cmpCount = 1;
  pm.cmpSize = 1;
  pm.pmTable = nullptr;  // the standard black-and-white colours
}

// The result points straight at the port's PixMap, whose rowBytes flag marks it as one. It comes
// from a handle, so it holds only while that block stays in place.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) {
  if (port == nullptr || port->portPixMap == nullptr) return nullptr;
  return reinterpret_cast<const BitMap*>(*port->portPixMap);
}

}  // namespace tb

namespace emu {
uint8_t bPatXorMode = 0;
uint8_t bTextRotation = 0;
}  // namespace emu
