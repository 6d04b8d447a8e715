// Pyramids (PYRAMID): a polygon in the plane z = 0 joined to an apex above it, with an optional base
// face and an optional side face closing an open polygon. It fills the MakePyramid slot.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kPyramidBodyType = 5300;

// Mask bits: 0x01 base face, 0x04 side face from the last point back to the first, 0x10 base edges
// visible. A point of status 1 makes the faces at it smooth. 0, or -1111 for a height below 0.00001
// and refused values (nothing added) or when the model refuses an item (status bit 0x8000).
int16_t MakePyramid(int16_t mode, int16_t pen, int16_t material, int32_t n, double* x, double* y, int16_t* status,
                    double apexX, double apexY, double height, int16_t mask, const Transf* tr, BodyBuildState* st);
