/*
 * Reads one pixel straight from the screen's pixel map; LocalToGlobal works on the current port,
 * so the window is made current for it and the previous port put back.
 */
#include "screen_pixels.h"

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/quickdraw.h"

tb::RGBColor ScreenColorAt(tb::GrafPtr window, int16_t h, int16_t v) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  tb::Point p{v, h};
  tb::LocalToGlobal(&p);
  tb::SetPort(saved);
  // Screen pixels are stored x, r, g, b.
  const tb::PixMap& m = **tb::GetScreenPixMap();
  const auto* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + (p.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                   (p.h - m.bounds.left) * 4;
  // Times 0x101 repeats the byte in both halves: 0x80 becomes 0x8080, 0xFF becomes 0xFFFF.
  return tb::RGBColor{static_cast<uint16_t>(px[1] * 0x101), static_cast<uint16_t>(px[2] * 0x101),
                      static_cast<uint16_t>(px[3] * 0x101)};
}
