// The input tools' state that the coordinate box reads: whether an input runs and whether the box
// tracks the cursor, the plane flags of the input, the snap grid's direction and the user origin.
//
// The input tools are not built yet; whoever runs an input (and tests) sets these values.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Plane flags of an input: the plane, and the flag that its angle is undefined.
constexpr uint8_t kPlaneXY = 0x01;
constexpr uint8_t kPlaneYZ = 0x02;
constexpr uint8_t kPlaneXZ = 0x04;
constexpr uint8_t kPlaneYZUndefined = 0x10;
constexpr uint8_t kPlaneXZUndefined = 0x20;
constexpr uint8_t kPlaneXYUndefined = 0x40;

struct CoordInputRec {
  uint8_t inputRunning;  // an input of points runs
  uint8_t tracking;      // the box follows the cursor
  uint8_t planeFlags;
  double gridCos;        // the snap grid's direction
  double gridSin;
  Coord3D userOrigin;
};

CoordInputRec& CoordInput();
// No input, no tracking, no plane, an unrotated grid (cosine 1), the origin at 0, no mouse resets.
void ResetCoordInput();

// The last mouse point of the input tools, forgotten when a window's controls are redrawn (the
// next mouse move counts as a move). The number of resets is kept for tests.
void ResetLastMousePoint();
int32_t GetLastMousePointResets();
