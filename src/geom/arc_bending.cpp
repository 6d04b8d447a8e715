/*
 * Turns bulge values into counter-clockwise arcs and carries straight coordinates onto a circle or
 * its polygon. For across 0 the polygon's edges touch the circle at whole multiples of stepAng, so
 * CalcArcSegCount and ArcPolyVertex fit together only with the same radius and stepAng. Neither
 * may be zero.
 */
#include "geom/arc_bending.h"

#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/vectors3d.h"

bool ArcFromBulge(const Coord3D* p1, const Coord3D* p2, double bulge, Coord3D* centre,
                  double* radius, double* begAng, double* endAng) {
  if (!(std::fabs(bulge) >= 1e-6)) return false;
  Coord3D a = *p1, b = *p2, d, u;
  DiffCoord3D(&b, &a, &d);
  double len = NormCoord3D(&d, &u);
  double h = len / 2.0;
  if (!(h >= kFineEps)) return false;
  Coord3D m, normal = {-u.y, u.x, 0.0};
  AddScaledCoord3D(&a, &u, h, &m);
  double r = std::fabs((bulge * bulge + 1.0) / (2.0 * bulge) * h);
  Coord3D c = m;
  if (!(std::fabs(r - h) < 1e-6)) {
    double off = std::sqrt(r * r - h * h);
    // The centre lies left of the chord for a counter-clockwise sweep below a half circle; a
    // longer sweep or a clockwise one moves it across. Chord 2 with bulge 0.4142 gives r 1.414 and
    // off 1.
    if (bulge > 1.0 || (bulge > -1.0 && bulge < 0.0)) off = -off;
    AddScaledCoord3D(&m, &normal, off, &c);
  }
  const Coord3D& from = bulge > 0.0 ? a : b;
  double beg = SafeArcTan2(from.y - c.y, from.x - c.x);
  *centre = c;
  *radius = r;
  *begAng = beg;
  *endAng = beg + std::fabs(4.0 * std::atan(bulge));
  return true;
}

void BendCoordToArc(double* x, double* y, double along, double across, double radius) {
  double phi = along / radius;
  *x = (radius - across) * std::sin(phi);
  *y = radius - (radius - across) * std::cos(phi);
}

void CalcArcSegCount(int32_t* n, double* x, double along, double across, double radius,
                     double stepAng, double* y, bool simple) {
  // Rounding takes the nearest touching point: along 2.6, radius 10 and stepAng 0.1 give edge 3
  // and phi -0.04.
  int32_t edge = RoundDbl(along / (stepAng * radius));
  *n = edge;
  if (simple) {
    BendCoordToArc(x, y, along, across, radius);
    return;
  }
  double theta = edge * stepAng;
  double phi = along / radius - theta;
  double k = (1.0 - across / radius) * std::tan(phi);
  *x = radius * (std::sin(theta) + k * std::cos(theta)) - across * std::sin(theta);
  *y = radius * (1.0 + k * std::sin(theta) - std::cos(theta)) + across * std::cos(theta);
}

void ArcPolyVertex(int32_t n, double* x, double across, double radius, double stepAng, double* y) {
  double theta = n * stepAng;
  double k = (1.0 - across / radius) * std::tan(stepAng / 2.0);
  *x = radius * (std::sin(theta) - k * std::cos(theta)) - across * std::sin(theta);
  *y = radius * (1.0 - k * std::sin(theta) - std::cos(theta)) + across * std::cos(theta);
}
