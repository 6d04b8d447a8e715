// The plane of a pivot-line roof and the angle of its edge faces, for the model conversion, the
// editing commands, the input tools and the quantity listings.
//
// Side convention (the stored one, as the roof's elevation over a plan point has it): a roof whose
// side value is 1 or more rises to the left of its pivot line (begin to end), any other value to the
// right.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The roof's top surface A x + B y + C z = D (plane[0..3]) with the pivot line at storyLevel +
// pivot height + thickness; (A, B) is the horizontal step across the pivot line scaled by the cosine
// of (slope + 90) over the line's length, C the sine. False, plane untouched, when the pivot line is
// shorter than 0.0001.
bool GetRoofPlaneOf(const NewRoof& roof, double storyLevel, double plane[4]);
// The same for the roof of the floor plan's table at index (its story's level).
bool GetRoofPlane(int32_t roofIndex, double plane[4]);

// The edge-face kinds of a roof edge.
constexpr int16_t kRoofEdgeSquare = 0;    // the face through the edge square to the roof plane
constexpr int16_t kRoofEdgeVertical = 1;
constexpr int16_t kRoofEdgeLevel = 2;     // a horizontal edge's face square to the ground plane's trace
// Any other kind: the face at the custom angle (degrees).

// The angle from the vertical (radians, 0 a vertical face) of the face along the edge direction
// (dx, dy, dz) of a roof whose unit normal is normal. orient: the edge's contour runs clockwise
// (its shoelace sum is positive); hole: the contour is a hole. A degenerate edge (too short, or a
// kind 2 edge that is not horizontal, or any edge after one such in the same polygon edge) sets
// *degenerate and gives 0; the caller clears the flag at each polygon edge.
double RoofEdgeAngle(Coord3D edge, Coord3D normal, double customAngle, int16_t kind, bool orient, bool hole,
                     bool* degenerate);
