#include "plandraw/line_markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/plan_db.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "geom/spline_intersections.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr double kMinLen = 0.0001;

Coord Add(Coord a, Coord b) { return Coord{a.x + b.x, a.y + b.y}; }
Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
Coord Scale(Coord a, double f) { return Coord{a.x * f, a.y * f}; }
double Len(Coord a) { return std::hypot(a.x, a.y); }
Coord Unit(Coord a) {
  const double l = Len(a);
  return l > 0.0 ? Coord{a.x / l, a.y / l} : Coord{1.0, 0.0};
}

// The types whose base is found on the curve (arcs and splines): the cut-back types and the
// arrowheads.
bool BaseOnCurve(uint8_t type) {
  switch (type) {
    case 20: case 22: case 24: case 25: case 26: case 28: case 29: case 30:
    case 32: case 33: case 34: case 36: case 37: case 38: case 41:
      return true;
    default:
      return false;
  }
}

// A marker that is not there: no shortening, the base at the tip.
void NoMarker(MarkerGeom* g, Coord tip, Coord dir) {
  g->dir = dir;
  g->shorten = 0.0;
  g->length = 0.0;
  g->base = tip;
}

// Turns pt about c by ang (radians, counter-clockwise).
Coord TurnAbout(Coord pt, Coord c, double ang) {
  const double s = std::sin(ang), co = std::cos(ang);
  const Coord v = Sub(pt, c);
  return Coord{c.x + v.x * co - v.y * s, c.y + v.x * s + v.y * co};
}

// The angle from a to b about c in degrees, counter-clockwise, in (0, 360].
double SweepDeg(Coord c, Coord a, Coord b) {
  double d = (CalcAng(&c, &b) - CalcAng(&c, &a)) * 180.0 / kPi;
  while (d <= 0.0) d += 360.0;
  return d;
}

}  // namespace

MarkerDesc ArrowEndDesc(const Arrow& arrow, int16_t end) {
  const ArrowEnd& e = end == 1 ? arrow.end1 : arrow.end2;
  MarkerDesc d{};
  d.pen = e.kind;
  d.type = e.bytes1[0];
  d.size = std::isfinite(e.vals[0]) ? e.vals[0] : 0.0;
  return d;
}

bool HasEndMarker(const Arrow& arrow, int16_t end) {
  const int8_t ends = arrow.head.state;
  if (end == 1 && ends != 1 && ends != 3) return false;
  if (end == 2 && ends != 2 && ends != 3) return false;
  return ArrowEndDesc(arrow, end).pen > 0;
}

double MarkerFactor(uint8_t type) {
  static constexpr double kArrowFactors[4] = {1.866025, 0.866025, 0.5, 0.288675};
  if (type >= 23 && type <= 38) return kArrowFactors[(type - 23) / 4];
  switch (type) {
    case 20: case 21: case 22: case 40: case 41:
      return 0.5;
    default:
      return 0.0;
  }
}

bool MarkerCutsBack(uint8_t type) {
  switch (type) {
    case 20: case 22: case 25: case 26: case 29: case 30: case 33: case 34: case 37: case 38: case 41:
      return true;
    default:
      return false;
  }
}

void MarkerLength(const MarkerDesc& desc, MarkerGeom* geom) {
  if (desc.type < 20 || desc.type > 41) return;
  geom->length = desc.size * CurDrawScale().factor;
  geom->shorten = geom->length * MarkerFactor(desc.type);
}

void MarkerBase(const MarkerDesc& desc, MarkerGeom* geom, Coord tip) {
  geom->base = MarkerCutsBack(desc.type) ? Add(tip, Scale(geom->dir, geom->shorten)) : tip;
}

bool LineMarkers(const Arrow& arrow, MarkerGeom* begGeom, Coord begin, Coord end, MarkerGeom* endGeom) {
  const Coord v = Sub(end, begin);
  const double len = Len(v);
  if (!(len >= kMinLen)) return false;
  const Coord dir = Scale(v, 1.0 / len);
  const bool hasBeg = HasEndMarker(arrow, 1), hasEnd = HasEndMarker(arrow, 2);
  NoMarker(begGeom, begin, dir);
  NoMarker(endGeom, end, Scale(dir, -1.0));
  if (hasBeg) {
    const MarkerDesc d = ArrowEndDesc(arrow, 1);
    MarkerLength(d, begGeom);
    MarkerBase(d, begGeom, begin);
  }
  if (hasEnd) {
    const MarkerDesc d = ArrowEndDesc(arrow, 2);
    MarkerLength(d, endGeom);
    MarkerBase(d, endGeom, end);
  }
  if (len < begGeom->shorten + endGeom->shorten) {
    // The markers do not fit: they point outward and the line keeps its length.
    if (hasBeg) {
      begGeom->dir = Scale(begGeom->dir, -1.0);
      begGeom->base = begin;
    }
    if (hasEnd) {
      endGeom->dir = Scale(endGeom->dir, -1.0);
      endGeom->base = end;
    }
  }
  return true;
}

