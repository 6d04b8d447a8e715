/*
 * Ties the program to the Windows desktop: system metrics and colours for frames and highlights,
 * fonts and file names, account names, metafile pictures, the recent-files menu and the help
 * folders. Most functions stand alone and work on the current port. The parts with state are the
 * set of names handed out by MakeUniqueFileName, the cached list of forbidden characters, and the
 * recent-files block. That block is filled from the registry by BuildRecentFilesMenu;
 * EnterRecentFile then changes it, writes it back and rebuilds the submenu, in that order.
 */
#include "base/platform_helpers.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/quoting.h"
#include "base/string_lists.h"
#include "base/system_utils.h"
#include "platform/emulation/file_checks.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/port_context.h"
#include "platform/emulation/res_library.h"
#include "platform/emulation/startup.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/metafiles.h"
#include "platform/win32/registry.h"
#include "platform/win32/system_info.h"
#include "database/shell_services.h"

namespace {

constexpr int16_t kMinWinSize = 80;
constexpr int16_t kListFontList = 515;
constexpr int16_t kUnknownUserText = 861;
constexpr int16_t kRecentKeyText = 32002;
constexpr int16_t kRecentPlanCountText = 32003;
constexpr int16_t kRecentDocCountText = 32004;
constexpr int16_t kRecentPlanValueText = 32005;
constexpr int16_t kRecentDocValueText = 32006;
constexpr int16_t kFileMenuId = 129;
constexpr int16_t kRecentMenuId = 4099;
constexpr int16_t kRecentMenuList = 6600;
constexpr int16_t kHelpFolderText = 32101;
constexpr int16_t kControlKeyPosition = 59;
// 63 characters and the closing zero; MakeUniqueFileName refuses a longer name, so a stored name
// is whole and compares correctly later.
constexpr int kUniqueNameRoom = 64;
constexpr int32_t kUniqueNamesStep = 25;
// One point, 0.0254 / 72 metres: the pixel size assumed when a picture carries no usable header.
constexpr double kPointMetres = 0.0003527777777777;

// Picture record fields.
constexpr int32_t kPictHeaderSize = 24;
// Holds the handle of a live enhanced metafile, or 0 once EmbedEnhMetaBits has moved its bytes
// into the record.
constexpr int32_t kPictMetaSlot = 12;
constexpr int32_t kPictKind = 18;
constexpr int32_t kPictDataOffset = 20;

bool gDoubleByte = false;
bool gBadCharsLoaded = false;
// Remembers a failed lookup, so that the resource is not searched for again at each character
// until DisposeBadChars clears the flag.
bool gBadCharsMissing = false;
std::string gBadChars;
tb::Handle gUniqueNames = nullptr;  // kUniqueNameRoom bytes per name
int32_t gUniqueCount = 0;
int32_t gBuild = 0;

// The recent-files lists: two int32 counts (plans, others), then the plan slots, then the others.
tb::Handle gRecent = nullptr;
// The two maxima fix the size of the block and where its second list begins, so they may change
// only while no block exists; SetRecentFileMaxima disposes of it first.
int32_t gMaxPlans = kMaxRecentPlans;
int32_t gMaxOthers = kMaxRecentFiles - kMaxRecentPlans;

w32::HDC PortDC() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return emu::GetPortHDC(port);
}

// Multiplying by 0x101 repeats the byte in both halves of the 16-bit component, so 0xFF becomes
// 0xFFFF and 0x80 becomes 0x8080; ToRgb8 gets the same byte back with a shift.
tb::RGBColor SysRGB(int index) {
  const w32::COLORREF c = w32::GetSysColor(index);
  return tb::RGBColor{static_cast<uint16_t>(w32::GetRValue(c) * 0x101), static_cast<uint16_t>(w32::GetGValue(c) * 0x101),
                      static_cast<uint16_t>(w32::GetBValue(c) * 0x101)};
}

// The range is symmetric: the lower end is -32767, not -32768, so a clamped value can be negated
// and still fit.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32767 ? -32767 : v)); }

// The text of a 'STR ' resource; empty when missing.
std::string StrText(int16_t id) {
  tb::StringHandle h = tb::GetString(id);
  if (h == nullptr || *h == nullptr || tb::GetHandleSize(reinterpret_cast<tb::Handle>(h)) < 1) return {};
  const unsigned char* p = *h;
  size_t n = p[0];
  const auto size = static_cast<size_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(h)));
  // The length byte is not relied on beyond the block: with a handle of 5 bytes and a length byte
  // of 9, the 4 bytes present are returned.
  if (n + 1 > size) n = size - 1;
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// Cuts the text to room - 1 bytes and closes it with a zero. The cut counts bytes, not characters.
void CopyOut(const std::string& s, char* out, size_t room) {
  if (out == nullptr || room == 0) return;
  const size_t n = s.size() < room - 1 ? s.size() : room - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

void LoadBadChars() {
  if (gBadCharsLoaded || gBadCharsMissing) return;
  const int16_t script = tb::GetScriptManagerVariable(tb::smSysScript) & 0x7FFF;
  // Script 0 has its list under id 31415; the other scripts use their own number as the id.
  const int16_t id = script == 0 ? 31415 : script;
  tb::Handle h = tb::GetResource(tb::FourCC("BADC"), id);
  if (h == nullptr || *h == nullptr) {
    gBadCharsMissing = true;
    return;
  }
  // The bytes are copied out before the resource is released below, so the list does not depend on
  // the handle staying loaded.
  gBadChars.assign(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  gBadCharsLoaded = true;
  tb::ReleaseResource(h);
}

char* RecentSlot(bool isPlan, int32_t i) {  // i from 0
  // The 8 bytes skipped are the two counts. The second list starts after gMaxPlans slots however
  // many of them are filled, so adding a plan does not move it. The pointer goes into the handle's
  // block and must not be kept once that block is disposed of.
  return *gRecent + 8 + kRecentPathSize * (isPlan ? i : gMaxPlans + i);
}

int32_t* RecentCounts() { return reinterpret_cast<int32_t*>(*gRecent); }

bool EnsureRecent() {
  if (gRecent != nullptr) return true;
  // Cleared memory makes both counts 0, so a new block is a valid pair of empty lists.
  gRecent = NewHdlClear(8 + kRecentPathSize * (gMaxPlans + gMaxOthers));
  return gRecent != nullptr;
}

// With create false the key is opened for reading and not made when absent, so loading leaves the
// registry unchanged. On true the caller owns the key and has to close it.
bool RecentKey(w32::HKEY* key, bool create) {
  const std::string name = StrText(kRecentKeyText);
  if (name.empty()) return false;
  if (create) {
    return w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr,
                                key, nullptr) == w32::ERROR_SUCCESS;
  }
  return w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, name.c_str(), 0, w32::KEY_READ, key) == w32::ERROR_SUCCESS;
}

std::string RecentValueName(bool isPlan, int32_t number) {
  char suffix[16];
  // Numbers start at 1: the first entry's value name is the resource text followed by "_1.".
  std::snprintf(suffix, sizeof suffix, "_%1d.", static_cast<int>(number));
  return StrText(isPlan ? kRecentPlanValueText : kRecentDocValueText) + suffix;
}

}  // namespace

