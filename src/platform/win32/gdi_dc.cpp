/*
 * Emulates GDI device contexts and their pens, brushes and fonts on top of QuickDraw ports.
 * Contexts and created objects live in two global lists, and a handle is simply the address of an
 * entry; calls given a context look it up there before using it. Drawing calls open a PortScope,
 * which switches to the context's port and restores the port, its pen and its colours at the end.
 * An object must be replaced through SelectObject in each context that holds it before
 * DeleteObject will remove it.
 */
#include "platform/win32/gdi_dc.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/emulation/print_state.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/system_info.h"

namespace w32 {

// The three object pointers are not owned and are not null: a context starts with stock objects,
// SelectObject stores live objects, and DeleteObject refuses selected ones. The drawing calls rely
// on this and read them untested.
struct DeviceContext {
  tb::GrafPtr port;
  int which;  // of a port: 0 or 1; without a port: 0 the screen's, kPrinterInfo a printer's
  HGDIOBJ font;
  HGDIOBJ pen;
  HGDIOBJ brush;
  POINT pos;
};

namespace {

// Entries are held by pointer so that their addresses, which serve as handles, stay the same when
// the vector grows.
std::vector<std::unique_ptr<DeviceContext>> gContexts;
std::vector<std::unique_ptr<GdiObject>> gObjects;

GdiObject gStockWhiteBrush{kGdiBrush, true, RGB(255, 255, 255), 0, 0, {}, -1};
GdiObject gStockBlackBrush{kGdiBrush, true, RGB(0, 0, 0), 0, 0, {}, -1};
// Style 1 marks the brush that paints nothing; PatBlt tests for it.
GdiObject gStockNullBrush{kGdiBrush, true, 0, 1, 0, {}, -1};
GdiObject gStockWhitePen{kGdiPen, true, RGB(255, 255, 255), PS_SOLID, 1, {}, -1};
GdiObject gStockBlackPen{kGdiPen, true, RGB(0, 0, 0), PS_SOLID, 1, {}, -1};
GdiObject gStockNullPen{kGdiPen, true, 0, PS_NULL, 0, {}, -1};
// Face -1 means no TrueType face, so the glyph and outline calls fail while this font is selected.
GdiObject gStockSystemFont{kGdiFont, true, 0, 0, 0, LOGFONTA{16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "System"}, -1};

// Differs from the screen's 0, since neither context has a port and GetScreenDC tells them apart
// by this value.
constexpr int kPrinterInfo = 2;

// Compares addresses without reading through hdc, so a handle that is no longer in the list can be
// tested too.
bool IsContext(HDC hdc) {
  for (const auto& c : gContexts) {
    if (c.get() == hdc) return true;
  }
  return false;
}

// A context that can draw: one of a port (the screen's context has none).
bool IsDrawable(HDC hdc) { return IsContext(hdc) && hdc->port != nullptr; }

// Multiplying by 0x101 repeats the byte in both halves, so the full range is reached: 0xFF becomes
// 0xFFFF and 0x80 becomes 0x8080.
tb::RGBColor ToRGB(COLORREF c) {
  return tb::RGBColor{static_cast<uint16_t>(GetRValue(c) * 0x101), static_cast<uint16_t>(GetGValue(c) * 0x101),
                      static_cast<uint16_t>(GetBValue(c) * 0x101)};
}

// QuickDraw coordinates have 16 bits. The 64-bit parameter lets callers pass sums such as x + w
// that could overflow an int.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32767, 32767)); }

// Makes the context's port current with a plain pen for one drawing call and puts everything back.
class PortScope {
 public:
  explicit PortScope(HDC hdc) {
    tb::GetPort(&saved_);
    // The pen and colours belong to a port, so they are read after the switch; the destructor
    // likewise restores them before it switches back.
    tb::SetPort(hdc->port);
    tb::GetPenState(&pen_);
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    tb::PenNormal();
  }
  ~PortScope() {
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
    tb::SetPenState(&pen_);
    tb::SetPort(saved_);
  }
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

