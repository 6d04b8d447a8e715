/*
 * Builds polygon bodies from a planar outline carried along a path. Both builders refuse bad input
 * first, then open the body with BeginItems, add points ring by ring, then edges, then faces, and
 * finish with EndItems, which is reached only when no step has failed. Tables indexed by ring and
 * outline point keep the number of each point and edge, so that neighbouring faces name the same
 * edge, the sign giving the direction of travel. MakeSweep derives its frames one after another
 * while adding points; MakeTube has TubeFrames work out all of them before the state is touched.
 */
#include "scripthost/sweep_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "geom/angles_arcs.h"
#include "scripthost/model_builder.h"
#include "scripthost/surf_gen_frame.h"

// The first ring is the outline as given, at height 0; ring k is placed by a frame turned k times
// by alpha and scaled by scale to the power k. Heights are measured from z[0], so the path's own
// starting height does not reach the body. Refusals ahead of BeginItems leave st as it was.
int16_t MakeSweep(int16_t, int16_t pen, int16_t material, int32_t n, double* u, double* w, int16_t* status,
                  int32_t m, double* x, double* y, double* z, double alpha, double scale, int16_t mask,
                  const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || n < 2 || m < 2 || n > surf_gen::kMaxSurfPoints || m > surf_gen::kMaxSurfPoints) return kFail;
  if (!surf_gen::AllFinite(u, n) || !surf_gen::AllFinite(w, n) || !surf_gen::AllFinite(x, m) ||
      !surf_gen::AllFinite(y, m) || !surf_gen::AllFinite(z, m) || !surf_gen::AllFinite({alpha, scale}) ||
      !(scale >= surf_gen::kSame))
    return kFail;
  // The product is taken in 64 bits and checked before it is narrowed to nm32. With n = 4 and m =
  // 3 there are 12 ring edges, 8 along the path and 8 diagonals, 28 in all, which 3 * nm = 36
  // covers; the 4 added to nm is for the points given to AddCoorPoints.
  const int64_t nm = static_cast<int64_t>(n) * m;
  if (!surf_gen::CountsFit({nm + 4, 2 * nm + 4, 3 * nm, 8 * nm + 2 * n, 2 * nm + 2})) return kFail;
  const bool startCap = (mask & 0x01) != 0, endCap = (mask & 0x02) != 0, sharp = (mask & 0x40) != 0;
  const bool solid = startCap && endCap;
  // For ring k and outline point j these hold the point's number, the edge to the next outline
  // point and the edge to the same point of the next ring. The last row of lon stays 0, since no
  // ring follows it.
  std::vector<int32_t> vid, ring, lon;
  try {
    vid.assign(static_cast<size_t>(nm), -1);
    ring.assign(static_cast<size_t>(nm), 0);
    lon.assign(static_cast<size_t>(nm), 0);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  const int32_t nm32 = static_cast<int32_t>(nm);
  if (gen_items::BeginItems(st, solid, nm32 + 4, 2 * nm32 + 4, 3 * nm32, 8 * nm32 + 2 * n, 2 * nm32 + 2) != 0)
    return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  // The polygon count before this body adds its own, kept so that FlipIfMirrored can be told where
  // the new polygons begin.
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  auto at = [n](int32_t k, int32_t j) { return static_cast<size_t>(k) * static_cast<size_t>(n) + static_cast<size_t>(j); };

  // Start frame: the normal square to the first path segment that has a length in plan, the profile
  // turned back by its angle so that the first frames keep it as given. A path without such a segment
  // keeps the profile's own axes.
  Coord3D normal{1, 0, 0}, tangent{0, 0, 1};
  // For a path that starts along +x the normal is (0, 1, 0) and the angle starts at -pi/2; along
  // +y they are (-1, 0, 0) and -pi. The length test below compares a squared length with kSame,
  // and vertical segments are passed over until one moves in plan.
  double angle = 0;
  for (int32_t k = 0; k + 1 < m; k++) {
    const double dx = x[k + 1] - x[k], dy = y[k + 1] - y[k];
    if (dx * dx + dy * dy > surf_gen::kSame) {
      const double l = std::hypot(dx, dy);
      normal = Coord3D{-dy / l, dx / l, 0};
      angle = -SafeArcTan2(normal.y, normal.x);
      break;
    }
  }
  double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0], maxZ = 0;
  double sc = 1;
  for (int32_t k = 0; k < m; k++) {
    Transf f;
    if (k == 0) {
      MakeTranslTransf(&f, x[0], y[0], 0);
    } else {
      // Turn and scale grow before the ring is placed, so ring 1 already has one step of each:
      // with scale 0.5 ring 3 is an eighth of the outline. normal and tangent are passed by
      // address and carried from ring to ring, so the rings must be made in path order.
      angle += alpha;
      sc *= scale;
      MakeTransfFromDir(&f, &normal, angle, sc, x[k], y[k], z[k] - z[0], &tangent, x[k] - x[k - 1], y[k] - y[k - 1],
                        z[k] - z[k - 1]);
    }
    for (int32_t j = 0; j < n; j++) {
      double px = u[j] - x[0], py = w[j] - y[0], pz = 0;
      TransfCoord3D(&f, &px, &py, &pz);
      if (!surf_gen::AllFinite({px, py, pz})) {
        st->status |= kBodyAddFailed;  // a scale run out of range: the body is dropped
        return kFail;
      }
      // The extents are taken before tr is applied, which AddPoints receives separately. They
      // start from the path's first point, so the box contains it even when the outline lies to
      // one side.
      minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
      maxZ = std::max(maxZ, pz);
      const gen_items::V3 v{px, py, pz};
      if ((vid[at(k, j)] = gen_items::AddPoints(st, &v, 1, tr)) < 0) return kFail;
    }
  }
  const gen_items::V3 coor[4] = {{minX, minY, 0}, {maxX, minY, 0}, {minX, maxY, 0}, {minX, minY, maxZ}};
  if (gen_items::AddCoorPoints(st, 28, coor, 4, tr) != 0) return kFail;

  // Profile rings: plain at the ends, smooth runs between; then the edges along the path.
  for (int32_t k = 0; k < m; k++) {
    for (int32_t j = 0; j < n; j++) {
      // Status 1 hides an edge and 2 marks it smooth. The end rings are hidden unless mask bits
      // 0x10 and 0x20 ask for them; sharp affects the inner rings only.
      uint16_t s = 0;
      if (k == 0) s = (mask & 0x10) != 0 ? 0 : 1;
      else if (k == m - 1) s = (mask & 0x20) != 0 ? 0 : 1;
      else if (!sharp)
        s = surf_gen::RunStatus(j, n);
      // The modulus joins the last outline point to the first, so the outline must not repeat its
      // start. Failure is told by the value kFail itself and not by a negative sign.
      if ((ring[at(k, j)] = surf_gen::AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k, (j + 1) % n)], s)) == kFail)
        return kFail;
    }
  }
  for (int32_t j = 0; j < n; j++) {
    const bool smooth = !sharp && status != nullptr && status[j] == 1;
    for (int32_t k = 0; k + 1 < m; k++) {
      const uint16_t s = smooth ? surf_gen::RunStatus(k, m - 1) : 0;
      if ((lon[at(k, j)] = surf_gen::AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k + 1, j)], s)) == kFail) return kFail;
    }
  }

  // With modelKind 0 the body stays a wire of points and edges: no diagonals, faces or caps are
  // added.
  if (st->modelKind != 0) {
    // Bands: two triangles a quadrilateral over its diagonal from (k, j) to (k + 1, j + 1).
    const uint16_t band = sharp ? 0 : 2;
    for (int32_t k = 0; k + 1 < m; k++) {
      for (int32_t j = 0; j < n; j++) {
        const int32_t jn = (j + 1) % n;
        const int32_t d = surf_gen::AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k + 1, jn)], band);
        if (d == kFail) return kFail;
        // Both triangles run the same way round and cross the diagonal in opposite directions.
        // With n = 4, k = 0 and j = 3, t1 visits points 3, 0, 4 and t2 visits 3, 4, 7. Changing
        // one sign would break the loop of edges.
        const int32_t t1[3] = {ring[at(k, j)], lon[at(k, jn)], -d}, t2[3] = {d, -ring[at(k + 1, j)], -lon[at(k, j)]};
        if (surf_gen::AddPgonCalcNormal(st, mat, 3, t1, band) < 0 ||
            surf_gen::AddPgonCalcNormal(st, mat, 3, t2, band) < 0)
          return kFail;
      }
    }
    std::vector<int32_t> refs;
    try {
      refs.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    if (startCap) {
      // The band uses the first ring's edges forwards, so the cap takes them backwards and in
      // reverse order: for n = 4 it walks points 0, 3, 2, 1. The end cap takes its ring forwards,
      // because the band used that one reversed.
      for (int32_t j = 0; j < n; j++) refs[static_cast<size_t>(j)] = -ring[at(0, n - 1 - j)];
      // The upward vector is stored and referred to by its negated number, which makes the start
      // cap face down, away from the body.
      const int32_t up = surf_gen::AddUnitVect(st, tr, gen_items::V3{0, 0, 1});
      if (up < 0 ||
          AddStatePgon(st, mat, 0, -up, n, refs.data(), surf_gen::ClassifyRefs(st, n, refs.data()), nullptr) != 0)
        return kFail;
    }
    if (endCap) {
      for (int32_t j = 0; j < n; j++) refs[static_cast<size_t>(j)] = ring[at(m - 1, j)];
      // The last frame's axis: the last segment's direction as the frame took it, square to the ring.
      const int32_t out = surf_gen::AddUnitVect(st, tr, gen_items::V3{tangent.x, tangent.y, tangent.z});
      if (out < 0 ||
          AddStatePgon(st, mat, 0, out, n, refs.data(), surf_gen::ClassifyRefs(st, n, refs.data()), nullptr) != 0)
        return kFail;
    }
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  if (!sharp) st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, kSweepBodyType, pen, mat, solid);
  return 0;
}

