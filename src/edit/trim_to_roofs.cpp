#include "edit/trim_to_roofs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "edit/wall_ends.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "walls/roof_plane.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"
#include "walls/wall_outline.h"

namespace {

constexpr double kEps = 0.0001;
constexpr double kClipEps = 0.00001;
constexpr double kRadPerDeg = 0.017453292519943295;

struct P2 {
  double u, v;
};
using Poly = std::vector<P2>;

// Keeps the part of a polygon where a u + b v <= c (points up to kClipEps outside count as inside).
Poly ClipHalfPlane(const Poly& in, double a, double b, double c) {
  Poly out;
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const P2& p = in[i];
    const P2& q = in[(i + 1) % n];
    const double fp = a * p.u + b * p.v - c, fq = a * q.u + b * q.v - c;
    const bool pin = fp <= kClipEps, qin = fq <= kClipEps;
    if (pin) out.push_back(p);
    if (pin != qin) {
      const double t = fp / (fp - fq);
      out.push_back(P2{p.u + t * (q.u - p.u), p.v + t * (q.v - p.v)});
    }
  }
  return out;
}

double Area(const Poly& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const P2& a = p[i];
    const P2& b = p[(i + 1) % p.size()];
    s += a.u * b.v - b.u * a.v;
  }
  return std::fabs(s) / 2;
}

Poly Rect(double u0, double v0, double u1, double v1) { return Poly{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}; }

// The face at y clipped by a plane: cx x + cz z <= d - cy y in (x, z).
Poly ClipFace(const Poly& face, double y, const TrimPlane& p) { return ClipHalfPlane(face, p.cx, p.cz, p.d - p.cy * y); }
// The plan section at height z clipped: cx x + cy y <= d - cz z in (x, y).
Poly ClipSection(const Poly& sec, double z, const TrimPlane& p) { return ClipHalfPlane(sec, p.cx, p.cy, p.d - p.cz * z); }

bool Vertical(const TrimPlane& p) { return std::fabs(p.cx) < kEps && std::fabs(p.cz) < kEps; }

// The kept y interval of a plane cy y <= d.
void KeptY(const TrimPlane& p, double* lo, double* hi) {
  *lo = -1e300;
  *hi = 1e300;
  if (p.cy > 0) *hi = p.d / p.cy;
  else if (p.cy < 0) *lo = p.d / p.cy;
  else if (p.d < 0) *lo = 1e300;
}

void MemoryAlert() { StopAlertInd(708, 4, nullptr, static_cast<int16_t>(-1003), false); }

template <class T>
bool ReadLive(ElemTypeCode type, int32_t ind, T* out) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return out->head.state > 0;
}

// Frame coordinates of a plan point.
P2 ToFrame(const TrimFrame& f, Coord p) {
  const double dx = p.x - f.ox, dy = p.y - f.oy;
  return P2{f.ax * dx + f.ay * dy, f.ax * dy - f.ay * dx};
}

// The corners of the frame's two faces from four outline points: the face with the smaller y first.
void SetFaceCorners(TrimFrame* f, const double x[4], const double y[4]) {
  const bool aLow = y[0] + y[1] <= y[2] + y[3];
  const int lo0 = aLow ? 0 : 3, lo1 = aLow ? 1 : 2, hi0 = aLow ? 3 : 0, hi1 = aLow ? 2 : 1;
  f->cornerX[0] = x[lo0], f->cornerX[1] = x[lo1], f->cornerX[2] = x[hi0], f->cornerX[3] = x[hi1];
  f->yMin = std::min({y[0], y[1], y[2], y[3]});
  f->yMax = std::max({y[0], y[1], y[2], y[3]});
}

// A curved element's reference arc: centre, radius, the begin's angle and the signed sweep (plan
// angles), and the radii of its inner and outer faces.
struct CurvedArc {
  Coord centre{};
  double radius = 0.0, begAngle = 0.0, sweep = 0.0;
  double r0 = 0.0, r1 = 0.0;
};

bool ReadCurvedArc(Coord b, Coord e, double arcAngle, CurvedArc* arc) {
  if (!CalcArcCenter(&b, &e, arcAngle, &arc->centre)) return false;
  arc->radius = std::hypot(b.x - arc->centre.x, b.y - arc->centre.y);
  arc->begAngle = SafeArcTan2(b.y - arc->centre.y, b.x - arc->centre.x);
  arc->sweep = arcAngle;
  return arc->radius > kEps;
}

