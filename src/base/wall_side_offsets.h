// The direction angle of a vector and the distances of a wall's faces from its reference line.
//
// The wall's side kind says where its reference line lies: 0 on one face (the wall extends by its
// thickness from offset), 1 on the other face (offset measured the other way), 2 and 3 in the middle.
#pragma once

#include <cstdint>

// The direction of (dx, dy) in radians, within (-pi/2, 3 pi/2) and not brought into 0 .. 2 pi;
// components below 0.0001 in magnitude count as 0, and a null vector gives 0.
double CalcVecAngle(double dx, double dy);

// Distance of the wall's first face used by the drawers, clamped into 0 .. thickness.
double GetWallSideOffs(uint8_t sideKind, double thickness, double offset);
// The same seen from the other side, clamped into -thickness .. 0.
double GetWallSideOffsNeg(uint8_t sideKind, double thickness, double offset);
