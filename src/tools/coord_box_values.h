// The values of the coordinate box: two or three coordinates, a distance and an angle computed from
// the current point and the reference points, each field redrawn only when its value changed; the two
// relative modes; and the corners of rectangles drawn along a rotated grid.
//
// Fields: 1 x (or dx), 2 y (or dy), 3 z, 4 distance, 5 angle in degrees. Coordinates are compared
// exactly, the distance within 1e-12 and the angle within 0.0001. A field is drawn with its own
// number as style while its value is live, 0 when the box shows no input. Distance -1 and angle 361
// stand for no value.
//
// Every display operation does nothing while the box is closed, draws in the box's port with the
// box's font (fractional widths switched off for the fields), and restores the previous port.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

constexpr double kNoDistance = -1.0;
constexpr double kNoAngle = 361.0;
constexpr double kUndefinedAngle = 1e25;  // before the conversion to degrees

void ShowCoordXYZ(bool force, const Coord3D* p);
void ShowDistAngle3D(bool force, const Coord3D* p);
void ShowDeltaXY(bool force, const Coord* p);
void ShowPolar(bool force, bool resetAngle, const Coord* p);
void RedrawCoordBox2D();
void RedrawCoordBox3D();
// Redraws the lock field with the lock kind now in force (0 none).
void ShowCoordLock(int16_t lock);

// Flip a relative mode and its icon (4 x/y, 5 polar). Unless an input runs with tracking or apply is
// false, the mode's reference becomes the point (mode on) or the user origin (mode off), the plan's
// reference mark follows, and the 2D fields are redrawn.
void ToggleRelXY(const Coord3D* point, bool apply);
void ToggleRelPolar(const Coord3D* point, bool apply);
bool IsRelXY();
bool IsRelPolar();
Coord3D GetRelXYRef();
Coord3D GetRelPolarRef();

// The two other corners C and D of the rectangle with diagonal A-B whose sides run along the grid.
void GridRectCorners(const Coord* a, const Coord* b, Coord* c, Coord* d);
// Exchanges C and D when needed so that the corners always run in the same turning sense.
void OrderGridCorners(const Coord* a, const Coord* b, Coord* c, Coord* d);

// Both modes off with their references at 0, nothing shown yet.
void ResetCoordBoxValues();