// Where along the arc (0 at the begin, growing in its turning sense) the plan angle lies, in [0, 2 pi).
double ArcParam(const CurvedArc& arc, double angle) {
  constexpr double kTwoPi = 6.283185307179586;
  double t = (arc.sweep > 0 ? angle - arc.begAngle : arc.begAngle - angle);
  t = std::fmod(t, kTwoPi);
  if (t < 0) t += kTwoPi;
  if (t > kTwoPi - kEps) t = 0.0;  // the begin itself, up to rounding
  return t;
}

// The frame extent of a curved element: the box of both face arcs, each bounded by its ends and by
// the points where it runs across the frame's axes.
void SetCurvedExtent(TrimFrame* f, const CurvedArc& arc) {
  constexpr double kHalfPi = 1.5707963267948966;
  const double frameAngle = std::atan2(f->ay, f->ax);
  f->xMin = f->yMin = 1e300;
  f->xMax = f->yMax = -1e300;
  auto add = [&](double r, double angle) {
    const P2 q = ToFrame(*f, Coord{arc.centre.x + r * std::cos(angle), arc.centre.y + r * std::sin(angle)});
    f->xMin = std::min(f->xMin, q.u), f->xMax = std::max(f->xMax, q.u);
    f->yMin = std::min(f->yMin, q.v), f->yMax = std::max(f->yMax, q.v);
  };
  for (double r : {arc.r0, arc.r1}) {
    add(r, arc.begAngle);
    add(r, arc.begAngle + arc.sweep);
    for (int k = 0; k < 4; ++k) {
      const double angle = frameAngle + k * kHalfPi;
      if (ArcParam(arc, angle) <= std::fabs(arc.sweep)) add(r, angle);
    }
  }
  f->cornerX[0] = f->cornerX[2] = f->xMin;
  f->cornerX[1] = f->cornerX[3] = f->xMax;
}

bool GetWallTrimFrame(int32_t ind, const Wall& w, TrimFrame* f) {
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  const double len = std::hypot(e.x - b.x, e.y - b.y);
  if (!(len > kEps)) return false;
  f->bottom = GetWallBotElev(&w);
  f->height = w.height;
  if (std::fabs(w.arcAngle) < kEps) {
    f->kind = 0;
    f->ox = b.x, f->oy = b.y;
    f->ax = (e.x - b.x) / len, f->ay = (e.y - b.y) / len;
    Coord corners[5] = {};
    CalcWallPoly(ind, corners, nullptr, nullptr, 1, 5);
    // Corners 1 and 2 lie on face A, 3 and 4 on face B; the face with the smaller y comes first.
    double x[4], y[4];
    bool usable = false;
    for (int i = 0; i < 4; ++i) {
      const P2 q = ToFrame(*f, corners[i + 1]);
      x[i] = q.u, y[i] = q.v;
      usable = usable || corners[i + 1].x != 0.0 || corners[i + 1].y != 0.0;
    }
    f->yMin = std::min(w.offset, w.offset + w.thick);
    f->yMax = std::max(w.offset, w.offset + w.thick);
    // The reference line's left side is +y: a positive offset lies to the left.
    if (usable) {
      SetFaceCorners(f, x, y);
    } else {
      f->cornerX[0] = f->cornerX[2] = 0.0;
      f->cornerX[1] = f->cornerX[3] = len;
    }
    f->xMin = std::min({f->cornerX[0], f->cornerX[1], f->cornerX[2], f->cornerX[3]});
    f->xMax = std::max({f->cornerX[0], f->cornerX[1], f->cornerX[2], f->cornerX[3]});
    return true;
  }
  // Curved: the frame is the chord's, as for every gable of the wall (origin at the begin, axis
  // towards the end); the extent is the box of the two face arcs in it.
  CurvedArc arc;
  if (!ReadCurvedArc(b, e, w.arcAngle, &arc)) return false;
  f->kind = 1;
  f->ox = b.x, f->oy = b.y;
  f->ax = (e.x - b.x) / len, f->ay = (e.y - b.y) / len;
  // Left of the reference line is +y; on an arc turning left that is towards the centre.
  const double s = w.arcAngle > 0 ? 1.0 : -1.0;
  const double ra = arc.radius - s * w.offset, rb = arc.radius - s * (w.offset + w.thick);
  arc.r0 = std::max(0.0, std::min(ra, rb));
  arc.r1 = std::max(ra, rb);
  SetCurvedExtent(f, arc);
  f->faceR0 = arc.r0, f->faceR1 = arc.r1;
  return true;
}

