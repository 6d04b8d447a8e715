// The lighting of one surface point by the sun and the lamps: the diffuse and specular term of one
// light, and what a lamp of the model's light list sends to a point (its colour scaled by distance,
// cone and radius, and the direction to it).
#pragma once

#include <cstdint>

#include "render/engine/shade_recs.h"

// A lamp as the renderer sees it: the light record's kind and numbers, its colour (0..1 per
// channel), position and direction in the space the points are given in, and its shadow count at
// the current sample.
struct RenderLamp {
  int16_t type = 9400;  // 9200 parallel, 9300 spot, 9400 point, 9500 ambient, 9600 camera light
  float colour[3] = {};
  double pos[3] = {}, dir[3] = {0, 0, -1};
  double radius = 0;
  double cosInner = -1, cosOuter = -1;  // kept inside -1..1
  double angleFalloff = 0;
  double nearDist = 0, farDist = 1e30, distFalloff = 0;
  int32_t shadowCount = 0;
  int32_t light = 0;  // its index in the model's light list
};

// What the lamp sends to the point p: false when it does not reach it, else its colour there and
// the unit direction from p to the lamp (zero when p is at the lamp). The eye and the unit view
// direction stand in for a camera light's place and direction; straight turns a camera light into
// a spot light, otherwise it is a parallel one; in a cylindrical panorama (cylindrical) it is a
// point light at the eye. spotFalloff applies a spot light's angle falloff.
bool LampAt(const RenderLamp& lamp, const double p[3], const double eye[3], const double viewDir[3], bool straight,
            bool spotFalloff, float colour[3], double direction[3], bool cylindrical = false);

// The diffuse (and with specular the highlight) light that a surface of the record with the unit
// normal n receives from the unit direction l in the colour, a being the haze attenuation (applied
// when hazed); v is the unit direction to the eye.
void LightTerms(const ShadeRec& record, const double n[3], const double l[3], const double v[3], const float colour[3],
                double a, bool hazed, bool specular, float out[3]);