bool ArcMarkers(const Arrow& arrow, const Arc& arc, MarkerGeom* begGeom, MarkerGeom* endGeom) {
  const Coord c = arc.centre;
  const double r = DistCoord(&c, &arc.beg);
  if (!(r >= kMinLen)) return false;
  // Tangents into the arc: counter-clockwise at the begin, clockwise at the end.
  const Coord rb = Scale(Sub(arc.beg, c), 1.0 / r);
  const double re = DistCoord(&c, &arc.end);
  const Coord ru = re > 0.0 ? Scale(Sub(arc.end, c), 1.0 / re) : rb;
  const Coord tanBeg{-rb.y, rb.x};
  const Coord tanEnd{ru.y, -ru.x};
  const bool hasBeg = HasEndMarker(arrow, 1), hasEnd = HasEndMarker(arrow, 2);
  NoMarker(begGeom, arc.beg, tanBeg);
  NoMarker(endGeom, arc.end, tanEnd);
  bool overlap = false;
  auto place = [&](int16_t end, MarkerGeom* g, Coord tip, Coord tangent, double turnSense) {
    const MarkerDesc d = ArrowEndDesc(arrow, end);
    MarkerLength(d, g);
    g->dir = tangent;
    if (g->shorten >= r) overlap = true;
    if (BaseOnCurve(d.type) && g->shorten < r) {
      const double ang = 2.0 * SafeArcSin(g->shorten / (2.0 * r));
      const Coord onArc = TurnAbout(tip, c, turnSense * ang);
      if (g->shorten > 0.0) g->dir = Unit(Sub(onArc, tip));
      g->base = MarkerCutsBack(d.type) ? onArc : tip;
    } else {
      g->base = tip;
    }
  };
  if (hasBeg) place(1, begGeom, arc.beg, tanBeg, 1.0);
  if (hasEnd) place(2, endGeom, arc.end, tanEnd, -1.0);
  if (!overlap && (hasBeg || hasEnd)) {
    overlap = SweepDeg(c, begGeom->base, endGeom->base) > SweepDeg(c, arc.beg, arc.end);
  }
  if (overlap) {
    // The bases cross: both markers lie on the tangents of the whole arc, pointing outward.
    if (hasBeg) {
      begGeom->dir = Scale(tanBeg, -1.0);
      begGeom->base = arc.beg;
    }
    if (hasEnd) {
      endGeom->dir = Scale(tanEnd, -1.0);
      endGeom->base = arc.end;
    }
  }
  return true;
}

void SplineMarkers(const Arrow& arrow, MarkerGeom* begGeom, MarkerGeom* endGeom, Coord** points,
                   SplineDir** dirs, double* t0, double* t1) {
  if (points == nullptr || dirs == nullptr || t0 == nullptr || t1 == nullptr) return;
  const double tb = *t0, te = *t1;
  Coord tip0{}, tip1{}, tan0{}, tan1{};
  EvalSplineCoord(points, dirs, &tip0, tb);
  EvalSplineCoord(points, dirs, &tip1, te);
  EvalSplineTangent(points, dirs, &tan0, tb, false, true);
  EvalSplineTangent(points, dirs, &tan1, te, true, true);
  tan1 = Scale(tan1, -1.0);  // into the element at its end
  NoMarker(begGeom, tip0, tan0);
  NoMarker(endGeom, tip1, tan1);
  double nt0 = tb, nt1 = te;
  auto place = [&](int16_t end, MarkerGeom* g, Coord tip, bool first, double* trim) {
    const MarkerDesc d = ArrowEndDesc(arrow, end);
    MarkerLength(d, g);
    g->base = tip;
    if (!BaseOnCurve(d.type) || !(g->shorten > 0.0)) return;
    double** params = reinterpret_cast<double**>(tb::NewHandle(0));
    if (params == nullptr) return;
    const Circle circle{tip, g->shorten};
    const int32_t n = SplineCircleInters(points, dirs, false, &circle, params);
    const int32_t have = static_cast<int32_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(params)) / sizeof(double));
    bool found = false;
    double best = 0.0;
    for (int32_t i = 0; i < std::min(n, have); ++i) {
      const double t = (*params)[i];
      if (!(t >= tb && t <= te)) continue;
      if (!found || (first ? t < best : t > best)) best = t;
      found = true;
    }
    tb::DisposeHandle(reinterpret_cast<tb::Handle>(params));
    if (!found) return;
    Coord at{};
    EvalSplineCoord(points, dirs, &at, best);
    g->dir = Unit(Sub(at, tip));
    if (MarkerCutsBack(d.type)) {
      g->base = at;
      *trim = best;
    }
  };
  const bool hasBeg = HasEndMarker(arrow, 1), hasEnd = HasEndMarker(arrow, 2);
  if (hasBeg) place(1, begGeom, tip0, true, &nt0);
  if (hasEnd) place(2, endGeom, tip1, false, &nt1);
  if (nt0 >= nt1 && (nt0 != tb || nt1 != te)) {
    // The two bases cross: the markers point outward and the spline is drawn whole.
    if (hasBeg) {
      begGeom->dir = Scale(tan0, -1.0);
      begGeom->base = tip0;
    }
    if (hasEnd) {
      endGeom->dir = Scale(tan1, -1.0);
      endGeom->base = tip1;
    }
    return;
  }
  *t0 = nt0;
  *t1 = nt1;
}