bool GetColuTrimFrame(const Colu& c, TrimFrame* f) {
  const double v = c.veneerThick >= kEps ? c.veneerThick : 0.0;
  const double a = c.coreSizeX / 2 + v, b = c.coreSizeY / 2 + v;
  if (!(a > 0) || !(b > 0)) return false;
  f->kind = 2;
  f->ox = c.centre.x, f->oy = c.centre.y;
  const double n = std::hypot(c.rotCos, c.rotSin);
  f->ax = n > kEps ? c.rotCos / n : 1.0;
  f->ay = n > kEps ? c.rotSin / n : 0.0;
  f->bottom = GetColuBotElev(&c);
  f->height = c.height;
  f->xMin = -a, f->xMax = a, f->yMin = -b, f->yMax = b;
  f->cornerX[0] = f->cornerX[2] = -a;
  f->cornerX[1] = f->cornerX[3] = a;
  return true;
}

// A Wall2's frame: the origin at its begin point, the axis towards its end point; the corners from
// the first four points of its outline (a band: two on each face). Curved ones as curved walls, with
// the larger of the two end widths.
bool GetWall2TrimFrame(const Wall2& w, TrimFrame* f) {
  const Coord b = w.begC, e = w.endC;
  const double len = std::hypot(e.x - b.x, e.y - b.y);
  if (!(len > kEps)) return false;
  f->bottom = GetWall2BotElev(&w);
  f->height = w.height;
  const double thick = std::max(w.begThick, w.endThick);
  const double offset = std::max(std::fabs(w.begOffset), std::fabs(w.endOffset));
  if (std::fabs(w.arcAngle) < kEps) {
    f->kind = 3;
    f->ox = b.x, f->oy = b.y;
    f->ax = (e.x - b.x) / len, f->ay = (e.y - b.y) / len;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    const bool outline = ReadPolyMemo(w.baseOutline.poly, &coords, &ends, &arcs) && coords.size() >= 5;
    if (outline) {
      double x[4], y[4];
      for (int i = 0; i < 4; ++i) {
        const P2 q = ToFrame(*f, coords[static_cast<size_t>(i) + 1]);
        x[i] = q.u, y[i] = q.v;
      }
      SetFaceCorners(f, x, y);
    } else {
      f->cornerX[0] = f->cornerX[2] = 0.0;
      f->cornerX[1] = f->cornerX[3] = len;
      f->yMin = -offset - thick, f->yMax = offset + thick;
    }
    f->xMin = std::min({f->cornerX[0], f->cornerX[1], f->cornerX[2], f->cornerX[3]});
    f->xMax = std::max({f->cornerX[0], f->cornerX[1], f->cornerX[2], f->cornerX[3]});
    return true;
  }
  CurvedArc arc;
  if (!ReadCurvedArc(b, e, w.arcAngle, &arc)) return false;
  f->kind = 4;
  f->ox = b.x, f->oy = b.y;
  f->ax = (e.x - b.x) / len, f->ay = (e.y - b.y) / len;
  // The widths may change along it: the band between the widest offsets on either side.
  arc.r0 = std::max(0.0, arc.radius - offset - thick);
  arc.r1 = arc.radius + offset + thick;
  SetCurvedExtent(f, arc);
  f->faceR0 = arc.r0, f->faceR1 = arc.r1;
  return true;
}

// The roof's outline (its first contour) reaches into the element's plan extent.
bool RoofOverlapsElem(const TrimFrame& f, const NewRoof& roof) {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (!ReadPolyMemo(roof.poly.poly, &coords, &ends, &arcs)) {
    MemoryAlert();
    return false;
  }
  int32_t last = static_cast<int32_t>(coords.size()) - 1;
  if (ends.size() >= 2) last = std::min(last, ends[1]);
  last = std::min<int32_t>(last, roof.poly.pointCount);
  Poly poly;
  for (int32_t i = 1; i <= last; ++i) {
    const P2 q = ToFrame(f, coords[static_cast<size_t>(i)]);
    poly.push_back(q);
  }
  if (poly.size() >= 2 && std::fabs(poly.front().u - poly.back().u) < kEps &&
      std::fabs(poly.front().v - poly.back().v) < kEps) {
    poly.pop_back();
  }
  if (poly.size() < 3) return false;
  poly = ClipHalfPlane(poly, -1, 0, -f.xMin);
  poly = ClipHalfPlane(poly, 1, 0, f.xMax);
  poly = ClipHalfPlane(poly, 0, -1, -f.yMin);
  poly = ClipHalfPlane(poly, 0, 1, f.yMax);
  if (poly.empty()) return false;
  bool allLeft = true, allRight = true, allBelow = true, allAbove = true;
  for (const P2& p : poly) {
    allLeft = allLeft && p.u < f.xMin + kEps;
    allRight = allRight && p.u > f.xMax - kEps;
    allBelow = allBelow && p.v < f.yMin + kEps;
    allAbove = allAbove && p.v > f.yMax - kEps;
  }
  return !(allLeft || allRight || allBelow || allAbove);
}

