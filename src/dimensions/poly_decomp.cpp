#include "dimensions/poly_decomp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/polygon_cut.h"
#include "geom/polygon_orient.h"
#include "walls/wall_outline.h"

namespace {

constexpr double kSame = 0.0001;     // equal points, a point on a segment
constexpr double kZero = 0.0005;     // a cosine or sine that counts as zero
constexpr double kVertical = 1e6;    // the slope of a vertical line
constexpr int32_t kMaxRounds = 200;  // pieces taken off one contour at most
constexpr int32_t kMaxSplits = 400;  // cuts at concave corners of one polygon at most

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool Same(Coord a, Coord b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

// Corners of a closed run: n - 1 of them, indices cyclic.
int32_t Corners(const AreaPoly& p) { return static_cast<int32_t>(p.size()) - 1; }
int32_t CycNext(int32_t i, int32_t m) { return (i + 1) % m; }
int32_t CycPrev(int32_t i, int32_t m) { return (i + m - 1) % m; }
Coord At(const AreaPoly& p, int32_t i) { return p[static_cast<size_t>(i)]; }

double Perimeter(const AreaPoly& p) {
  double s = 0.0;
  for (size_t i = 0; i + 1 < p.size(); ++i) s += Dist(p[i], p[i + 1]);
  return s;
}

// The closure tolerance of a polygon: 0.0001 of its perimeter, at least 0.00001.
double ClosureTol(const AreaPoly& p) { return std::max(0.0001 * Perimeter(p), 0.00001); }

AreaPoly Closed(std::vector<Coord> ring) {
  if (!ring.empty()) ring.push_back(ring.front());
  return ring;
}

std::vector<Coord> Ring(const AreaPoly& p) {
  return p.size() < 2 ? std::vector<Coord>{} : std::vector<Coord>(p.begin(), p.end() - 1);
}

Coord Lerp(double t, Coord a, Coord b) {
  // t x a + (1 - t) x b
  Coord out;
  LerpCoord(&b, &a, t, &out);
  return out;
}

// The foot of the perpendicular from p on the line through a with slope s (perpendicular slope e).
Coord Foot(Coord p, Coord a, double s, double e) { return SlopeLinesInters(a, s, p, e); }

// The slope of the perpendicular; zero for the perpendicular of a vertical line (-1 / 1e6 would tilt
// it), vertical when the slope is below zeroSlope.
double PerpSlope(double s, double zeroSlope = 1e-6) {
  if (s >= kVertical) return 0.0;
  return std::fabs(s) < zeroSlope ? kVertical : -1.0 / s;
}

bool OnSeg(Coord p, Coord a, Coord b) { return SegDeviation(p, a, b) <= kSame; }

bool OnAnyEdge(const AreaPoly& p, Coord q) {
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if (OnSeg(q, p[i], p[i + 1])) return true;
  }
  return false;
}

bool IsInteriorCorner(const AreaPoly& p, int32_t i) {
  const int32_t m = Corners(p);
  const Coord probe = CornerProbe(At(p, i), At(p, CycPrev(i, m)), At(p, CycNext(i, m)));
  return WindingAngle(p, probe) > 0.95 * kPi;
}

bool NotOutside(const AreaPoly& p, Coord q) { return OnAnyEdge(p, q) || WindingAngle(p, q) >= 1.95 * kPi; }

// ---- Base edge ----

std::vector<bool> CrossedEdges(const AreaPoly& p) {
  const int32_t m = Corners(p);
  std::vector<bool> crossed(static_cast<size_t>(m), false);
  for (int32_t i = 0; i < m; ++i) {
    const Coord a = At(p, i), b = At(p, i + 1);
    for (int32_t h = 0; h < m && !crossed[static_cast<size_t>(i)]; ++h) {
      if (h == i || h == CycPrev(i, m) || h == CycNext(i, m)) continue;
      const Coord c = At(p, h), d = At(p, h + 1);
      const Coord x = SlopeLinesInters(a, EdgeSlope(a, b), c, EdgeSlope(c, d));
      if (OnSeg(x, a, b) && OnSeg(x, c, d) && Dist(x, a) >= kSame && Dist(x, b) >= kSame) {
        crossed[static_cast<size_t>(i)] = true;
      }
    }
  }
  return crossed;
}

int32_t ChooseBaseEdge(const AreaPoly& p) {
  const int32_t m = Corners(p);
  const std::vector<bool> crossed = CrossedEdges(p);
  auto len = [&](int32_t i) { return Dist(At(p, i), At(p, i + 1)); };
  int32_t best = -1;
  double bestLen = -1.0;
  auto consider = [&](int32_t i) {
    if (crossed[static_cast<size_t>(i)] || len(i) <= bestLen) return;
    best = i;
    bestLen = len(i);
  };
  // A right angle at one end of the edge.
  for (int32_t i = 0; i < m; ++i) {
    const Coord pi = At(p, i), pj = At(p, i + 1);
    const Coord prev = At(p, CycPrev(i, m)), next = At(p, CycNext(i + 1, m));
    const double g = CosAt(pi, pj, prev), mm = CosAt(pj, pi, next);
    if (std::fabs(g) > kZero && std::fabs(mm) > kZero) continue;
    const bool c1 = std::fabs(g) >= kZero || mm <= kZero || !IsInteriorCorner(p, (i + 1) % m) || CosAt(pi, pj, next) >= kZero;
    const bool c2 = std::fabs(mm) >= kZero || g <= kZero || !IsInteriorCorner(p, i) || CosAt(pj, pi, prev) >= kZero;
    if (c1 && c2) consider(i);
  }
  if (best >= 0) return best;
  // An edge with another edge in the same direction that it faces.
  for (int32_t o = 0; o < m; ++o) {
    const Coord a = At(p, o), b = At(p, o + 1);
    const double dirO = SafeArcTan2(b.y - a.y, b.x - a.x);
    const double s = EdgeSlope(a, b);
    const double e = PerpSlope(s, kZero);
    for (int32_t h = 0; h < m; ++h) {
      if (h == o) continue;
      const Coord c = At(p, h), d = At(p, h + 1);
      if (std::fabs(SafeArcTan2(d.y - c.y, d.x - c.x) - dirO) > kZero) continue;
      const double sh = EdgeSlope(c, d);
      const bool firstOn = OnSeg(SlopeLinesInters(a, e, c, sh), c, d);
      const bool secondOn = OnSeg(SlopeLinesInters(b, e, c, sh), c, d);
      if (!(firstOn && !secondOn)) {
        consider(o);
        break;
      }
    }
  }
  if (best >= 0) return best;
  // The longest edge that does not lean over an interior corner.
  best = 0;
  bestLen = len(0);
  for (int32_t i = 1; i < m; ++i) {
    if (crossed[static_cast<size_t>(i)] || len(i) <= bestLen) continue;
    const Coord pi = At(p, i), pj = At(p, i + 1);
    const Coord prev = At(p, CycPrev(i, m)), next = At(p, CycNext(i + 1, m));
    const bool leanEnd = CosAt(pj, pi, next) > kZero && IsInteriorCorner(p, (i + 1) % m) && CosAt(pi, pj, next) < kZero;
    const bool leanBeg = CosAt(pi, pj, prev) > kZero && IsInteriorCorner(p, i) && CosAt(pj, pi, prev) < kZero;
    if (leanEnd || leanBeg) continue;
    best = i;
    bestLen = len(i);
  }
  return best;
}

// ---- The piece on the base ----

struct SideState {
  bool acute = false;
  bool reflex = false;
  bool right = false;  // a reflex corner turning right
};

SideState CornerState(const AreaPoly& p, int32_t corner, Coord from, Coord to, Coord neighbour) {
  SideState s;
  s.acute = CosAt(from, to, neighbour) > kZero;
  if (!IsInteriorCorner(p, corner)) {
    s.acute = false;
    s.reflex = true;
    s.right = SinAt(from, to, neighbour) < 0.0;
  }
  return s;
}

// The top of a side standing square on the base at foot: where the perpendicular through foot meets
// the polygon's edges, tried in the given order; fallback when none fits.
Coord SideTop(const AreaPoly& p, Coord foot, double e, const std::vector<int32_t>& edges, const SideState& s,
              Coord b0, Coord b1, Coord fallback) {
  for (int32_t k : edges) {
    const Coord c = At(p, k), d = At(p, k + 1);
    const Coord x = SlopeLinesInters(foot, e, c, EdgeSlope(c, d));
    if (!OnSeg(x, c, d) || !NotOutside(p, Lerp(0.95, foot, x))) continue;
    if (s.reflex) {
      const double side = SinAt(b0, b1, x);
      if (s.right ? !(side < 0.0) : !(side > 0.0)) continue;
    }
    return x;
  }
  return fallback;
}

// One side of the piece at the base corner `corner` (the other base corner `other`): the start side
// walks the polygon backward from the corner, the end side (forward) walks it forward. foot is where
// the side stands on the base, top its other end.
void BaseSide(const AreaPoly& p, int32_t corner, int32_t other, bool forward, double g, double e, Coord* foot,
              Coord* top, SideState* state) {
  const int32_t m = Corners(p);
  auto step = [&](int32_t i) { return forward ? CycNext(i, m) : CycPrev(i, m); };
  const Coord from = At(p, corner), to = At(p, other);
  const int32_t nb = step(corner);  // the corner's neighbour off the base
  *state = CornerState(p, corner, from, to, At(p, nb));
  *top = At(p, nb);
  bool demoted = false;
  if (state->acute) {
    *foot = Foot(At(p, nb), from, g, e);
    // The corner is taken as not acute when the base and the polygon beyond the neighbour lie on both
    // sides of the perpendicular through the neighbour.
    if (SinAt(*foot, *top, to) * SinAt(*foot, *top, At(p, step(nb))) < 0.0) {
      state->acute = false;
      demoted = true;
    }
  }
  if (state->acute) return;
  *foot = from;
  // Edge k runs from point k to point k + 1: walking backward the first edge is the one that ends at
  // the neighbour, and the walk stops before the edge that starts at the other base corner.
  int32_t k = forward ? nb : CycPrev(nb, m);
  if (demoted) k = step(k);
  int32_t stop = forward ? CycPrev(other, m) : other;
  if (demoted) stop = forward ? CycPrev(stop, m) : CycNext(stop, m);
  std::vector<int32_t> edges;
  for (int32_t n = 0; n < m && k != stop; ++n, k = step(k)) edges.push_back(k);
  *top = SideTop(p, *foot, e, edges, *state, from, to, At(p, nb));
}

}  // namespace