// ---- Look and metrics ----------------------------------------------------------------------------

bool HasNewShell() { return emu::IsNewShell() != 0; }

void DrawEdgeFrame(const tb::Rect* rect, bool outside, uint32_t edgeKind) {
  if (rect == nullptr) return;
  if (HasNewShell()) {
    w32::RECT r{rect->left, rect->top, rect->right, rect->bottom};
    // DrawEdge draws inside the rectangle it gets, so the rectangle is first grown by the system's
    // edge size; the frame then lies around the caller's area instead of on it.
    if (outside) {
      const int dx = w32::GetSystemMetrics(w32::SM_CXEDGE), dy = w32::GetSystemMetrics(w32::SM_CYEDGE);
      r = w32::RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
    }
    w32::DrawEdge(PortDC(), &r, edgeKind, w32::BF_RECT);
    return;
  }
  tb::Rect r = *rect;
  if (outside) {
    // A negative inset enlarges the rectangle, by one system border on each side.
    tb::InsetRect(&r, static_cast<int16_t>(-w32::GetSystemMetrics(w32::SM_CXBORDER)),
                  static_cast<int16_t>(-w32::GetSystemMetrics(w32::SM_CYBORDER)));
  }
  // The port's colour is saved and put back because SetPenFore remembers which pen it set last; a
  // colour left changed here would make it skip a pen that the port no longer shows.
  tb::RGBColor fore;
  tb::GetForeColor(&fore);
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&r);
  tb::RGBForeColor(&fore);
}

void DrawSunkenFrame(const tb::Rect* rect, bool outside) { DrawEdgeFrame(rect, outside, w32::EDGE_SUNKEN); }
void DrawRaisedFrame(const tb::Rect* rect, bool outside) { DrawEdgeFrame(rect, outside, w32::EDGE_RAISED); }
void DrawThinSunkenFrame(const tb::Rect* rect, bool outside) { DrawEdgeFrame(rect, outside, w32::BDR_SUNKENOUTER); }

// Draws a separator along one axis; a slanting line is ignored. The ends may come in either order,
// since left, right, top and bottom are sorted from them first. When both ends are the same point
// it is treated as horizontal.
void DrawEtchedLine(tb::Point begin, tb::Point end, bool olderStyle) {
  const bool horizontal = begin.v == end.v;
  const bool vertical = begin.h == end.h;
  if (!horizontal && !vertical) return;
  const int16_t left = begin.h < end.h ? begin.h : end.h, right = begin.h < end.h ? end.h : begin.h;
  const int16_t top = begin.v < end.v ? begin.v : end.v, bottom = begin.v < end.v ? end.v : begin.v;
  if (HasNewShell()) {
    // The rectangle is two pixels deep to give the etched edge room for its dark and its light
    // line; just its top or left side is drawn.
    w32::RECT r = horizontal ? w32::RECT{left, top, right, top + 2} : w32::RECT{left, top, left + 2, bottom};
    w32::DrawEdge(PortDC(), &r, w32::EDGE_ETCHED, horizontal ? w32::BF_TOP : w32::BF_LEFT);
    return;
  }
  tb::RGBColor fore;
  tb::GetForeColor(&fore);
  tb::ForeColor(tb::blackColor);
  if (!olderStyle) {
    tb::MoveTo(begin.h, begin.v);
    tb::LineTo(end.h, end.v);
  } else if (horizontal) {
    // The older style draws two black lines, one pixel to either side of the given position, and
    // leaves the position itself untouched.
    tb::MoveTo(left, Clamp16(top - 1));
    tb::LineTo(right, Clamp16(top - 1));
    tb::MoveTo(left, Clamp16(top + 1));
    tb::LineTo(right, Clamp16(top + 1));
  } else {
    tb::MoveTo(Clamp16(left - 1), top);
    tb::LineTo(Clamp16(left - 1), bottom);
    tb::MoveTo(Clamp16(left + 1), top);
    tb::LineTo(Clamp16(left + 1), bottom);
  }
  tb::RGBForeColor(&fore);
}

void DrawPatLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  tb::Rect box;
  // The right and bottom sides of a Rect are exclusive, so 1 is added to include the end pixel: a
  // line from x 10 to 20 gives a box from 10 to 21, which is 11 pixels wide. A horizontal or
  // vertical line becomes a bar one pixel thick; a slanting one would fill its whole box.
  tb::SetRect(&box, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, Clamp16((x1 < x2 ? x2 : x1) + 1),
              Clamp16((y1 < y2 ? y2 : y1) + 1));
  // Nothing is drawn when the box does not touch the visible region.
  if (port->visRgn != nullptr && !tb::RectInRgn(&box, port->visRgn)) return;
  w32::HDC dc = PortDC();
  if (w32::GetDeviceCaps(dc, w32::RASTERCAPS) & w32::RC_BITBLT) {
    // PATCOPY fills the box with the brush selected in the device context. A device without block
    // transfer gets an ordinary line in the port's pen instead.
    w32::PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, w32::PATCOPY);
  } else {
    tb::MoveTo(x1, y1);
    tb::LineTo(x2, y2);
  }
}

// Fills the bar with blocks in the caption colour, from the left edge up to position. Position is
// an x coordinate in the port, not a percentage, and a value beyond the inner right edge counts as
// that edge.
void DrawProgressBlocks(const tb::Rect* rect, int16_t position) {
  if (rect == nullptr) return;
  tb::Rect inner = *rect;
  tb::InsetRect(&inner, 1, 1);
  const int32_t height = inner.bottom - inner.top;
  if (height <= 0 || inner.right <= inner.left) return;
  // Adding 1 before the division rounds to nearest: a height of 10 gives 21 / 3 = 7, and a height
  // of 8 gives 17 / 3 = 5.
  int32_t width = (2 * height + 1) / 3;  // two thirds of the height, to the nearest pixel
  if (width < 3) width = 3;
  const int32_t limit = position < inner.right ? position : inner.right;
  tb::RGBColor fore;
  tb::GetForeColor(&fore);
  const tb::RGBColor caption = SysRGB(w32::COLOR_ACTIVECAPTION);
  tb::RGBForeColor(&caption);
  // The step leaves a gap of two pixels between blocks.
  for (int32_t x = inner.left; x < limit; x += width + 2) {
    // A block that does not fit whole is drawn up to the position.
    const int32_t right = x + width <= limit ? x + width : limit;
    tb::Rect block;
    tb::SetRect(&block, Clamp16(x), inner.top, Clamp16(right), inner.bottom);
    tb::PaintRect(&block);
  }
  tb::RGBForeColor(&fore);
}

