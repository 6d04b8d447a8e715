// Polygons in the engine's form for the polygon tests: contours to vertices, the accessor, an output
// sink that collects result polygons, and random polygons with holes on an integer grid.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geom/geom_types.h"
#include "geom/poly_ops.h"
#include "geom/poly_tests.h"
#include "geom/poly_types.h"

namespace poly_support {

struct Poly {
  std::vector<PolyVertex> v;
  PolyDesc d{};
};

inline const PolyVertex* VertexOf(void* ctx, int32_t i) {
  auto* p = static_cast<Poly*>(ctx);
  if (i < 0 || i >= static_cast<int32_t>(p->v.size())) return nullptr;
  return &p->v[static_cast<size_t>(i)];
}

inline PolySource Src(Poly& p) { return PolySource{&p.d, VertexOf, &p}; }

// The first contour is the outline, the others holes (flag bit 0 on their first vertex).
inline Poly MakePoly(const std::vector<std::vector<Coord>>& contours, bool holeFlags = true) {
  Poly p;
  for (size_t c = 0; c < contours.size(); ++c) {
    for (size_t k = 0; k < contours[c].size(); ++k) {
      PolyVertex v{};
      v.x = contours[c][k].x;
      v.y = contours[c][k].y;
      v.invLen = -1.0;
      v.value = static_cast<float>(c * 100 + k);
      if (holeFlags && c > 0 && k == 0) v.flags |= kPolyVertHoleStart;
      if (k + 1 == contours[c].size()) v.flags |= kPolyVertContourEnd;
      p.v.push_back(v);
    }
  }
  p.d.first = 0;
  p.d.last = static_cast<int32_t>(p.v.size()) - 1;
  DescBox(&p.d, VertexOf, &p);
  return p;
}

inline std::vector<Coord> Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline std::vector<Coord> Reversed(std::vector<Coord> c) {
  std::vector<Coord> r(c.rbegin(), c.rend());
  return r;
}

struct Results {
  std::vector<Poly> polys;
  Poly cur;
  int32_t vertexCalls = 0;
  int32_t stopAfter = -1;  // vertexOut answers 7 at this call (0-based)
};

inline int16_t CollectVertex(void* ctx, int32_t* slot, const PolyWorkVertex* w) {
  auto* r = static_cast<Results*>(ctx);
  if (r->stopAfter >= 0 && r->vertexCalls++ == r->stopAfter) return 7;
  PolyVertex v{w->flags, w->spare, w->value, w->x, w->y, w->invLen, 0.0};
  r->cur.v.push_back(v);
  *slot = static_cast<int32_t>(r->cur.v.size()) - 1;
  return 0;
}

inline int16_t CollectPoly(void* ctx, PolyDesc* d, const PolyDesc*) {
  auto* r = static_cast<Results*>(ctx);
  r->cur.d = *d;
  r->polys.push_back(r->cur);
  r->cur = Poly{};
  return 0;
}

inline PolySink Sink(Results& r) { return PolySink{CollectVertex, &r, CollectPoly, &r}; }

inline double Area(Poly& p) {
  PolySource s = Src(p);
  return PolyArea(s, nullptr) / 2.0;
}

inline double Area(Results& r) {
  double a = 0.0;
  for (Poly& p : r.polys) a += Area(p);
  return a;
}

// 0 inside one of the result polygons, 2 on a boundary, 1 outside all.
inline int16_t Where(Results& r, Coord pt) {
  int16_t best = 1;
  for (Poly& p : r.polys) {
    const int16_t w = PointInPolygon(Src(p), pt, false);
    if (w == 0) return 0;
    if (w == 2) best = 2;
  }
  return best;
}

inline int32_t ContourCount(const Poly& p) {
  int32_t n = 0;
  for (const PolyVertex& v : p.v) n += (v.flags & kPolyVertContourEnd) != 0 ? 1 : 0;
  return n;
}

// Exact orientation on integer coordinates.
inline int64_t Orient(Coord a, Coord b, Coord c) {
  const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

inline bool OnSegment(Coord a, Coord b, Coord p) {
  return Orient(a, b, p) == 0 && std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) &&
         std::fmin(a.y, b.y) <= p.y && p.y <= std::fmax(a.y, b.y);
}

inline bool SegmentsMeet(Coord a, Coord b, Coord c, Coord d) {
  const int64_t o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

// A ring whose non-adjacent edges do not meet and whose adjacent edges meet only at their vertex.
inline bool SimpleRing(const std::vector<Coord>& r) {
  const size_t n = r.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i) {
    const Coord a = r[i], b = r[(i + 1) % n];
    if (a.x == b.x && a.y == b.y) return false;
    for (size_t j = i + 1; j < n; ++j) {
      const Coord c = r[j], d = r[(j + 1) % n];
      if (j == i + 1 || (i == 0 && j == n - 1)) {
        // Adjacent: only the shared vertex.
        const Coord shared = j == i + 1 ? b : a;
        const Coord other = j == i + 1 ? d : c;
        const Coord mine = j == i + 1 ? a : b;
        if (Orient(mine, shared, other) == 0 &&
            ((other.x - shared.x) * (mine.x - shared.x) + (other.y - shared.y) * (mine.y - shared.y)) > 0) {
          return false;
        }
        continue;
      }
      if (SegmentsMeet(a, b, c, d)) return false;
    }
  }
  return true;
}

// A star-shaped ring about the centre on the integer grid, simple.
inline std::vector<Coord> RandomStar(std::mt19937& rng, Coord centre, double rMin, double rMax, int points) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int tries = 0; tries < 100; ++tries) {
    std::vector<Coord> r;
    const double phase = u(rng) * 6.283185307179586;
    for (int k = 0; k < points; ++k) {
      const double ang = phase + 6.283185307179586 * (k + 0.8 * u(rng)) / points;
      const double rad = rMin + (rMax - rMin) * u(rng);
      r.push_back(Coord{std::round(centre.x + rad * std::cos(ang)), std::round(centre.y + rad * std::sin(ang))});
    }
    double a2 = 0.0;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) a2 += r[j].x * r[i].y - r[i].x * r[j].y;
    if (SimpleRing(r) && a2 > 0.0) return r;
  }
  return Rect(centre.x - 1, centre.y - 1, centre.x + 1, centre.y + 1);
}