namespace {

// The axes are unit vectors square to one another with s x p = o. For a path along +x, o is (1, 0,
// 0), p is (0, 0, 1) and s is (0, 1, 0), so the profile's first coordinate goes to the left and
// its second up.
struct Frame {
  gen_items::V3 s, p, o;  // ring axes: across, up and along the path (the bisecting plane's normal)
  double ks, kp;    // stretches of the profile's coordinates that keep the tube's width square to the path
};

gen_items::V3 Add(gen_items::V3 a, gen_items::V3 b) { return gen_items::V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
gen_items::V3 Scale(gen_items::V3 a, double f) { return gen_items::V3{a.x * f, a.y * f, a.z * f}; }
double Dot(gen_items::V3 a, gen_items::V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
gen_items::V3 Cross(gen_items::V3 a, gen_items::V3 b) {
  return gen_items::V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Len(gen_items::V3 a) { return std::sqrt(Dot(a, a)); }
// Divides without a test, so the length must not be null. The callers here either check it first
// or pass a sum or product of perpendicular unit vectors.
gen_items::V3 Unit(gen_items::V3 a) { return Scale(a, 1 / Len(a)); }

// The ring frames at the inner path points 1 .. m - 2. The up vector decides the axes where it can;
// elsewhere the bend axis or the previous axis, and the axes are turned over where their diagonal
// would flip against the previous one. A first pass finds the first frame that the up vector fixes
// and seeds the second from it. False for a path that gives no frame (a null segment, or a turn back
// on itself, where no ring can be placed).
bool TubeFrames(int32_t m, const double* x, const double* y, const double* z, std::vector<Frame>* out) {
  // Gives the unit direction from point a to point b. The negated comparison refuses a NaN length
  // as well as a short one.
  auto dir = [&](int32_t a, int32_t b, gen_items::V3* d) {
    const gen_items::V3 v{x[b] - x[a], y[b] - y[a], z[b] - z[a]};
    const double l = Len(v);
    if (!(l >= surf_gen::kSame)) return false;
    *d = Scale(v, 1 / l);
    return true;
  };
  // These carry the previous frame's axis and diagonal from call to call, through both passes
  // below. The null prevU makes the first dot product 0, so the very first frame is not turned
  // over.
  gen_items::V3 prevS{1, 0, 0}, prevU{0, 0, 0};
  auto frameAt = [&](int32_t k, Frame* f, bool* fromUp) {
    gen_items::V3 d1{}, d2{};
    if (!dir(k - 1, k, &d1) || !dir(k, k + 1, &d2)) return false;
    // The sum of the two unit directions is normal to the plane that bisects the bend. It vanishes
    // when the path turns straight back, which is refused here.
    const gen_items::V3 sum = Add(d1, d2);
    if (!(Len(sum) >= surf_gen::kSame)) return false;
    f->o = Unit(sum);
    // This removes from the up vector its part along o. For o = (0.6, 0, 0.8) it leaves (-0.48, 0,
    // 0.36), which becomes (-0.8, 0, 0.6); for a vertical o nothing is left and the other branch
    // decides.
    gen_items::V3 p = Add(gen_items::V3{0, 0, 1}, Scale(f->o, -f->o.z));
    *fromUp = Len(p) >= surf_gen::kSame;
    if (*fromUp) {
      f->p = Unit(p);
      f->s = Unit(Cross(f->p, f->o));
    } else {
      const gen_items::V3 bend = Cross(d1, d2);
      // On a straight vertical stretch there is no bend axis, so the previous s is used. It need
      // not be square to o, hence the two cross products that follow: o = (0, 0, 1) with s = (1,
      // 0, 0) gives p = (0, 1, 0) and s unchanged.
      gen_items::V3 s = Len(bend) >= surf_gen::kSame ? Unit(bend) : prevS;
      const gen_items::V3 q = Cross(f->o, s);
      if (!(Len(q) >= surf_gen::kSame)) return false;
      f->p = Unit(q);
      f->s = Unit(Cross(f->p, f->o));
    }
    prevS = f->s;
    gen_items::V3 u = Unit(Add(f->p, f->s));
    // Reversing both axes is a half turn about o, so s x p = o still holds. The small margin keeps
    // rounding from flipping frames whose diagonals are square to each other.
    if (Dot(u, prevU) < -0.001) {
      f->s = Scale(f->s, -1), f->p = Scale(f->p, -1);
      u = Scale(u, -1);
    }
    prevU = u;
    // These are the squared sines of the angles between each axis and the incoming segment. At a
    // level right-angle bend s lies at 45 degrees to it, so cs = 0.5 and ks = 1.414, while p is
    // square to it and kp = 1. An axis nearly along the segment would need an unbounded stretch
    // and is refused.
    const double cs = 1 - Dot(f->s, d1) * Dot(f->s, d1), cp = 1 - Dot(f->p, d1) * Dot(f->p, d1);
    if (!(cs > 1e-10) || !(cp > 1e-10)) return false;
    f->ks = 1 / std::sqrt(cs), f->kp = 1 / std::sqrt(cp);
    return true;
  };
  Frame f{};
  bool fromUp = false;
  // The pass stops at the first frame fixed by the up vector, leaving prevS and prevU set for the
  // restart at point 1. Vertical frames at the start of the path thus line up with the first frame
  // that has a definite orientation.
  for (int32_t k = 1; k <= m - 2; k++) {
    if (!frameAt(k, &f, &fromUp)) return false;
    if (fromUp) break;
  }
  try {
    out->clear();
    for (int32_t k = 1; k <= m - 2; k++) {
      if (!frameAt(k, &f, &fromUp)) return false;
      out->push_back(f);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// There is one ring per inner path point, so ring k belongs to path point k + 1 and m >= 4
// guarantees at least two rings.
int16_t MakeTube(int16_t, int16_t pen, int16_t material, int32_t n0, double* u0, double* w0, int16_t* status0,
                 int32_t m, double* x, double* y, double* z, double* angles, int16_t mask, const Transf* tr,
                 BodyBuildState* st) {
  if (st == nullptr || n0 < 3 || m < 4 || n0 > surf_gen::kMaxSurfPoints || m > surf_gen::kMaxSurfPoints) return kFail;
  if (!surf_gen::AllFinite(u0, n0) || !surf_gen::AllFinite(w0, n0) || !surf_gen::AllFinite(x, m) ||
      !surf_gen::AllFinite(y, m) || !surf_gen::AllFinite(z, m) || !surf_gen::AllFinite(angles, m))
    return kFail;
  // The profile's contours: a point followed by one of negative status (its contour's start again)
  // ends a contour and takes -5 when it was smooth, else -4; the repeated start is left out.
  std::vector<double> U, W;
  std::vector<int16_t> S;
  std::vector<std::pair<int32_t, int32_t>> contours;  // first point, count
  std::vector<Frame> frames;
  try {
    // Nine points with negative statuses at 4 and 8 keep seven: contours (0, 4) and (4, 3), given
    // as first point and count in the shortened list. The extra step of i skips the repeated
    // start, and a contour left with fewer than three points refuses the whole profile.
    int32_t first = 0;
    for (int32_t i = 0; i < n0; i++) {
      const int16_t s = status0 != nullptr ? status0[i] : 0;
      const bool ends = status0 != nullptr && i + 1 < n0 && status0[i + 1] < 0;
      U.push_back(u0[i]), W.push_back(w0[i]);
      S.push_back(ends ? (s == 1 ? -5 : -4) : s);
      const int32_t count = static_cast<int32_t>(U.size()) - first;
      if (ends || i + 1 == n0) {
        if (count < 3) return kFail;
        contours.emplace_back(first, count);
        first = static_cast<int32_t>(U.size());
      }
      if (ends) i++;
    }
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  if (!TubeFrames(m, x, y, z, &frames)) return kFail;
  const int32_t n = static_cast<int32_t>(U.size()), R = m - 2;
  const int64_t nr = static_cast<int64_t>(n) * R;
  // The contour count is included because a cap's reference list has a 0 between contours.
  if (!surf_gen::CountsFit(
          {nr, 2 * nr + 2, 3 * nr, 8 * nr + 2 * n + 2 * static_cast<int64_t>(contours.size()), 2 * nr + 2}))
    return kFail;
  const bool startCap = (mask & 0x01) != 0, endCap = (mask & 0x02) != 0, sharp = (mask & 0x40) != 0;
  const bool solid = startCap && endCap;
  const int32_t nr32 = static_cast<int32_t>(nr);
  std::vector<int32_t> vid, ring, lon, pg1, pg2;
  std::vector<gen_items::V3> pts;
  try {
    vid.assign(static_cast<size_t>(nr), -1);
    ring.assign(static_cast<size_t>(nr), 0);
    lon.assign(static_cast<size_t>(nr), 0);
    pts.resize(static_cast<size_t>(nr));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  if (gen_items::BeginItems(st, solid, nr32, 2 * nr32 + 2, 3 * nr32,
                            8 * nr32 + 2 * n + 2 * static_cast<int32_t>(contours.size()), 2 * nr32 + 2) != 0)
    return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast), e0 = gen_items::Count(st->edgeFirst, st->edgeLast);
  auto at = [n](int32_t k, int32_t j) { return static_cast<size_t>(k) * static_cast<size_t>(n) + static_cast<size_t>(j); };
  // Wraps within the contour that holds j, so a hole is not joined to the outline: for contour (4,
  // 3) the point after 6 is 4.
  auto next = [&](int32_t j) {
    for (const auto& c : contours) {
      if (j >= c.first && j < c.first + c.second) return j + 1 < c.first + c.second ? j + 1 : c.first;
    }
    return j;
  };
  auto smooth = [&](int32_t j) { return S[static_cast<size_t>(j)] == 1 || S[static_cast<size_t>(j)] == -5; };

  // Vertices: the profile stretched, turned by the point's angle and set into each ring's frame.
  for (int32_t k = 0; k < R; k++) {
    const Frame& f = frames[static_cast<size_t>(k)];
    const double a = angles[k + 1], ca = std::cos(a), sa = std::sin(a);
    const bool turn = std::fabs(a) > surf_gen::kSame;
    for (int32_t j = 0; j < n; j++) {
      double px = U[static_cast<size_t>(j)] * f.ks, py = W[static_cast<size_t>(j)] * f.kp;
      if (turn) {
        // A positive angle turns from p towards s: at pi/2 the point (1, 0) goes to (0, -1).
        const double tx = px * ca + py * sa, ty = py * ca - px * sa;
        px = tx, py = ty;
      }
      const gen_items::V3 v = Add(gen_items::V3{x[k + 1], y[k + 1], z[k + 1]}, Add(Scale(f.s, px), Scale(f.p, py)));
      // The position before tr is kept for the coplanarity test on the band faces.
      pts[at(k, j)] = v;
      if ((vid[at(k, j)] = gen_items::AddPoints(st, &v, 1, tr)) < 0) return kFail;
    }
  }
  surf_gen::NoCoorRefs(st);
  int32_t startNormal = 0, endNormal = 0;
  if (st->modelKind != 0) {
    if (startCap && (startNormal = surf_gen::AddUnitVect(st, tr, frames.front().o)) < 0) return kFail;
    if (endCap && (endNormal = surf_gen::AddUnitVect(st, tr, frames.back().o)) < 0) return kFail;
  }

  // Edges: the rings (hidden at the ends unless asked for), then along the path, smooth where the
  // profile point is.
  for (int32_t k = 0; k < R; k++) {
    uint16_t s = 0;
    if (k == 0 && (mask & 0x10) == 0) s = 1;
    if (k == R - 1 && (mask & 0x20) == 0) s = 1;
    for (int32_t j = 0; j < n; j++) {
      if ((ring[at(k, j)] = surf_gen::AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k, next(j))], s)) == kFail)
        return kFail;
    }
  }
  for (int32_t j = 0; j < n; j++) {
    const bool sm = smooth(j) && !sharp;
    if (sm) st->status |= kBodyHasFlag2;
    for (int32_t k = 0; k + 1 < R; k++) {
      if ((lon[at(k, j)] = surf_gen::AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k + 1, j)],
                                                  sm ? surf_gen::RunStatus(k, R - 1) : 0)) == kFail)
        return kFail;
    }
  }

  if (st->modelKind != 0) {
    // Which polygons use each new edge, for the smoothing by angle.
    auto note = [&](int32_t pgon, int32_t count, const int32_t* refs) {
      for (int32_t i = 0; i < count; i++) {
        if (refs[i] == 0) continue;
        const size_t e = static_cast<size_t>(std::abs(refs[i]) - 1 - e0);
        if (e >= pg1.size()) pg1.resize(e + 1, -1), pg2.resize(e + 1, -1);
        (pg1[e] < 0 ? pg1[e] : pg2[e]) = pgon;
      }
    };
    try {
      pg1.assign(static_cast<size_t>(3 * nr), -1);
      pg2.assign(static_cast<size_t>(3 * nr), -1);
      for (int32_t k = 0; k + 1 < R; k++) {
        for (int32_t j = 0; j < n; j++) {
          const int32_t jn = next(j);
          const bool sm = smooth(j) || smooth(jn);
          const uint16_t face = sm ? 2 : 0;
          const int32_t e1 = ring[at(k, j)], e2 = lon[at(k, jn)], e3 = ring[at(k + 1, j)], e4 = lon[at(k, j)];
          // A flat quadrilateral stays one face and needs no diagonal. Otherwise it is split, and
          // the diagonal is smooth beside a smooth profile point and hidden elsewhere, so that the
          // split does not show as a sharp line.
          if (surf_gen::Coplanar4(pts[at(k, j)], pts[at(k, jn)], pts[at(k + 1, jn)], pts[at(k + 1, j)])) {
            const int32_t q[4] = {e1, e2, -e3, -e4};
            const int32_t pg = surf_gen::AddPgonCalcNormal(st, mat, 4, q, face);
            if (pg < 0) return kFail;
            note(pg, 4, q);
            continue;
          }
          const int32_t d = surf_gen::AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k + 1, jn)], sm ? 2 : 1);
          if (d == kFail) return kFail;
          const int32_t t1[3] = {e1, e2, -d}, t2[3] = {d, -e3, -e4};
          const int32_t a = surf_gen::AddPgonCalcNormal(st, mat, 3, t1, face);
          if (a < 0) return kFail;
          note(a, 3, t1);
          const int32_t b = surf_gen::AddPgonCalcNormal(st, mat, 3, t2, face);
          if (b < 0) return kFail;
          note(b, 3, t2);
        }
      }
      std::vector<int32_t> refs;
      // Lists the contours one after another with a 0 between them: contours (0, 4) and (4, 3)
      // give eight references. Reversal turns each contour round in place and negates its edges,
      // but keeps the order of the contours.
      auto cap = [&](int32_t k, bool reversed, int32_t vect) {
        refs.clear();
        for (const auto& c : contours) {
          if (!refs.empty()) refs.push_back(0);
          for (int32_t t = 0; t < c.second; t++) {
            const int32_t j = c.first + (reversed ? c.second - 1 - t : t);
            refs.push_back(reversed ? -ring[at(k, j)] : ring[at(k, j)]);
          }
        }
        const int32_t count = static_cast<int32_t>(refs.size());
        int32_t pg = 0;
        if (AddStatePgon(st, mat, 0, vect, count, refs.data(), surf_gen::ClassifyRefs(st, count, refs.data()), &pg) !=
            0)
          return false;
        note(pg, count, refs.data());
        return true;
      };
      if (startCap && !cap(0, true, -startNormal)) return kFail;
      if (endCap && !cap(R - 1, false, endNormal)) return kFail;
    } catch (const std::bad_alloc&) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    // Smoothing by angle: edges between faces meeting at a small angle become smooth, edges between
    // faces of one plane invisible.
    if (!sharp) {
      // A negative ivect means the stored vector reversed, so the sign must be applied before
      // normals are compared.
      auto normalOf = [&](int32_t pgon) {
        ModelPgon* g;
        GetPgon(&g, st->pgonFirst + pgon);
        ModelVect* v;
        GetVect(&v, st->vectFirst + std::abs(g->ivect) - 1);
        const double sg = g->ivect < 0 ? -1 : 1;
        return gen_items::V3{sg * v->x, sg * v->y, sg * v->z};
      };
      for (size_t e = 0; e < pg1.size(); e++) {
        // An edge with fewer than two polygons, such as an end ring without its cap, has no angle
        // to judge.
        if (pg1[e] < 0 || pg2[e] < 0) continue;
        const gen_items::V3 a = normalOf(pg1[e]), b = normalOf(pg2[e]);
        // This equals the squared length of the cross product, which for unit normals is the
        // squared sine of the angle between them. The limit 0.07 is about 15 degrees and 0.00001
        // about 0.2 degrees.
        const double q = Dot(a, a) * Dot(b, b) - Dot(a, b) * Dot(a, b);
        if (q > 0.07) continue;
        ModelEdge* ed;
        GetEdge(&ed, st->edgeFirst + e0 + static_cast<int32_t>(e));
        if (q > 0.00001) {
          ed->status |= 2;
          for (int32_t pg : {pg1[e], pg2[e]}) {
            ModelPgon* g;
            GetPgon(&g, st->pgonFirst + pg);
            g->status |= 2;
          }
          st->status |= kBodyHasFlag2;
        } else {
          ed->status |= 1;
        }
      }
    }
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  gen_items::EndItems(st, kTubeBodyType, pen, mat, solid);
  return 0;
}
