/*
 * Computes expected areas and volumes by plain summing, as a check on region code that works with
 * contours. The volume calls the area once per slice, and neither keeps any state.
 */
#include "wall_areas.h"

#include <algorithm>
#include <cmath>
#include <set>

// Needs s <= e and h >= 0, since std::clamp requires ordered bounds. Opening edges become grid
// lines, so each cell is wholly open or wholly wall and its midpoint decides. Overlaps count once:
// windows 1..2 and 1.5..2.5 in both directions take 1.75, not 2.
double ElevationArea(const Holes& holes, double s, double e, double h) {
  std::set<double> xs{s, e}, zs{0, h};
  for (const auto& r : holes) {
    for (int k : {0, 2}) xs.insert(std::clamp(r[k], s, e));
    for (int k : {1, 3}) zs.insert(std::clamp(r[k], 0.0, h));
  }
  const std::vector<double> X(xs.begin(), xs.end()), Z(zs.begin(), zs.end());
  double a = 0;
  for (size_t i = 0; i + 1 < X.size(); i++) {
    for (size_t j = 0; j + 1 < Z.size(); j++) {
      const double cx = (X[i] + X[i + 1]) / 2, cz = (Z[j] + Z[j + 1]) / 2;
      bool open = false;
      for (const auto& r : holes) {
        open = open || (cx > std::min(r[0], r[2]) && cx < std::max(r[0], r[2]) && cz > std::min(r[1], r[3]) &&
                        cz < std::max(r[1], r[3]));
      }
      if (!open) a += (X[i + 1] - X[i]) * (Z[j + 1] - Z[j]);
    }
  }
  return a;
}

double StraightPieceVolume(const Holes& holes, double x1, double x2, double x3, double x4, double t, double h) {
  // The elevation between the ends at each offset, integrated across the thickness.
  const int n = 2000;
  double v = 0;
  for (int i = 0; i < n; i++) {
    const double u = (i + 0.5) / n;
    v += ElevationArea(holes, x1 + (x4 - x1) * u, x2 + (x3 - x2) * u, h);
  }
  return v / n * std::fabs(t);
}
