// The grid of an object movie: the views of an orbit camera (the first camera of a set of kind 11)
// on rows of heights and columns of directions, and the eye, target, roll and sun of each view.
//
// Rows n = trunc(rows per 180 degrees x span / 180 + 1) over the span from the lowest to the
// highest height, from the highest down, dT apart (0 for a single row); columns m = the views per
// full turn, 360 / m degrees apart. Row i's colatitude is 90 degrees - high + i x dT. At a pole the
// eye cannot move round, so the view spins its roll instead. Bit 1 of the camera's flags looks
// outward from the target point (the eye stays there); bit 0 turns the sun with the view, so that
// every view is lit from the same side.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

constexpr int16_t kVRSunTurns = 0x1;
constexpr int16_t kVRLookOutward = 0x2;
// The most frames a movie takes.
constexpr int32_t kVRMaxFrames = 32767;

struct VRObjectGrid {
  int32_t rows = 0, columns = 0, frames = 0;
  double low = 0, high = 0;         // radians
  double rowStep = 0, columnStep = 0;  // radians
  double az = 0, el = 0;            // the direction of the camera's position seen from the origin, radians
  double sunAz0 = 0, sunAlt0 = 0;   // the camera's sun less az and el, degrees
};

// The grid of the camera: 0, or -1111 when it is no orbit camera's (kind 11), rows per 180 degrees or
// columns are below 1, a value is not finite, the highest height is below the lowest or the frames
// pass kVRMaxFrames.
int16_t MakeVRObjectGrid(const Camera& camera, VRObjectGrid* grid);

struct VRFrameView {
  Coord3D eye{}, target{};
  double roll = 0;                          // degrees
  double sunAzimuth = 0, sunAltitude = 0;   // degrees
};
// The view of row i and column j (frame i x columns + j + 1).
void VRObjectFrame(const Camera& camera, const VRObjectGrid& grid, int32_t row, int32_t column, VRFrameView* out);