namespace {

struct Rgb8 {
  int r, g, b;
};

Rgb8 ToRgb8(const tb::RGBColor& c) { return Rgb8{c.red >> 8, c.green >> 8, c.blue >> 8}; }

// Colours match when every component differs by less than 16 of 255, so 200 and 215 are alike but
// 200 and 216 are not. The relation is not transitive, so one pixel may match two different
// colours and be counted for both.
bool Matches(const Rgb8& a, const Rgb8& b) {
  auto near = [](int x, int y) { return (x > y ? x - y : y - x) < 16; };
  return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

}  // namespace

// Marks a rectangle as selected, or takes the mark away, by swapping colours in the port's own
// pixels. It counts which candidate colour covers more of the area, builds a mask of the pixels
// that do not have it, and copies the mask back in two colours. Any other shades in the area are
// therefore reduced to the two new colours.
void HiliteRectSys(const tb::Rect* rect, bool on) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (rect == nullptr || port == nullptr || port->portPixMap == nullptr || *port->portPixMap == nullptr) return;
  const tb::PixMap& pm = **port->portPixMap;
  // The pixels are read straight from memory as four bytes each, so other depths are left alone.
  if (pm.pixelSize != 32 || pm.baseAddr == nullptr) return;
  tb::Rect vis;
  if (!tb::SectRect(rect, &pm.bounds, &vis)) return;
  tb::Rect bound;
  // The area is cut to the bounding boxes of the visible and clip regions, which keeps the reads
  // and the counting small; both may be null, and an empty overlap ends the call.
  if (port->visRgn != nullptr) {
    tb::GetRegionBounds(port->visRgn, &bound);
    if (!tb::SectRect(&vis, &bound, &vis)) return;
  }
  if (port->clipRgn != nullptr) {
    tb::GetRegionBounds(port->clipRgn, &bound);
    if (!tb::SectRect(&vis, &bound, &vis)) return;
  }
  const Rgb8 back = ToRgb8(port->rgbBkColor), fore = ToRgb8(port->rgbFgColor);
  const Rgb8 hi = ToRgb8(SysRGB(w32::COLOR_HIGHLIGHT)), hiText = ToRgb8(SysRGB(w32::COLOR_HIGHLIGHTTEXT));
  const int rowBytes = pm.rowBytes & tb::kRowBytesMask;
  auto pixel = [&](int h, int v) {
    // Coordinates are relative to the bounds of the pixel map, whose top left need not be 0, 0.
    // Byte 0 of a pixel is skipped; red, green and blue follow in bytes 1 to 3.
    const auto* p = reinterpret_cast<const uint8_t*>(pm.baseAddr) + (v - pm.bounds.top) * rowBytes + 4 * (h - pm.bounds.left);
    return Rgb8{p[1], p[2], p[3]};
  };
  int32_t nBack = 0, nFore = 0, nHi = 0, nHiText = 0;
  for (int v = vis.top; v < vis.bottom; ++v) {
    for (int h = vis.left; h < vis.right; ++h) {
      const Rgb8 c = pixel(h, v);
      nBack += Matches(c, back);
      nFore += Matches(c, fore);
      nHi += Matches(c, hi);
      nHiText += Matches(c, hiText);
    }
  }
  // Switching on replaces the commoner of the port's background and foreground; switching off
  // replaces the commoner of the two highlight colours. The background or the highlight wins a
  // tie, including the case where nothing matched.
  const Rgb8 replaced = on ? (nBack >= nFore ? back : fore) : (nHi >= nHiText ? hi : hiText);
  // A one-bit mask of everything but the replaced colour, copied back in the new colours.
  const tb::Rect maskBounds{0, 0, static_cast<int16_t>(vis.bottom - vis.top), static_cast<int16_t>(vis.right - vis.left)};
  tb::GWorldPtr mask = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  if (tb::NewGWorld(&mask, 1, &maskBounds, nullptr, nullptr, 0) != tb::noErr || mask == nullptr) return;
  // Makes the target port current for certain, because the colour calls and CopyBits below act on
  // the current port.
  tb::SetGWorld(savedPort, savedDevice);
  const tb::PixMap& mm = **tb::GetGWorldPixMap(mask);
  const int maskRow = mm.rowBytes & tb::kRowBytesMask;
  auto* bits = reinterpret_cast<uint8_t*>(mm.baseAddr);
  for (int v = vis.top; v < vis.bottom; ++v) {
    for (int h = vis.left; h < vis.right; ++h) {
      if (Matches(pixel(h, v), replaced)) continue;
      const int x = h - vis.left;
      // The leftmost pixel is the highest bit of a byte: x = 10 falls in byte 1 with mask 0x80 >>
      // 2 = 0x20. Set bits mark the pixels that keep the text role.
      bits[(v - vis.top) * maskRow + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  tb::RGBColor savedFore, savedBack;
  tb::GetForeColor(&savedFore);
  tb::GetBackColor(&savedBack);
  // Copying a one-bit map paints set bits in the foreground colour and clear bits in the
  // background colour. So the replaced colour becomes the highlight and the rest the highlight
  // text; when switching off, they become the port's own background and foreground.
  const tb::RGBColor newFore = on ? SysRGB(w32::COLOR_HIGHLIGHTTEXT) : savedFore;
  const tb::RGBColor newBack = on ? SysRGB(w32::COLOR_HIGHLIGHT) : savedBack;
  tb::RGBForeColor(&newFore);
  tb::RGBBackColor(&newBack);
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(&mm), reinterpret_cast<const tb::BitMap*>(&pm), &maskBounds, &vis,
               tb::srcCopy, nullptr);
  tb::RGBForeColor(&savedFore);
  tb::RGBBackColor(&savedBack);
  tb::DisposeGWorld(mask);
}

// Ors the three component differences together, so the result is 0 exactly when red, green and
// blue are all equal. A nonzero result is not a distance: differences of 1 and 2 give 3.
uint8_t ColorsDiffer(w32::COLORREF a, w32::COLORREF b) {
  auto diff = [](int x, int y) { return static_cast<uint8_t>(x > y ? x - y : y - x); };
  return static_cast<uint8_t>(diff(w32::GetRValue(a), w32::GetRValue(b)) | diff(w32::GetGValue(a), w32::GetGValue(b)) |
                              diff(w32::GetBValue(a), w32::GetBValue(b)));
}

// The old colour goes to save, when given, so that the caller can restore it afterwards; the same
// holds for the two setters that follow.
void SetDlgBackColor(tb::RGBColor* save) {
  if (save != nullptr) tb::GetBackColor(save);
  const tb::RGBColor c = SysRGB(HasNewShell() ? w32::COLOR_BTNFACE : w32::COLOR_WINDOW);
  tb::RGBBackColor(&c);
}

void SetWinBackColor(tb::RGBColor* save) {
  if (save != nullptr) tb::GetBackColor(save);
  const tb::RGBColor c = SysRGB(w32::COLOR_WINDOW);
  tb::RGBBackColor(&c);
}

void SetWinTextColor(tb::RGBColor* save) {
  if (save != nullptr) tb::GetForeColor(save);
  const tb::RGBColor c = SysRGB(w32::COLOR_WINDOWTEXT);
  tb::RGBForeColor(&c);
}

int16_t GetEdgeWidth() {
  return static_cast<int16_t>(w32::GetSystemMetrics(HasNewShell() ? w32::SM_CXEDGE : w32::SM_CXBORDER));
}

int16_t GetEdgeHeight() {
  return static_cast<int16_t>(w32::GetSystemMetrics(HasNewShell() ? w32::SM_CYEDGE : w32::SM_CYBORDER));
}

int16_t GetVScrollWidth() { return static_cast<int16_t>(w32::GetSystemMetrics(w32::SM_CXVSCROLL)); }

int16_t GetMinWinWidth() {
  const int w = w32::GetSystemMetrics(w32::SM_CXMINTRACK);
  // The system's smallest window width, raised to at least 80 pixels and held within 16 bits.
  return static_cast<int16_t>(w < kMinWinSize ? kMinWinSize : (w > 32767 ? 32767 : w));
}

int16_t GetMinWinHeight() {
  const int h = w32::GetSystemMetrics(w32::SM_CYMINTRACK);
  return static_cast<int16_t>(h < kMinWinSize ? kMinWinSize : (h > 32767 ? 32767 : h));
}

int16_t GetScreenDPI() {
  w32::HDC dc = PortDC();
  const int dpi = dc != nullptr ? w32::GetDeviceCaps(dc, w32::LOGPIXELSY) : 0;
  // 72 dots per inch stands in when there is no device context or the value does not fit.
  return static_cast<int16_t>(dpi > 0 && dpi < 32768 ? dpi : 72);
}

// Moves the rectangle to the middle of the screen and keeps its size: 400 wide on a screen of 1920
// gives left 760 and right 1160. One larger than the screen gets a negative left or top.
void CenterRectOnScreen(tb::Rect* rect) {
  if (rect == nullptr) return;
  const int32_t sw = w32::GetSystemMetrics(w32::SM_CXSCREEN), sh = w32::GetSystemMetrics(w32::SM_CYSCREEN);
  const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
  const int32_t left = (sw - w) / 2, top = (sh - h) / 2;
  tb::SetRect(rect, Clamp16(left), Clamp16(top), Clamp16(left + w), Clamp16(top + h));
}

bool FitsWorkArea(const tb::Rect* rect) {
  if (rect == nullptr) return false;
  int32_t w = w32::GetSystemMetrics(w32::SM_CXSCREEN), h = w32::GetSystemMetrics(w32::SM_CYSCREEN);
  w32::RECT area{};
  // The new shell's work area leaves out the taskbar; without it, or when the call fails, the full
  // screen size is compared. Only the size is tested, not the position.
  if (HasNewShell() && w32::SystemParametersInfoA(w32::SPI_GETWORKAREA, 0, &area, 0)) {
    w = area.right - area.left;
    h = area.bottom - area.top;
  }
  return rect->right - rect->left <= w && rect->bottom - rect->top <= h;
}

bool GetDragFullWindows() {
  w32::BOOL on = 0;
  return w32::SystemParametersInfoA(w32::SPI_GETDRAGFULLWINDOWS, 0, &on, 0) && on != 0;
}

bool XorPatMode() { return emu::bPatXorMode != 0; }
bool TextRotationOn() { return emu::bTextRotation != 0; }
bool ReturnFalse() { return false; }

// ---- Fonts and text ----------------------------------------------------------------------------

void GetDefWinFont(char* name, int16_t room) { emu::GetDefaultWindowsFont(name, room); }

int16_t GetDefWinFontNum() {
  char name[64];
  GetDefWinFont(name, sizeof name);
  tb::Str255 pname;
  tb::CopyCStringToPascal(name, pname);
  int16_t num = 0;
  tb::GetFNum(pname, &num);
  return num;
}

int16_t GetListFontNum(int16_t n) {
  // Any number other than 1 or 2 is taken as 1. The result is 0 when the list has no name or the
  // name gives no font.
  if (n < 1 || n > 2) n = 1;
  tb::Str255 name;
  tb::GetIndString(name, kListFontList, n);
  int16_t num = 0;
  if (name[0] != 0) tb::GetFNum(name, &num);
  return num;
}

bool GetFontNameOf(bool vector, int16_t fontId, char* name) {
  if (vector || !HasNewShell()) return GetCoreHooks().getFontNameById(vector, fontId, name);
  return GetCoreHooks().getSysFontNameById(fontId, name);
}

void SetDoubleByteScript(bool on) { gDoubleByte = on; }
bool IsDoubleByteScript() { return gDoubleByte; }

bool IsFileNameChar(unsigned char c) {
  if (c < 32) return false;
  // The test for c below 32 has to come first: strchr also finds the closing zero, so a zero byte
  // would count as one of the listed characters.
  if (std::strchr("\"*/:<>?\\|", c) != nullptr) return false;
  LoadBadChars();
  return gBadChars.find(static_cast<char>(c)) == std::string::npos;
}

// Clearing both flags makes the next IsFileNameChar read the list again.
void DisposeBadChars() {
  gBadChars.clear();
  gBadCharsLoaded = false;
  gBadCharsMissing = false;
}

const char* CharNextDBCS(const char* p) {
  // At the end of the text the pointer does not move, so a loop that steps with this function
  // cannot run past the closing zero.
  if (p == nullptr || *p == '\0') return p;
  if (gDoubleByte) return w32::CharNextA(p);
  return p + 1;
}

// Shortens the text in place to at most n bytes without splitting a two-byte character, and
// returns the new length. With double-byte text on, a two-byte character at bytes 3 and 4 is
// dropped whole when n is 4 and the first one starts at 0 with a length of 3 bytes before it.
int32_t TruncStrBytes(char* text, int32_t n) {
  if (text == nullptr) return 0;
  if (n < 0) n = 0;
  const char* p = text;
  while (*p != '\0') {
    const char* next = CharNextDBCS(p);
    if (next - text > n) break;
    p = next;
  }
  text[p - text] = '\0';
  return static_cast<int32_t>(p - text);
}

// Steps by whole characters, so that the second byte of a two-byte character is not mistaken for
// c. A search for the zero byte gives the end of the text.
const char* StrRChr(const char* text, char c) {
  if (text == nullptr) return nullptr;
  const char* last = nullptr;
  for (const char* p = text; *p != '\0'; p = CharNextDBCS(p)) {
    if (*p == c) last = p;
  }
  if (c == '\0') return text + std::strlen(text);
  return last;
}

int StrICmp(const char* a, const char* b) { return w32::lstrcmpiA(a, b); }

void ResetUniqueNames() {
  if (gUniqueNames == nullptr) gUniqueNames = NewHdl(kUniqueNameRoom * kUniqueNamesStep);
  else SetHdlSize(gUniqueNames, kUniqueNameRoom * kUniqueNamesStep);
  gUniqueCount = 0;
}

void DisposeUniqueNames() {
  if (gUniqueNames != nullptr) DisposeHdl(gUniqueNames);
  gUniqueNames = nullptr;
  gUniqueCount = 0;
}

namespace {

bool IsUniqueNameTaken(const std::string& name) {
  for (int32_t i = 0; i < gUniqueCount; ++i) {
    // The comparison ignores case, as Windows file names do.
    if (w32::lstrcmpiA(*gUniqueNames + kUniqueNameRoom * i, name.c_str()) == 0) return true;
  }
  return false;
}

bool AddUniqueName(const std::string& name) {
  if (gUniqueNames == nullptr) ResetUniqueNames();
  if (gUniqueNames == nullptr) return false;
  const int32_t room = GetHdlSize(gUniqueNames) / kUniqueNameRoom;
  if (gUniqueCount >= room) {
    const int32_t want = (room + kUniqueNamesStep) * kUniqueNameRoom;
    // The list grows by 25 slots when full. Growing may move the block, so the slot pointer is
    // taken from the handle afterwards.
    if (SetHdlSize(gUniqueNames, want) != want) return false;
  }
  char* slot = *gUniqueNames + kUniqueNameRoom * gUniqueCount;
  std::memset(slot, 0, kUniqueNameRoom);
  std::memcpy(slot, name.data(), name.size() < kUniqueNameRoom - 1 ? name.size() : kUniqueNameRoom - 1);
  ++gUniqueCount;
  return true;
}

bool IsPlainNameChar(unsigned char c) {
  return (c >= '0' && c <= '?') || (c >= 'A' && c <= ']') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Turns any text into a file name not handed out since the last ResetUniqueNames. The steps depend
// on each other: device names, accents, an old extension, forbidden characters, then length, and
// last a number if the name is taken. The set covers names made here; the disk is not looked at.
// False leaves spec->name empty.
bool MakeUniqueFileName(const char* text, int16_t fileKind, tb::FSSpec* spec) {
  if (spec == nullptr) return false;
  spec->name[0] = 0;
  char buf[512];
  // Eight bytes are held back so that the "_BLK" appended below fits.
  std::snprintf(buf, sizeof buf - 8, "%s", text != nullptr ? text : "");
  // Names of devices cannot be file names.
  for (const char* device : {"CON", "LPT", "PRN"}) {
    if (w32::lstrcmpiA(buf, device) == 0) {
      std::strcat(buf, "_BLK");
      break;
    }
  }
  FoldAccents(buf);
  char ext[16] = {};
  GetFileKindExt(fileKind, ext);
  std::string name(buf);
  const size_t dot = name.rfind('.');
  // An ending of at most three characters after the dot counts as an extension when at least three
  // characters precede it: "plan.dwg" loses ".dwg", while "ab.dwg" keeps it.
  if (dot != std::string::npos && dot >= 3 && name.size() - dot <= 4) name.erase(dot);
  std::string kept;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool single = !gDoubleByte || CharNextDBCS(name.c_str() + i) == name.c_str() + i + 1;
    if (!single || IsFileNameChar(c)) kept.push_back(name[i]);
  }
  // A name that is too long first loses its less plain characters, so that more of its letters and
  // digits survive the cut.
  if (kept.size() > 27) {
    std::string plain;
    for (char c : kept) {
      if (IsPlainNameChar(static_cast<unsigned char>(c))) plain.push_back(c);
    }
    kept = plain;
  }
  auto cut = [&](size_t n) {
    std::string s = kept;
    char tmp[64];
    std::snprintf(tmp, sizeof tmp, "%s", s.substr(0, n).c_str());
    TruncStrBytes(tmp, static_cast<int32_t>(n));
    return std::string(tmp);
  };
  std::string chosen;
  // The stem takes at most 27 bytes, and the digits come out of that: number 12 leaves 25 bytes of
  // the name, so a numbered name is no longer than an unnumbered one.
  const std::string first = cut(27) + ext;
  if (!IsUniqueNameTaken(first)) chosen = first;
  for (int i = 0; chosen.empty() && i <= 999; ++i) {
    const size_t digits = i < 10 ? 1 : (i < 100 ? 2 : 3);
    char candidate[64];
    std::snprintf(candidate, sizeof candidate, "%s%d%s", cut(27 - digits).c_str(), i, ext);
    if (!IsUniqueNameTaken(candidate)) chosen = candidate;
  }
  if (chosen.empty() || chosen.size() > 63) return false;
  AddUniqueName(chosen);
  tb::CopyCStringToPascal(chosen.c_str(), spec->name);
  return true;
}

void SetBuildNumber(int32_t build) { gBuild = build; }

void GetVersionText(char* out) {
  if (out == nullptr) return;
  out[0] = '\0';
  uint8_t keys[16];
  emu::GetKey(keys);
  // The key map holds one bit per key: position 59 is bit 3 of byte 7. With that key down and a
  // build number set, the build is returned in place of the version.
  const bool ctrl = (keys[kControlKeyPosition >> 3] & (1u << (kControlKeyPosition & 7))) != 0;
  if (ctrl && gBuild != 0) {
    std::snprintf(out, 256, "%" PRId32 ". ", gBuild);
    return;
  }
  char version[256] = {};
  emu::GetVersionString(emu::hInst, version);
  // The version text ends before its first parenthesis.
  if (char* paren = std::strchr(version, '(')) *paren = '\0';
  std::snprintf(out, 256, "%s", version);
}

// ---- User, files, metafiles --------------------------------------------------------------------

void GetAccountNames(char* computer, char* domain, char* account, char* user) {
  char c[kAccountNameSize] = {}, d[kAccountNameSize] = {}, a[kAccountNameSize] = {}, u[kAccountNameSize] = {};
  // The calls overwrite the size with the length they used, so it is set again before each one.
  // Every buffer passed in must have room for kAccountNameSize bytes, because the whole array is
  // copied out.
  w32::DWORD n = kAccountNameSize;
  if (!w32::GetComputerNameA(c, &n)) c[0] = '\0';
  n = kAccountNameSize;
  if (!w32::GetUserNameA(u, &n)) u[0] = '\0';
  w32::DWORD an = kAccountNameSize, dn = kAccountNameSize;
  int use = 0;
  if (w32::LookupAccountSidA(nullptr, w32::GetProcessUserSid(), a, &an, d, &dn, &use)) {
    std::memcpy(u, a, sizeof u);  // the token's account is the user
  } else {
    a[0] = d[0] = '\0';
  }
  if (computer != nullptr) std::memcpy(computer, c, sizeof c);
  if (domain != nullptr) std::memcpy(domain, d, sizeof d);
  if (account != nullptr) std::memcpy(account, a, sizeof a);
  if (user != nullptr) std::memcpy(user, u, sizeof u);
}

void GetUserAtComputerText(char* out) {
  if (out == nullptr) return;
  char c[kAccountNameSize], d[kAccountNameSize], a[kAccountNameSize], u[kAccountNameSize];
  GetAccountNames(c, d, a, u);
  const std::string unknown = StrText(kUnknownUserText);
  std::string text;
  if (c[0] == '\0' && d[0] == '\0' && u[0] == '\0') {
    text = unknown;
  } else {
    if (d[0] != '\0' && w32::lstrcmpiA(d, c) != 0) text = std::string(d) + "\\";
    text += u[0] != '\0' ? std::string(u) : unknown;
    text += " @ ";
    text += c;
  }
  CopyOut(text, out, 64);
}

void GetUserName31(char* out) {
  if (out == nullptr) return;
  char u[kAccountNameSize];
  GetAccountNames(nullptr, nullptr, nullptr, u);
  // Clearing all 32 bytes first gives a closing zero and a field with no leftovers behind a short
  // name.
  std::memset(out, 0, 32);
  std::memcpy(out, u, std::strlen(u) < 31 ? std::strlen(u) : 31);
}

// The result is inverted: true means the file cannot be saved, or that its name or folder gives no
// path, and false means it can. The Pascal name is used when both names are given. Path, when
// given, needs emu::kMaxPathText bytes and is filled even if the file turns out not to be
// writable.
bool GetSaveFilePath(int16_t volume, int32_t folderId, tb::ConstStringPtr pname, const char* cname, char* path) {
  tb::Str255 name;
  if (pname != nullptr) {
    std::memcpy(name, pname, static_cast<size_t>(pname[0]) + 1);
  } else {
    if (cname == nullptr || std::strlen(cname) > 63) return true;
    tb::CopyCStringToPascal(cname, name);
  }
  if (name[0] > 63) return true;  // longer than a file name may be: never cut and used
  char full[emu::kMaxPathText];
  if (!emu::GetFilePath(volume, folderId, name, full)) return true;
  if (path != nullptr) std::memcpy(path, full, sizeof full);
  return emu::CanSaveFile(full) == 0;
}

bool GetFilePathC(int16_t volume, int32_t folderId, const char* name, char* path) {
  if (name == nullptr || std::strlen(name) > 63 || path == nullptr) return false;
  tb::Str255 pname;
  tb::CopyCStringToPascal(name, pname);
  return emu::GetFilePath(volume, folderId, pname, path) != 0;
}

// Moves a live metafile into its picture record and returns the number of bytes added, or 0 when
// there is nothing to move or no room. Whatever followed the data offset is replaced.
int32_t EmbedEnhMetaBits(tb::Handle picture) {
  if (picture == nullptr || *picture == nullptr || GetHdlSize(picture) < kPictHeaderSize) return 0;
  int16_t kind;
  int32_t offset;
  uint32_t mf;
  std::memcpy(&kind, *picture + kPictKind, 2);
  std::memcpy(&offset, *picture + kPictDataOffset, 4);
  std::memcpy(&mf, *picture + kPictMetaSlot, 4);
  if ((kind != 1 && kind != 2) || mf == 0) return 0;
  if (offset < kPictHeaderSize || offset > GetHdlSize(picture)) return 0;
  // Called without a buffer, it reports the size needed; the test below keeps offset + bytes
  // within a signed 32-bit size.
  const w32::UINT bytes = w32::GetEnhMetaFileBits(mf, 0, nullptr);
  if (bytes == 0 || bytes > 0x7FFFFFFFu - static_cast<uint32_t>(offset)) return 0;
  const int32_t want = offset + static_cast<int32_t>(bytes);
  if (SetHdlSize(picture, want) != want) return 0;
  // The resize may have moved the block, so the address is taken from the handle again. The
  // metafile is deleted after the copy, and its slot is cleared so that the dead handle is not
  // used or deleted a second time.
  w32::GetEnhMetaFileBits(mf, bytes, reinterpret_cast<w32::BYTE*>(*picture + offset));
  w32::DeleteEnhMetaFile(mf);
  const uint32_t none = 0;
  std::memcpy(*picture + kPictMetaSlot, &none, 4);  // the bytes are in the record now
  return static_cast<int32_t>(bytes);
}

double GetEnhMetaMetresPerPixel(tb::Handle picture, bool vertical) {
  if (picture == nullptr || *picture == nullptr) return kPointMetres;
  const int32_t size = GetHdlSize(picture);
  if (size < kPictHeaderSize) return kPointMetres;
  int32_t offset;
  std::memcpy(&offset, *picture + kPictDataOffset, 4);
  // The whole header must lie inside the block before it is copied; the copy also avoids reading
  // it at an unaligned address.
  if (offset < kPictHeaderSize || offset > size - static_cast<int32_t>(sizeof(w32::ENHMETAHEADER))) return kPointMetres;
  w32::ENHMETAHEADER h;
  std::memcpy(&h, *picture + offset, sizeof h);
  if (h.iType != w32::EMR_HEADER || h.dSignature != w32::ENHMETA_SIGNATURE) return kPointMetres;
  const double mm = vertical ? h.szlMillimeters.cy : h.szlMillimeters.cx;
  const double px = vertical ? h.szlDevice.cy : h.szlDevice.cx;
  if (mm <= 0.0 || px <= 0.0) return kPointMetres;
  // The header gives the reference device's size in millimetres and in pixels: 320 mm over 1280
  // pixels is 0.25 mm, or 0.00025 metres per pixel.
  const double m = mm / px * 0.001;
  return m > 0.0 ? m : kPointMetres;
}

void ReadKeyMap(uint8_t keys[16]) { emu::GetKey(keys); }

int16_t CheckScratchDriveSpace() {
  const TempFolderRec& t = TempFolder();
  char path[emu::kMaxPathText];
  if (!emu::GetDirectory(t.vRefNum, t.dirID, path)) return -43;
  return emu::OutDriveSpace(path);
}

// ---- Recent files --------------------------------------------------------------------------------

void SetRecentFileMaxima(int32_t plans, int32_t others) {
  // The slots are laid out by the old maxima, so the block goes first; the lists are empty until
  // they are loaded again. Plans are served first, and the others get at most what remains of
  // kMaxRecentFiles.
  DisposeRecentFiles();
  gMaxPlans = plans < 0 ? 0 : (plans > kMaxRecentPlans ? kMaxRecentPlans : plans);
  const int32_t room = kMaxRecentFiles - gMaxPlans;
  gMaxOthers = others < 0 ? 0 : (others > room ? room : others);
}

bool LoadRecentFiles() {
  if (!EnsureRecent()) return false;
  // The counts are zeroed before the key is opened, so a missing key leaves two empty lists and
  // not the previous ones.
  RecentCounts()[0] = RecentCounts()[1] = 0;
  w32::HKEY key = nullptr;
  if (!RecentKey(&key, false)) return false;
  for (bool isPlan : {true, false}) {
    w32::DWORD count = 0, size = sizeof count, type = 0;
    const std::string countName = StrText(isPlan ? kRecentPlanCountText : kRecentDocCountText);
    if (w32::RegQueryValueExA(key, countName.c_str(), nullptr, &type, reinterpret_cast<w32::BYTE*>(&count), &size) !=
            w32::ERROR_SUCCESS ||
        type != w32::REG_DWORD || size != sizeof count) {
      continue;
    }
    const int32_t max = isPlan ? gMaxPlans : gMaxOthers;
    // Compared unsigned, so that a huge stored count is cut to the maximum instead of turning
    // negative.
    const int32_t n = count > static_cast<w32::DWORD>(max) ? max : static_cast<int32_t>(count);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
      char path[kRecentPathSize] = {};
      // One byte less than the zeroed buffer is offered, so the path stays closed by a zero even
      // if the stored text has none.
      w32::DWORD len = sizeof path - 1;
      const std::string valueName = RecentValueName(isPlan, i + 1);
      if (w32::RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<w32::BYTE*>(path), &len) !=
              w32::ERROR_SUCCESS ||
          type != w32::REG_SZ || path[0] == '\0') {
        continue;  // a missing or damaged entry is left out
      }
      // The slot is chosen by kept, not i, so the list has no holes: with entry 2 of 3 damaged,
      // entries 1 and 3 land in slots 0 and 1.
      std::memcpy(RecentSlot(isPlan, kept++), path, kRecentPathSize);
    }
    RecentCounts()[isPlan ? 0 : 1] = kept;
  }
  w32::RegCloseKey(key);
  return true;
}

void SaveRecentFiles() {
  if (gRecent == nullptr) return;
  w32::HKEY key = nullptr;
  if (!RecentKey(&key, true)) return;
  for (bool isPlan : {true, false}) {
    const w32::DWORD count = static_cast<w32::DWORD>(RecentCounts()[isPlan ? 0 : 1]);
    const std::string countName = StrText(isPlan ? kRecentPlanCountText : kRecentDocCountText);
    w32::RegSetValueExA(key, countName.c_str(), 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&count),
                        sizeof count);
    // The entries are numbered 1 to count; LoadRecentFiles reads no further than the count written
    // above.
    for (w32::DWORD i = 0; i < count; ++i) {
      const char* path = RecentSlot(isPlan, static_cast<int32_t>(i));
      const std::string valueName = RecentValueName(isPlan, static_cast<int32_t>(i) + 1);
      // The size includes the closing zero, as a REG_SZ value expects.
      w32::RegSetValueExA(key, valueName.c_str(), 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(path),
                          static_cast<w32::DWORD>(strnlen(path, kRecentPathSize - 1) + 1));
    }
  }
  w32::RegCloseKey(key);
}

