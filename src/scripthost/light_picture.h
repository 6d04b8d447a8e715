// The LIGHT and picture commands of 3D runs: a light source placed by the current transformation into
// the model's light list, a rectangle that carries a picture as its texture (a body of its own), and
// the picture reference of PIPG polygons.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"
#include "script/host_env.h"

// LIGHT: the light sits at the transformed origin and shines along the transformed x axis; colour
// components 0..1, the flag word, then radius, the inner and outer cone angle (radians), the angle
// falloff, distance, second distance and distance falloff. Always 0: a light the model cannot take
// breaks no script.
int16_t MakeLight(int16_t mode, int16_t pen, int16_t material, double red, double green, double blue, int16_t flags,
                  double radius, double angle1, double angle2, double v8, double v9, double v10, double v11,
                  const Transf* tr, BodyBuildState* st);

// PICTURE of 3D runs: a width by height rectangle in the local x-y plane whose polygon carries the
// picture (the source) as its texture, made and closed as a body of its own. Nothing (0) without a
// picture or in a wire model; -1111 when the body cannot be made. A picture that cannot be measured
// leaves the rectangle without its texture.
int16_t MakePicture3D(int16_t mode, int16_t pen, int16_t material, const QZLSource* source, int16_t index,
                      double width, double height, int16_t mask, const Transf* tr, BodyBuildState* st);

// PIPG: the model's texture of the picture at this size (found or added); 0 in a wire model, -1111
// when the picture cannot be had.
int16_t PutPipg(const QZLSource* picture, int16_t mask, double width, double height, BodyBuildState* st);

// Fills the MakeLight, MakePicture and PutPipg slots of a 3D run.
void FillLightPictureSlots(HostCallbacks* slots);
