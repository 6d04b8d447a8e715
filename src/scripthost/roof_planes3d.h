// Roof planes in 3D over a plan polygon with holes: the inclined faces that rise through a stack of
// levels, each level's contours set in from the one below by the height step over the tangent of its
// slope, and the flat top face. Bevelled prisms use it for their bevels and rounded top edges. The
// faces go out through the contour emitter, which shares their vertices and edges with the faces that
// the caller emitted before: point i of level k carries the key k * nPoints + i, so the first level's
// points meet the caller's points emitted under their point numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "scripthost/body_build_state.h"

// A closed contour of a plan point list: points first .. first + count - 1, closed back to first.
struct PlanContour {
  int32_t first, count;
};

// Splits a point list at the contour ends (status -1; without a status array it is one contour). An
// end point that repeats its contour's start (within 0.00001 on both axes) is left out of the contour,
// and so is a last point that repeats the start of the last contour. 0, or -1111 for a contour of
// fewer than three points or when memory is short.
int16_t SplitPlanContours(int32_t n, const double* x, const double* y, const int16_t* status,
                          std::vector<PlanContour>* out);

// Twice the signed area of a contour: positive when it turns counter-clockwise.
double PlanContourArea2(const double* x, const double* y, const PlanContour& k);

// Checks that the levels can be built: finite values, rising heights, slopes (degrees) above 0 up to
// 90 for every level but the last, the first contour counter-clockwise and the others clockwise, and
// every contour edge keeping its direction and some length at every level, and the deepest level's
// contours crossing neither each other nor themselves. 0 or -1111.
int16_t CheckRoofPlanes3D(int32_t nPoints, const double* x, const double* y, const int16_t* status,
                          int32_t nLevels, const double* heights, const double* slopes);

// Emits the inclined faces of every level (emitter material: not top) and the top face at height top
// (emitter material: top). The emitter must be open. 0, or a negative value when the check above fails
// or an emitted item is refused.
int16_t GenRoofPlanes3D(int32_t nPoints, const double* x, const double* y, const int16_t* status,
                        int32_t nLevels, const double* heights, const double* slopes, double top,
                        BodyBuildState* state);
