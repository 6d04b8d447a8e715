/*
 * Builds a prism-like body, either a contour moved along a vector or a slab on an inclined roof
 * plane, with holes, caps and a texture reference. MakePrism copies the caller's arrays into
 * Entries, and PrismBuilder::Build splits them into loops, finds the plane and flushes the body
 * state before adding anything. It then adds vertices, normals, edges and polygons in that order,
 * since later items refer to earlier ones by number. Edges also name polygons that do not exist
 * yet, so face numbers are handed out first and the polygons must be added in exactly that order.
 * The item ranges, the texture reference and the body type live in the shared BodyBuildState.
 */
#include "scripthost/prism_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "geom/model_polygons.h"
#include "geom/planes_matrices.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"

namespace {

// One tolerance serves coordinates, thickness and determinants alike; anything below it counts as
// zero.
constexpr double kSame = 0.00001;

struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(V3 a) { return std::sqrt(Dot(a, a)); }
bool Same(V3 a, V3 b) {
  return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame && std::fabs(a.z - b.z) < kSame;
}
// Turns v about the unit axis k by angle.
V3 Rotate(V3 v, V3 k, double angle) {
  // The axis must have unit length. Turning (1,0,0) about (0,0,1) by a quarter turn gives (0,1,0).
  const double c = std::cos(angle), s = std::sin(angle);
  return c * v + s * Cross(k, v) + (Dot(k, v) * (1 - c)) * k;
}

// The mirror bit counts only when the transformation is not the identity.
bool Mirrors(const Transf* tr) {
  return tr != nullptr && (tr->status & kTransfIdentity) == 0 && (tr->status & kTransfMirror) != 0;
}

// These kinds can become solid; Build still demands thickness and a side face at each point.
bool IsClosedKind(int16_t kind) {
  switch (kind) {
    case 5410: case 5413: case 5414: case 5415: case 5416: case 5417:
    case 5420: case 5423: case 5425: case 5426: case kPrismRoof:
      return true;
    default:
      return false;
  }
}

struct Loop {
  std::vector<int32_t> pts;  // entries of its points
  bool closed = true;        // the sides close from the last point back to the first
};

// The entries of one call, copied so that the roof preparation can drop some.
struct Entries {
  // Parallel arrays indexed by entry; an optional one that was not given stays empty and its
  // accessor supplies a default. The third value is a height, or for a roof the angle of the side
  // that starts at the point, in radians.
  std::vector<double> x, y, third;
  std::vector<int16_t> flags, status, mats;
  int32_t n = 0;
  bool End(int32_t i) const {
    return (!status.empty() && status[i] < 0) || (!flags.empty() && flags[i] < 0);
  }
  // The default 15 turns on all four parts: 1 the lower edge, 2 the vertical edge, 4 the upper
  // edge, 8 the side face.
  int16_t Status(int32_t i) const { return status.empty() ? 15 : status[i]; }
  bool Smooth(int32_t i) const {
    return (!status.empty() && (status[i] & 64) != 0) || (!flags.empty() && flags[i] == 1);
  }
  double Third(int32_t i) const { return third.empty() ? 0.0 : third[i]; }
  // Compacts in place, which works because w never passes i. The vectors keep their old length, so
  // afterwards n, not size(), is the number of entries.
  void Keep(const std::vector<char>& keep) {
    int32_t w = 0;
    for (int32_t i = 0; i < n; i++) {
      if (!keep[static_cast<size_t>(i)]) continue;
      x[w] = x[i], y[w] = y[i];
      if (!third.empty()) third[w] = third[i];
      if (!flags.empty()) flags[w] = flags[i];
      if (!status.empty()) status[w] = status[i];
      if (!mats.empty()) mats[w] = mats[i];
      w++;
    }
    n = w;
  }
};

// CROOF_: drops entries whose next point lies on them and inner points on a straight line.
void DropRoofPoints(Entries* e) {
  std::vector<char> keep(static_cast<size_t>(e->n), 1);
  int32_t prev = -1;  // the previous kept point of the current loop
  for (int32_t i = 0; i + 1 < e->n; i++) {
    if (e->End(i)) {
      // The next loop starts without a previous point, so its first point is never tested for
      // lying on a straight line.
      prev = -1;
      continue;
    }
    // The next entry may be an end marker, and its coordinates are used like those of a point.
    // When the marker repeats the loop's start, the last point is therefore tested against the
    // closing side.
    const double dx = e->x[i + 1] - e->x[i], dy = e->y[i + 1] - e->y[i];
    if (std::fabs(dx) < kSame && std::fabs(dy) < kSame) {
      keep[static_cast<size_t>(i)] = 0;
      continue;
    }
    if (prev >= 0) {
      const double px = e->x[i] - e->x[prev], py = e->y[i] - e->y[prev];
      // The cross product of the incoming and outgoing directions is zero on a straight line: for
      // (0,0), (1,0), (2,0) it is 1*0 - 0*1 = 0 and the middle point goes. prev stays put, so the
      // next test again starts from a kept point.
      if (std::fabs(dx * py - dy * px) < kSame) {
        keep[static_cast<size_t>(i)] = 0;
        continue;
      }
    }
    prev = i;
  }
  e->Keep(keep);
}

// The 2D texture frame: origin and two axes, with the inverse for frame coordinates.
struct Frame {
  double ox = 0, oy = 0, ax = 1, ay = 0, bx = 0, by = 1, det = 1;
  void Set(double x0, double y0, double a0, double a1, double b0, double b1) {
    ox = x0, oy = y0;
    const double d = a0 * b1 - a1 * b0;
    // Keeps det away from zero, because ToFrame divides by it. The negated comparison also catches
    // NaN, and parallel or zero axes fall back to the plain x and y axes.
    if (!(std::fabs(d) > kSame)) a0 = 1, a1 = 0, b0 = 0, b1 = 1;
    ax = a0, ay = a1, bx = b0, by = b1, det = ax * by - ay * bx;
  }
  void ToFrame(double x, double y, double* s, double* t) const {
    // Solves the 2x2 system for the two axes. With origin (1,2) and axes (0,1) and (-1,0), det is
    // 1 and the point (1,5) gets s = 3 and t = 0.
    const double dx = x - ox, dy = y - oy;
    *s = (dx * by - dy * bx) / det;
    *t = (ax * dy - ay * dx) / det;
  }
  void FromFrame(double s, double t, double* x, double* y) const {
    *x = ox + s * ax + t * bx;
    *y = oy + s * ay + t * by;
  }
};

// Holds the settings of a single call; the transformation and the body state belong to the caller
// and must outlive the builder.
class PrismBuilder {
 public:
  PrismBuilder(int16_t kind, int16_t pen, int16_t mask, const Transf* tr, BodyBuildState* st)
      : kind_(kind), pen_(pen), mask_(mask), tr_(tr), st_(st) {}

