// Arc edges and splines in handles for the geometry tests.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "geom/elem_edge.h"
#include "geom/splines.h"
#include "platform/toolbox/memory.h"

// The arc about centre from angle a1 to angle a2, clockwise when cw is set.
inline ElemEdge ArcEdge(Coord centre, double radius, double a1, double a2, bool cw) {
  ElemEdge e;
  std::memset(&e, 0, sizeof e);
  e.centre = centre;
  e.radius = radius;
  e.begAng = a1;
  e.endAng = a2;
  e.begPt = {centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)};
  e.endPt = {centre.x + radius * std::cos(a2), centre.y + radius * std::sin(a2)};
  e.clockwise = cw ? 1 : 0;
  return e;
}

struct TestSpline {
  Coord** points = nullptr;
  SplineDir** dirs = nullptr;

  TestSpline(const std::vector<Coord>& pts, const std::vector<SplineDir>& ds) {
    points = reinterpret_cast<Coord**>(tb::NewHandle(static_cast<int32_t>(pts.size() * sizeof(Coord))));
    dirs = reinterpret_cast<SplineDir**>(tb::NewHandle(static_cast<int32_t>(ds.size() * sizeof(SplineDir))));
    for (size_t i = 0; i < pts.size(); i++) (*points)[i] = pts[i];
    for (size_t i = 0; i < ds.size(); i++) (*dirs)[i] = ds[i];
  }
  // Smooth directions computed by the solver.
  static TestSpline Smooth(const std::vector<Coord>& pts, bool closed) {
    std::vector<SplineDir> ds(pts.size(), SplineDir{0, 0, 0});
    CalcSplineDirs(pts.data(), ds.data(), static_cast<int32_t>(pts.size()), closed);
    return TestSpline(pts, ds);
  }
  // A straight spline: one handle direction per point cannot turn a corner, so only the ends carry
  // handles (a third of their chord, along it); a two-point spline then runs uniformly.
  static TestSpline Polyline(const std::vector<Coord>& pts) {
    std::vector<SplineDir> ds(pts.size(), SplineDir{0, 0, 0});
    size_t n = pts.size();
    if (n >= 2) {
      double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y;
      ds[0] = {0.0, std::hypot(dx, dy) / 3.0, std::atan2(dy, dx)};
      dx = pts[n - 1].x - pts[n - 2].x;
      dy = pts[n - 1].y - pts[n - 2].y;
      ds[n - 1].lenPrev = std::hypot(dx, dy) / 3.0;
      ds[n - 1].dirAng = std::atan2(dy, dx);
    }
    return TestSpline(pts, ds);
  }
  TestSpline(TestSpline&& o) noexcept : points(o.points), dirs(o.dirs) {
    o.points = nullptr;
    o.dirs = nullptr;
  }
  TestSpline(const TestSpline&) = delete;
  TestSpline& operator=(const TestSpline&) = delete;
  ~TestSpline() {
    if (points != nullptr) tb::DisposeHandle(reinterpret_cast<tb::Handle>(points));
    if (dirs != nullptr) tb::DisposeHandle(reinterpret_cast<tb::Handle>(dirs));
  }
  Coord At(double t) const {
    Coord p;
    return EvalSplineCoord(points, dirs, &p, t);
  }
};

// A handle of doubles for the results.
struct Params {
  double** h = reinterpret_cast<double**>(tb::NewHandle(0));
  ~Params() { tb::DisposeHandle(reinterpret_cast<tb::Handle>(h)); }
  int32_t Count() const { return tb::GetHandleSize(reinterpret_cast<tb::Handle>(h)) / 8; }
  double operator[](int32_t i) const { return (*h)[i]; }
};