// Puts a path at the head of its list, in memory only. The path must not point into the list
// itself, because the slots are shifted before it is copied.
void NoteRecentFile(bool isPlan, const char* path) {
  if (path == nullptr || *path == '\0' || std::strlen(path) >= kRecentPathSize || !EnsureRecent()) return;
  const int32_t max = isPlan ? gMaxPlans : gMaxOthers;
  if (max <= 0) return;
  int32_t& count = RecentCounts()[isPlan ? 0 : 1];
  int32_t found = -1;
  for (int32_t i = 0; i < count && found < 0; ++i) {
    if (w32::lstrcmpiA(RecentSlot(isPlan, i), path) == 0) found = i;
  }
  // The entries above the one that moves (or all, the oldest dropping out when full) move down one.
  int32_t last = found >= 0 ? found : (count < max ? count : max - 1);
  if (found < 0 && count < max) ++count;
  // Runs from the bottom up so that no slot is overwritten before it has been copied. For a path
  // found at index 2, slot 1 moves to 2 and slot 0 to 1, and later entries stay put. In a full
  // list of 4 a new path has last = 3, so the oldest entry is overwritten.
  for (int32_t i = last; i > 0; --i) std::memcpy(RecentSlot(isPlan, i), RecentSlot(isPlan, i - 1), kRecentPathSize);
  std::memset(RecentSlot(isPlan, 0), 0, kRecentPathSize);
  std::memcpy(RecentSlot(isPlan, 0), path, std::strlen(path));
}