  int16_t Build(Entries& e, int16_t topMat, int16_t bottomMat, int16_t sideMat, double h, double o, double t,
                double u, double v);

 private:
  int32_t Count(int32_t first, int32_t last) const { return first == 0 ? 0 : last - first + 1; }
  int16_t Fail() {
    st_->status |= kBodyAddFailed;
    return kFail;
  }
  // Adds a local point moved by the transformation; its number within the body, or -1111.
  int32_t AddPoint(V3 p) {
    TransfCoord3D(tr_, &p.x, &p.y, &p.z);
    return AddStateVert(st_, p.x, p.y, p.z);
  }
  // A local normal moved by the transformation, shared with an equal one of the body: its signed
  // 1-based number, or 0 on failure.
  int32_t AddNormal(V3 n) {
    TransfVect3D(tr_, &n.x, &n.y, &n.z);
    const int32_t found = st_->vectFirst != 0 ? FindBodyVect(st_, n.x, n.y, n.z, false) : 0;
    if (found != 0) return found;
    const int32_t rel = AddStateVect(st_, n.x, n.y, n.z);
    return rel < 0 ? 0 : rel + 1;
  }

  int16_t kind_, pen_, mask_;
  const Transf* tr_;
  BodyBuildState* st_;
};

int16_t PrismBuilder::Build(Entries& e, int16_t topMat, int16_t bottomMat, int16_t sideMat, double h, double o,
                            double t, double u, double v) {
  // The numbers mean different things by kind. For a roof, (o,t,u) is the plane's normal, v its
  // constant and h the thickness; otherwise (o,t,u) is the displacement, and h and v are not used.
  const bool roof = kind_ == kPrismRoof, extrude = kind_ == kPrismExtrude;
  V3 nr{0, 0, 1};
  if (roof) {
    const double len2 = o * o + t * t + u * u;
    if (len2 < 1e-10) return kFail;
    const double f = 1 / std::sqrt(len2);
    // Scaling v together with the normal leaves the plane where it was: (0,0,2) with v = 6 becomes
    // (0,0,1) with v = 3, and both give z = 3.
    o *= f, t *= f, u *= f, v *= f;
    if (std::fabs(u) < kSame) return kFail;  // a vertical roof plane has no heights
    nr = V3{o, t, u};
    // Must run before the loops are formed, since they store entry numbers and dropping points
    // renumbers the entries.
    DropRoofPoints(&e);
  }
  // Loops: an entry with a negative status (or point flag) ends one and carries no point.
  std::vector<Loop> loops(1);
  for (int32_t i = 0; i < e.n; i++) {
    if (e.End(i)) {
      // Consecutive markers open no empty loop; an empty one left by the final marker is removed
      // below.
      if (!loops.back().pts.empty()) loops.emplace_back();
    } else {
      loops.back().pts.push_back(i);
    }
  }
  if (loops.back().pts.empty()) loops.pop_back();
  // Holes of fewer than three points have no area to cut.
  for (size_t k = loops.size(); k-- > 1;) {
    if (loops[k].pts.size() < 3) loops.erase(loops.begin() + static_cast<std::ptrdiff_t>(k));
  }
  // Two points are enough for the outline, because an open extrusion can be a single wall.
  if (loops.empty() || loops[0].pts.size() < 2) return kFail;
  const bool holes = loops.size() > 1;
  bool repeats = false;
  if (!holes) {
    Loop& l = loops[0];
    const int32_t first = l.pts.front(), last = e.n - 1;
    // The last entry is compared even if it is a marker. A square given with a fifth entry equal
    // to the first is thus closed; if that entry is a real point it is dropped, leaving four, so
    // that no zero-length side arises.
    repeats = last != first && std::fabs(e.x[last] - e.x[first]) + std::fabs(e.y[last] - e.y[first]) +
                                       std::fabs(e.Third(last) - e.Third(first)) < kSame;
    if (repeats && !e.End(last) && l.pts.size() > 2) l.pts.pop_back();
    l.closed = !extrude || (mask_ & 4) != 0 || repeats;
  }
  int32_t points = 0;
  bool allSides = true, smooth = false;
  for (const Loop& l : loops) {
    for (int32_t i : l.pts) {
      points++;
      if ((e.Status(i) & 8) == 0) allSides = false;
      if (e.Smooth(i)) smooth = true;
    }
  }
  const Loop& outer = loops[0];
  // The plane of a contour with heights.
  const bool withZ = !e.third.empty() && !roof;
  bool planar = true, noPlane = !withZ && !roof;
  V3 pn{0, 0, 1};
  double pd = 0;
  if (withZ) {
    std::vector<double> px, py, pz;
    for (int32_t i : outer.pts) px.push_back(e.x[i]), py.push_back(e.y[i]), pz.push_back(e.third[i]);
    bool degenerate = true;
    double a = 0, b = 0, c = 1, d = 0;
    if (px.size() >= 3) {
      CalcPolyPlane(static_cast<int32_t>(px.size()), px.data(), py.data(), pz.data(), &planar, &degenerate, &a, &b, &c,
                    &d);
    }
    noPlane = px.size() < 3 || degenerate;
    if (!noPlane) pn = V3{a, b, c}, pd = d;
    // Three points lie in one plane by definition, whatever the tolerance test reported.
    if (px.size() == 3) planar = true;
  } else if (roof) {
    pn = nr, pd = v;
  }
  const double P = roof ? std::fabs(h) : std::fabs(u);
  const bool negative = roof ? h < 0 : u < 0;
  const bool thick = P > kSame;
  // For an extrusion, mask bits 1 and 2 ask for the lower and upper cap, 4 closes the sides, and
  // 16 and 32 show the lower and upper edges. A mask of 55 sets all five. Without thickness the
  // upper cap is dropped, as it would coincide with the lower one.
  const bool lowerCap = extrude ? (mask_ & 1) != 0 : true;
  const bool upperCap = thick && (extrude ? (mask_ & 2) != 0 : true);
  const bool lowerVis = extrude ? (mask_ & 16) != 0 : true;
  const bool upperVis = extrude ? (mask_ & 32) != 0 : true;
  bool solid = false;
  if (extrude) solid = lowerCap && upperCap && (loops[0].closed || holes || repeats);
  else if (IsClosedKind(kind_)) solid = thick && allSides;
  st_->newBodyReq = 1;
  st_->nextSolid = solid ? 1 : 0;
  if (FlushBody3D(st_, 0) < 0) return kFail;

  int32_t sides = 0;
  // An open loop has one side fewer than it has points.
  for (const Loop& l : loops) sides += thick ? static_cast<int32_t>(l.closed ? l.pts.size() : l.pts.size() - 1) : 0;
  const int32_t nLoops = static_cast<int32_t>(loops.size());
  // Upper bounds for everything added below, including 4 auxiliary texture vertices and 2 caps. A
  // closed square reserves 12 vertices, 6 normals, 14 edges, 4*4 + 2*(4+1) = 26 edge references
  // and 6 polygons.
  if (ReserveBodyItems(2 * points + 4, sides + 2, 3 * points + 2 * nLoops, 4 * sides + 2 * (points + nLoops),
                       sides + 2) != 0)
    return Fail();
  SetMakePolygons(st_->modelKind);
  const bool polys = st_->modelKind != 0;
  int16_t mTop = 0, mBottom = 0, mSide = 0;
  std::vector<int16_t> edgeMats;
  if (polys) {
    if (ResolveMaterial(pen_, topMat, &mTop) != 0) return Fail();
    // Without thickness there is just one face, so the bottom and side materials follow the top
    // one and are not resolved.
    mBottom = mSide = mTop;
    if (thick && (ResolveMaterial(pen_, bottomMat, &mBottom) != 0 || ResolveMaterial(pen_, sideMat, &mSide) != 0))
      return Fail();
    if (thick && !e.mats.empty()) {
      try {
        edgeMats.assign(e.mats.size(), 0);
      } catch (const std::bad_alloc&) {
        return Fail();
      }
      for (size_t i = 0; i < e.mats.size(); i++) {
        if (ResolveMaterial(pen_, e.mats[i], &edgeMats[i]) != 0) return Fail();
      }
    }
  }
  // Read only after the flush, so that new edge and polygon numbers continue from the ranges the
  // items will really extend.
  const int32_t v0 = Count(st_->vertFirst, st_->vertLast), e0 = Count(st_->edgeFirst, st_->edgeLast);
  const int32_t p0 = Count(st_->pgonFirst, st_->pgonLast);

  // Texture frame.
  Frame frame;
  {
    const double x0 = e.x[outer.pts[0]], y0 = e.y[outer.pts[0]];
    if ((withZ && !noPlane && std::fabs(pn.z) >= kSame) || roof) {
      V3 a = Cross(pn, V3{0, 0, 1});
      V3 b = Cross(pn, a);
      // Makes the second axis point uphill. For the normal (0.6,0,0.8) the axes come out as
      // (0,1,0) and (-0.8,0,0.6), and the frame takes their x and y parts. For a horizontal plane
      // both are zero, and Frame::Set falls back to x and y.
      if (b.z < 0) a = -1 * a, b = -1 * b;
      const double la = Len(a), lb = Len(b);
      if (la > 0 && lb > 0) a = (1 / la) * a, b = (1 / lb) * b;
      frame.Set(x0, y0, a.x, a.y, b.x, b.y);
    } else {
      double best = -1, dx = 1, dy = 0;
      const size_t m = outer.pts.size();
      for (size_t k = 0; k < m; k++) {
        if (k + 1 == m && !outer.closed) break;
        const int32_t i = outer.pts[k], j = outer.pts[(k + 1) % m];
        const double ex = e.x[j] - e.x[i], ey = e.y[j] - e.y[i], len = std::hypot(ex, ey);
        // The longest outline side gives the first axis, and the earlier one wins a tie. The tiny
        // divisor floor avoids 0/0 when all points coincide.
        if (len > best) best = len, dx = ex / std::max(len, 1e-300), dy = ey / std::max(len, 1e-300);
      }
      frame.Set(x0, y0, dx, dy, -dy, dx);
    }
  }

  // Vertices: a lower one for each point and, with thickness, an upper one right after it.
  const V3 move = V3{roof ? 0 : o, roof ? 0 : t, P};
  // Indexed by entry number, like the input arrays, so markers and discarded holes simply keep -1.
  std::vector<int32_t> lowerV(static_cast<size_t>(e.n), -1), upperV(static_cast<size_t>(e.n), -1);
  std::vector<V3> lowerP(static_cast<size_t>(e.n));
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  double fmin[2] = {1e300, 1e300}, fmax[2] = {-1e300, -1e300};
  // Collects the extent of the untransformed points in space and in the texture frame; the texture
  // reference below is taken from these limits.
  auto track = [&](V3 p) {
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    double s = 0, tt = 0;
    frame.ToFrame(p.x, p.y, &s, &tt);
    fmin[0] = std::min(fmin[0], s), fmax[0] = std::max(fmax[0], s);
    fmin[1] = std::min(fmin[1], tt), fmax[1] = std::max(fmax[1], tt);
  };
  auto inPlane = [&](double dx, double dy) {
    // Lifts a plan direction onto the roof plane and makes it a unit vector. For (0.6,0,0.8) the
    // direction (1,0) gets z = -0.75, length 1.25, and becomes (0.8,0,-0.6). Vertical planes were
    // refused earlier, so u is not near zero.
    V3 d{dx, dy, -(o * dx + t * dy) / u};
    const double len = Len(d);
    return len > 1e-12 ? (1 / len) * d : V3{1, 0, 0};
  };
  for (size_t li = 0; li < loops.size(); li++) {
    const Loop& l = loops[li];
    const size_t m = l.pts.size();
    for (size_t k = 0; k < m; k++) {
      const int32_t i = l.pts[k];
      V3 lower, upper;
      if (roof) {
        const V3 p{e.x[i], e.y[i], -(o * e.x[i] + t * e.y[i] - v) / u};
        const int32_t prev = l.pts[(k + m - 1) % m], next = l.pts[(k + 1) % m];
        const V3 e1 = inPlane(e.x[i] - e.x[prev], e.y[i] - e.y[prev]);
        const V3 e2 = inPlane(e.x[next] - e.x[i], e.y[next] - e.y[i]);
        const double c = Dot(e1, e2), q = 1 - c * c;
        V3 offset = nr;
        if (q >= 1e-10) {
          double s = std::sqrt(q);
          const double turn = Dot(Cross(e1, e2), nr);
          // For the outline s takes the sign of the turn, for a hole the opposite sign, so that
          // the same angle leans a hole's side the other way. The side normals below make the same
          // distinction.
          if ((li > 0 && turn >= 0) || (li == 0 && turn < 0)) s = -s;
          // Chosen so that the corner lies on both neighbouring slanted sides: measured across a
          // side, the shift per unit of thickness is the tangent of its angle. On a level roof
          // with e1 = (1,0,0), e2 = (0,1,0) and both angles 45 degrees, the offset is (-1,1,1); a
          // thickness of 2 below the plane moves the lower corner by (2,-2,-2).
          offset = nr + (std::tan(e.Third(prev)) / s) * e2 - (std::tan(e.Third(i)) / s) * e1;
        }
        // The given plane is the top of the slab for a positive h and its bottom for a negative
        // one.
        lower = negative ? p : p - P * offset;
        upper = negative ? p + P * offset : p;
      } else {
        lower = V3{e.x[i], e.y[i], e.Third(i)};
        // A downward displacement makes the given contour the upper one: point (1,2,0) with o = 1,
        // t = 0, u = -3 has move (1,0,3), so lower is (0,2,-3) and upper returns to (1,2,0).
        if (negative) lower = lower - move;
        upper = lower + move;
      }
      lowerP[static_cast<size_t>(i)] = lower;
      track(lower);
      if ((lowerV[static_cast<size_t>(i)] = AddPoint(lower)) < 0) return kFail;
      if (thick) {
        track(upper);
        if ((upperV[static_cast<size_t>(i)] = AddPoint(upper)) < 0) return kFail;
      }
    }
  }

  // Texture reference.
  if (st_->coorKind == 0) {
    V3 ref[4];
    int16_t coorKind = 20;
    auto fromFrame = [&](double s, double tt) {
      double x = 0, y = 0;
      frame.FromFrame(s, tt, &x, &y);
      return V3{x, y, 0};
    };
    auto onPlane = [&](V3 p) {
      p.z = std::fabs(pn.z) > 1e-12 ? (pd - pn.x * p.x - pn.y * p.y) / pn.z : 0;
      return p;
    };
    if ((withZ || roof) && planar && !noPlane && std::fabs(pn.z) > kSame) {
      coorKind = 30;
      ref[0] = onPlane(fromFrame(fmin[0], fmin[1]));
      ref[1] = onPlane(fromFrame(fmax[0], fmin[1]));
      ref[2] = onPlane(fromFrame(fmin[0], fmax[1]));
      ref[3] = ref[0] + move;
    } else if (withZ && planar && !noPlane) {
      V3 a = fromFrame(fmin[0], fmin[1]), b = fromFrame(fmax[0], fmax[1]);
      a.z = b.z = lo[2];
      ref[0] = a, ref[1] = b, ref[2] = V3{a.x, a.y, hi[2]}, ref[3] = a + move;
    } else if (withZ) {
      coorKind = 99;
      ref[0] = V3{lo[0], lo[1], lo[2]}, ref[1] = V3{hi[0], lo[1], lo[2]};
      ref[2] = V3{lo[0], hi[1], lo[2]}, ref[3] = V3{lo[0], lo[1], hi[2]};
    } else {
      ref[0] = fromFrame(fmin[0], fmin[1]), ref[1] = fromFrame(fmax[0], fmin[1]);
      ref[2] = fromFrame(fmin[0], fmax[1]), ref[3] = ref[0] + move;
    }
    int32_t refs[4] = {0, 0, 0, 0};
    for (const Loop& l : loops) {
      for (int32_t i : l.pts) {
        for (int k = 0; k < 3; k++) {
          // A reference point that falls on a lower vertex reuses it, and the fourth reference
          // then takes the upper vertex of the same entry.
          if (refs[k] != 0 || !Same(lowerP[static_cast<size_t>(i)], ref[k])) continue;
          refs[k] = lowerV[static_cast<size_t>(i)] + 1;
          if (k == 0 && thick) refs[3] = upperV[static_cast<size_t>(i)] + 1;
        }
      }
    }
    for (int k = 0; k < 4; k++) {
      if (refs[k] != 0) continue;
      const int32_t aux = AddPoint(ref[k]);
      if (aux < 0) return kFail;
      // The sign tells an auxiliary vertex from a real one: index 8 is stored as -9, while a
      // reused vertex 0 is stored as 1. PutCoor relies on this to find the auxiliary ones again.
      refs[k] = -aux - 1;
    }
    st_->coorKind = coorKind;
    for (int k = 0; k < 4; k++) st_->coorRef[k] = refs[k];
  } else if (!(kind_ == 5414 && st_->bodyType != kBodyTypeUnset)) {
    st_->coorKind = 99;
  }

  // Polygon numbers: side faces in loop order, then the lower and the upper cap.
  std::vector<std::vector<int32_t>> face(loops.size());
  int32_t nextFace = 0;
  for (size_t li = 0; li < loops.size(); li++) {
    const size_t m = loops[li].pts.size();
    face[li].assign(m, -1);
    if (!thick) continue;
    for (size_t k = 0; k < m; k++) {
      // The missing last side of an open loop keeps -1 and takes no number. For a closed square
      // the sides are 0 to 3, the lower cap 4 and the upper cap 5.
      if (k + 1 < m || loops[li].closed) face[li][k] = nextFace++;
    }
  }
  const int32_t lowerPg = lowerCap ? nextFace : -1;
  const int32_t upperPg = upperCap ? nextFace + (lowerCap ? 1 : 0) : -1;
  auto pg = [&](int32_t f) { return polys && f >= 0 ? p0 + f : -1; };

  // Normals.
  std::vector<int32_t> sideNormal(static_cast<size_t>(std::max(nextFace, 1)), 0);
  int32_t capNormal = 0;
  if (polys) {
    for (size_t li = 0; li < loops.size() && thick; li++) {
      const Loop& l = loops[li];
      const size_t m = l.pts.size();
      for (size_t k = 0; k < m; k++) {
        if (face[li][k] < 0) continue;
        const int32_t i = l.pts[k], j = l.pts[(k + 1) % m];
        const double dx = e.x[j] - e.x[i], dy = e.y[j] - e.y[i];
        V3 nv;
        if (roof) {
          const double a = e.Third(i);
          // Turns the roof normal about the side's direction. With angle 0 this is a full quarter
          // turn, so the side stands square to the roof; a positive angle on the outline leaves
          // the normal tilted towards the roof normal.
          nv = Rotate(nr, inPlane(dx, dy), li == 0 ? M_PI / 2 - a : M_PI / 2 + a);
        } else if (std::fabs(o) + std::fabs(t) < kSame) {
          nv = V3{dy, -dx, 0};
        } else {
          // The cross product of the side (dx,dy,0) with the displacement (o,t,P); it points
          // outwards for a counter-clockwise outline.
          nv = V3{P * dy, -P * dx, t * dx - o * dy};
        }
        const double len = Len(nv);
        if (len < 1e-12) nv = V3{1, 0, 0};
        else nv = (1 / len) * nv;
        if ((st_->status & kBodyAddFailed) != 0) return kFail;
        if ((sideNormal[static_cast<size_t>(face[li][k])] = AddNormal(nv)) == 0) return kFail;
      }
    }
    if (lowerCap || upperCap) {
      // Both caps share this one vector, and the lower cap refers to it with the opposite sign.
      const V3 cn = noPlane && !roof ? V3{0, 0, 1} : pn;
      if ((capNormal = AddNormal(cn)) == 0) return kFail;
    }
  }

  // Edges: lower ones, upper ones, then the verticals; numbers 1-based within the body.
  int32_t edgeCount = e0;
  std::vector<std::vector<int32_t>> lowerE(loops.size()), upperE(loops.size());
  std::vector<int32_t> vertE(static_cast<size_t>(e.n), 0);
  auto ring = [&](bool upper) -> int16_t {
    const bool vis = upper ? upperVis : lowerVis;
    const int bit = upper ? 4 : 1;
    const bool cap = upper ? upperCap : lowerCap;
    for (size_t li = 0; li < loops.size(); li++) {
      const Loop& l = loops[li];
      const size_t m = l.pts.size();
      std::vector<int32_t>& out = upper ? upperE[li] : lowerE[li];
      out.assign(m, 0);
      for (size_t k = 0; k < m; k++) {
        // An open loop needs its closing edge only to complete a cap's contour. That edge has no
        // side face, so its first polygon number is -1.
        if (k + 1 == m && !l.closed && !cap) break;
        const int32_t i = l.pts[k], j = l.pts[(k + 1) % m];
        const std::vector<int32_t>& vs = upper ? upperV : lowerV;
        const uint16_t status = (vis && (e.Status(i) & bit) != 0) ? 512 : 513;
        // With thickness an edge lies between its side face and a cap; without it, the single face
        // is its only neighbour.
        const int32_t a = thick ? pg(face[li][k]) : pg(upper ? upperPg : lowerPg);
        const int32_t b = thick ? pg(upper ? upperPg : lowerPg) : -1;
        if (AddStateEdge(pen_, vs[static_cast<size_t>(i)], vs[static_cast<size_t>(j)], a, b, status, st_) < 0)
          return kFail;
        out[k] = ++edgeCount;
      }
    }
    return 0;
  };
  if (ring(false) != 0) return kFail;
  if (thick) {
    if (ring(true) != 0) return kFail;
    for (size_t li = 0; li < loops.size(); li++) {
      const Loop& l = loops[li];
      const size_t m = l.pts.size();
      for (size_t k = 0; k < m; k++) {
        const int32_t i = l.pts[k];
        const int16_t s = e.Status(i);
        uint16_t status = 256;
        // A missing bit 2 wins over smoothness, so a point with both conditions gets status 1.
        if ((s & 2) == 0) status = 1;
        else if ((s & 64) != 0 || (!e.flags.empty() && e.flags[i] == 1)) status = 2;
        // The first point takes the loop's last side as its neighbour. In an open loop that is -1,
        // so the end edges border a single polygon.
        const int32_t before = k > 0 ? face[li][k - 1] : face[li][m - 1];
        if (AddStateEdge(pen_, lowerV[static_cast<size_t>(i)], upperV[static_cast<size_t>(i)], pg(before),
                         pg(face[li][k]), status, st_) < 0)
          return kFail;
        vertE[static_cast<size_t>(i)] = ++edgeCount;
      }
    }
  }

  // Polygons.
  if (polys) {
    for (size_t li = 0; li < loops.size() && thick; li++) {
      const Loop& l = loops[li];
      const size_t m = l.pts.size();
      for (size_t k = 0; k < m; k++) {
        if (face[li][k] < 0) continue;
        const int32_t i = l.pts[k], j = l.pts[(k + 1) % m];
        // Runs along the lower edge, up at the next point, back along the upper edge and down
        // again. In a fresh square prism the edges are 1-4 lower, 5-8 upper and 9-12 vertical, so
        // the first side is {1,10,-5,-9}.
        const int32_t refs[4] = {lowerE[li][k], vertE[static_cast<size_t>(j)], -upperE[li][k],
                                 -vertE[static_cast<size_t>(i)]};
        uint16_t status = 0;
        if ((e.Status(i) & 8) == 0) {
          status = 1;
          st_->openPgon = 1;
        } else if (e.Smooth(i) || e.Smooth(j)) {
          status = 2;
        }
        const int16_t mat = edgeMats.empty() ? mSide : edgeMats[static_cast<size_t>(i)];
        if (AddStatePgon(st_, mat, 0, sideNormal[static_cast<size_t>(face[li][k])], 4, refs, status, nullptr) != 0)
          return kFail;
      }
    }
    auto capStatus = [&](const std::vector<int32_t>& refs) {
      int32_t outline = 0;
      while (outline < static_cast<int32_t>(refs.size()) && refs[static_cast<size_t>(outline)] != 0) outline++;
      uint16_t s = static_cast<uint16_t>(
          ClassifyPgon(outline, refs.data(), st_->edgeFirst - 1, st_->vertFirst, GetEdge, GetVert) & ~kPgonHasHoles);
      if (kind_ == 5413 || kind_ == 5423 || kind_ == kPrismRoof) s |= 256;
      if (holes) s |= kPgonHasHoles;
      return s;
    };
    if (lowerCap) {
      std::vector<int32_t> refs;
      for (size_t li = 0; li < loops.size(); li++) {
        if (li > 0) refs.push_back(0);
        // Walks each loop backwards with negated edges, so that the face is oriented for a normal
        // pointing the other way: {-4,-3,-2,-1} for a square, against {5,6,7,8} on top. A 0
        // separates the holes.
        for (size_t k = lowerE[li].size(); k-- > 0;) {
          if (lowerE[li][k] != 0) refs.push_back(-lowerE[li][k]);
        }
      }
      if (AddStatePgon(st_, thick ? mBottom : mTop, 0, -capNormal, static_cast<int32_t>(refs.size()), refs.data(),
                       capStatus(refs), nullptr) != 0)
        return kFail;
    }
    if (upperCap) {
      std::vector<int32_t> refs;
      for (size_t li = 0; li < loops.size(); li++) {
        if (li > 0) refs.push_back(0);
        for (int32_t r : upperE[li]) {
          if (r != 0) refs.push_back(r);
        }
      }
      if (AddStatePgon(st_, mTop, 0, capNormal, static_cast<int32_t>(refs.size()), refs.data(), capStatus(refs),
                       nullptr) != 0)
        return kFail;
    }
    // Mirroring reverses the turning direction of the faces. Only the polygons added by this call
    // are flipped; those the body already had, p0 of them, stay as they are.
    if (Mirrors(tr_) && st_->pgonFirst != 0 && st_->pgonFirst + p0 <= st_->pgonLast)
      FlipPgons(st_->pgonFirst + p0, st_->pgonLast, st_->pedgFirst);
  }
  (void)v0;

  // Body bookkeeping.
  if (smooth && thick) st_->status |= kBodyHasFlag2;
  // The first shape gives the body its kind and a second one, even of the same kind, makes it
  // mixed. Kind 5414 added to a body that already has a type leaves the type alone.
  if (!(kind_ == 5414 && st_->bodyType != kBodyTypeUnset))
    st_->bodyType = st_->bodyType == kBodyTypeUnset ? kind_ : kBodyTypeMixed;
  ApplyPenRule(st_, pen_);
  if (polys) {
    ApplyMaterialRule(st_, edgeMats.empty() ? mSide : mBottom);
    bool many = false;
    if (edgeMats.empty()) {
      many = mTop != mSide || mBottom != mSide;
    } else {
      many = mTop != mBottom;
      for (int16_t m : edgeMats) many = many || m != edgeMats[0];
    }
    if (many) st_->status |= kBodyManyMaterials;
  }
  if (solid) st_->hasSolid = 1;
  else st_->hasOpen = 1;
  return 0;
}

}  // namespace

