// Ruled surfaces (RULED): straight lines join the points of a curve in the plane z = 0 to the points
// of a space curve with as many points, with optional faces on the two curves. It fills the MakeRuled
// slot.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kRuledBodyType = 6500;

// The planar curve u, v with a status per point (1: the faces at it are smooth), the space curve x,
// y, z; reverse pairs planar point i with space point n - 1 - i. Mask bits: 0x01 face on the planar
// curve, 0x02 face on the space curve (made only when that curve is planar), 0x04 side between the
// last and the first pair, 0x10 and 0x20 the edges of the planar and of the space curve visible, 0x40
// all edges sharp. 0, or -1111 for refused values (nothing added) or when the model refuses an item
// (status bit 0x8000).
int16_t MakeRuled(int16_t mode, int16_t pen, int16_t material, int32_t n, double* u, double* v, int16_t* status,
                  double* x, double* y, double* z, uint8_t reverse, int16_t mask, const Transf* tr,
                  BodyBuildState* st);
