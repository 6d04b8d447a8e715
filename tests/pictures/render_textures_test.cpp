// The renderer's texture lookup: the per-body offset, tiling and mirroring of texture coordinates,
// the nearest texel at the picture's edges, and a texel's alpha applied to the shading record.
#include "render/engine/render_textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace render_textures_test {

namespace {

TEST(RenderTextures, TexturePlanePointsAreOffsetTiledAndMirrored) {
  const ShadeRec straight{};
  TexPoint t;
  struct Case {
    const char* what;
    int32_t body;
    uint16_t flags;
    double u, v;
    bool wrap;
    double wantU, wantV;
    bool mirrorX;
  };
  const double w = 2.0, h = 4.0;
  const Case cases[] = {
      {"no offset for body 0", 0, kTexBodyOffset, 0.5, 1.0, false, 0.25, 0.25, false},
      {"body 1 moved forward", 1, kTexBodyOffset, 0.0, 0.0, false, 0.381966, 0.618034, false},
      {"body 2 moved back twice as far", 2, kTexBodyOffset, 0.0, 0.0, false, -0.763932, -1.236068, false},
      {"a multiple of the size is the tile's start", 0, 0, 2 * w, 3 * h, true, 0.0, 0.0, false},
      {"a point of the first tile", 0, kTexMirrorX, 0.25 * w, 0.5, true, 0.25, 0.125, false},
      {"the second tile mirrored", 0, kTexMirrorX, 1.25 * w, 0.5, true, 0.75, 0.125, true},
      {"the third tile not", 0, kTexMirrorX, 2.25 * w, 0.5, true, 0.25, 0.125, false},
      {"a negative point wraps", 0, 0, -0.25 * w, -0.25 * h, true, 0.75, 0.75, false},
      {"the tile before 0 is odd", 0, kTexMirrorX, -0.25 * w, 0.0, true, 0.25, 0.0, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(TexCoords(c.body, c.flags, c.u, c.v, straight, w, h, c.wrap, &t)) << c.what;
    EXPECT_NEAR(t.u, c.wantU, 1e-9) << c.what;
    EXPECT_NEAR(t.v, c.wantV, 1e-9) << c.what;
    EXPECT_EQ(t.mirrorX, c.mirrorX) << c.what;
  }
  // The texture angle turns the plane: a quarter turn takes u to v.
  ShadeRec turned{};
  turned.texCos = 0.0f;
  turned.texSin = 1.0f;
  ASSERT_TRUE(TexCoords(0, 0, 0.5, 0.0, turned, 1.0, 1.0, true, &t));
  EXPECT_NEAR(t.u, 0.0, 1e-7);
  EXPECT_NEAR(t.v, 0.5, 1e-7);
  EXPECT_FALSE(TexCoords(0, 0, 0.5, 0.5, straight, 0.0, 1.0, true, &t)) << "a texture without size gives no texel";
}

TEST(RenderTextures, TheNearestTexelStaysInsideThePicture) {
  // 3 x 2 pixels: the top row red 10, 20, 30; the bottom row red 40, 50, 60; alpha = red + 1.
  std::vector<uint8_t> px;
  for (int red : {10, 20, 30, 40, 50, 60}) px.insert(px.end(), {static_cast<uint8_t>(red + 1), static_cast<uint8_t>(red), 0, 0});
  uint8_t alpha = 0;
  float c[3];
  struct Case {
    double u, v;
    int red;
  };
  const Case cases[] = {{0.0, 0.0, 40}, {0.5, 0.0, 50}, {0.99, 0.99, 30}, {1.0, 1.0, 30}, {0.0, 0.5, 10}};
  for (const Case& k : cases) {
    ASSERT_TRUE(TexelNearest(px.data(), 3, 2, k.u, k.v, &alpha, c)) << k.u << ", " << k.v;
    EXPECT_EQ(std::lround(c[0] * 255), k.red) << k.u << ", " << k.v;
    EXPECT_EQ(alpha, k.red + 1);
  }
  // A remainder that rounds to the tile's side samples the last column, not one past it.
  TexPoint t;
  ASSERT_TRUE(TexCoords(0, 0, -1e-17, 0.0, ShadeRec{}, 1.0, 1.0, true, &t));
  EXPECT_EQ(t.u, 1.0);
  ASSERT_TRUE(TexelNearest(px.data(), 3, 2, t.u, t.v, &alpha, c));
  EXPECT_EQ(std::lround(c[0] * 255), 60);
  EXPECT_FALSE(TexelNearest(nullptr, 3, 2, 0, 0, &alpha, c));
  EXPECT_FALSE(TexelNearest(px.data(), 0, 2, 0, 0, &alpha, c));
}

TEST(RenderTextures, TheTexelsAlphaReplacesOrMixesTheShading) {
  const float texel[3] = {1.0f, 0.5f, 0.0f}, texelAmb[3] = {0.5f, 0.25f, 0.0f};
  auto base = [] {
    ShadeRec r{};
    for (int i = 0; i < 3; ++i) {
      r.surface[i] = 0.2f;
      r.ambient[i] = 0.1f;
    }
    r.kd = 0.4f;
    r.ks = 0.6f;
    return r;
  };
  // Without alpha: the texel replaces the colours.
  ShadeRec r = base();
  EXPECT_EQ(ApplyTexel(0, 100, &r, texel, texelAmb), 0);
  EXPECT_FLOAT_EQ(r.surface[1], 0.5f);
  EXPECT_FLOAT_EQ(r.ambient[0], 0.5f);
  EXPECT_FLOAT_EQ(r.kd, 0.4f);
  // Alpha 0 with alpha used: replaced, and Ks, Kd set to 1 where the flags say so.
  r = base();
  EXPECT_EQ(ApplyTexel(kTexAlpha | kTexAlphaKs | kTexAlphaKd | kTexAlphaTransparent, 0, &r, texel, texelAmb), 0);
  EXPECT_FLOAT_EQ(r.surface[0], 1.0f);
  EXPECT_FLOAT_EQ(r.ks, 1.0f);
  EXPECT_FLOAT_EQ(r.kd, 1.0f);
  r = base();
  ApplyTexel(kTexAlpha | kTexAlphaKs, 0, &r, texel, texelAmb);
  EXPECT_FLOAT_EQ(r.ks, 1.0f);
  EXPECT_FLOAT_EQ(r.kd, 0.4f) << "Kd only with its flag";
  // Alpha 255 keeps the material's own colour where mixing is asked for; the cover is the alpha.
  r = base();
  EXPECT_EQ(ApplyTexel(kTexAlpha | kTexAlphaSurface | kTexAlphaTransparent, 255, &r, texel, texelAmb), 255);
  EXPECT_FLOAT_EQ(r.surface[0], 0.2f);
  EXPECT_FLOAT_EQ(r.ambient[0], 0.5f) << "the ambient colour is replaced without its flag";
  // Half alpha mixes half and half.
  r = base();
  ApplyTexel(kTexAlpha | kTexAlphaSurface | kTexAlphaAmbient | kTexAlphaKd, 51, &r, texel, texelAmb);
  EXPECT_NEAR(r.surface[0], (51 * 0.2 + 204 * 1.0) / 255, 1e-6);
  EXPECT_NEAR(r.ambient[1], (51 * 0.1 + 204 * 0.25) / 255, 1e-6);
  EXPECT_NEAR(r.kd, (204 + 51 * 0.4) / 255, 1e-6);
}

}  // namespace

}  // namespace render_textures_test
