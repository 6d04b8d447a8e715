// The sphere, half-ellipsoid and elbow generators of 3D runs: SPHERE and ELLIPS become faceted closed
// solids of the body under construction (a pole fan, bands of quadrangles, and a lower pole fan or a
// flat base), ELBOW a bent tube with end caps or a closed ring; built in their local frame and moved by
// the current transformation. They fill the MakeSphere, MakeEllips and MakeElbow slots. 0, or -1111.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

// The sphere of radius r around the origin; segments is the count of a full circle (6..360 are used).
int16_t MakeSphere(int16_t mode, int16_t pen, int16_t material, double r, int16_t segments, const Transf* tr,
                   BodyBuildState* st);
// The upper half of the ellipsoid of height h over the circle of radius r at z = 0, with its flat base.
int16_t MakeEllips(int16_t mode, int16_t pen, int16_t material, double h, double r, int16_t segments,
                   const Transf* tr, BodyBuildState* st);
// A tube of radius r2 starting at the origin along +z and bending by alpha (radians) towards +x around
// the axis through (r1, 0, 0) parallel to y; a full turn makes a closed ring without caps. segments1
// counts a full circle of the bend, segments2 one around the tube (6..360 are used).
int16_t MakeElbow(int16_t mode, int16_t pen, int16_t material, double r1, double alpha, double r2, int16_t segments1,
                  int16_t segments2, const Transf* tr, BodyBuildState* st);
