// The renderer's shading record of a material: one per model material (1..n) beside a zeroed record
// 0, as the engine's set-up builds them from the model's materials.
#pragma once

#include <cstdint>

constexpr uint16_t kShadeTransparent = 0x10;  // Kt above 0.1
constexpr uint16_t kShadeEmissive = 0x20;     // an emission colour that is not black
constexpr uint16_t kShadeConstant = 0x40;     // a constant colour (material type 7)

struct ShadeRec {
  uint16_t flags = 0;
  int16_t fillIndex = 0;
  float surface[3] = {};   // 0..1
  float ambient[3] = {};   // Ka x the surface colour
  float kd = 0, ks = 0, kt = 0, shine = 0, tratt = 0;  // percent / 100
  float specular[3] = {};
  float emission[3] = {};
  float emissionAtt = 0;
  int32_t texture = 0;
  float texCos = 1, texSin = 0;  // of the texture angle
};