// The existing gable chain's planes, at most as many as the table holds.
void ReadGablePlanes(int32_t first, std::vector<TrimPlane>* planes) {
  ForEachChainGable(first, [planes](int32_t, const Gable& rec) {
    if (rec.head.state <= 0) return false;
    planes->push_back(TrimPlane{rec.plane[0], rec.plane[1], rec.plane[2], rec.plane[3], 0});
    return true;
  });
}

// The owner's first-gable field.
int32_t* FirstGableField(ElemTypeCode type, int32_t owner) {
  ElemHead* o = GetElemRec(type, owner);
  if (type == kWallType) return &reinterpret_cast<Wall*>(o)->firstGable;
  if (type == kWall2Type) return &reinterpret_cast<Wall2*>(o)->firstGable;
  return &reinterpret_cast<Colu*>(o)->firstGable;
}

// New gables for the kept planes on the copy; false when no record could be had.
bool StoreTrimPlanes(ElemTypeCode type, int32_t owner, const std::vector<TrimPlane>& planes, uint8_t ownerKind) {
  FreeGableChain(*FirstGableField(type, owner));
  *FirstGableField(type, owner) = 0;
  UpdElemCheckSum(GetElemRec(type, owner), false);
  int32_t prev = 0;
  for (const TrimPlane& p : planes) {
    if (p.kept == 0) continue;
    const int32_t ind = NewGableInd();
    if (ind <= 0) {
      SetMemFullFlag();
      return false;
    }
    Gable g;
    std::memset(&g, 0, sizeof g);
    g.head.state = 1;
    g.head.story = UndoCurStory();
    g.head.unId = GetNewUnId();
    g.ownerKind = ownerKind;
    g.prevLink = prev != 0 ? prev : -owner;
    g.plane[0] = p.cx, g.plane[1] = p.cy, g.plane[2] = p.cz, g.plane[3] = p.d;
    PutGableRec(ind, &g);
    if (prev != 0) {
      Gable* before = reinterpret_cast<Gable*>(GetElemRec(kGableType, prev));
      before->nextLink = ind;
      UpdElemCheckSum(before, false);
    } else {
      // The table may have moved with the new gable.
      *FirstGableField(type, owner) = ind;
      UpdElemCheckSum(GetElemRec(type, owner), false);
    }
    prev = ind;
  }
  return true;
}

// Classifies the planes one by one. A vertical plane along the axis is decided against the y range
// at once (kept when it narrows it); every other plane is measured alone against the two faces, its
// remaining area in *remain. 100 when one plane alone leaves nothing of the element, else 0.
int32_t CullTrimPlanes(const TrimFrame& f, std::vector<TrimPlane>* planes, std::vector<bool>* decidedOut,
                       std::vector<double>* remainOut) {
  std::vector<TrimPlane>& ps = *planes;
  std::vector<bool>& decided = *decidedOut;
  decided.assign(ps.size(), false);
  double loY = f.yMin + kEps, hiY = f.yMax - kEps;
  for (size_t i = 0; i < ps.size(); ++i) {
    if (!Vertical(ps[i])) continue;
    decided[i] = true;
    double lo, hi;
    KeptY(ps[i], &lo, &hi);
    if (lo >= hiY || hi <= loY) return 100;
    const bool cuts = lo > loY || hi < hiY;
    ps[i].kept = cuts ? 1 : 0;
    // The narrowed range: later planes outside it cut nothing more.
    if (cuts) loY = std::max(loY, lo), hiY = std::min(hiY, hi);
  }
  const Poly face = Rect(f.xMin, 0.0, f.xMax, f.height);
  const double full = Area(face);
  std::vector<double>& remain = *remainOut;
  remain.assign(ps.size(), 2 * full);
  for (size_t i = 0; i < ps.size(); ++i) {
    if (decided[i]) continue;
    const double a = Area(ClipFace(face, f.yMin, ps[i])) + Area(ClipFace(face, f.yMax, ps[i]));
    if (a < kEps) return 100;
    remain[i] = a;
  }
  return 0;
}

