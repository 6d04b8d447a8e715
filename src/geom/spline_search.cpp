/*
 * Supplies the steps the spline searches share. InitSplineSearch must come first and LoadSplineSeg
 * before any evaluation or append, because results are built from the loaded segment's number. The
 * number of stored values follows from the handle's size, and after a failed append the record
 * refuses further ones.
 */
#include "geom/spline_search.h"

#include <algorithm>
#include <cmath>

#include "platform/toolbox/memory.h"

void InitSplineSearch(SplineSearch* w, Coord** points, SplineDir** dirs, double** params) {
  *w = SplineSearch{};
  w->points = points;
  w->dirs = dirs;
  w->params = params;
}

int32_t SplineSegCount(Coord** points, SplineDir** dirs, bool closed) {
  int32_t n = GetSplinePointCount(points, dirs);
  // A single closed point counts as one segment, running from the point to itself.
  if (n < 2) return closed && n == 1 ? 1 : 0;
  return closed ? n : n - 1;
}

void LoadSplineSeg(SplineSearch* w, int32_t seg) {
  int32_t n = GetSplinePointCount(w->points, w->dirs);
  w->seg = seg;
  // The modulo wraps the closing segment: with 4 points, segment 4 runs from index 3 to 0. There
  // must be at least one point.
  GetSplineSegCoeffs(w->points, w->dirs, seg - 1, seg % n, &w->c);
}

int32_t ParamCount(double** params) {
  if (params == nullptr) return 0;
  return tb::GetHandleSize(reinterpret_cast<tb::Handle>(params)) / static_cast<int32_t>(sizeof(double));
}

bool AppendParam(double** params, double value) {
  if (params == nullptr) return false;
  int32_t n = ParamCount(params);
  tb::SetHandleSize(reinterpret_cast<tb::Handle>(params), (n + 1) * static_cast<int32_t>(sizeof(double)));
  if (tb::MemError() != 0) return false;
  (*params)[n] = value;
  return true;
}

bool AppendSplineParam(SplineSearch* w, double t) {
  if (w->failed) return false;
  if (!AppendParam(w->params, (w->seg - 1) + t)) {
    w->failed = true;
    return false;
  }
  w->count++;
  return true;
}

void TruncateParams(double** params, int32_t n) {
  if (params == nullptr) return;
  tb::SetHandleSize(reinterpret_cast<tb::Handle>(params), n * static_cast<int32_t>(sizeof(double)));
}

void SortParams(double** params, int32_t from, int32_t to) {
  if (params == nullptr || to - from < 2) return;
  std::sort(*params + from, *params + to);
}

bool SecantSearch(SplineFunc g, SplineSearch* w, double t0, double t1, double g0, double g1,
                  bool useLast, double* root) {
  // Nearly equal values would make the divisor below vanish.
  if (std::fabs(g1 - g0) < 1e-12) {
    *root = (t0 + t1) / 2.0;
    return true;
  }
  double t = t0;
  for (int step = 0; step < 9594; step++) {
    // Values -1 at 0 and 3 at 1 put the estimate at 0.25.
    t = t0 - g0 * (t1 - t0) / (g1 - g0);
    double gt = g(w, t);
    if (std::fabs(gt) < 0.0001 || std::fabs(t1 - t0) < 1e-6) {
      *root = t;
      return true;
    }
    // Replacing the end of equal sign keeps the crossing inside the bracket.
    if (g0 * gt >= 0.0) {
      t0 = t;
      g0 = gt;
    } else {
      t1 = t;
      g1 = gt;
    }
  }
  *root = t;
  return useLast;
}
