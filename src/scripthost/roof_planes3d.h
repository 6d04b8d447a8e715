// Roof planes in 3D over a plan polygon with holes, for the bodies of scripts: bevelled prisms use it
// for their bevels and rounded top edges, a stack of levels each rising at its slope and the flat top
// over the last. The planes come from the roof plane generation (geom/roof_gen) and go out through the
// contour emitter, which shares their vertices and edges with the faces that the caller emitted
// before: the lowest eave's points go under their point numbers, as the caller's points do.
#pragma once

#include <cstdint>
#include <vector>

#include "script/body_build_state.h"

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

// Eases an outline made of short chords for a bevel that sets its edges in by inset: while an edge
// would turn round or shrink to nothing at that set-in (short chords next to a sharp corner), one of
// its two ends is left out, the one nearer the line joining its neighbours, as long as it lies within
// maxDeviation of that line and its contour keeps three points. The lists are contours ending at
// status -1 (each may repeat its first point) turning either way; they shrink in place. Returns the
// number of points left out.
int32_t EaseFoldingEdges(std::vector<double>* x, std::vector<double>* y, std::vector<int16_t>* status, double inset,
                         double maxDeviation);

// The inclined faces of every level (emitter material: not top) and the flat top at height top
// (emitter material: top), made by the roof plane generation over the contours and handed to the
// contour emitter, which must be open. The first level's points go under the key -1 (found among
// every vertex, so that they meet the caller's faces), the others under their level's index. 0, or
// -1111 when the check above fails, the polygon has (almost) no extent or an emitted item is refused.
int16_t GenRoofPlanes3D(int32_t nPoints, const double* x, const double* y, const int16_t* status,
                        int32_t nLevels, const double* heights, const double* slopes, double top,
                        BodyBuildState* state);

// Hands the script host's body output (contour emitter, normals) to the roof plane generation.
void InstallRoofBodyOutput();
