// The faceting of a curved wall's plan, shared by its bodies and its regions: points on the arc at
// an arc length and an offset across the wall, the corners and normals of its facets, and a row
// end's point on the chord of its end facet.
#pragma once

#include <cmath>
#include <cstdint>

#include "geom/faceted_arcs.h"

namespace wall3d_arc {

constexpr double kTol = 0.00001;
constexpr int32_t kMaxResolution = 16384;

struct P2 {
  double x, y;
};

// The faceting of one piece: radius, facet step and the half-step tangent.
struct Arc {
  double R, alpha, T;
  int32_t resolution;
  int64_t Facet(double s) const {
    double x, y;
    return CalcArcSegCount(&x, &y, s, 0, R, alpha, true);
  }
  P2 Exact(double s, double y) const {
    P2 p;
    ArcPoint(&p.x, &p.y, s, y, R);
    return p;
  }
  P2 Corner(int64_t k, double y) const {
    P2 p;
    FacetCorner(k, &p.x, &p.y, y, R, alpha);
    return p;
  }
  P2 FacetPoint(double s, double y) const {
    P2 p;
    CalcArcSegCount(&p.x, &p.y, s, y, R, alpha, false);
    return p;
  }
  P2 FacetNormal(int64_t k) const {
    const double th = static_cast<double>(k) * alpha;
    return P2{std::sin(th), -std::cos(th)};
  }
};

// The resolution within 3 .. kMaxResolution.
int32_t ClampResolution(int32_t resolution);

// Where the radial line from the centre through p meets the chord a-b; the chord's exact end
// point when the lines cannot be intersected (a line shorter than 0.00001 or the two parallel).
P2 OntoChord(const Arc& arc, P2 p, P2 a, P2 b, P2 exact);

// The plan point of a row's end at arc length s on the face at offset y whose ends are sStart, sEnd.
P2 RowEndPoint(const Arc& arc, double s, double y, double sStart, double sEnd);

// Outward plan normal of a facet running from a to b (the centre to its left), or fallback when the
// facet has no length.
P2 ChordNormal(P2 a, P2 b, P2 fallback);

}  // namespace wall3d_arc
