// The render materials of the shaded views and the rendering: material definitions and model
// materials as floating-point values, the shade ramp of a colour, and whether any model fill needs
// the polygon hatch passes.
#pragma once

#include <cstdint>

#include "M/store/script_attr_defs.h"
#include "base/dyn_arrays.h"

namespace m3d {

// Flags of a render material.
constexpr uint8_t kRenderType7 = 0x40;
constexpr uint8_t kRenderEmits = 0x20;
constexpr uint8_t kRenderTransparent = 0x10;

struct RenderMat {
  uint8_t flags;
  int16_t fill;
  float colour[3];   // surface / 65535 (times the light colour from a definition)
  float ambient[3];  // Ka x colour component / (65535 x 100) (times the ambient factor)
  float kd, ks, kt, shine, transpAtten;
  float specular[3];
  float emission[3];
  float emissionAtten;
  int32_t texture;  // RTXT index, 0 none
  float texCos, texSin;
};

// A definition as a render material, with its texture (TexOfMatDef). light and ambient may be nil
// (no light colour, no ambient factor). A type-7 definition gives only flag 0x40, the fill and the
// plain colour.
void RenderMatFromDef(const MatDef& def, const float* light, const float* ambient, RenderMat* out);
// Model material index as a render material (all zero outside 1..count).
void RenderMatFromUMat(int16_t index, RenderMat* out);
// The surface colour of model material index; zeros outside 1..count.
void GetUMatColor(int16_t index, uint16_t colour[3]);
// The surface colour / 65535 of the material attribute of that name: 0, or -1111 (zeros).
int16_t GetMatColorByName(const char* name, float rgb[3]);
// Appends 15 shades of the colour to list (8-byte entries: three components and a zero word): 0, or
// -1111 when the list cannot take them (nothing appended).
int16_t BuildShadeRamp(const uint16_t colour[3], DynArr* list);
// True when a fill some model material uses has hatch lines and a positive spacing.
bool NeedsPgonPasses();

}  // namespace m3d
