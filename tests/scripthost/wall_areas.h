// Reference measures of wall elevations for the wall body tests: the area of a stretch of a wall's
// elevation less its openings (by coordinate compression), and the volume of a straight piece whose
// ends run straight across the thickness.
#pragma once

#include <vector>

// Openings: four values each (x1, z1, x2, z2, either corner order).
using Holes = std::vector<std::vector<double>>;

// Area of x from s to e, z from 0 to h, less the openings.
double ElevationArea(const Holes& holes, double s, double e, double h);
// Volume of a straight piece of height h: the x1/x2 side at y = 0, the x4/x3 side at y = t.
double StraightPieceVolume(const Holes& holes, double x1, double x2, double x3, double x4, double t, double h);
