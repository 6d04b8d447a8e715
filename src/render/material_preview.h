// The materials dialog's preview: the edited material shaded on the preview scene (a sphere over a
// floor under the sun, render/preview_scene.h) with the renderer's illumination terms on the
// scene's pre-computed cosines, drawn through the preview buffer into the current port at (0, 0).
//
// Slot 0 of the scene is the edited material, slot 1 the default material of a model (colour 14306
// in each component, ambient and diffuse 100). The light, ambient and haze colours are those of the
// current 3D view state; the haze density and the ground colour those of the render settings.
// Textures stay off: the preview has no texture service of its own.
#pragma once

#include <cstdint>

#include "attributes/attr_layouts.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "render/engine/shade_recs.h"
#include "render/preview_scene.h"

// What a sample's shading reads beside its material: the light colours (0..1), the haze density of
// the render settings, the haze level (render haze on, plus one for a haze colour that is not black)
// and whether the edited material is see-through (transparency above 70 percent), which lets the
// sun through to samples in shadow.
struct PreviewLights {
  float light[3] = {1, 1, 1};
  float ambient[3] = {0, 0, 0};
  float haze[3] = {0, 0, 0};
  float hazeDensity = 0;
  int16_t hazeLevel = 0;
  bool seeThrough = false;
};

// Adds the sample's contribution to C (weighted by the weight *w left by the samples in front of
// it) and updates *w; true when the sample ends the pixel (an opaque surface). textured and
// useTexture ask for the record's texel; without a texture service they change nothing.
bool ShadePreviewSample(const PreviewSample& sample, float* w, bool textured, float C[3], const ShadeRec& record,
                        bool useTexture, const PreviewLights& lights);

// The shading record of a material definition under the light and ambient colours.
ShadeRec PreviewShadeRec(const MaterialRec& material, const float light[3], const float ambient[3]);
// The lights of the current 3D view state and render settings for the material.
PreviewLights CurrentPreviewLights(const MaterialRec& material);

// Reads the scene from the open file fileRef and draws the material on it into the current port at
// (0, 0), the scene's size. 0; a read failure's file error, -108 without memory, -1111 for a scene
// that fails its checks (nothing is drawn then).
int16_t RenderMaterialPreview(int16_t fileRef, const MaterialRec& material);

// The preview as a picture of the rectangle's size (recorded from an offscreen port), or null when
// RenderMaterialPreview fails.
tb::PicHandle MakeMatPreviewPict(int16_t fileRef, const MaterialRec& material, const tb::Rect& rect);

// The preview scene file of the program's resource folder ("Material Preview"), opened for reading
// on first use and kept open for the run; 0 when it cannot be opened.
int16_t RendPreviewFileRef();
