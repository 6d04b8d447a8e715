// The axes of the standard parallel projections that 3D views and the old view settings name by a
// projection kind 0 to 15: where the plan's x and y axes and the vertical z axis go on the screen, as
// a length factor and a direction angle in degrees each.
//
// Angles run clockwise from the screen's right (so the vertical axis points at -90). The table holds
// each kind's axes at the standard view angle 270; another view angle turns the plan axes x and y by
// its difference from 270 while the vertical axis stays (the plan is turned under the projection).
// Kind 8 (a camera, not a parallel view) and kind 15 have no axes.
#pragma once

#include <cstdint>

struct ProjAxis {
  double length;
  double angle;  // degrees
};

// The view angle the table's axes belong to.
constexpr double kStdProjViewAngle = 270.0;

// Computes the three axes (x, y, z) of kind at the view angle (degrees) into axes[0..2]; false, with
// nothing written, for kinds 8 and 15 and for a kind outside 0 to 15.
bool CalcProjAxes(int16_t kind, double viewAngle, ProjAxis axes[3]);