void AddRecentFile(int16_t dirRef, tb::ConstStringPtr name) {
  if (name == nullptr || name[0] == 0) return;
  char cname[256];
  tb::CopyPascalStringToC(name, cname);
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  char path[emu::kMaxPathText];
  if (!GetFilePathC(volume, folderId, cname, path)) return;
  // Files entered through here go into the plan list; one whose path cannot be built is dropped
  // without a message.
  EnterRecentFile(true, path);
}

int32_t GetRecentCount(bool isPlan) { return gRecent != nullptr ? RecentCounts()[isPlan ? 0 : 1] : 0; }

// The index counts from 1, and path needs kRecentPathSize bytes.
bool GetRecentPath(bool isPlan, int32_t index, char* path) {
  if (path == nullptr || index < 1 || index > GetRecentCount(isPlan)) return false;
  std::memcpy(path, RecentSlot(isPlan, index - 1), kRecentPathSize);
  path[kRecentPathSize - 1] = '\0';
  return true;
}

bool GetRecentFileLoc(int16_t item, int16_t* volume, int32_t* folderId) {
  const int32_t plans = GetRecentCount(true), others = GetRecentCount(false);
  char path[kRecentPathSize];
  bool ok = false;
  if (item >= 1 && item <= plans) {
    ok = GetRecentPath(true, item, path);
  } else {
    // The submenu has a separator between the lists when both have entries. With 3 plans and 2
    // others, item 4 is the separator and gives false, and item 5 is the first of the others.
    const int32_t first = plans + (plans > 0 && others > 0 ? 2 : 1);
    ok = item >= first && GetRecentPath(false, item - first + 1, path);
  }
  if (!ok) return false;
  tb::Str255 name;
  int16_t v = 0;
  int32_t d = 0;
  if (!emu::InsertFile(path, &v, &d, name)) return false;
  if (volume != nullptr) *volume = v;
  if (folderId != nullptr) *folderId = d;
  return true;
}

