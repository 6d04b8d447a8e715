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

// ---- The model's textures for a run ----

// Loads the pixels of the model's textures 2..n (1..n with fromFirst) that are not read yet: each
// picture file read through the file layer and drawn at the texture's pixel size into 4 bytes a
// pixel (mask, red, green, blue). A texture without a picture is skipped; a side outside 1..32767 or
// pixels past the picture cap, or a picture that cannot be read, ends the loading: every texture
// loaded so far loses its pixels again, -1111. Otherwise the bytes of the loaded pixels.
// With background, only texture 1: refilled from the render settings (the picture size and the
// background picture's file when they choose a picture, else 80 x 80 pixels without a file) and,
// with a picture, drawn as the picture output draws it: over the ground colour, fitted into its
// placement rectangle. Sides outside 1..32767, pixels over the picture cap or a picture that cannot
// be read or drawn: -1111, texture 1 without pixels.
int64_t LoadRenderTextures(bool fromFirst, bool background);
// The background texel of a loaded texture with its pixel mask used (the background picture is
// texture 1): its colour / 255 and its cover 0..255; cover 0 and black for a texture not loaded or
// without the mask flag, or a pixel outside it.
int32_t BkgTexelAt(int32_t texture, int32_t column, int32_t row, float colour[3]);
// The background texel under a sample of the grid: the picture pixel (column / oversample,
// row / oversample) of texture 1.
int32_t BkgSampleTexel(int32_t sampleColumn, int32_t sampleRow, int32_t oversample, float colour[3]);
// Every texture's pixels released and marked not read, so that the next run loads them again.
void ReleaseTextures();
// 60 bytes per texture record and 4 x width x height of every texture holding pixels.
int64_t TextureMemory();

// A polygon's own texture frame: the texture, the origin and the unit u and v axes (model space).
struct PolyTexFrame {
  int32_t texture = 0;
  double origin[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
};
// The frame of polygon pgon (absolute, current arrays) of body: with the body's mapping kind 1 and three valid
// vertex references, origin vertex 0 and the axes towards vertices 1 and 2; else the model's origin
// and its x and y axes. False when the polygon has no texture of its own.
bool BuildPolyTexFrame(int32_t body, int32_t pgon, PolyTexFrame* frame);
// The texel of a polygon's own texture at the model point p: the record's surface and ambient
// colours become it. The cover (0 opaque; 255 or more: nothing to draw), -1 without pixels.
int32_t PolyTexelAt(const PolyTexFrame& frame, const double p[3], ShadeRec* record);
// The texel of the record's material texture at the model point p of body's polygon with the unit
// normal n, tiled over the texture's size, applied by ApplyTexel. With p2 (the neighbouring sample's
// point, may be nil) the distance between the two mapped points is the footprint: above 0.00001
// (in texture widths) the texels under it are averaged, else the nearest is taken. With bumped (the
// shading normal, unit, may be nil) and the texture's flags 0x0001 and 0x0010, the texel's 3 x 3
// mask neighbourhood tilts it (bump mapping: the mask read as heights, along the texture's axes at
// the point). The cover; 0 and the record unchanged when the texture has no pixels or the point no
// texture coordinates.
int32_t TexelAt(int32_t texture, int32_t body, const double p[3], const double* p2, const double n[3],
                ShadeRec* record, double* bumped = nullptr);
