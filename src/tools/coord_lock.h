// The coordinate lock and the reference points of point input.
//
// While a point is entered one coordinate of the cursor can be locked: the x or y value, the distance
// from InputRelRef, or the angle seen from it (typed, from a key, or the direction of a snap
// direction). The lock holds the cursor on a line or circle until released. The three reference points
// are the last point entered (InputRefCoord, where perpendicular and tangent snaps start), the origin
// of relative x and y values (InputOrigin) and the reference of relative distance and angle values,
// which is also the centre of the distance and angle locks (InputRelRef).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Lock kinds.
constexpr int16_t kLockNone = 0;
constexpr int16_t kLockX = 1;
constexpr int16_t kLockY = 2;
constexpr int16_t kLockDist = 3;
constexpr int16_t kLockAngle = 4;
constexpr int16_t kLockSnapDir = 5;
constexpr int16_t kLockZ = 6;

struct CoordLockState {
  int16_t coordLock = kLockNone;  // CoordLock
  double lockValue = 0;           // x, y, distance or z (model units), or the angle in degrees
  double lockCos = 1;             // of the locked angle (kinds 4 and 5)
  double lockSin = 0;
  Coord inputRefCoord{};          // InputRefCoord
  Coord inputOrigin{};            // InputOrigin
  Coord inputRelRef{};            // InputRelRef
  uint8_t relXYMode = 0;          // RelXYMode
  uint8_t relPolarMode = 0;       // RelPolarMode
  Coord savedRelRef{};            // what LockFromPoint changed, for UnlockFromPoint
  uint8_t lockSetRel = 0;
  uint8_t toolDistLock = 0;
  // 3D input mode: the lock state (1 x-y, 2 y-z, 4 x-z plane; 0x10/0x20/0x40 one axis; 0x80 plane
  // lock), the lock options (1, 2, 4 allow the planes; 0x20 keeps an axis lock) and the cursor's local
  // coordinates in the work plane.
  bool input3D = false;
  uint8_t lock3DState = 0;
  uint8_t lock3DOptions = 7;
  Coord3D local3D{};
};

CoordLockState& CoordLockVars();
int16_t CoordLock();
void ResetCoordLock();  // no lock, every reference at the origin, both relative modes off