void DisposeRecentFiles() {
  if (gRecent != nullptr) DisposeHdl(gRecent);
  gRecent = nullptr;
}

void EnterRecentFile(bool isPlan, const char* path) {
  // Saving and the menu both read the list in memory, so it has to be changed first.
  NoteRecentFile(isPlan, path);
  SaveRecentFiles();
  SetRecentFilesItems();
}

int16_t GetFileMenuItemCount() {
  tb::MenuHandle file = tb::GetMenuHandle(kFileMenuId);
  return file != nullptr ? tb::CountMItems(file) : 23;
}

void BuildRecentFilesMenu() {
  LoadRecentFiles();  // the counts stay 0 when the registry has no lists
  tb::MenuHandle file = tb::GetMenuHandle(kFileMenuId);
  // The recent-files item is the third from the end of the File menu: item 21 of 23. Adding an
  // item below it means changing this here and in EnableRecentFilesMenu.
  const int16_t item = static_cast<int16_t>(GetFileMenuItemCount() - 2);
  if (file == nullptr || item < 1) return;
  tb::MenuHandle sub = tb::GetMenuHandle(kRecentMenuId);
  if (sub == nullptr) {
    char title[256] = "";
    if (!GetIndStr(title, kRecentMenuList, 1)) std::strcpy(title, "YY");
    tb::Str255 ptitle;
    tb::CopyCStringToPascal(title, ptitle);
    sub = tb::NewMenu(kRecentMenuId, ptitle);
    if (sub == nullptr) return;
    tb::InsertMenu(sub, tb::hierMenu);
  }
  // The command value marks the item as one that opens a submenu, and the mark carries that
  // submenu's id.
  tb::SetItemCmd(file, item, tb::hMenuCmd);
  tb::SetItemMark(file, item, kRecentMenuId);
  SetRecentFilesItems();
}

