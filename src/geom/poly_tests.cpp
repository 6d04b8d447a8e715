#include "geom/poly_tests.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "geom/poly_ops.h"

namespace {

// Walks the vertices first..last calling fn(vertex, contourIndex, isContourEnd); stops at a nil
// vertex or when fn answers false.
template <typename Fn>
void WalkVertices(const PolySource& poly, Fn fn, bool withZ = false) {
  if (poly.desc == nullptr || poly.vertexAt == nullptr) return;
  int32_t contour = 0;
  for (int32_t i = poly.desc->first; i <= poly.desc->last; ++i) {
    const PolyVertex* v = poly.vertexAt(poly.ctx, i);
    if (v == nullptr) return;
    const bool end = (v->flags & kPolyVertContourEnd) != 0 || i == poly.desc->last;
    if (!fn(withZ ? *v : PolyVertexHead(v), contour, end)) return;
    if (end) ++contour;
    if (i == INT32_MAX) return;
  }
}

}  // namespace

int16_t PointInPolygon(const PolySource& poly, Coord pt, bool outerOnly) {
  const double eps = PolyEps();
  const PolyDesc* d = poly.desc;
  if (d == nullptr) return 1;
  if (pt.x < d->xMin - eps || pt.x > d->xMax + eps || pt.y < d->yMin - eps || pt.y > d->yMax + eps) return 1;
  int32_t crossings = 0;
  int16_t result = -1;
  bool haveFirst = false;
  PolyVertex first{}, prev{};
  // One edge prev -> cur; sets result to 2 when the point lies on it.
  auto edge = [&](const PolyVertex& a, const PolyVertex& b) {
    const double dy1 = pt.y - a.y, dy2 = pt.y - b.y;
    if ((dy1 < -eps && dy2 < -eps) || (dy1 > eps && dy2 > eps)) return;
    if (std::fabs(dy1) < eps && std::fabs(pt.x - a.x) < eps) {
      result = 2;
      return;
    }
    if (std::fabs(dy2) < eps && std::fabs(pt.x - b.x) < eps) {
      result = 2;
      return;
    }
    if (std::fabs(dy1) < eps && std::fabs(dy2) < eps) {
      if (pt.x >= std::fmin(a.x, b.x) - eps && pt.x <= std::fmax(a.x, b.x) + eps) result = 2;
      return;
    }
    const double xi = a.x + (pt.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (std::fabs(xi - pt.x) < eps) {
      result = 2;
      return;
    }
    // A vertex exactly at the point's height belongs to the side below, so that two edges touching
    // the ray without crossing it count twice or not at all.
    if ((a.y > pt.y) != (b.y > pt.y) && xi > pt.x) ++crossings;
  };
  WalkVertices(poly, [&](const PolyVertex& v, int32_t contour, bool end) {
    if (outerOnly && contour > 0) return false;
    if (!haveFirst) {
      first = v;
      haveFirst = true;
    } else {
      edge(prev, v);
    }
    prev = v;
    if (end && result < 0) {
      edge(v, first);
      haveFirst = false;
    }
    return result < 0;
  });
  if (result >= 0) return result;
  return (crossings & 1) != 0 ? 0 : 1;
}

double PolyArea(const PolySource& poly, double* holes) {
  double outer = 0.0, holeSum = 0.0, sum = 0.0;
  bool haveFirst = false;
  PolyVertex first{}, prev{};
  WalkVertices(poly, [&](const PolyVertex& v, int32_t contour, bool end) {
    if (!haveFirst) {
      first = v;
      haveFirst = true;
      sum = 0.0;
    } else {
      sum += (v.x - prev.x) * (prev.y + v.y);
    }
    prev = v;
    if (end) {
      sum += (first.x - v.x) * (v.y + first.y);
      if (contour == 0) outer = -sum;
      else holeSum += sum;
      haveFirst = false;
    }
    return true;
  });
  double result = outer - holeSum;
  if (poly.desc != nullptr && (poly.desc->flags & kPolyDescReversed) != 0) {
    result = -result;
    holeSum = -holeSum;
  }
  if (holes != nullptr) *holes = holeSum;
  return result;
}

int16_t PolyPlaneSide(const PolySource& poly, double a, double b, double c, double d) {
  const double eps = PolyEps();
  bool below = false, above = false;
  WalkVertices(poly, [&](const PolyVertex& v, int32_t contour, bool) {
    if (contour > 0) return false;
    const double s = a * v.x + b * v.y + c * v.z - d;
    if (s < -eps) below = true;
    else if (s > eps) above = true;
    return !(below && above);
  }, true);
  if (below && above) return 4;
  if (above) return 1;
  if (below) return 2;
  return 3;
}

namespace {

// One part of a plane split: its vertices, the open contour and whether its outline survived.
struct SplitPart {
  DynArr* arr;
  int32_t contourStart;  // index of the open contour's first vertex in arr
  bool outerKept;
  bool outerDone;
  bool failed;
  double sign;           // -1 below, +1 above
};

PolyVertex* PartVertex(const SplitPart& p, int32_t i) {
  return reinterpret_cast<PolyVertex*>(DynArrItemPtr(p.arr, i));
}

void PartAppend(SplitPart* p, const PolyVertex& v) {
  if (p->arr == nullptr || p->failed) return;
  if (p->outerDone && !p->outerKept) return;
  const int32_t n = p->arr->count + 1;
  if (n >= p->arr->capacity) {
    const int32_t want = p->arr->capacity * 2 + 8;
    if (SetDynArrSize(p->arr, -1, want) != 0) {
      p->failed = true;
      return;
    }
  }
  if (AddDynArrItems(p->arr, 1) < 0) {
    p->failed = true;
    return;
  }
  std::memcpy(PartVertex(*p, n), &v, sizeof v);
}

// Closes the part's open contour: one of fewer than 3 vertices, or with no vertex farther than eps
// from the plane on its side, is dropped.
void PartClose(SplitPart* p, double a, double b, double c, double d, bool isOuter) {
  if (p->arr == nullptr || p->failed) return;
  if (p->outerDone && !p->outerKept) return;
  const int32_t first = p->contourStart, last = p->arr->count;
  bool keep = last - first + 1 >= 3;
  if (keep) {
    bool far = false;
    for (int32_t i = first; i <= last && !far; ++i) {
      const PolyVertex* v = PartVertex(*p, i);
      const double s = a * v->x + b * v->y + c * v->z - d;
      far = s * p->sign > PolyEps();
    }
    keep = far;
  }
  if (!keep) {
    p->arr->count = first - 1;
  } else {
    PolyVertex* lv = PartVertex(*p, last);
    lv->flags |= kPolyVertContourEnd;
    const PolyVertex* fv = PartVertex(*p, first);
    const double sl = a * lv->x + b * lv->y + c * lv->z - d, sf = a * fv->x + b * fv->y + c * fv->z - d;
    if (sl == 0.0 && sf == 0.0) lv->flags |= kPolyVertOnPlane;
    if (!isOuter) PartVertex(*p, first)->flags |= kPolyVertHoleStart;
  }
  if (isOuter) {
    p->outerDone = true;
    p->outerKept = keep;
    if (!keep) p->arr->count = 0;
  }
  p->contourStart = p->arr->count + 1;
}

// The point where the edge v0 -> v1 meets the plane; s0 and s1 have strictly opposite signs.
PolyVertex PlaneCrossing(const PolyVertex& v0, const PolyVertex& v1, double s0, double s1, double a, double b,
                         double c, double d) {
  PolyVertex r = v0;
  r.flags = static_cast<int16_t>(v0.flags & ~(kPolyVertHoleStart | kPolyVertContourEnd | kPolyVertOnPlane));
  r.invLen = -1.0;
  const double t = s0 / (s0 - s1);
  r.x = v0.x + t * (v1.x - v0.x);
  r.y = v0.y + t * (v1.y - v0.y);
  if (std::fabs(c) >= 1e-10) {
    r.z = (d - b * r.y - a * r.x) / c;
  } else {
    r.z = v0.z + t * (v1.z - v0.z);
  }
  return r;
}

}  // namespace

int16_t SplitPolyByPlane(const PolySource& poly, double a, double b, double c, double d, PolyDesc* belowDesc,
                         DynArr* belowVerts, PolyDesc* aboveDesc, DynArr* aboveVerts, int16_t* code) {
  for (DynArr* arr : {belowVerts, aboveVerts}) {
    if (arr == nullptr) continue;
    if (arr->hdl == nullptr) {
      if (InitDynArr(arr, 50, sizeof(PolyVertex)) != 0) return -108;
    } else if (arr->elemSize != static_cast<int32_t>(sizeof(PolyVertex))) {
      return -1111;
    }
    arr->count = 0;
  }
  SplitPart below{belowVerts, 1, false, false, false, -1.0};
  SplitPart above{aboveVerts, 1, false, false, false, 1.0};
  bool anyBelow = false, anyAbove = false;
  bool haveFirst = false;
  PolyVertex first{}, prev{};
  double sFirst = 0.0, sPrev = 0.0;
  // Appends vertex v (side value s) to the parts; next tells whether the following vertex lies on
  // the plane too (then the edge starting at v lies on it).
  auto addVertex = [&](const PolyVertex& v, double s) {
    PolyVertex w = v;
    w.flags = static_cast<int16_t>(v.flags & ~(kPolyVertHoleStart | kPolyVertContourEnd | kPolyVertOnPlane));
    if (s <= 0.0) PartAppend(&below, w);
    if (s >= 0.0) PartAppend(&above, w);
    if (s < 0.0) anyBelow = true;
    if (s > 0.0) anyAbove = true;
  };
  // Marks the last vertex of a part: the edge that starts there in the part runs along the plane.
  auto markLast = [](SplitPart* p) {
    if (p->arr != nullptr && !p->failed && p->arr->count >= p->contourStart) {
      PartVertex(*p, p->arr->count)->flags |= kPolyVertOnPlane;
    }
  };
  // Where the outline leaves a part's side (at a crossing, or from a vertex on the plane), the part
  // goes on along the plane to where the outline comes back: that edge is the cut, not an edge of
  // the source, and is marked as lying on the plane.
  auto edgeTo = [&](const PolyVertex& v0, double s0, const PolyVertex& v1, double s1) {
    if ((s0 < 0.0 && s1 > 0.0) || (s0 > 0.0 && s1 < 0.0)) {
      const PolyVertex x = PlaneCrossing(v0, v1, s0, s1, a, b, c, d);
      PartAppend(&below, x);
      PartAppend(&above, x);
      markLast(s0 < 0.0 ? &below : &above);
    } else if (s0 == 0.0 && s1 > 0.0) {
      markLast(&below);
    } else if (s0 == 0.0 && s1 < 0.0) {
      markLast(&above);
    }
  };
  // Marks the previous vertex of both parts when it and the current one lie on the plane.
  auto markOnPlane = [&](double s0, double s1) {
    if (s0 != 0.0 || s1 != 0.0) return;
    markLast(&below);
    markLast(&above);
  };
  WalkVertices(poly, [&](const PolyVertex& v, int32_t contour, bool end) {
    const double s = a * v.x + b * v.y + c * v.z - d;
    if (!haveFirst) {
      first = v;
      sFirst = s;
      haveFirst = true;
    } else {
      markOnPlane(sPrev, s);
      edgeTo(prev, sPrev, v, s);
    }
    addVertex(v, s);
    prev = v;
    sPrev = s;
    if (end) {
      edgeTo(v, s, first, sFirst);
      PartClose(&below, a, b, c, d, contour == 0);
      PartClose(&above, a, b, c, d, contour == 0);
      haveFirst = false;
    }
    return !below.failed && !above.failed;
  }, true);
  if (below.failed || above.failed) return -108;
  const bool belowKept = belowVerts != nullptr ? below.outerKept : anyBelow;
  const bool aboveKept = aboveVerts != nullptr ? above.outerKept : anyAbove;
  int16_t result;
  if (belowKept && aboveKept) result = 4;
  else if (aboveKept) result = 1;
  else if (belowKept) result = 2;
  else result = 3;
  if (!belowKept && belowVerts != nullptr) belowVerts->count = 0;
  if (!aboveKept && aboveVerts != nullptr) aboveVerts->count = 0;
  auto describe = [&](PolyDesc* desc, DynArr* arr) {
    if (desc == nullptr) return;
    if (poly.desc != nullptr) *desc = *poly.desc;
    desc->first = 1;
    desc->last = arr != nullptr ? arr->count : 0;
    if (arr != nullptr && arr->count > 0) {
      DescBox(desc, [](void* ctx, int32_t i) -> const PolyVertex* {
        return reinterpret_cast<const PolyVertex*>(DynArrItemPtr(static_cast<DynArr*>(ctx), i));
      }, arr);
    }
  };
  describe(belowDesc, belowVerts);
  describe(aboveDesc, aboveVerts);
  if (code != nullptr) *code = result;
  return 0;
}

double InvEdgeLength(Coord p, Coord q) {
  const double len = std::hypot(q.x - p.x, q.y - p.y);
  if (!(len > PolyMinLen())) return -2.0;
  return 1.0 / len;
}

int16_t CrossEdges(Coord p1, Coord p2, Coord q1, Coord q2, Coord* out, double invLenP, double invLenQ) {
  const double e = PolyEps();
  if (!(invLenP > 0.0)) invLenP = InvEdgeLength(p1, p2);
  if (!(invLenQ > 0.0)) invLenQ = InvEdgeLength(q1, q2);
  if (invLenP < 0.0 || invLenQ < 0.0) return kEdgesApart;
  const double pdx = p2.x - p1.x, pdy = p2.y - p1.y, qdx = q2.x - q1.x, qdy = q2.y - q1.y;
  // Signed distances of q's ends from line p and of p's ends from line q.
  const double dq1 = (pdx * (q1.y - p1.y) - pdy * (q1.x - p1.x)) * invLenP;
  const double dq2 = (pdx * (q2.y - p1.y) - pdy * (q2.x - p1.x)) * invLenP;
  const double dp1 = (qdx * (p1.y - q1.y) - qdy * (p1.x - q1.x)) * invLenQ;
  const double dp2 = (qdx * (p2.y - q1.y) - qdy * (p2.x - q1.x)) * invLenQ;
  if ((dq1 > e && dq2 > e) || (dq1 < -e && dq2 < -e)) return kEdgesApart;
  if ((dp1 > e && dp2 > e) || (dp1 < -e && dp2 < -e)) return kEdgesApart;
  const double e2 = e * e;
  auto dist2 = [](Coord u, Coord v) { return (u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y); };
  if (dist2(p1, q1) <= e2) return kEdgesSameStart;
  bool p1OnQ = false, q1OnP = false;
  if (std::fabs(dp1) <= e && dist2(p1, q2) > e2) {
    const double t = ((p1.x - q1.x) * qdx + (p1.y - q1.y) * qdy) * invLenQ * invLenQ;
    p1OnQ = t > 0.0 && t < 1.0;
  }
  if (std::fabs(dq1) <= e && dist2(q1, p2) > e2) {
    const double t = ((q1.x - p1.x) * pdx + (q1.y - p1.y) * pdy) * invLenP * invLenP;
    q1OnP = t > 0.0 && t < 1.0;
  }
  if (p1OnQ && q1OnP) return kEdgesBothOn;
  if (p1OnQ) return kEdgesP1OnQ;
  if (q1OnP) return kEdgesQ1OnP;
  const bool qApart = (dq1 > e && dq2 < -e) || (dq1 < -e && dq2 > e);
  const bool pApart = (dp1 > e && dp2 < -e) || (dp1 < -e && dp2 > e);
  if (qApart && pApart) {
    const double t = dq1 / (dq1 - dq2);
    if (t > 0.0 && t < 1.0) {
      if (out != nullptr) *out = Coord{q1.x + t * qdx, q1.y + t * qdy};
      return kEdgesCross;
    }
  }
  return kEdgesApart;
}

void DescBox(PolyDesc* desc, VertexAtProc vertexAt, void* ctx) {
  if (desc == nullptr || vertexAt == nullptr) return;
  bool any = false;
  for (int32_t i = desc->first; i <= desc->last; ++i) {
    const PolyVertex* v = vertexAt(ctx, i);
    if (v == nullptr) break;
    if (!any) {
      desc->xMin = desc->xMax = v->x;
      desc->yMin = desc->yMax = v->y;
      desc->zMin = desc->zMax = v->z;
      any = true;
    } else {
      desc->xMin = std::fmin(desc->xMin, v->x);
      desc->xMax = std::fmax(desc->xMax, v->x);
      desc->yMin = std::fmin(desc->yMin, v->y);
      desc->yMax = std::fmax(desc->yMax, v->y);
      desc->zMin = std::fmin(desc->zMin, v->z);
      desc->zMax = std::fmax(desc->zMax, v->z);
    }
    if ((v->flags & kPolyVertContourEnd) != 0 || i == INT32_MAX) break;
  }
}
