/*
 * Answers colour requests from a first-in, first-out queue and converts colours between RGB and
 * hue, saturation and value. SetColorPickerAnswer fills the queue; GetColor takes at most one
 * entry per call and records where it was asked. The conversions work in doubles from 0 to 1 and
 * share ToFract for the way back to 16 bits.
 */
#include "platform/toolbox/color_picker.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace tb {

namespace {

SmallFract ToFract(double f) {
  // Clamping first keeps rounding errors from wrapping the 16-bit result; the added half rounds to
  // nearest, so 0.5 becomes 32768.
  const double v = std::clamp(f, 0.0, 1.0) * 65535.0;
  return static_cast<SmallFract>(std::floor(v + 0.5));
}

struct PickerAnswer {
  bool ok;
  RGBColor color;
};
std::deque<PickerAnswer> gAnswers;
Point gLastPlace{0, 0};

}  // namespace

Boolean GetColor(Point where, ConstStringPtr, const RGBColor* inColor, RGBColor* outColor) {
  gLastPlace = where;
  if (outColor == nullptr) return kFalse;
  *outColor = inColor != nullptr ? *inColor : RGBColor{0, 0, 0};
  if (gAnswers.empty()) return kFalse;
  const PickerAnswer a = gAnswers.front();
  gAnswers.pop_front();
  // A queued cancel is used up as well, and *outColor keeps the colour set above.
  if (!a.ok) return kFalse;
  *outColor = a.color;
  return kTrue;
}

void SetColorPickerAnswer(bool ok, const RGBColor& color) { gAnswers.push_back(PickerAnswer{ok, color}); }
void ClearColorPickerAnswers() { gAnswers.clear(); }
Point LastColorPickerPlace() { return gLastPlace; }

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv) {
  if (rgb == nullptr || hsv == nullptr) return;
  const double r = rgb->red / 65535.0, g = rgb->green / 65535.0, b = rgb->blue / 65535.0;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  const double d = mx - mn;
  double h = 0.0;
  const double s = mx > 0.0 ? d / mx : 0.0;
  if (d > 0.0) {
    if (mx == r) {
      h = (g - b) / d;
    } else if (mx == g) {
      h = 2.0 + (b - r) / d;
    } else {
      h = 4.0 + (r - g) / d;
    }
    h /= 6.0;
    // Only the red case can go negative: red 1, green 0, blue 0.5 gives -0.5 / 6 = -0.083, moved
    // to 0.917.
    if (h < 0.0) h += 1.0;
  }
  hsv->hue = ToFract(h >= 1.0 ? 0.0 : h);
  hsv->saturation = ToFract(s);
  hsv->value = ToFract(mx);
}

void HSV2RGB(const HSVColor* hsv, RGBColor* rgb) {
  if (rgb == nullptr || hsv == nullptr) return;
  const double h = hsv->hue / 65535.0 * 6.0, s = hsv->saturation / 65535.0, v = hsv->value / 65535.0;
  // Hue 65535 gives h = 6; the remainder brings it back to sector 0 with f = 0, the same red as
  // hue 0.
  const int sector = static_cast<int>(std::floor(h)) % 6;
  const double f = h - std::floor(h);
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  double r = v, g = t, b = p;
  switch (sector) {
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default: break;
  }
  rgb->red = ToFract(r);
  rgb->green = ToFract(g);
  rgb->blue = ToFract(b);
}

}  // namespace tb
