/*
 * Works out point-to-line distances, arc centres and line intersections on bare doubles. The
 * routines are independent and keep no state; each tests for degenerate input before its critical
 * division.
 */
#include "geom/xy_lines.h"

#include <cmath>

#include "geom/geom_tolerances.h"

double DistToLine(double px, double py, double ax, double ay, double bx, double by) {
  double g = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
  double h = (bx - px) * (bx - px) + (by - py) * (by - py);
  if (g < kAreaEps) return std::sqrt(h);
  double l = (ax - px) * (ax - px) + (ay - py) * (ay - py);
  // The law of cosines gives the part of p-b along the line. For a = (0, 0), b = (4, 0), p = (1,
  // 3): g = 16, h = 18, l = 10, so q = 18 - 576 / 64 = 9 and the distance is 3.
  double q = h - (h - l + g) * (h - l + g) / (4.0 * g);
  // A point on the line can come out a rounding error below zero.
  return q > 0.0 ? std::sqrt(q) : 0.0;
}

bool CalcArcCenterXY(double* x, double* y, double x1, double y1, double x2, double y2,
                     double arcAng) {
  double mx = (x1 + x2) / 2.0, my = (y1 + y2) / 2.0;
  double h = std::sqrt((x2 - mx) * (x2 - mx) + (y2 - my) * (y2 - my));
  if (std::fabs(arcAng) < kFineEps || h < 0.001) {
    *x = 0.0;
    *y = 0.0;
    return false;
  }
  // The tangent has no usable value at a half circle, where the centre is the chord's midpoint.
  double k = std::fabs(std::fabs(arcAng) - kPi) < kFineEps ? 0.0 : h / std::tan(arcAng / 2.0);
  double ux = (x2 - mx) / h, uy = (y2 - my) / h;
  *x = mx - k * uy;
  *y = my + k * ux;
  return true;
}

bool LineLineIntersXY(double* x, double* y, double x1, double y1, double x2, double y2, double x3,
                      double y3, double x4, double y4) {
  *x = 0.0;
  *y = 0.0;
  double dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x4 - x3, dy2 = y4 - y3;
  double l1 = std::sqrt(dx1 * dx1 + dy1 * dy1), l2 = std::sqrt(dx2 * dx2 + dy2 * dy2);
  // Written as negated comparisons so that NaN is rejected too.
  if (!(l1 >= kFineEps) || !(l2 >= kFineEps)) return false;
  double cross = dx1 * dy2 - dy1 * dx2;
  if (!(std::fabs(cross / (l1 * l2)) >= kFineEps)) return false;
  double t = ((x3 - x1) * dy2 - (y3 - y1) * dx2) / cross;
  *x = x1 + t * dx1;
  *y = y1 + t * dy1;
  return true;
}