// Orders the planes (and their decided flags) by the area each leaves, the most cutting first; equal
// ones keep their order.
void SwapTrimPlanes(std::vector<TrimPlane>* planes, std::vector<bool>* decided, const std::vector<double>& remain) {
  std::vector<size_t> order(planes->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remain[a] < remain[b]; });
  std::vector<TrimPlane> sorted;
  std::vector<bool> sortedDecided;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back((*planes)[i]), sortedDecided.push_back((*decided)[i]);
  *planes = std::move(sorted);
  *decided = std::move(sortedDecided);
}

}  // namespace

TrimPlane RoofPlaneInFrame(const TrimFrame& f, double pbx, double pby, double pex, double pey, double slopeDeg,
                           int16_t side, double pivotAbs, double thick, bool keepBelow) {
  double ux = pex - pbx, uy = pey - pby;
  const double len = std::hypot(ux, uy);
  if (len > 0) ux /= len, uy /= len;
  const double s = slopeDeg * kRadPerDeg;
  const double k = side > 0 ? 1.0 : -1.0;
  double nx = k * std::sin(s) * uy, ny = -k * std::sin(s) * ux, nz = std::cos(s);
  double pz = pivotAbs;
  if (!keepBelow) pz += thick;
  double c = nx * pbx + ny * pby + nz * pz;
  if (!keepBelow) {
    // The roof's top plane, as the roof plane service gives it (kept as above for a pivot line too
    // short to have one).
    NewRoof roof{};
    roof.pivotBeg = Coord{pbx, pby};
    roof.pivotEnd = Coord{pex, pey};
    roof.slopeAngle = slopeDeg;
    roof.side = side;
    roof.thick = thick;
    roof.pivotHeight = pivotAbs;
    double top[4];
    if (GetRoofPlaneOf(roof, 0.0, top)) nx = top[0], ny = top[1], nz = top[2], c = top[3];
    nx = -nx, ny = -ny, nz = -nz, c = -c;
  }
  TrimPlane p{};
  p.cx = nx * f.ax + ny * f.ay;
  p.cy = ny * f.ax - nx * f.ay;
  p.cz = nz;
  p.d = c - (nx * f.ox + ny * f.oy + nz * f.bottom);
  return p;
}

bool PlaneMissesElem(const TrimFrame& f, const TrimPlane& p) {
  if (!(std::fabs(p.cz) > kEps)) return false;
  const double ys[4] = {f.yMin, f.yMin, f.yMax, f.yMax};
  bool below = true, above = true;
  for (int i = 0; i < 4; ++i) {
    const double z = (p.d - p.cx * f.cornerX[i] - p.cy * ys[i]) / p.cz;
    below = below && z <= kEps;
    above = above && z >= f.height - kEps;
  }
  return below || above;
}

