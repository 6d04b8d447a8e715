// The port's colours and colour matching on the current device.
#include "platform/toolbox/color.h"

#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_pixels.h"

namespace tb {
namespace {

RGBColor ClassicRGB(int32_t color) {
  switch (color) {
    case whiteColor: return RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    case yellowColor: return RGBColor{0xFFFF, 0xFFFF, 0};
    case magentaColor: return RGBColor{0xFFFF, 0, 0xFFFF};
    case redColor: return RGBColor{0xFFFF, 0, 0};
    case cyanColor: return RGBColor{0, 0xFFFF, 0xFFFF};
    case greenColor: return RGBColor{0, 0xFFFF, 0};
    case blueColor: return RGBColor{0, 0, 0xFFFF};
    default: return RGBColor{0, 0, 0};
  }
}

bool DeviceView(qdraw::PixView* v) {
  GDHandle gd = GetGDevice();
  if (gd == nullptr || (*gd)->gdPMap == nullptr) return false;
  return qdraw::ViewOfPixMap((*gd)->gdPMap, v);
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
