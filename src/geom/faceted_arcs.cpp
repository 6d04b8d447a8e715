/*
 * Closed-form points on one arc parametrisation, angle = s / radius; nothing is stored between
 * calls, and CalcArcSegCount needs nonzero radius and step because it divides by both.
 */
#include "geom/faceted_arcs.h"

#include <cmath>

void ArcPoint(double* x, double* y, double s, double offset, double radius) {
  *x = (radius - offset) * std::sin(s / radius);
  *y = radius - (radius - offset) * std::cos(s / radius);
}

int64_t CalcArcSegCount(double* x, double* y, double s, double offset, double radius, double step, bool exact) {
  const double q = s / (step * radius);
  const int64_t n = (!std::isfinite(q) || std::fabs(q) > 1e15) ? 0 : static_cast<int64_t>(std::round(q));
  if (exact) {
    ArcPoint(x, y, s, offset, radius);
  } else {
    // k is the slope from the facet's tangent point to the radial line: s 1.2, radius 2, step 0.5
    // give n 1, a 0.5, k = tan(0.1).
    const double a = static_cast<double>(n) * step, k = std::tan(s / radius - a);
    *x = (radius - offset) * (std::sin(a) + k * std::cos(a));
    *y = radius - (radius - offset) * (std::cos(a) - k * std::sin(a));
  }
  return n;
}

void FacetCorner(int64_t k, double* x, double* y, double offset, double radius, double step) {
  const double th = static_cast<double>(k) * step, T = std::tan(step / 2);
  *x = (radius - offset) * (std::sin(th) - T * std::cos(th));
  *y = radius - (radius - offset) * (std::cos(th) + T * std::sin(th));
}