// ---- Geometry ----

double SegDeviation(Coord p, Coord a, Coord b) {
  const double ab = Dist(a, b);
  double w = 1.0;
  if (ab > kSame) {
    const Coord mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
    const double e = 2.0 * Dist(p, mid) / ab;
    if (e <= 0.99) w = 100.0 + 99.0 * e - 198.0 * e * e;
  }
  return (Dist(p, b) + Dist(a, p) - ab) * w;
}

double EdgeSlope(Coord a, Coord b) {
  const double run = b.x - a.x;
  if (std::fabs(run) < 1e-6) return kVertical;
  const double s = (b.y - a.y) / run;
  return std::fabs(s) > kVertical ? kVertical : s;
}

Coord SlopeLinesInters(Coord a, double sa, Coord b, double sb) {
  if (Dist(a, b) < kSame) return a;
  if (std::fabs(sa - sb) < kSame) {
    const double far = Dist(a, b) * 1e12;
    return {far, far};
  }
  if (sa > 10000.0) return {a.x, b.y + sb * (a.x - b.x)};
  if (sb > 10000.0) return {b.x, a.y + sa * (b.x - a.x)};
  const double x = (sa * a.x - sb * b.x + b.y - a.y) / (sa - sb);
  return {x, a.y + sa * (x - a.x)};
}

