#include "geom/poly_boolean.h"

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kMaxPoints = 4096;

double gDistTol = 0.0001;
std::vector<Coord> gPolyA, gPolyB, gWork, gNext;

double Area2(const std::vector<Coord>& p) {
  double a = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Coord& u = p[i];
    const Coord& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a;
}

// Signed distance-like side value of p against the directed edge a-b (positive on its left).
double Side(const Coord& a, const Coord& b, const Coord& p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (!(len > 0.0)) return 0.0;
  return (dx * (p.y - a.y) - dy * (p.x - a.x)) / len;
}

// Keeps the part of poly on the left of a-b (keepLeft) or on its right.
void ClipHalf(const std::vector<Coord>& poly, const Coord& a, const Coord& b, bool keepLeft, std::vector<Coord>* out) {
  out->clear();
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Coord& p = poly[i];
    const Coord& q = poly[(i + 1) % n];
    double sp = Side(a, b, p), sq = Side(a, b, q);
    if (!keepLeft) {
      sp = -sp;
      sq = -sq;
    }
    const bool pin = sp >= -gDistTol, qin = sq >= -gDistTol;
    if (pin) out->push_back(p);
    if (pin != qin && std::fabs(sp - sq) > 0.0) {
      const double t = sp / (sp - sq);
      out->push_back(Coord{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
    }
  }
  // Drop repeated points.
  std::vector<Coord> clean;
  for (const Coord& c : *out) {
    if (!clean.empty() && std::fabs(clean.back().x - c.x) < gDistTol && std::fabs(clean.back().y - c.y) < gDistTol) {
      continue;
    }
    clean.push_back(c);
  }
  while (clean.size() > 1 && std::fabs(clean.back().x - clean.front().x) < gDistTol &&
         std::fabs(clean.back().y - clean.front().y) < gDistTol) {
    clean.pop_back();
  }
  *out = clean;
}

bool Read(int32_t count, bool (*fn)(void*, int32_t, Coord*), void* ctx, std::vector<Coord>* out) {
  out->clear();
  if (fn == nullptr) return false;
  const int32_t n = count < kMaxPoints ? count : kMaxPoints;
  for (int32_t i = 0; i < n; ++i) {
    Coord c;
    if (!fn(ctx, i, &c)) break;
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    if (!out->empty() && std::fabs(out->back().x - c.x) < gDistTol && std::fabs(out->back().y - c.y) < gDistTol) continue;
    out->push_back(c);
  }
  while (out->size() > 1 && std::fabs(out->back().x - out->front().x) < gDistTol &&
         std::fabs(out->back().y - out->front().y) < gDistTol) {
    out->pop_back();
  }
  return out->size() >= 3;
}

bool BoxesApart(const Box& a, const Box& b) {
  return a.xMax < b.xMin - gDistTol || b.xMax < a.xMin - gDistTol || a.yMax < b.yMin - gDistTol ||
         b.yMax < a.yMin - gDistTol;
}

Box BoxOf(const std::vector<Coord>& p) {
  Box b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const Coord& c : p) {
    b.xMin = std::fmin(b.xMin, c.x);
    b.yMin = std::fmin(b.yMin, c.y);
    b.xMax = std::fmax(b.xMax, c.x);
    b.yMax = std::fmax(b.yMax, c.y);
  }
  return b;
}

}  // namespace

void ResetPolyBoolean(double distTol, double tol2, double tol3, int32_t value) {
  (void)tol2;
  (void)tol3;
  (void)value;
  gDistTol = distTol > 0.0 && std::isfinite(distTol) ? distTol : 0.0001;
  gPolyA.clear();
  gPolyB.clear();
}

int16_t RunPolyDifference(const BoolPolyHdr& a, const BoolPolyHdr& b, const BoolCallbacks& cb, int16_t pen) {
  if (!Read(a.count, cb.pointA, cb.ctx, &gPolyA) || !Read(b.count, cb.pointB, cb.ctx, &gPolyB)) return kBoolBadInput;
  if (BoxesApart(BoxOf(gPolyA), BoxOf(gPolyB))) return kBoolApart;
  // B counter-clockwise: its inside lies left of every edge.
  if (Area2(gPolyB) < 0.0) {
    for (size_t i = 0, j = gPolyB.size() - 1; i < j; ++i, --j) std::swap(gPolyB[i], gPolyB[j]);
  }
  const double areaA = std::fabs(Area2(gPolyA)) / 2.0;
  const double areaTol = std::fmax(gDistTol * gDistTol, areaA * 1e-9);

  // The common part first: when it is empty the polygons do not overlap.
  gWork = gPolyA;
  for (size_t j = 0; j < gPolyB.size() && gWork.size() >= 3; ++j) {
    ClipHalf(gWork, gPolyB[j], gPolyB[(j + 1) % gPolyB.size()], true, &gNext);
    gWork.swap(gNext);
  }
  const double common = gWork.size() >= 3 ? std::fabs(Area2(gWork)) / 2.0 : 0.0;
  if (common <= areaTol) return kBoolApart;
  if (common >= areaA - areaTol) return kBoolAInsideB;

  // A minus B: for edge j of B, the part of A inside the edges before j and outside edge j.
  bool bInside = true;
  for (const Coord& c : gPolyB) {
    int crossings = 0;
    for (size_t i = 0, k = gPolyA.size() - 1; i < gPolyA.size(); k = i++) {
      const Coord& p = gPolyA[i];
      const Coord& q = gPolyA[k];
      if ((p.y > c.y) != (q.y > c.y) && c.x < (q.x - p.x) * (c.y - p.y) / (q.y - p.y) + p.x) ++crossings;
    }
    if ((crossings & 1) == 0) bInside = false;
  }
  std::vector<Coord> inside = gPolyA;
  for (size_t j = 0; j < gPolyB.size() && inside.size() >= 3; ++j) {
    const Coord& e0 = gPolyB[j];
    const Coord& e1 = gPolyB[(j + 1) % gPolyB.size()];
    ClipHalf(inside, e0, e1, false, &gWork);
    if (gWork.size() >= 3 && std::fabs(Area2(gWork)) / 2.0 > areaTol) {
      for (size_t i = 0; i < gWork.size(); ++i) {
        if (cb.emitPoint != nullptr) cb.emitPoint(cb.ctx, gWork[i], i + 1 == gWork.size());
      }
      if (cb.endPoly != nullptr) cb.endPoly(cb.ctx, pen);
    }
    ClipHalf(inside, e0, e1, true, &gNext);
    inside.swap(gNext);
  }
  return bInside ? kBoolBInsideA : kBoolCut;
}

void ReleasePolyBoolean() {
  std::vector<Coord>().swap(gPolyA);
  std::vector<Coord>().swap(gPolyB);
  std::vector<Coord>().swap(gWork);
  std::vector<Coord>().swap(gNext);
}
