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
#include "platform/toolbox/types.h"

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
  double originZ = 0;             // the heights of the two references in 3D input
  double relRefZ = 0;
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
  uint8_t dirFlag = 0;             // the flag of the snap direction that holds the cursor
  bool refMarkShown = false;       // the mark of InputRefCoord is on the plan (and registered)
};

CoordLockState& CoordLockVars();
int16_t CoordLock();
void ResetCoordLock();  // no lock, every reference at the origin, both relative modes off

// Sets the lock kind; the cursor's lock mark is inverted when a lock starts or ends in a plan-like
// window (unless the grid snap shows it anyway), and the coordinate box redraws its lock field.
// Nothing when the kind is unchanged.
void SetCoordLock(int16_t kind);
// The lock with its value (degrees for kinds 4 and 5); a 3D lock refused by CheckLock3D beeps.
void SetCoordLockValue(int16_t kind, double value);
// SetCoordLockValue only in a plan window (not kinds 23, 24) or the 3D window with 3D input.
void SetCoordLockInPlan(int16_t kind, double value);
// A lock at a distance or angle from refPt, which becomes the polar reference for the time of the lock.
void LockFromPoint(int16_t kind, Coord refPt, double value);
void UnlockFromPoint();
// The last point entered; with setOrigin it becomes the origin of relative x and y, with setRelRef the
// reference of distance, angle and their locks. Nothing without either flag (unless a 3D point is
// given in 3D input).
void SetInputRefPoint(Coord pt, const Coord3D* pt3D, bool setOrigin, bool setRelRef);
// The coordinate character of the first held coordinate key (x, y, distance, angle, z), else 0.
char ReadCoordKey();
// A coordinate key typed (ch) or held (ch 0) with the values the coordinate box shows.
void CoordKeyCmd(char ch, double x, double y, double distance, double angle);
void Lock3DAxis(int16_t axis);
bool CheckLock3D(int16_t kind, double* value);
// Key-map positions of the coordinate keys, x, y, distance, angle, z.
constexpr int16_t kCoordKeyPositions[5] = {7, 16, 15, 0, 6};