int32_t CalcTrimPlanes(const TrimFrame& f, std::vector<TrimPlane>* planes, double* xMinOut, double* xMaxOut,
                       std::vector<std::vector<Coord>>* sectionsOut) {
  if (sectionsOut != nullptr) sectionsOut->clear();
  std::vector<TrimPlane>& ps = *planes;
  *xMinOut = f.xMin;
  *xMaxOut = f.xMax;
  // 1, 2. Planes that leave nothing are found at once; the others are measured alone.
  std::vector<bool> decided;
  std::vector<double> remain;
  if (CullTrimPlanes(f, &ps, &decided, &remain) == 100) return 100;
  // 3. Most cutting first.
  SwapTrimPlanes(&ps, &decided, remain);
  const Poly face = Rect(f.xMin, 0.0, f.xMax, f.height);
  // 4. All planes together: the faces, and for curved elements and columns the plan sections at the
  // bottom and the top.
  const bool sections = f.kind == 1 || f.kind == 2 || f.kind == 4;
  std::vector<Poly> shapes = {face, face};
  std::vector<int> shapeKind = {0, 1};  // 0 face at yMin, 1 face at yMax, 2 section at bottom, 3 at top
  if (sections) {
    shapes.push_back(Rect(f.xMin, f.yMin, f.xMax, f.yMax));
    shapes.push_back(Rect(f.xMin, f.yMin, f.xMax, f.yMax));
    shapeKind.push_back(2);
    shapeKind.push_back(3);
  }
  int32_t keptCount = 0;
  for (size_t i = 0; i < ps.size(); ++i) {
    if (decided[i]) {
      keptCount += ps[i].kept;
      continue;
    }
    bool cuts = false;
    for (size_t s = 0; s < shapes.size(); ++s) {
      const double before = Area(shapes[s]);
      Poly after;
      switch (shapeKind[s]) {
        case 0: after = ClipFace(shapes[s], f.yMin, ps[i]); break;
        case 1: after = ClipFace(shapes[s], f.yMax, ps[i]); break;
        case 2: after = ClipSection(shapes[s], 0.0, ps[i]); break;
        default: after = ClipSection(shapes[s], f.height, ps[i]); break;
      }
      if (Area(after) < before - 1e-9) cuts = true;
      shapes[s] = after;
    }
    if (cuts) ps[i].kept = 1;
    keptCount += ps[i].kept;
  }
  bool anyLeft = false;
  double xMin = 1e300, xMax = -1e300;
  for (size_t s = 0; s < shapes.size(); ++s) {
    if (Area(shapes[s]) < kEps) continue;
    anyLeft = true;
    if (shapeKind[s] > 1) {
      if (sectionsOut != nullptr) {
        std::vector<Coord> sec;
        for (const P2& p : shapes[s]) sec.push_back(Coord{p.u, p.v});
        sectionsOut->push_back(std::move(sec));
      }
      continue;
    }
    for (const P2& p : shapes[s]) xMin = std::min(xMin, p.u), xMax = std::max(xMax, p.u);
  }
  if (!anyLeft) return 100;
  if (xMin <= xMax) *xMinOut = xMin, *xMaxOut = xMax;
  return keptCount;
}

