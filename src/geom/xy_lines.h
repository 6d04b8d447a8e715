// Plan line routines on separate x and y values, with the fine tolerance of the 3D code.
#pragma once

// Distance from p to the infinite line through a and b (to b when a and b coincide).
double DistToLine(double px, double py, double ax, double ay, double bx, double by);

// Centre of the arc from (x1, y1) to (x2, y2) sweeping arcAng; false (both 0) for a tiny sweep or
// a chord shorter than 0.002.
bool CalcArcCenterXY(double* x, double* y, double x1, double y1, double x2, double y2,
                     double arcAng);

// Intersection of the infinite lines (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4); false (both 0) for a
// line shorter than 0.00001 or lines closer to parallel than a sine of 0.00001.
bool LineLineIntersXY(double* x, double* y, double x1, double y1, double x2, double y2, double x3,
                      double y3, double x4, double y4);
