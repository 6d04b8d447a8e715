// Polygon shapes shared by the decomposition tests and benchmarks: plan polygon arrays (1-based
// coordinates, contour ends starting with 0, every contour closed by repeating its first point).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geom/geom_tolerances.h"
#include "geom/geom_types.h"

namespace shapes {

struct Poly {
  std::vector<int32_t> ends{0};
  std::vector<Coord> coords{{0, 0}};
  int32_t nContours() const { return static_cast<int32_t>(ends.size()) - 1; }
  int32_t nPoints() const { return static_cast<int32_t>(coords.size()) - 1; }
  void Add(const std::vector<Coord>& c) {
    for (const Coord& p : c) coords.push_back(p);
    coords.push_back(c[0]);
    ends.push_back(nPoints());
  }
  // Contour k (0-based) without its closing repeat.
  std::vector<Coord> Contour(int32_t k) const {
    return std::vector<Coord>(coords.begin() + ends[k] + 1, coords.begin() + ends[k + 1]);
  }
};

inline double SignedArea(const std::vector<Coord>& c) {
  double a = 0.0;
  for (size_t i = 0; i < c.size(); i++) {
    const Coord& p = c[i];
    const Coord& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2.0;
}

// The area the polygon covers: the outline less its holes, whatever their orientation.
inline double CoveredArea(const Poly& p) {
  double a = std::fabs(SignedArea(p.Contour(0)));
  for (int32_t k = 1; k < p.nContours(); k++) a -= std::fabs(SignedArea(p.Contour(k)));
  return a;
}

// A star of n points whose radius waves seven times around, with a little jitter.
inline Poly WavyStar(int n, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-0.002, 0.002);
  std::vector<Coord> c;
  for (int i = 0; i < n; i++) {
    double a = kTwoPi * i / n;
    double r = 1.0 + 0.3 * std::sin(7.0 * a) + jitter(rng);
    c.push_back({r * std::cos(a), r * std::sin(a)});
  }
  Poly p;
  p.Add(c);
  return p;
}

// A spiky star: n points alternating between an inner and an outer radius, both jittered, so that
// every outer point is the tip of a needle.
inline Poly SpikyStar(int n, uint32_t seed = 3) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> inner(0.2, 0.5), outer(0.8, 1.0);
  std::vector<Coord> c;
  for (int i = 0; i < n; i++) {
    double a = kTwoPi * i / n;
    double r = i % 2 == 0 ? outer(rng) : inner(rng);
    c.push_back({r * std::cos(a), r * std::sin(a)});
  }
  Poly p;
  p.Add(c);
  return p;
}

// A regular n-gon of radius 1 about the origin.
inline Poly RegularPolygon(int n) {
  std::vector<Coord> c;
  for (int i = 0; i < n; i++) c.push_back({std::cos(kTwoPi * i / n), std::sin(kTwoPi * i / n)});
  Poly p;
  p.Add(c);
  return p;
}

// Teeth pointing up from a base strip, about n points (n / 4 teeth of varying height).
inline Poly Comb(int n) {
  int teeth = std::max(2, n / 4);
  std::vector<Coord> c = {{0, 0}, {2.0 * teeth, 0}};
  for (int t = teeth - 1; t >= 0; t--) {
    double h = 2.0 + (t * 7919 % 13) * 0.1;
    c.push_back({2.0 * t + 2, h});
    c.push_back({2.0 * t + 1.2, h});
    c.push_back({2.0 * t + 1.2, 1});
    c.push_back({2.0 * t + 0.4, 1});
  }
  c.pop_back();
  c.push_back({0, 1});
  Poly p;
  p.Add(c);
  return p;
}

// The comb turned a quarter so that its teeth point right: every tooth crosses the sweep line and
// stays open across the whole sweep.
inline Poly CombAcross(int n) {
  Poly up = Comb(n);
  std::vector<Coord> c;
  for (const Coord& q : up.Contour(0)) c.push_back({q.y, -q.x});
  Poly p;
  p.Add(c);
  return p;
}

// A square with k x k quadrilateral holes, about n points.
inline Poly Holes(int n) {
  int k = std::max(1, static_cast<int>(std::sqrt(n / 4.0)));
  Poly p;
  p.Add({{0, 0}, {3.0 * k + 1, 0}, {3.0 * k + 1, 3.0 * k + 1}, {0, 3.0 * k + 1}});
  for (int i = 0; i < k; i++) {
    for (int j = 0; j < k; j++) {
      double x = 1 + 3 * i + 0.1 * (j % 3), y = 1 + 3 * j + 0.1 * (i % 3);
      p.Add({{x, y}, {x, y + 1.7}, {x + 1.9, y + 1.6}, {x + 2, y}});
    }
  }
  return p;
}

// A square with k x k square holes whose sides share their x and y with the other holes' sides.
inline Poly SquareHoles(int n) {
  int k = std::max(1, static_cast<int>(std::sqrt(n / 4.0)));
  Poly p;
  p.Add({{0, 0}, {2.0 * k + 1, 0}, {2.0 * k + 1, 2.0 * k + 1}, {0, 2.0 * k + 1}});
  for (int i = 0; i < k; i++) {
    for (int j = 0; j < k; j++) {
      double x = 1 + 2 * i, y = 1 + 2 * j;
      p.Add({{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}});
    }
  }
  return p;
}

}  // namespace shapes