double CosAt(Coord a, Coord c, Coord e) {
  const double ac = Dist(a, c), ae = Dist(a, e), ce = Dist(c, e);
  const double sum = ac + ae + ce;
  if (sum < 0.0003 || ce < sum / 30000.0) return 0.0;
  if (ac < sum / 30000.0 || ae < sum / 30000.0) return -1e-8;
  return (ac * ac + ae * ae - ce * ce) / (2.0 * ac * ae);
}

double SinAt(Coord a, Coord c, Coord e) {
  const double ac = Dist(a, c), ae = Dist(a, e), ce = Dist(c, e);
  const double sum = ac + ae + ce;
  if (sum < 0.0003 || ac < sum / 30000.0 || ae < sum / 30000.0) return 0.0;
  const Coord u{(c.x - a.x) / ac, (c.y - a.y) / ac}, v{(e.x - a.x) / ae, (e.y - a.y) / ae};
  return u.x * v.y - u.y * v.x;
}

double WindingAngle(const AreaPoly& poly, Coord p) {
  const double tol = ClosureTol(poly);
  for (size_t i = 0; i + 1 < poly.size(); ++i) {
    if (Dist(p, poly[i]) < tol) return kPi;
  }
  double sum = 0.0;
  for (size_t i = 0; i + 1 < poly.size(); ++i) {
    const double c = CosAt(p, poly[i], poly[i + 1]);
    if (c < -0.99999) return kPi;
    const double ang = std::acos(std::clamp(c, -1.0, 1.0));
    sum += SinAt(p, poly[i], poly[i + 1]) < 0.0 ? -ang : ang;
  }
  return std::fabs(sum);
}