namespace {

// One roof's plane in the element's frame, added to the list unless, with the test flag, it passes
// wholly below or above the element. False when the list could not grow.
bool AddRoofPlane(const TrimFrame& f, const NewRoof& roof, bool keepBelow, bool test, std::vector<TrimPlane>* planes) {
  const double pivotAbs = GetViewStoryLevel(roof.head.story) + roof.pivotHeight;
  const TrimPlane p = RoofPlaneInFrame(f, roof.pivotBeg.x, roof.pivotBeg.y, roof.pivotEnd.x, roof.pivotEnd.y,
                                       roof.slopeAngle, roof.side, pivotAbs, roof.thick, keepBelow);
  if (test && PlaneMissesElem(f, p)) return true;
  try {
    planes->push_back(p);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Whether a plan point lies inside a polygon (crossing count; the polygon's orientation is free).
bool InsidePoly(const std::vector<Coord>& poly, Coord p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Coord& a = poly[i];
    const Coord& b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The part of a curved element's arc that the remaining plan sections still reach: the smallest and
// largest arc parameter (0 at the begin, up to the sweep's size) of the band between the face radii
// inside any section. Candidates are the sections' corners inside the band, their edges' crossings
// with the two face circles, and the begin and end when a section reaches the band's end lines.
// False when no section reaches the band.
bool CurvedRemainRange(const TrimFrame& f, const CurvedArc& arc, const std::vector<std::vector<Coord>>& sections,
                       double* t0, double* t1) {
  const double sweep = std::fabs(arc.sweep);
  *t0 = 1e300, *t1 = -1e300;
  auto add = [&](Coord frameP) {
    const Coord p{f.ox + f.ax * frameP.x - f.ay * frameP.y, f.oy + f.ay * frameP.x + f.ax * frameP.y};
    const double t = ArcParam(arc, SafeArcTan2(p.y - arc.centre.y, p.x - arc.centre.x));
    if (t > sweep + kEps) return;
    *t0 = std::min(*t0, std::min(t, sweep)), *t1 = std::max(*t1, std::min(t, sweep));
  };
  // The centre and the band's end lines in frame coordinates.
  const P2 c = ToFrame(f, arc.centre);
  const Coord centre{c.u, c.v};
  auto endLine = [&](double angle) {
    const P2 a = ToFrame(f, Coord{arc.centre.x + arc.r0 * std::cos(angle), arc.centre.y + arc.r0 * std::sin(angle)});
    const P2 b = ToFrame(f, Coord{arc.centre.x + arc.r1 * std::cos(angle), arc.centre.y + arc.r1 * std::sin(angle)});
    return LineSeg{{a.u, a.v}, {b.u, b.v}};
  };
  const LineSeg ends[2] = {endLine(arc.begAngle), endLine(arc.begAngle + arc.sweep)};
  for (const std::vector<Coord>& sec : sections) {
    if (sec.size() < 3) continue;
    for (size_t i = 0; i < sec.size(); ++i) {
      const Coord& p = sec[i];
      const double r = std::hypot(p.x - centre.x, p.y - centre.y);
      if (r >= arc.r0 - kEps && r <= arc.r1 + kEps) add(p);
      const LineSeg edge{p, sec[(i + 1) % sec.size()]};
      for (double radius : {arc.r0, arc.r1}) {
        if (!(radius > kEps)) continue;
        const Circle circle{centre, radius};
        LineSeg hits{};
        const int bits = SegCircleInters(&circle, &edge, &hits);
        if ((bits & 1) != 0) add(hits.beg);
        if ((bits & 2) != 0) add(hits.end);
      }
    }
    for (int k = 0; k < 2; ++k) {
      bool reaches = InsidePoly(sec, ends[k].beg) || InsidePoly(sec, ends[k].end);
      for (size_t i = 0; i < sec.size() && !reaches; ++i) {
        const LineSeg edge{sec[i], sec[(i + 1) % sec.size()]};
        Coord x{};
        reaches = SegSegInters(&edge, &ends[k], &x);
      }
      if (reaches) {
        const double t = k == 0 ? 0.0 : sweep;
        *t0 = std::min(*t0, t), *t1 = std::max(*t1, t);
      }
    }
  }
  return *t0 <= *t1;
}

// The point of the reference arc at arc parameter t.
Coord ArcPoint(const CurvedArc& arc, double t) {
  const double angle = arc.begAngle + (arc.sweep > 0 ? t : -t);
  return Coord{arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
}

}  // namespace

void TrimElemToRoofs(int32_t wall, int32_t wall2, int32_t column, bool test, bool keepBelow) {
  if (MemFullFlag() != 0) return;
  if ((wall != 0) + (wall2 != 0) + (column != 0) != 1) return;
  const ElemTypeCode type = wall != 0 ? kWallType : wall2 != 0 ? kWall2Type : kColuType;
  const int32_t ind = wall != 0 ? wall : wall2 != 0 ? wall2 : column;
  TrimFrame f{};
  int32_t firstGable = 0;
  if (type == kWall2Type) {
    Wall2 w;
    if (!ReadLive(kWall2Type, ind, &w) || CheckElemEditRight(kWall2Type, ind, 2, false) != 0) return;
    if (!GetWall2TrimFrame(w, &f)) return;
    firstGable = w.firstGable;
  } else if (type == kWallType) {
    Wall w;
    if (!ReadLive(kWallType, ind, &w) || CheckElemEditRight(kWallType, ind, 2, false) != 0) return;
    if (!GetWallTrimFrame(ind, w, &f)) return;
    firstGable = w.firstGable;
  } else {
    Colu c;
    if (!ReadLive(kColuType, ind, &c) || CheckElemEditRight(kColuType, ind, 2, false) != 0) return;
    if (!GetColuTrimFrame(c, &f)) return;
    firstGable = c.firstGable;
  }
  if (!(f.height > kEps)) return;
  std::vector<TrimPlane> planes;
  ReadGablePlanes(firstGable, &planes);
  const size_t existing = planes.size();
  const int32_t roofs = GetElemCount(kNewRoofType, nullptr, false);
  // At most one plane per roof is added: the list grows by no more than the table's count.
  for (int32_t r = 1; r <= roofs; ++r) {
    if (!IsElemSelFlagged(kNewRoofType, r)) continue;
    NewRoof roof;
    if (!ReadLive(kNewRoofType, r, &roof)) continue;
    if (test && !RoofOverlapsElem(f, roof)) continue;
    if (!AddRoofPlane(f, roof, keepBelow, test, &planes)) {
      MemoryAlert();
      return;
    }
  }
  if (planes.size() == existing) return;  // no roof adds a plane: nothing changes
  double xMin = f.xMin, xMax = f.xMax;
  std::vector<std::vector<Coord>> sections;
  int32_t result = CalcTrimPlanes(f, &planes, &xMin, &xMax, &sections);
  if (result == 0) return;
  int32_t copy = 0;
  if (result != 100) {
    if (type == kWallType) DupWall(ind, &copy, false);
    else if (type == kWall2Type) DupWall2(ind, &copy, false);
    else DupColu(ind, &copy, false);
    if (MemFullFlag() != 0 || copy == 0) {
      MemoryAlert();
      return;
    }
    if (!StoreTrimPlanes(type, copy, planes, type == kColuType ? 1 : type == kWall2Type ? 2 : 0)) {
      MemoryAlert();
      return;
    }
  }
  DrawElemAs(type, ind, true);
  SetElemSelFlag(type, ind, true);
  if (type == kWallType) {
    UnlinkWall(ind);
    RmveWall(ind);
    SelWallOpenings(ind);
  } else if (type == kWall2Type) {
    UnlinkWall2(ind);
    RmveWall2(ind);
    SelWall2Openings(ind);
  } else {
    RmveColu(ind);
  }
  if (result == 100) return;
  LogElemChange(type == kWallType ? kWallChange : type == kWall2Type ? kWall2Change : kColuChange, copy);
  if (type == kWallType && f.kind == 0) {
    // A straight wall whose ends are cut away gets its ends moved to what remains (the gables follow
    // the moved begin).
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, copy), sizeof w);
    const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
    const double wallLen = std::hypot(e.x - b.x, e.y - b.y);
    int16_t status = 0;
    // Only an end of which the roofs took something moves.
    if (xMax < f.xMax - kEps && xMax < wallLen - kEps && xMax > kEps) {
      MoveWallEnd(copy, 2, Coord{f.ox + f.ax * xMax, f.oy + f.ay * xMax}, false, false, true, &status);
    }
    if (xMin > f.xMin + kEps && xMin > kEps && xMin < wallLen - kEps) {
      MoveWallEnd(copy, 1, Coord{f.ox + f.ax * xMin, f.oy + f.ay * xMin}, false, false, true, &status);
    }
  }
  if (type == kWall2Type && f.kind == 3) {
    // The same for a straight Wall2, along its reference line.
    const Wall2* w = reinterpret_cast<const Wall2*>(GetElemRec(kWall2Type, copy));
    const double len = std::hypot(w->endC.x - w->begC.x, w->endC.y - w->begC.y);
    int16_t status = 0;
    if (xMax < f.xMax - kEps && xMax < len - kEps && xMax > kEps) {
      MoveWall2End(copy, 2, Coord{f.ox + f.ax * xMax, f.oy + f.ay * xMax}, false, false, true, true, &status);
    }
    if (xMin > f.xMin + kEps && xMin > kEps && xMin < len - kEps) {
      MoveWall2End(copy, 1, Coord{f.ox + f.ax * xMin, f.oy + f.ay * xMin}, false, false, true, true, &status);
    }
  }
  if (f.kind == 1 || f.kind == 4) {
    // A curved element whose ends are cut away gets them moved along its arc to what remains; the
    // gables follow the turned chord.
    Coord b{}, e{};
    double arcAngle = 0.0;
    if (type == kWallType) {
      const Wall* w = reinterpret_cast<const Wall*>(GetElemRec(kWallType, copy));
      b = NodePos(w->begNode), e = NodePos(w->endNode), arcAngle = w->arcAngle;
    } else {
      const Wall2* w = reinterpret_cast<const Wall2*>(GetElemRec(kWall2Type, copy));
      b = w->begC, e = w->endC, arcAngle = w->arcAngle;
    }
    CurvedArc arc;
    double t0 = 0.0, t1 = 0.0;
    const bool read = ReadCurvedArc(b, e, arcAngle, &arc);
    arc.r0 = f.faceR0, arc.r1 = f.faceR1;
    if (read && CurvedRemainRange(f, arc, sections, &t0, &t1)) {
      const double sweep = std::fabs(arcAngle);
      int16_t status = 0;
      if (t1 < sweep - kEps && t1 > t0 + kEps) {
        const Coord p = ArcPoint(arc, t1);
        if (type == kWallType) MoveWallEnd(copy, 2, p, true, false, true, &status);
        else MoveWall2End(copy, 2, p, true, false, true, false, &status);
      }
      if (t0 > kEps && t0 < t1 - kEps) {
        const Coord p = ArcPoint(arc, t0);
        if (type == kWallType) MoveWallEnd(copy, 1, p, true, false, true, &status);
        else MoveWall2End(copy, 1, p, true, false, true, false, &status);
      }
    }
  }
  if (type == kWallType) JoinWallNodes(copy, 1, false);
  if (type == kWall2Type) UpdWall2Links(copy, 1, 0);
  DrawElemAs(type, copy, false);
}
