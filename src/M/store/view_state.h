// The 3D view state of the 3D environment, as far as the projection code reads and writes it: the
// current projection, the azimuth stored behind it, and the two background colours.
#pragma once

#include <cstdint>

#include "geom/view_projections.h"

struct View3DState {
  ViewProj proj;          // the current projection by default
  float azimuth;          // degrees, written by SetViewProj
  uint16_t bgUpper[3];    // RGB of the sky
  uint16_t bgLower[3];    // RGB of the ground
};

View3DState* GetView3DState();
// Zeroes the state: kind 0, unit matrix, equal background colours.
void ResetView3DState();