Coord CornerProbe(Coord a, Coord c, Coord e) {
  const double o = Dist(a, c), u = Dist(a, e);
  if (o + u < 0.00001) return a;
  const double so = o / (o + u), su = u / (o + u);
  if (so < 0.001 || su < 0.001) return a;
  const double kc = 0.2 * 0.01 / (so + 0.01), ke = 0.2 * 0.01 / (su + 0.01);
  return {a.x + kc * (c.x - a.x) + ke * (e.x - a.x), a.y + kc * (c.y - a.y) + ke * (e.y - a.y)};
}

bool IsRectangle(const AreaPoly& r) {
  if (r.size() != 5) return false;
  const double d1 = Dist(r[0], r[2]), d2 = Dist(r[1], r[3]);
  const double tol = kZero * (d1 + d2);
  const double s01 = Dist(r[0], r[1]), s12 = Dist(r[1], r[2]), s23 = Dist(r[2], r[3]), s30 = Dist(r[3], r[0]);
  // Equal diagonals and equal sides 0-1 and 2-3 alone also fit an isosceles trapezoid: the other two
  // sides must agree as well.
  if (std::fabs(d1 - d2) > tol || std::fabs(s01 - s23) > tol || std::fabs(s12 - s30) > tol) return false;
  const double dMin = std::min(d1, d2);
  return s01 <= dMin && s12 <= dMin && s23 <= dMin;
}

double TurnSum(const AreaPoly& p) {
  const int32_t m = Corners(p);
  double sum = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    sum += std::asin(std::clamp(SinAt(At(p, i), At(p, CycPrev(i, m)), At(p, CycNext(i, m))), -1.0, 1.0));
  }
  return sum;
}

// ---- Steps ----

void PrunePolyPoints(AreaPoly* poly) {
  std::vector<Coord> ring = Ring(*poly);
  const double tol = ClosureTol(*poly);
  size_t i = 0;
  while (ring.size() >= 3 && i < ring.size()) {
    const size_t m = ring.size();
    const Coord p = ring[i], prev = ring[(i + m - 1) % m], next = ring[(i + 1) % m], next2 = ring[(i + 2) % m];
    if (SegDeviation(p, prev, next) <= tol) {
      // On the straight line between its neighbours.
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (SegDeviation(p, next, next2) <= tol) {
      // Out to the next point and back over this one: a spike.
      const size_t j = (i + 1) % m;
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(j));
      if (j == 0) {
        // The first point goes: this one, now the last, becomes the first.
        std::rotate(ring.begin(), ring.end() - 1, ring.end());
        i = 0;
      } else if (j < i) {
        --i;
      }
    } else {
      ++i;
    }
  }
  *poly = Closed(ring);
}

