// The Color Picker: GetColor and the conversions between RGB and hue, saturation and value.
//
// GetColor shows no picker of its own on this platform: it gives the answer a script queued
// (SetColorPickerAnswer), and without one it is cancelled, the colour handed back unchanged.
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

// Asks for a colour at the global point where with the prompt; true when the user chose one (then in
// *outColor), false when cancelled (*outColor is *inColor).
Boolean GetColor(Point where, ConstStringPtr prompt, const RGBColor* inColor, RGBColor* outColor);
// The answer of the next GetColor: OK with the colour, or cancel; queued in order.
void SetColorPickerAnswer(bool ok, const RGBColor& color);
void ClearColorPickerAnswers();
// Where and with which prompt the last GetColor was asked.
Point LastColorPickerPlace();

void RGB2HSV(const RGBColor* rgb, HSVColor* hsv);
void HSV2RGB(const HSVColor* hsv, RGBColor* rgb);

}  // namespace tb