 private:
  tb::GrafPtr saved_ = nullptr;
  tb::PenState pen_{};
  tb::RGBColor fore_{}, back_{};
};

// Draws in the current port and leaves its foreground colour changed, so it must run inside a
// PortScope.
void FillBox(int x, int y, int w, int h, COLORREF c) {
  if (w <= 0 || h <= 0) return;
  const tb::RGBColor rgb = ToRGB(c);
  tb::RGBForeColor(&rgb);
  tb::Rect r;
  tb::SetRect(&r, Clamp16(x), Clamp16(y), Clamp16(int64_t{x} + w), Clamp16(int64_t{y} + h));
  tb::PaintRect(&r);
}

// One ring of an edge: top and left sides in one colour, bottom and right in the other.
void EdgeRing(const RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
  // Bottom and right are drawn last, so with all four sides the top right and bottom left corner
  // pixels take the bottomRight colour.
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (flags & BF_TOP) FillBox(r.left, r.top, w, 1, topLeft);
  if (flags & BF_LEFT) FillBox(r.left, r.top, 1, h, topLeft);
  if (flags & BF_BOTTOM) FillBox(r.left, r.bottom - 1, w, 1, bottomRight);
  if (flags & BF_RIGHT) FillBox(r.right - 1, r.top, 1, h, bottomRight);
}

}  // namespace

GdiObject* NewGdiObject(int kind) {
  auto obj = std::make_unique<GdiObject>();
  *obj = GdiObject{};
  obj->kind = kind;
  // No face until CreateFontIndirectA matches one; 0 would be a valid index.
  obj->face = -1;
  gObjects.push_back(std::move(obj));
  return gObjects.back().get();
}

bool IsLiveGdiObject(const GdiObject* obj) {
  if (obj == nullptr) return false;
  // Stock objects are static and do not appear in gObjects.
  if (obj->stock) return true;
  for (const auto& o : gObjects) {
    if (o.get() == obj) return true;
  }
  return false;
}

HGDIOBJ GetStockObject(int kind) {
  switch (kind) {
    case WHITE_BRUSH: return &gStockWhiteBrush;
    case BLACK_BRUSH: return &gStockBlackBrush;
    case NULL_BRUSH: return &gStockNullBrush;
    case WHITE_PEN: return &gStockWhitePen;
    case BLACK_PEN: return &gStockBlackPen;
    case NULL_PEN: return &gStockNullPen;
    case SYSTEM_FONT: return &gStockSystemFont;
    default: return nullptr;
  }
}

// The same port and number give the same context again, so selected objects and the pen position
// last from call to call.
HDC GetPortContext(tb::GrafPtr port, int which) {
  if (port == nullptr) return nullptr;
  for (const auto& c : gContexts) {
    if (c->port == port && c->which == which) return c.get();
  }
  gContexts.push_back(std::make_unique<DeviceContext>(
      DeviceContext{port, which, &gStockSystemFont, &gStockBlackPen, &gStockWhiteBrush, POINT{0, 0}}));
  return gContexts.back().get();
}

HDC GetScreenDC() {
  for (const auto& c : gContexts) {
    if (c->port == nullptr && c->which == 0) return c.get();
  }
  gContexts.push_back(std::make_unique<DeviceContext>(
      DeviceContext{nullptr, 0, &gStockSystemFont, &gStockBlackPen, &gStockWhiteBrush, POINT{0, 0}}));
  return gContexts.back().get();
}

tb::GrafPtr GetContextPort(HDC hdc) { return IsContext(hdc) ? hdc->port : nullptr; }

HGDIOBJ GetSelectedObject(HDC hdc, int kind) {
  if (!IsContext(hdc)) return nullptr;
  switch (kind) {
    case kGdiFont: return hdc->font;
    case kGdiPen: return hdc->pen;
    case kGdiBrush: return hdc->brush;
    default: return nullptr;
  }
}

// Handles to these contexts end here. The port must not be null, as that would match the contexts
// of the screen and of printers.
void ReleasePortContexts(tb::GrafPtr port) {
  std::erase_if(gContexts, [port](const auto& c) { return c->port == port; });
}

int CountLiveGdiObjects() { return static_cast<int>(gObjects.size()); }

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  if (!IsContext(hdc) || !IsLiveGdiObject(obj)) return nullptr;
  // An object that is neither font nor pen goes into the brush slot.
  HGDIOBJ* slot = obj->kind == kGdiFont ? &hdc->font : obj->kind == kGdiPen ? &hdc->pen : &hdc->brush;
  HGDIOBJ old = *slot;
  *slot = obj;
  return old;
}

BOOL DeleteObject(HGDIOBJ obj) {
  // Deleting a stock object reports success and does nothing; null reports failure.
  if (obj == nullptr || obj->stock) return obj != nullptr;
  for (const auto& c : gContexts) {
    if (c->font == obj || c->pen == obj || c->brush == obj) return 0;
  }
  const auto before = gObjects.size();
  std::erase_if(gObjects, [obj](const auto& o) { return o.get() == obj; });
  return gObjects.size() != before ? 1 : 0;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  GdiObject* p = NewGdiObject(kGdiPen);
  p->style = style;
  p->width = width < 1 ? 1 : width;
  p->colour = colour;
  return p;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  GdiObject* b = NewGdiObject(kGdiBrush);
  b->colour = colour;
  return b;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  if (!IsDrawable(hdc)) return 0;
  if (old != nullptr) *old = hdc->pos;
  hdc->pos = POINT{x, y};
  return 1;
}