int16_t MakePrism(int16_t kind, int16_t, int16_t pen, int16_t topMat, int16_t bottomMat, int16_t sideMat, int16_t,
                  int16_t, int16_t, int16_t, int32_t n, double* x, double* y, double* third, int16_t* pointFlags,
                  int16_t* status, const int16_t* edgeMats, int16_t mask, double h, double o, double t, double u,
                  double v, const Transf* tr, BodyBuildState* st) {
  // Refused before the body is touched, so unlike the allocation failure below it leaves no mark
  // on the body.
  if (st == nullptr || n < 1 || n > kMaxModelItems || x == nullptr || y == nullptr) return kFail;
  Entries e;
  try {
    const size_t m = static_cast<size_t>(n);
    e.x.assign(x, x + m);
    e.y.assign(y, y + m);
    if (third != nullptr) e.third.assign(third, third + m);
    // Point flags count only for extrusions; for other kinds, loop ends and smoothness come from
    // the status array alone.
    if (kind == kPrismExtrude && pointFlags != nullptr) e.flags.assign(pointFlags, pointFlags + m);
    if (status != nullptr) e.status.assign(status, status + m);
    if (edgeMats != nullptr) e.mats.assign(edgeMats, edgeMats + m);
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  // Build may shorten n and compact the arrays, but it works on these copies, so the caller's data
  // stays unchanged.
  e.n = n;
  PrismBuilder b(kind, pen, mask, tr, st);
  return b.Build(e, topMat, bottomMat, sideMat, h, o, t, u, v);
}
