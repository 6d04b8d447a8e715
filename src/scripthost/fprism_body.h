// Bevelled prisms (FPRISM_ and the extruded letters of 3D text): a vertical prism over a polygon with
// holes whose top edge is cut at an angle or rounded by a quarter circle. The bottom and the vertical
// faces are made here; the bevel and the top come from the roof-plane generation, which treats the
// profile of the top edge as a stack of roof levels. All faces go through the contour emitter, so
// they meet on shared vertices and edges. It fills the MakeFPrism slot.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kFPrismBodyType = 5419;

// Materials: the top face, the bottom face, the vertical faces and the bevel. thickness above 0;
// bevelHeight above 0 and not above thickness; angle (degrees) from 0 up to 90, 0 rounding the edge
// with segments chords (the arc segment count that the command computed for a circle of radius
// bevelHeight). The contours: status -1 ends one (the point repeats the contour's start).
// 0, or -1111 for refused values or a bevel deeper than the polygon allows (nothing added), or when
// the model refuses an item (status bit 0x8000).
int16_t MakeFPrism(int16_t mode, int16_t pen, int16_t topMat, int16_t secondMat, int16_t sideMat,
                   int16_t bevelMat, int32_t n, double* x, double* y, int16_t* status, double thickness,
                   double angle, double bevelHeight, int16_t segments, const Transf* tr, BodyBuildState* st);
