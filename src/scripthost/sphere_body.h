// The sphere and half-ellipsoid generators of 3D runs: SPHERE and ELLIPS become faceted closed solids
// of the body under construction (a pole fan, bands of quadrangles, and a lower pole fan or a flat
// base), built in their local frame and moved by the current transformation. They fill the MakeSphere
// and MakeEllips slots. 0, or -1111.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "scripthost/body_build_state.h"

// The sphere of radius r around the origin; segments is the count of a full circle (6..360 are used).
int16_t MakeSphere(int16_t mode, int16_t pen, int16_t material, double r, int16_t segments, const Transf* tr,
                   BodyBuildState* st);
// The upper half of the ellipsoid of height h over the circle of radius r at z = 0, with its flat base.
int16_t MakeEllips(int16_t mode, int16_t pen, int16_t material, double h, double r, int16_t segments,
                   const Transf* tr, BodyBuildState* st);