void SetRecentFilesItems() {
  tb::MenuHandle sub = tb::GetMenuHandle(kRecentMenuId);
  if (sub == nullptr) return;
  while (tb::CountMItems(sub) > 0) tb::DeleteMenuItem(sub, 1);
  const int32_t screenWidth = w32::GetSystemMetrics(w32::SM_CXSCREEN);
  // Paths may take a third of the screen's width, 640 pixels of 1920.
  const auto width = static_cast<int16_t>(screenWidth > 0 ? std::min(screenWidth / 3, 32767) : 320);
  const int32_t plans = GetRecentCount(true), others = GetRecentCount(false);
  for (bool isPlan : {true, false}) {
    // The separator goes in before the first of the others; GetRecentFileLoc and
    // EnableRecentFilesMenu count on it being there exactly when both lists have entries.
    if (!isPlan && plans > 0 && others > 0) tb::appendmenu(sub, "(-");
    for (int32_t i = 1; i <= (isPlan ? plans : others); ++i) {
      char path[kRecentPathSize] = "";
      if (!GetRecentPath(isPlan, i, path)) continue;
      // Just this copy is shortened for display; the stored path stays whole, and GetRecentFileLoc
      // uses that one.
      CompactPathText(path, sizeof path, width);
      // The path is set as the item's text after a placeholder, so that none of its characters is
      // read as a menu metacharacter; it shows with the host's "/".
      tb::appendmenu(sub, "YY");
      tb::setmenuitemtext(sub, tb::CountMItems(sub), emu::PathForDisplay(path).c_str());
    }
  }
  EnableRecentFilesMenu();
}

