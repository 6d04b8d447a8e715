// Color Picker conversions between RGB and hue, saturation and value.
//
// Every component is a small fraction: 0 .. 65535 for 0 .. 1. Hue runs round the colour circle from
// red (0) through green (1/3) and blue (2/3); grey colours have hue and saturation 0.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

using SmallFract = uint16_t;

struct HSVColor {
  SmallFract hue;
  SmallFract saturation;
  SmallFract value;
};

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv);
void HSV2RGB(const HSVColor* hsv, RGBColor* rgb);

}  // namespace tb