// A polygon with 0 to 2 holes on the grid 0..size: each hole a small clockwise ring well inside.
inline std::vector<std::vector<Coord>> RandomPolygon(std::mt19937& rng, double size) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double s = size / 20.0;
  const Coord c{std::round((6 + 8 * u(rng)) * s), std::round((6 + 8 * u(rng)) * s)};
  const int points = 4 + static_cast<int>(u(rng) * 7);
  std::vector<std::vector<Coord>> poly{RandomStar(rng, c, 4 * s, 6 * s, points)};
  const int holes = static_cast<int>(u(rng) * 3);
  for (int h = 0; h < holes; ++h) {
    // Holes about points near the centre, kept apart from each other and the outline.
    const Coord hc{c.x + (h == 0 ? -2.0 : 2.0), c.y};
    std::vector<Coord> ring = {{hc.x - 1, hc.y - 1}, {hc.x - 1, hc.y + 1}, {hc.x + 1, hc.y}};
    if (u(rng) < 0.5) ring = {{hc.x - 1, hc.y - 1}, {hc.x - 1, hc.y + 1}, {hc.x + 1, hc.y + 1}, {hc.x + 1, hc.y - 1}};
    bool ok = true;
    for (size_t i = 0; i < ring.size() && ok; ++i) {
      for (size_t j = 0; j < poly[0].size() && ok; ++j) {
        ok = !SegmentsMeet(ring[i], ring[(i + 1) % ring.size()], poly[0][j], poly[0][(j + 1) % poly[0].size()]);
      }
    }
    // Inside the outline: a ray from the hole's first point crosses it an odd number of times.
    bool inside = false;
    const Coord p = ring[0];
    for (size_t i = 0, j = poly[0].size() - 1; i < poly[0].size(); j = i++) {
      const Coord& a = poly[0][j];
      const Coord& b = poly[0][i];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    if (ok && inside) poly.push_back(ring);
  }
  return poly;
}

}  // namespace poly_support