void EnableRecentFilesMenu() {
  tb::MenuHandle file = tb::GetMenuHandle(kFileMenuId);
  tb::MenuHandle sub = tb::GetMenuHandle(kRecentMenuId);
  const int16_t item = static_cast<int16_t>(GetFileMenuItemCount() - 2);
  if (file == nullptr || sub == nullptr || item < 1) return;
  // Items 2 and 10 of the File menu decide which entries can be chosen: item 2 governs the plans
  // and item 10 the others.
  const bool opens = tb::IsMenuItemEnabled(file, 2), parts = tb::IsMenuItemEnabled(file, 10);
  const int32_t plans = GetRecentCount(true), others = GetRecentCount(false);
  const int32_t firstOther = plans + (plans > 0 && others > 0 ? 2 : 1);
  for (int16_t i = 1; i <= tb::CountMItems(sub); ++i) {
    // The separator lies after the plans and before firstOther, so it comes out disabled.
    const bool on = i <= plans ? opens : (i >= firstOther && parts);
    if (on) {
      tb::EnableItem(sub, i);
    } else {
      tb::DisableItem(sub, i);
    }
  }
  if ((plans > 0 && opens) || (others > 0 && parts)) {
    tb::EnableItem(file, item);
  } else {
    tb::DisableItem(file, item);
  }
}

// Shortens a path until fits accepts it, first by dropping folders from the left, then by cutting
// the file name. The caller supplies the measure, so the function itself needs no port. A path
// that fits is left unchanged, and a result may still be too wide once the text is down to 8
// characters.
void ShortenPathToFit(char* path, size_t size, const std::function<bool(const char*)>& fits) {
  if (path == nullptr || size == 0) return;
  std::string t(path, strnlen(path, size - 1));
  if (fits(t.c_str())) return;
  // The drive part: "X:", or "\\server\share" for a network path.
  size_t drive = 0;
  if (t.size() >= 2 && t[1] == ':') {
    drive = 2;
  } else if (t.compare(0, 2, "\\\\") == 0) {
    const size_t server = t.find('\\', 2);
    const size_t share = server == std::string::npos ? std::string::npos : t.find('\\', server + 1);
    drive = share == std::string::npos ? t.size() : share;
  }
  const size_t first = t.find('\\', drive);
  const size_t next = first == std::string::npos ? std::string::npos : t.find('\\', first + 1);
  if (next != std::string::npos) {
    t = t.substr(0, first + 1) + "..." + t.substr(next);
    const size_t rest = first + 4;  // the "\" behind the "..."
    for (size_t cut = t.find('\\', rest + 1); cut != std::string::npos && !fits(t.c_str());
         cut = t.find('\\', rest + 1)) {
      // The folder after the "..." is taken out, one per pass: "C:\a\b\c\plan.x" has become
      // "C:\...\b\c\plan.x" and now turns into "C:\...\c\plan.x". The loop ends when it fits or
      // just the file name is left.
      t.erase(rest, cut - rest);
    }
  }
  if (!fits(t.c_str()) && t.size() > 8) {
    const size_t slash = t.rfind('\\');
    const size_t dot = t.rfind('.');
    size_t marker = t.size();
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && t.size() - dot <= 4) {
      marker = dot;
      // A short extension stays visible: characters are erased in front of the dots, so
      // "longname... .dwg" becomes "longnam... .dwg" and so on.
      t.insert(dot, "... ");
    } else {
      t += "...";
    }
    while (marker > 0 && t.size() > 8 && !fits(t.c_str())) t.erase(--marker, 1);
  }
  // Inserting dots can make the text longer than it was, so it is cut to the caller's buffer.
  const size_t n = std::min(t.size(), size - 1);
  std::memcpy(path, t.data(), n);
  path[n] = '\0';
}

void CompactPathText(char* path, size_t size, int16_t width) {
  if (path == nullptr || size == 0) return;
  // Measured in the menus' font (font 0, 12 points) in a port of its own.
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 1, 1};
  // Without a port to measure in, the path is left as it was.
  if (tb::NewGWorld(&world, 1, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return;
  tb::SetGWorld(world, nullptr);
  tb::TextFont(0);
  tb::TextSize(12);
  tb::TextFace(0);
  ShortenPathToFit(path, size, [width](const char* text) {
    // At most 255 bytes are measured, so a longer text is judged by its beginning.
    const auto n = static_cast<int16_t>(std::min<size_t>(std::strlen(text), 255));
    return tb::TextWidth(text, 0, n) <= width;
  });
  // The caller's port is restored before the temporary one is disposed of, so the current port is
  // not one that no longer exists.
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
}

// ---- Help ----------------------------------------------------------------------------------------

bool GetHelpFolder(int16_t which, char* path) {
  if (path == nullptr || (which != 0 && which != 1)) return false;
  int16_t volume = 0;
  int32_t folderId = 0;
  GetAppFolder(&volume, &folderId);
  char folder[emu::kMaxPathText];
  if (!emu::GetDirectory(volume, folderId, folder)) return false;
  std::string result = folder;
  if (which == 1) {
    const std::string sub = StrText(kHelpFolderText);
    if (sub.empty()) return false;
    if (result.empty() || result.back() != '\\') result += '\\';
    result += sub;
  }
  if (result.size() >= emu::kMaxPathText) return false;
  std::memcpy(path, result.c_str(), result.size() + 1);
  return true;
}

bool FindHelpFile(char* path, const char* name) {
  if (path == nullptr || name == nullptr || *name == '\0') return false;
  // Only a plain name: nothing outside the help folders can be reached.
  if (std::strpbrk(name, "\\/:") != nullptr || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) return false;
  // The application folder is searched first, so a file there hides one of the same name in the
  // subfolder.
  for (int16_t which = 0; which <= 1; ++which) {
    char folder[emu::kMaxPathText];
    if (!GetHelpFolder(which, folder)) continue;
    std::string full = folder;
    if (full.empty() || full.back() != '\\') full += '\\';
    full += name;
    std::string host;
    if (full.size() >= emu::kMaxPathText || !emu::WinPathToHost(full.c_str(), &host)) continue;
    // Opening the file for reading is the test that it exists and can be read. The host form of
    // the path serves for this test; the caller gets the Windows form.
    if (FILE* f = std::fopen(host.c_str(), "rb")) {
      std::fclose(f);
      std::memcpy(path, full.c_str(), full.size() + 1);
      return true;
    }
  }
  return false;
}