BOOL LineTo(HDC hdc, int x, int y) {
  if (!IsDrawable(hdc)) return 0;
  const POINT from = hdc->pos;
  // The position moves even when the null pen draws nothing.
  hdc->pos = POINT{x, y};
  const GdiObject* pen = hdc->pen;
  if (pen->style == PS_NULL || (from.x == x && from.y == y)) return 1;
  // The end point itself is not drawn: step the end back by one pixel along the line's main axis.
  int ex = x, ey = y;
  const int dx = x - from.x, dy = y - from.y;
  // From (0,0) to (10,5) x leads, so ex is 9 and ey is 5 * 9 / 10 = 4. The divisor cannot be 0:
  // equal points have returned, and it is the larger difference.
  if (std::abs(dx) >= std::abs(dy)) {
    ex -= dx > 0 ? 1 : -1;
    ey = from.y + static_cast<int>(static_cast<int64_t>(dy) * (ex - from.x) / dx);
  } else {
    ey -= dy > 0 ? 1 : -1;
    ex = from.x + static_cast<int>(static_cast<int64_t>(dx) * (ey - from.y) / dy);
  }
  PortScope scope(hdc);
  const tb::RGBColor rgb = ToRGB(pen->colour);
  tb::RGBForeColor(&rgb);
  const int16_t w = Clamp16(pen->width);
  // QuickDraw's pen hangs below and to the right of its point, so a wide line extends that way
  // from its coordinates.
  tb::PenSize(w, w);
  tb::MoveTo(Clamp16(from.x), Clamp16(from.y));
  tb::LineTo(Clamp16(ex), Clamp16(ey));
  return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (!IsDrawable(hdc)) return 0;
  // A negative size extends left or up: x 10 with w -4 becomes x 6 with w 4.
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  PortScope scope(hdc);
  tb::Rect r;
  tb::SetRect(&r, Clamp16(x), Clamp16(y), Clamp16(int64_t{x} + w), Clamp16(int64_t{y} + h));
  const GdiObject* brush = hdc->brush;
  switch (rop) {
    case PATCOPY:
      if (brush->style != 1) FillBox(x, y, w, h, brush->colour);
      return 1;
    case BLACKNESS: FillBox(x, y, w, h, RGB(0, 0, 0)); return 1;
    case WHITENESS: FillBox(x, y, w, h, RGB(255, 255, 255)); return 1;
    case DSTINVERT: tb::InvertRect(&r); return 1;
    case PATINVERT: {
      if (brush->style == 1) return 1;
      const tb::RGBColor rgb = ToRGB(brush->colour);
      tb::RGBForeColor(&rgb);
      // Pixels are combined with the brush colour instead of replaced; PortScope puts the old mode
      // back.
      tb::PenMode(tb::patXor);
      tb::PaintRect(&r);
      return 1;
    }
    default: return 0;
  }
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
  if (!IsDrawable(hdc) || rect == nullptr) return 0;
  PortScope scope(hdc);
  RECT r = *rect;
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), hilight = GetSysColor(COLOR_3DHILIGHT);
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
  // If raised and sunken are both set for a ring, raised wins.
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    if (edge & BDR_RAISEDOUTER) EdgeRing(r, flags, light, dark);
    else EdgeRing(r, flags, shadow, hilight);
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER) EdgeRing(r, flags, hilight, shadow);
    else EdgeRing(r, flags, dark, light);
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  // Each ring drawn takes one pixel off all four sides, whatever sides the flags name: 0,0,20,10
  // with EDGE_RAISED comes back as 2,2,18,8.
  if (flags & BF_ADJUST) *rect = r;
  return 1;
}

// The device name must match exactly, case included. Each call makes a new context, unlike
// GetScreenDC.
HDC CreateICA(LPCSTR, LPCSTR device, LPCSTR, const DEVMODEA*) {
  if (device == nullptr) return nullptr;
  const std::vector<std::string> printers = emu::AvailablePrinters();
  if (std::find(printers.begin(), printers.end(), std::string(device)) == printers.end()) return nullptr;
  gContexts.push_back(std::make_unique<DeviceContext>(
      DeviceContext{nullptr, kPrinterInfo, &gStockSystemFont, &gStockBlackPen, &gStockWhiteBrush, POINT{0, 0}}));
  return gContexts.back().get();
}

BOOL DeleteDC(HDC hdc) {
  // Screen and port contexts are shared between callers, so they are refused here.
  if (!IsContext(hdc) || hdc->port != nullptr || hdc->which != kPrinterInfo) return 0;
  std::erase_if(gContexts, [hdc](const auto& c) { return c.get() == hdc; });
  return 1;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!IsContext(hdc)) return 0;
  if (hdc->port == nullptr && hdc->which == kPrinterInfo) {
    // Pages are drawn in 8-bit red, green and blue: one plane of the printer's colour depth.
    switch (index) {
      case BITSPIXEL: return emu::PrinterColourBits();
      case PLANES: return 1;
      case LOGPIXELSX:
      case LOGPIXELSY: return emu::CurrentPrintPrefs().resolution;
      default: return 0;
    }
  }
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return GetScreenLogPixels();
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    // The size in millimetres of the screen at its logical resolution.
    case HORZSIZE: return (GetSystemMetrics(SM_CXSCREEN) * 254 / GetScreenLogPixels() + 5) / 10;
    // An inch is 254 tenths of a millimetre, and adding 5 rounds to the nearest millimetre: 768
    // pixels at 96 per inch give 2032 tenths, so 203.
    case VERTSIZE: return (GetSystemMetrics(SM_CYSCREEN) * 254 / GetScreenLogPixels() + 5) / 10;
    case RASTERCAPS: return RC_BITBLT;
    default: return 0;
  }
}

}  // namespace w32
