// The renderer's texture lookup: a point of a texture's plane (model units) mapped to the texture's
// unit square, tiled, offset per body and mirrored on odd tiles; the nearest texel of a texture's
// pixels; and the texel's colour and alpha applied to a polygon's shading record.
#pragma once

#include <cstdint>

#include "render/engine/shade_recs.h"

// Texture flags (the model's texture list).
constexpr uint16_t kTexAlpha = 0x0001;
constexpr uint16_t kTexAlphaTransparent = 0x0008;
constexpr uint16_t kTexBump = 0x0010;
constexpr uint16_t kTexAlphaKd = 0x0020;
constexpr uint16_t kTexAlphaKs = 0x0040;
constexpr uint16_t kTexAlphaAmbient = 0x0080;
constexpr uint16_t kTexAlphaSurface = 0x0100;
constexpr uint16_t kTexBodyOffset = 0x0200;
constexpr uint16_t kTexMirrorX = 0x0400;
constexpr uint16_t kTexMirrorY = 0x0800;

struct TexPoint {
  double u = 0, v = 0;       // in the unit square
  bool mirrorX = false, mirrorY = false;
};

// The point (u, v) of the texture plane of a texture w x h model units large; the record gives the
// texture angle. False (no texel) for a texture without size.
bool TexCoords(int32_t bodyIndex, uint16_t flags, double u, double v, const ShadeRec& record, double w, double h,
               bool wrap, TexPoint* out);
// The texel of a point of the unit square in pixels of pw x ph (4 bytes each: alpha, red, green,
// blue; rows top first, v counted from the bottom): its alpha and colour / 255. Columns and rows that
// round to the side take the last one. False for a texture without pixels.
bool TexelNearest(const uint8_t* pixels, int32_t pw, int32_t ph, double u, double v, uint8_t* alpha,
                  float colour[3]);
// The texel's colour and its ambient copy applied to the record by the texture's alpha flags; the
// cover (the alpha with kTexAlphaTransparent, else 0).
int16_t ApplyTexel(uint16_t flags, int32_t alpha, ShadeRec* record, const float texel[3], const float texelAmbient[3]);