AreaPoly BuildPiece(const AreaPoly& p) {
  if (p.size() == 4 || (p.size() == 5 && IsRectangle(p))) return p;
  const int32_t m = Corners(p);
  if (m < 3) return {};
  const int32_t w = ChooseBaseEdge(p);
  const int32_t w1 = (w + 1) % m;
  const int32_t prevW = CycPrev(w, m), nextW1 = CycNext(w1, m);
  const Coord b0 = At(p, w), b1 = At(p, w1);
  const double g = EdgeSlope(b0, b1);
  const double e = PerpSlope(g);
  Coord slot[5];

  // The start side stands on the base at its begin, the end side at its end (or at the foot of an
  // acute corner's neighbour).
  SideState s0, s1;
  BaseSide(p, w, w1, false, g, e, &slot[1], &slot[0], &s0);
  BaseSide(p, w1, w, true, g, e, &slot[2], &slot[3], &s1);

  // The height: the lower side, or a corner over the base that is lower still.
  const double l0 = Dist(slot[0], slot[1]), l1 = Dist(slot[2], slot[3]);
  const bool startLower = l1 > l0;
  double limit = startLower ? l0 : l1;
  const double side0 = SinAt(slot[1], slot[2], slot[0]);
  const double sign0 = side0 < 0.0 ? -1.0 : 1.0;
  bool cornerLimits = false;
  Coord corner{0.0, 0.0};
  for (int32_t n = 0, k = CycPrev(prevW, m); n < m; ++n, k = CycPrev(k, m)) {
    if (k == prevW || k == w || k == w1) continue;
    const Coord c = At(p, k);
    if (SinAt(slot[1], slot[2], c) * sign0 < 0.0) continue;
    const Coord f = Foot(c, b0, g, e);
    if (!OnSeg(f, slot[1], slot[2]) || Dist(f, slot[1]) < kSame || Dist(f, slot[2]) < kSame) continue;
    const double d = Dist(c, f);
    if (d < limit) {
      limit = d;
      cornerLimits = true;
      corner = c;
    }
  }
  if (cornerLimits) slot[0] = corner;

  // Cutting both sides to the height.
  if (startLower || cornerLimits) {
    if (s1.acute) {
      const Coord after = At(p, nextW1);
      const Coord x = SlopeLinesInters(slot[0], g, b1, EdgeSlope(b1, after));
      slot[3] = x;
      if (OnSeg(x, b1, after)) slot[2] = Foot(x, b0, g, e);
    } else {
      slot[3] = SlopeLinesInters(slot[0], g, slot[2], e);
    }
  }
  if (!startLower || cornerLimits) {
    if (s0.acute) {
      const Coord before = At(p, prevW);
      const Coord x = SlopeLinesInters(slot[3], g, b0, EdgeSlope(before, b0));
      slot[0] = x;
      if (OnSeg(x, before, b0)) slot[1] = Foot(x, b0, g, e);
    } else {
      slot[0] = SlopeLinesInters(slot[3], g, slot[1], e);
    }
  }
  slot[4] = slot[0];
  if (Same(slot[3], slot[4])) return {slot[0], slot[1], slot[2], slot[0]};
  return {slot[0], slot[1], slot[2], slot[3], slot[0]};
}

