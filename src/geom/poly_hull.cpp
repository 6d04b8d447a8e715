/*
 * Gives outlines a common orientation and wraps one or two point lists in a convex hull. The hull
 * grows edge by edge from the leftmost point: a candidate is taken when the line from the last
 * hull point to it leaves both lists on its left, and the walk ends when it meets its start again.
 */
#include "geom/poly_hull.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTol = 0.0001;

// Gives minus twice the signed area. The counter-clockwise square (0,0), (1,0), (1,1), (0,1) sums
// to -2, all of it from the step to (0,1): (0 - 1) * (1 + 1).
double OrientSum(const Coord* pts, int32_t n) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const Coord& p = pts[i];
    const Coord& q = pts[i == 0 ? n - 1 : i - 1];
    s += (p.x - q.x) * (p.y + q.y);
  }
  return s;
}

bool Near(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

}  // namespace

int16_t ClassifyPointsToLine(const Coord* pts, int32_t n, double a, double b, double c, bool skipFirst) {
  bool pos = false, neg = false;
  for (int32_t i = skipFirst ? 1 : 0; i < n; ++i) {
    const double v = a * pts[i].x + b * pts[i].y + c;
    if (v > kTol) pos = true;
    else if (v < -kTol) neg = true;
  }
  if (pos && neg) return 4;
  if (pos) return 1;
  if (neg) return 2;
  return 0;
}

bool OrientAndHullPolys(Coord* pts1, Coord* pts2, int32_t n1, int32_t n2, bool orient, int32_t* hullCount,
                        std::vector<Coord>* hull) {
  if (n1 < 0 || n2 < 0) return false;
  if (orient) {
    if (pts1 != nullptr && n1 > 2 && OrientSum(pts1, n1) > 0.0) std::reverse(pts1, pts1 + n1);
    if (pts2 != nullptr && n2 > 2 && OrientSum(pts2, n2) > 0.0) std::reverse(pts2, pts2 + n2);
  }
  if (pts1 == nullptr || pts2 == nullptr || hull == nullptr || n1 < 1) return false;
  hull->clear();
  Coord start = pts1[0];
  for (int32_t i = 1; i < n1; ++i)
    if (pts1[i].x < start.x) start = pts1[i];
  for (int32_t i = 0; i < n2; ++i)
    if (pts2[i].x < start.x) start = pts2[i];
  hull->push_back(start);
  // Candidates: every point of list 1, then those of list 2 but its last (the repeat of its first).
  std::vector<Coord> cands(pts1, pts1 + n1);
  if (n2 > 1) cands.insert(cands.end(), pts2, pts2 + (n2 - 1));
  const int32_t maxSteps = n1 + n2 + 1;
  for (int32_t step = 0; step < maxSteps; ++step) {
    const Coord h = hull->back();
    bool found = false;
    for (const Coord& p : cands) {
      if (std::fabs(p.y - h.y) < kTol && p.x == h.x) continue;
      // The edge just walked must not be taken straight back.
      if (hull->size() >= 2 && Near(p, (*hull)[hull->size() - 2])) continue;
      // (a, b) points to the right of the step from h to p. From (0,0) to (1,0) it is (0, -1), so
      // the point (0,1) gives -1 and lies on the left.
      double a = p.y - h.y, b = h.x - p.x;
      const double len = std::hypot(a, b);
      if (!(len > 0.0)) continue;
      a /= len;
      b /= len;
      const double c = -(a * p.x + b * p.y);
      // Code 2 needs a point clearly on the left, so points that all lie on one line yield no edge
      // and the walk fails.
      if (ClassifyPointsToLine(pts1, n1, a, b, c, true) != 2) continue;
      if (n2 > 0 && ClassifyPointsToLine(pts2, n2, a, b, c, true) != 2) continue;
      hull->push_back(p);
      found = true;
      break;
    }
    if (!found) return false;
    if (Near(hull->back(), start)) {
      if (hullCount != nullptr) *hullCount = static_cast<int32_t>(hull->size()) - 1;
      return true;
    }
  }
  return false;
}
