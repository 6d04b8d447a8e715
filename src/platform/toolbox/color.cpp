// The port's colours and colour matching on the current device.
#include "platform/toolbox/color.h"

#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_pixels.h"

namespace tb {
namespace {

// The classic colours from a table: the colour is copied out of memory, which every caller can do
// without stalling on a value pieced together in registers and read back at once.
struct ClassicEntry {
  int32_t color;
  RGBColor rgb;
};
constexpr ClassicEntry kClassicColors[] = {
    {whiteColor, {0xFFFF, 0xFFFF, 0xFFFF}}, {yellowColor, {0xFFFF, 0xFFFF, 0}}, {magentaColor, {0xFFFF, 0, 0xFFFF}},
    {redColor, {0xFFFF, 0, 0}},             {cyanColor, {0, 0xFFFF, 0xFFFF}},   {greenColor, {0, 0xFFFF, 0}},
    {blueColor, {0, 0, 0xFFFF}},
};
constexpr RGBColor kClassicBlack{0, 0, 0};

const RGBColor& ClassicRGB(int32_t color) {
  if (color == blackColor) return kClassicBlack;
  for (const ClassicEntry& e : kClassicColors) {
    if (e.color == color) return e.rgb;
  }
  return kClassicBlack;
}

bool DeviceView(qdraw::PixView* v) {
  GDHandle gd = GetGDevice();
  if (gd == nullptr || (*gd)->gdPMap == nullptr) return false;
  return qdraw::ViewOfPixMapKeepingHeld((*gd)->gdPMap, v);  // its colours only
}

}  // namespace

void ForeColor(int32_t color) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  port->fgColor = color;
  port->rgbFgColor = ClassicRGB(color);
}

void BackColor(int32_t color) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  port->bkColor = color;
  port->rgbBkColor = ClassicRGB(color);
}

void RGBForeColor(const RGBColor* color) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || color == nullptr) return;
  port->rgbFgColor = *color;
  port->fgColor = Color2Index(color);
}

void RGBBackColor(const RGBColor* color) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || color == nullptr) return;
  port->rgbBkColor = *color;
  port->bkColor = Color2Index(color);
}

void GetForeColor(RGBColor* color) {
  if (color != nullptr && qd.thePort != nullptr) *color = qd.thePort->rgbFgColor;
}

void GetBackColor(RGBColor* color) {
  if (color != nullptr && qd.thePort != nullptr) *color = qd.thePort->rgbBkColor;
}

int32_t Color2Index(const RGBColor* myColor) {
  qdraw::PixView v;
  if (myColor == nullptr || !DeviceView(&v)) return 0;
  return static_cast<int32_t>(qdraw::RGBToPixel(v, *myColor));
}

void Index2Color(int32_t index, RGBColor* aColor) {
  qdraw::PixView v;
  if (aColor == nullptr) return;
  if (!DeviceView(&v)) {
    *aColor = RGBColor{0, 0, 0};
    return;
  }
  *aColor = qdraw::PixelToRGB(v, static_cast<uint32_t>(index) & qdraw::PixelMask(v.depth));
}

void InvertColor(RGBColor* myColor) {
  if (myColor == nullptr) return;
  myColor->red = static_cast<uint16_t>(~myColor->red);
  myColor->green = static_cast<uint16_t>(~myColor->green);
  myColor->blue = static_cast<uint16_t>(~myColor->blue);
}

Boolean RealColor(const RGBColor* color) {
  qdraw::PixView v;
  if (color == nullptr || !DeviceView(&v)) return kFalse;
  if (v.direct) return kTrue;
  const RGBColor got = qdraw::PixelToRGB(v, qdraw::RGBToPixel(v, *color));
  // Close enough when each component matches in its top bits, as the device's matching resolves.
  auto near = [](uint16_t a, uint16_t b) { return (a >> 12) == (b >> 12); };
  return (near(got.red, color->red) && near(got.green, color->green) && near(got.blue, color->blue)) ? kTrue
                                                                                                      : kFalse;
}

}  // namespace tb