namespace {

// Removes repeated points and the tips of zero-width spikes from a ring, until none is left.
void CleanRing(std::vector<Coord>* ring) {
  bool changed = true;
  while (changed && ring->size() >= 2) {
    changed = false;
    const size_t m = ring->size();
    for (size_t i = 0; i < m; ++i) {
      const Coord p = (*ring)[i], next = (*ring)[(i + 1) % m], prev = (*ring)[(i + m - 1) % m];
      const bool repeat = Same(p, next);
      // A tip: the way in and the way out run along one line in opposite directions.
      const bool tip = m >= 3 && (OnSeg(next, prev, p) || OnSeg(prev, p, next)) && !OnSeg(p, prev, next);
      if (repeat || tip) {
        ring->erase(ring->begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
}

// Splits a ring at every point it passes twice into rings of their own.
void SplitPinches(std::vector<Coord> ring, std::vector<std::vector<Coord>>* out) {
  for (int32_t guard = 0; guard < kMaxSplits; ++guard) {
    bool split = false;
    for (size_t i = 0; i < ring.size() && !split; ++i) {
      for (size_t j = i + 2; j < ring.size() && !split; ++j) {
        if (!Same(ring[i], ring[j]) || (i == 0 && j + 1 == ring.size())) continue;
        std::vector<Coord> loop(ring.begin() + static_cast<std::ptrdiff_t>(i), ring.begin() + static_cast<std::ptrdiff_t>(j));
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i), ring.begin() + static_cast<std::ptrdiff_t>(j));
        CleanRing(&loop);
        if (loop.size() >= 3) out->push_back(loop);
        split = true;
      }
    }
    if (!split) break;
  }
  CleanRing(&ring);
  if (ring.size() >= 3) out->push_back(ring);
}

}  // namespace

void SubtractPiece(const AreaPoly& poly, const AreaPoly& piece, std::vector<AreaPoly>* list) {
  if (piece.size() < 4 || poly.size() < 4) return;
  if (piece.size() == poly.size() && std::equal(piece.begin(), piece.end(), poly.begin(), Same)) return;
  // The piece stands on the polygon's boundary from slot 1 to slot 2; the rest of the polygon is the
  // boundary from slot 2 round to slot 1, then up the piece's start side, across its top and down its
  // end side. Where the piece's sides run along the polygon this leaves zero-width spikes, and where
  // its top touches a corner the run passes that point twice: both are taken apart afterwards.
  const Coord s1 = piece[1], s2 = piece[2];
  const int32_t m = Corners(poly);
  int32_t baseEdge = -1;
  for (int32_t k = 0; k < m && baseEdge < 0; ++k) {
    if (OnSeg(s1, At(poly, k), At(poly, k + 1)) && OnSeg(s2, At(poly, k), At(poly, k + 1))) baseEdge = k;
  }
  if (baseEdge < 0) return;
  std::vector<Coord> ring;
  ring.push_back(s2);
  for (int32_t n = 1; n <= m; ++n) ring.push_back(At(poly, (baseEdge + n) % m));
  ring.push_back(s1);
  ring.push_back(piece[0]);
  if (piece.size() == 5) ring.push_back(piece[3]);
  CleanRing(&ring);
  std::vector<std::vector<Coord>> runs;
  SplitPinches(ring, &runs);
  for (const auto& r : runs) list->push_back(Closed(r));
}

AreaPoly ExtractRemainder(std::vector<AreaPoly>* list) {
  for (size_t i = 0; i < list->size();) {
    const AreaPoly& run = (*list)[i];
    if (run.size() == 4 || (run.size() == 5 && IsRectangle(run))) {
      ++i;
      continue;
    }
    AreaPoly cur = run;
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    SplitAtReflex(&cur, list);
    if (cur.size() >= 4) return cur;
    // Nothing usable stays: the search goes on from the same place.
  }
  return {};
}

void SplitAtReflex(AreaPoly* poly, std::vector<AreaPoly>* list) {
  for (int32_t guard = 0; guard < kMaxSplits && poly->size() >= 5; ++guard) {
    const AreaPoly& p = *poly;
    const int32_t m = Corners(p);
    bool cut = false;
    for (int32_t i = 0; i < m && !cut; ++i) {
      const Coord pi = At(p, i);
      const int32_t prev = CycPrev(i, m), next = CycNext(i, m);
      // Another edge that the corner touches.
      int32_t touched = -1;
      for (int32_t k = 0; k < m && touched < 0; ++k) {
        if (k == i || k == prev) continue;
        if (OnSeg(pi, At(p, k), At(p, k + 1))) touched = k;
      }
      if (touched < 0 && IsInteriorCorner(p, i)) continue;
      int32_t edge = touched;
      Coord x = pi;
      if (touched >= 0) {
        // A pinch (a later corner at the same place) or a corner on another edge: cut there.
        x = Same(pi, At(p, touched)) ? At(p, touched) : Same(pi, At(p, touched + 1)) ? At(p, touched + 1) : pi;
      } else {
        // A concave corner: the nearest point where one of its edges, extended, meets another edge.
        double bestD = 10000.0;
        const Coord ends[2] = {At(p, prev), At(p, next)};
        for (const Coord& far : ends) {
          const double s = EdgeSlope(far, pi);
          for (int32_t k = 0; k < m; ++k) {
            if (k == i || k == prev) continue;
            const Coord c = At(p, k), d = At(p, k + 1);
            const Coord y = SlopeLinesInters(pi, s, c, EdgeSlope(c, d));
            if (!OnSeg(y, c, d) || !OnSeg(pi, y, far) || Dist(y, pi) < kSame) continue;
            if (WindingAngle(p, Lerp(0.95, pi, y)) < 1.1 * kPi) continue;
            const double dist = Dist(y, pi);
            if (dist <= bestD) {
              bestD = dist;
              edge = k;
              x = y;
            }
          }
        }
        if (edge < 0) continue;
      }
      // Two polygons along the cut from corner i to x on edge `edge`.
      std::vector<Coord> a, b;
      for (int32_t k = i;; k = CycNext(k, m)) {
        a.push_back(At(p, k));
        if (k == edge) break;
      }
      a.push_back(x);
      b.push_back(x);
      for (int32_t k = CycNext(edge, m);; k = CycNext(k, m)) {
        if (k == i) break;
        b.push_back(At(p, k));
      }
      b.push_back(pi);
      CleanRing(&a);
      CleanRing(&b);
      if (a.size() < 3 || b.size() < 3) continue;
      // The part that holds the polygon's first point goes to the list, the other stays.
      bool aHoldsFirst = false;
      for (int32_t k = i;; k = CycNext(k, m)) {
        if (k == 0) aHoldsFirst = true;
        if (k == edge) break;
      }
      AreaPoly toList = Closed(aHoldsFirst ? a : b), stays = Closed(aHoldsFirst ? b : a);
      list->push_back(toList);
      if (stays.size() == 4 || (stays.size() == 5 && IsRectangle(stays))) {
        list->push_back(stays);
        poly->clear();
      } else {
        *poly = stays;
      }
      cut = true;
    }
    if (!cut) return;
  }
}

void MakeRightTriangles(std::vector<AreaPoly>* list) {
  for (size_t r = 0; r < list->size(); ++r) {
    AreaPoly& t = (*list)[r];
    if (t.size() != 4) continue;
    int32_t right = -1;
    for (int32_t c = 0; c < 3 && right < 0; ++c) {
      if (std::fabs(CosAt(t[static_cast<size_t>(c)], t[static_cast<size_t>((c + 2) % 3)], t[static_cast<size_t>((c + 1) % 3)])) <= kZero) right = c;
    }
    if (right >= 0) {
      const int32_t s = (right + 2) % 3;
      t = {t[static_cast<size_t>(s)], t[static_cast<size_t>((s + 1) % 3)], t[static_cast<size_t>((s + 2) % 3)], t[static_cast<size_t>(s)]};
      continue;
    }
    // The foot of the altitude onto the longest side splits it into two right triangles.
    int32_t longest = 0;
    for (int32_t k = 1; k < 3; ++k) {
      if (Dist(t[static_cast<size_t>(k)], t[static_cast<size_t>(k + 1)]) > Dist(t[static_cast<size_t>(longest)], t[static_cast<size_t>(longest + 1)])) longest = k;
    }
    const Coord a = t[static_cast<size_t>(longest)], b = t[static_cast<size_t>(longest + 1)];
    const Coord v = t[static_cast<size_t>((longest + 2) % 3)];
    const double s = EdgeSlope(a, b);
    const Coord f = SlopeLinesInters(a, s, v, PerpSlope(s, kZero));
    t = {v, f, a, v};
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(r) + 1, AreaPoly{v, f, b, v});
    ++r;
  }
}

void DecomposeContour(const AreaPoly& poly, int32_t* pieceCount, std::vector<Coord>* pieces) {
  *pieceCount = 0;
  pieces->clear();
  std::vector<AreaPoly> list;
  AreaPoly cur = poly;
  bool done = false;
  for (int32_t round = 0; round < kMaxRounds; ++round) {
    if (cur.empty()) {
      done = true;
      break;
    }
    PrunePolyPoints(&cur);
    if (cur.size() < 4) {
      Beep(1);
      break;
    }
    const AreaPoly piece = BuildPiece(cur);
    if (piece.size() < 4) break;
    list.push_back(piece);
    SubtractPiece(cur, piece, &list);
    cur = ExtractRemainder(&list);
  }
  if (done) MakeRightTriangles(&list);
  for (const AreaPoly& r : list) pieces->insert(pieces->end(), r.begin(), r.end());
  *pieceCount = static_cast<int32_t>(list.size());
}

namespace {

// Decomposes one part (1-based points) and appends its pieces; false when it yields none.
bool DecomposePart(const Coord* coords1, int32_t first, int32_t last, int32_t* pieceCount, std::vector<Coord>* pieces) {
  AreaPoly part(coords1 + first, coords1 + last + 1);
  int32_t n = 0;
  std::vector<Coord> own;
  DecomposeContour(part, &n, &own);
  if (n == 0) return false;
  pieces->insert(pieces->end(), own.begin(), own.end());
  *pieceCount += n;
  return true;
}

template <typename T>
T* Block(int32_t n) {
  return reinterpret_cast<T*>(NewBlockClear(std::max(n, 1) * static_cast<int32_t>(sizeof(T))));
}

void FreePolyOut(PolyOut* p) {
  for (void* b : {static_cast<void*>(p->polyEnds), static_cast<void*>(p->contourEnds), static_cast<void*>(p->coords),
                  static_cast<void*>(p->arcs), static_cast<void*>(p->edgeMap), static_cast<void*>(p->vertexMap)}) {
    if (b != nullptr) DisposeBlock(static_cast<tb::Ptr>(b));
  }
  *p = PolyOut{};
}

// One pass of the hole cut: the parts on the kept side of the line. -1 fails the whole decomposition.
int32_t CutPass(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* points, double a, double b,
                double c, int32_t* pieceCount, std::vector<Coord>* pieces) {
  PolyOut in{};
  in.nPolys = 1;
  in.polyEnds = Block<int32_t>(2);
  in.contourEnds = Block<int32_t>(nContours + 1);
  in.coords = Block<Coord>(nPoints + 1);
  in.edgeMap = Block<int32_t>(nPoints + 1);
  in.vertexMap = Block<int32_t>(nPoints + 1);
  in.arcs = Block<PolyArc>(1);
  if (in.polyEnds == nullptr || in.contourEnds == nullptr || in.coords == nullptr || in.edgeMap == nullptr ||
      in.vertexMap == nullptr || in.arcs == nullptr) {
    FreePolyOut(&in);
    return -1;
  }
  in.polyEnds[1] = nContours;
  in.nContours = nContours;
  in.nPoints = nPoints;
  for (int32_t k = 0; k <= nContours; ++k) in.contourEnds[k] = ends[k];
  for (int32_t i = 0; i < nPoints; ++i) {
    in.coords[i + 1] = points[i];
    in.edgeMap[i + 1] = in.vertexMap[i + 1] = i + 1;
  }
  if (NormPolyOrient(nContours, in.contourEnds, nPoints, in.coords, 0, nullptr, in.edgeMap, in.vertexMap) != 0) {
    FreePolyOut(&in);
    return -1;
  }
  PolyOut out{};
  const int16_t r = SplitPolyByLine(&in, a, b, c, &out);
  if (r != kCutSomethingLeft) {
    // A refused cut hands the input back; nothing left may still hold the blocks.
    FreePolyOut(&out);
    return 0;
  }
  int32_t result = 0;
  for (int32_t k = 1; k <= out.nPolys && result == 0; ++k) {
    const int32_t c0 = out.polyEnds[k - 1], c1 = out.polyEnds[k];
    if (c1 - c0 > 1) {
      result = -1;  // the line missed a hole
    } else if (c1 - c0 < 1 || out.contourEnds[c1] <= out.contourEnds[c0]) {
      break;
    } else if (!DecomposePart(out.coords, out.contourEnds[c0] + 1, out.contourEnds[c1], pieceCount, pieces)) {
      result = -1;
    }
  }
  FreePolyOut(&out);
  return result;
}

}  // namespace

void DecomposeAreaPoly(int32_t nContours, const int32_t* ends, double a, double b, double c, int32_t nPoints,
                       const Coord* points, int32_t* pieceCount, std::vector<Coord>* pieces) {
  *pieceCount = 0;
  pieces->clear();
  if (nPoints < 4 || nContours < 1 || ends == nullptr || points == nullptr) return;
  // The contour ends are data: they must rise within the points.
  if (ends[0] != 0) return;
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] <= ends[k - 1] || ends[k] > nPoints) return;
  }
  try {
    if (nContours == 1) {
      DecomposeContour(AreaPoly(points, points + ends[1]), pieceCount, pieces);
      return;
    }
    for (int pass = 0; pass < 2; ++pass) {
      const double s = pass == 0 ? 1.0 : -1.0;
      if (CutPass(nContours, ends, nPoints, points, s * a, s * b, s * c, pieceCount, pieces) < 0) {
        *pieceCount = 0;
        pieces->clear();
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    *pieceCount = 0;
    pieces->clear();
  }
}
