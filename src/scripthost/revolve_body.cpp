/*
 * Turns a profile of (x, r) points round the x axis into vertices, normals, edges and polygons of
 * a BodyBuildState. MakeRevolve first splits sharp corners, picks the angular positions and
 * rejects unusable profiles; only then does it announce its item counts and start adding. The
 * later steps are tied together by tables over (profile point i, position j): vertex numbers feed
 * the edges, and edge and normal numbers feed the polygons, so their order is fixed. A negative
 * edge or normal number means the same item reversed, and an edge number of 0 means no edge, which
 * AddPgonSkipNull drops.
 */
#include "scripthost/revolve_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "scripthost/model_builder.h"
#include "scripthost/surf_gen_frame.h"

namespace {

constexpr double kTwoPiLess = 6.283175307179587;  // a full turn less 0.00001
// Serves both as the offset of a smooth copy and as the least difference that earns one, so a copy
// never runs past the neighbour it moves towards.
constexpr double kSplit = 0.0001;

// The smooth point beside p on the side of q, or false when no coordinate differs by more than kSplit.
bool SideCopy(double px, double pr, double qx, double qr, double* x, double* r) {
  // Each coordinate is judged alone: from (0, 1) towards (2, 1) only x moves, giving (0.0001, 1).
  const bool mx = std::fabs(qx - px) > kSplit, mr = std::fabs(qr - pr) > kSplit;
  if (!mx && !mr) return false;
  *x = mx ? px + std::copysign(kSplit, qx - px) : px;
  *r = mr ? pr + std::copysign(kSplit, qr - pr) : pr;
  return true;
}

}  // namespace

// Points of status 2 become up to three points: a copy towards the previous point (status 1), the
// point itself (status 0) and a copy towards the next one (status 1). With (0, 1), (2, 1), (2, 0)
// and the middle one sharp, the middle gives (1.9999, 1), (2, 1), (2, 0.9999). Other points pass
// unchanged, and a null status array counts as all 0. The result can hold three times the input,
// so callers must take the new count from the vectors.
void SplitSharpProfilePoints(int32_t n, const double* x, const double* r, const int16_t* status,
                             std::vector<double>* outX, std::vector<double>* outR, std::vector<int16_t>* outStatus) {
  outX->clear(), outR->clear(), outStatus->clear();
  auto put = [&](double px, double pr, int16_t s) {
    outX->push_back(px), outR->push_back(pr), outStatus->push_back(s);
  };
  for (int32_t i = 0; i < n; i++) {
    if (status == nullptr || status[i] != 2) {
      put(x[i], r[i], status != nullptr ? status[i] : 0);
      continue;
    }
    double sx = 0, sr = 0;
    // The first point gets no copy before it and the last none after it, so the profile still
    // starts and ends at its original points; the test for a closed profile relies on that.
    if (i > 0 && SideCopy(x[i], r[i], x[i - 1], r[i - 1], &sx, &sr)) put(sx, sr, 1);
    put(x[i], r[i], 0);
    if (i + 1 < n && SideCopy(x[i], r[i], x[i + 1], r[i + 1], &sx, &sr)) put(sx, sr, 1);
  }
}

// Adds a polygon from the references that are not 0 and returns its number, or kFail when fewer
// than three are left. This is how a four-edged band touching the axis becomes a triangle without
// a special case in the caller.
int32_t AddPgonSkipNull(int32_t n, const int32_t* refs, int16_t material, int32_t vect, uint16_t status,
                        BodyBuildState* st) {
  std::vector<int32_t> kept;
  try {
    for (int32_t i = 0; i < n; i++) {
      if (refs[i] != 0) kept.push_back(refs[i]);
    }
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  const int32_t k = static_cast<int32_t>(kept.size());
  if (k < 3) return kFail;
  // Bit 0x10 is only a request to work out the status from the edges; it is removed before the
  // polygon is stored.
  if ((status & 0x10) != 0)
    status = static_cast<uint16_t>((status & ~0x10) | surf_gen::ClassifyRefs(st, k, kept.data()));
  int32_t pgon = 0;
  if (AddStatePgon(st, material, 0, vect, k, kept.data(), status, &pgon) != 0) return kFail;
  return pgon;
}

// Returns 0, or kFail for unusable input or a failed addition. In mask, 0x01 and 0x02 ask for
// disks at the last and first profile point, 0x04 and 0x08 for caps at the start and end angle,
// and 0x40 for edges without smooth or hidden status. The first parameter is ignored.
int16_t MakeRevolve(int16_t, int16_t pen, int16_t material, int32_t n0, double* x0, double* r0, int16_t* status0,
                    double angle, int16_t mask, int16_t segments, const Transf* tr, BodyBuildState* st) {
  // The count is checked before AllFinite reads the arrays, so a bad n0 never leads to a read.
  if (st == nullptr || n0 < 2 || n0 > surf_gen::kMaxSurfPoints || !surf_gen::AllFinite(x0, n0) ||
      !surf_gen::AllFinite(r0, n0))
    return kFail;
  if (!std::isfinite(angle) || !(angle > 0) || segments < 1 || segments > surf_gen::kMaxSurfSegments) return kFail;
  // 1. Sharp corners become a plain point between two smooth ones.
  std::vector<double> X, R;
  std::vector<int16_t> S;
  try {
    SplitSharpProfilePoints(n0, x0, r0, status0, &X, &R, &S);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  int32_t n = static_cast<int32_t>(X.size());
  // 2. Angular positions.
  const bool full = angle > kTwoPiLess;
  // p counts angular positions, not bands. half is the number of positions in half a turn where
  // the steps divide it evenly, and lets the normals step reuse a vector from the opposite side.
  int32_t p = 0, half = 2 * segments;
  double step = 0;
  if (full) {
    p = std::max<int32_t>(segments, 3);  // fewer positions make no body round the axis
    step = 2 * M_PI / p;
    if (p % 2 == 0) half = p / 2;
  } else {
    // Rounds the share of the full-turn segments and adds one, as an open arc has one more
    // position than bands. A quarter turn with 36 segments gives floor(9 + 1.5) = 10 positions and
    // 9 bands of 10 degrees.
    p = std::max<int32_t>(2, static_cast<int32_t>(std::floor(angle * segments / (2 * M_PI) + 1.5)));
    step = angle / (p - 1);
    const double turns = 2 * M_PI / step, q = std::round(turns);
    // An opposite band exists only when the arc passes half a turn and a whole turn would hold an
    // even number of steps. Three quarters of a turn with 36 segments has 27 steps of 10 degrees,
    // so turns is 36 and half is 18.
    if (angle > M_PI && std::fabs(turns - q) < 1e-10 && static_cast<int64_t>(q) % 2 == 0)
      half = static_cast<int32_t>(q / 2);
  }
  const bool startCap = !full && (mask & 0x04) != 0, endCap = !full && (mask & 0x08) != 0;
  // 3. A closed profile drops its repeated point and has no disks.
  const bool closedProfile = n >= 3 && std::fabs(X[0] - X[n - 1]) + std::fabs(R[0] - R[n - 1]) < surf_gen::kSame;
  if (closedProfile) n--;
  auto onAxis = [&](int32_t i) { return std::fabs(R[static_cast<size_t>(i)]) < surf_gen::kSame; };
  // The profile must give a body: no negative distances, no null segment, no segment along the axis.
  for (int32_t i = 0; i < n; i++) {
    if (R[static_cast<size_t>(i)] < -surf_gen::kSame) return kFail;
    const int32_t j = i + 1 < n ? i + 1 : (closedProfile ? 0 : -1);
    if (j < 0) break;
    // Two neighbours on the axis would leave a band with just its two meridians, too few for a
    // polygon.
    if (std::fabs(X[i] - X[j]) + std::fabs(R[i] - R[j]) < surf_gen::kSame || (onAxis(i) && onAxis(j))) return kFail;
  }
  const bool lastDisk = !closedProfile && (mask & 0x01) != 0 && !onAxis(n - 1);
  const bool firstDisk = !closedProfile && (mask & 0x02) != 0 && !onAxis(0);
  // 4. A solid when both ends close (a disk, a point on the axis or a closed profile) all round.
  const bool endsClosed = closedProfile || ((firstDisk || onAxis(0)) && (lastDisk || onAxis(n - 1)));
  const bool solid = endsClosed && (full || (startCap && endCap));
  const int32_t steps = full ? p : p - 1;  // bands round the axis
  const int32_t segs = closedProfile ? n : n - 1;
  // Multiplied in 64 bits so that CountsFit sees the true sizes before they are narrowed to 32
  // bits. The edge bound 2 * np + 5 is np ring edges, np meridians and the five edges to and along
  // the axis; np + 4 polygons are the bands, two disks and two caps. Nothing has touched st before
  // this check passes.
  const int64_t np = static_cast<int64_t>(n) * p;
  if (!surf_gen::CountsFit({np + 6, np + 5, 2 * np + 5, 4 * np + 2 * p + 2 * n + 16, np + 4})) return kFail;
  if (gen_items::BeginItems(st, solid, static_cast<int32_t>(np + 6), static_cast<int32_t>(np + 5),
                            static_cast<int32_t>(2 * np + 5), static_cast<int32_t>(4 * np + 2 * p + 2 * n + 16),
                            static_cast<int32_t>(np + 4)) != 0)
    return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  // With modelKind 0 only points and edges are made: the normals and polygons steps are skipped.
  const bool polys = st->modelKind != 0, sharp = (mask & 0x40) != 0;
  // Polygon count before this body adds its own, so the mirror step at the end can be told where
  // they begin.
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast);
  auto at = [p](int32_t i, int32_t j) { return static_cast<size_t>(i) * static_cast<size_t>(p) + static_cast<size_t>(j); };
  std::vector<int32_t> vid, ringE, merE, vect;
  try {
    vid.assign(static_cast<size_t>(np), -1);
    // Rings of points on the axis are never made and keep this 0, which AddPgonSkipNull later
    // leaves out.
    ringE.assign(static_cast<size_t>(np), 0);
    merE.assign(static_cast<size_t>(np), 0);
    if (polys) vect.assign(static_cast<size_t>(np), 0);
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }

  // 5. Vertices point by point; a point on the axis has one for every position.
  for (int32_t i = 0; i < n; i++) {
    if (onAxis(i)) {
      const gen_items::V3 v{X[i], 0, 0};
      const int32_t id = gen_items::AddPoints(st, &v, 1, tr);
      if (id < 0) return kFail;
      for (int32_t j = 0; j < p; j++) vid[at(i, j)] = id;
      continue;
    }
    for (int32_t j = 0; j < p; j++) {
      // Position 0 lies in the xy plane and the angle grows from y towards z.
      const gen_items::V3 v{X[i], R[i] * std::cos(j * step), R[i] * std::sin(j * step)};
      if ((vid[at(i, j)] = gen_items::AddPoints(st, &v, 1, tr)) < 0) return kFail;
    }
  }
  // The centres of the end faces: a new axis vertex, or the end point itself when it is on the axis.
  int32_t firstAxis = -1, lastAxis = -1;
  // Only an open profile on a partial turn needs centres: a full disk is bounded by its ring
  // alone, and the caps of a closed profile by their meridians alone.
  if (!full && !closedProfile) {
    if (onAxis(0)) {
      firstAxis = vid[at(0, 0)];
    } else if ((mask & (0x02 | 0x04 | 0x08)) != 0) {
      const gen_items::V3 v{X[0], 0, 0};
      if ((firstAxis = gen_items::AddPoints(st, &v, 1, tr)) < 0) return kFail;
    }
    if (onAxis(n - 1)) {
      lastAxis = vid[at(n - 1, 0)];
    } else if ((mask & (0x01 | 0x04 | 0x08)) != 0) {
      const gen_items::V3 v{X[n - 1], 0, 0};
      if ((lastAxis = gen_items::AddPoints(st, &v, 1, tr)) < 0) return kFail;
    }
  }
  // 6. Texture frame.
  double minX = X[0], maxX = X[0], maxR = 0;
  for (int32_t i = 0; i < n; i++) minX = std::min(minX, X[i]), maxX = std::max(maxX, X[i]), maxR = std::max(maxR, R[i]);
  const gen_items::V3 coor[4] = {
      {minX, 0, 0}, {minX, maxR, 0}, {minX, maxR * std::cos(angle / 2), maxR * std::sin(angle / 2)}, {maxX, 0, 0}};
  if (gen_items::AddCoorPoints(st, 23, coor, 4, tr) != 0) return kFail;

  // 7. Normals: per profile segment and position, equal ones shared.
  int32_t startNormal = 0, endNormal = 0, diskNormal = 0;
  if (polys) {
    struct Seg {
      bool perpendicular;
      double dy, dx;
    };
    std::vector<Seg> sg(static_cast<size_t>(segs));
    int32_t axial = 0;  // the shared (1, 0, 0) of the segments square to the axis
    for (int32_t i = 0; i < segs; i++) {
      const int32_t k = (i + 1) % n;
      double dy = R[k] - R[i], dx = X[i] - X[k];
      Seg& s = sg[static_cast<size_t>(i)];
      s.perpendicular = std::fabs(dx) < surf_gen::kSame;
      if (s.perpendicular) {
        if (axial == 0 && (axial = surf_gen::AddUnitVect(st, tr, gen_items::V3{1, 0, 0})) < 0) return kFail;
        for (int32_t j = 0; j < p; j++) vect[at(i, j)] = dy < 0 ? -axial : axial;
        continue;
      }
      // A flat band between two positions is nearer the axis at its middle than at its corners, by
      // the factor cos(step / 2). The radial difference shrinks by it, so the normal is square to
      // the flat face and not to the ideal curved surface.
      dy *= std::cos(step / 2);
      const double len = std::hypot(dy, dx);
      if (len > surf_gen::kSame) dy /= len, dx /= len;
      s.dy = dy, s.dx = dx;
      // The earlier segment equal or opposite in both components, or else the last one that is
      // opposite in one of them.
      int32_t same = -1, partial = -1;
      double sameSign = 1, partialSign = 1;
      for (int32_t e = 0; e < i && same < 0; e++) {
        const Seg& o = sg[static_cast<size_t>(e)];
        if (o.perpendicular) continue;
        const bool dyEq = std::fabs(o.dy - dy) < surf_gen::kSame, dyOpp = std::fabs(o.dy + dy) < surf_gen::kSame;
        const bool dxEq = std::fabs(o.dx - dx) < surf_gen::kSame, dxOpp = std::fabs(o.dx + dx) < surf_gen::kSame;
        if (dyEq && dxEq) same = e, sameSign = 1;
        else if (dyOpp && dxOpp) same = e, sameSign = -1;
        else if (dyEq && dxOpp) partial = e, partialSign = 1;
        else if (dyOpp && dxEq) partial = e, partialSign = -1;
      }
      for (int32_t j = 0; j < p; j++) {
        int32_t v = 0;
        // A band parallel to the axis has a purely radial normal, so half a turn further it is
        // just reversed: with half at 18, band 20 takes minus the vector of band 2.
        if (j >= half && std::fabs(dy) < surf_gen::kSame) {
          v = -vect[at(i, j - half)];
        } else if (same >= 0) {
          v = static_cast<int32_t>(sameSign) * vect[at(same, j)];
        } else if (partial >= 0 && j + half < p) {
          // Half a turn reverses the radial part but keeps the axial one. After a segment with
          // (dy, dx) = (0.6, -0.8), one with (-0.6, -0.8) can use, for band 3 and half at 18,
          // minus the earlier segment's vector of band 21. Bands without such a partner in range
          // get a new vector.
          v = static_cast<int32_t>(partialSign) * vect[at(partial, j + half)];
        } else {
          // The normal is taken at the middle of the band, half a step past position j.
          const double a = (j + 0.5) * step;
          if ((v = surf_gen::AddUnitVect(st, tr, gen_items::V3{dy, dx * std::cos(a), dx * std::sin(a)})) < 0)
            return kFail;
        }
        vect[at(i, j)] = v;
      }
    }
    if (startCap && (startNormal = surf_gen::AddUnitVect(st, tr, gen_items::V3{0, 0, -1})) < 0) return kFail;
    if (endCap && (endNormal = surf_gen::AddUnitVect(st, tr, gen_items::V3{0, -std::sin(angle), std::cos(angle)})) < 0)
      return kFail;
    if ((firstDisk || lastDisk) && (diskNormal = surf_gen::AddUnitVect(st, tr, gen_items::V3{-1, 0, 0})) < 0)
      return kFail;
  }

  // 9. Edges: rings, meridians, then the edges to the centres and along the axis.
  auto addEdge = [&](int32_t a, int32_t b, uint16_t s) { return surf_gen::AddLaterEdge(st, pen, a, b, s); };
  for (int32_t i = 0; i < n; i++) {
    if (onAxis(i)) continue;
    const bool smoothPoint = S[static_cast<size_t>(i)] == 1;
    for (int32_t j = 0; j < steps; j++) {
      uint16_t s = 0;
      if (!sharp) {
        if (p > 2) s = surf_gen::RunStatus(j, steps, 16, 32, 64);
        if (smoothPoint) s = static_cast<uint16_t>(s | surf_gen::RunStatus(j, steps, 2, 4, 8));
      }
      // The modulo closes the ring on a full turn; on a partial turn j + 1 stays below p and
      // nothing wraps.
      if ((ringE[at(i, j)] = addEdge(vid[at(i, j)], vid[at(i, (j + 1) % p)], s)) == kFail) return kFail;
    }
  }
  for (int32_t j = 0; j < p; j++) {
    for (int32_t i = 0; i < segs; i++) {
      uint16_t s = 0;
      if (!full && j == 0) {
        s = (mask & 0x10) != 0 ? 0 : 1;
      } else if (!full && j == p - 1) {
        s = (mask & 0x20) != 0 ? 0 : 1;
      } else if (!sharp) {
        s = surf_gen::RunStatus(i, segs, 2, 4, 8);  // 14 for a single segment
      }
      // Comes last so that 0x40 also clears the status 1 given to the border meridians above.
      if (sharp) s = 0;
      if ((merE[at(i, j)] = addEdge(vid[at(i, j)], vid[at((i + 1) % n, j)], s)) == kFail) return kFail;
    }
  }
  const int32_t L = p - 1;
  int32_t firstE0 = 0, firstEL = 0, lastE0 = 0, lastEL = 0, axisE = 0;
  if (!full && !closedProfile) {
    const uint16_t fs = (mask & 0x20) != 0 ? 0 : 1, ls = (mask & 0x10) != 0 ? 0 : 1;
    if (firstAxis >= 0) {
      // Each edge to a centre is made only for the faces that use it: this one for the first disk
      // (0x02) and the start cap (0x04), the next for that disk and the end cap (0x08). The edges
      // at the last point follow the same pattern with 0x01.
      if ((mask & 0x06) != 0 && (firstE0 = addEdge(vid[at(0, 0)], firstAxis, fs)) == kFail) return kFail;
      if ((mask & 0x0A) != 0 && (firstEL = addEdge(vid[at(0, L)], firstAxis, fs)) == kFail) return kFail;
    }
    if (lastAxis >= 0) {
      if ((mask & 0x05) != 0 && (lastE0 = addEdge(vid[at(n - 1, 0)], lastAxis, ls)) == kFail) return kFail;
      if ((mask & 0x09) != 0 && (lastEL = addEdge(vid[at(n - 1, L)], lastAxis, ls)) == kFail) return kFail;
    }
    if ((startCap || endCap) && firstAxis >= 0 && lastAxis >= 0) {
      const uint16_t s = (mask & 0x20) != 0 ? 0 : ((mask & 0x10) != 0 ? 0 : 1);
      if ((axisE = addEdge(firstAxis, lastAxis, s)) == kFail) return kFail;
    }
  }
  // The meridians between the bands are smooth edges of the surface.
  if (!sharp) st->status |= kBodyHasFlag2;

  // 10. Polygons: the bands, the disks and the caps.
  if (polys) {
    const uint16_t band = sharp ? 0 : 2;
    for (int32_t i = 0; i < segs; i++) {
      const int32_t k = (i + 1) % n;
      for (int32_t j = 0; j < steps; j++) {
        const int32_t jn = (j + 1) % p;
        // Runs along meridian j, across ring k, back along meridian jn and back across ring i, so
        // neighbouring bands use their common edge in opposite directions.
        const int32_t q[4] = {merE[at(i, j)], ringE[at(k, j)], -merE[at(i, jn)], -ringE[at(i, j)]};
        if (AddPgonSkipNull(4, q, mat, vect[at(i, j)], band, st) < 0) return kFail;
      }
    }
    std::vector<int32_t> refs;
    try {
      // Room for the largest face, a disk of p + 2 or a cap of n + 2 references, so the push_back
      // calls below never allocate outside the try.
      refs.reserve(static_cast<size_t>(std::max(p, n) + 4));
    } catch (const std::bad_alloc&) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    if (firstDisk) {
      refs.clear();
      for (int32_t j = 0; j < steps; j++) refs.push_back(ringE[at(0, j)]);
      // On a partial turn the arc is closed through the centre: from the last position in, then
      // out to position 0.
      if (!full) refs.push_back(firstEL), refs.push_back(-firstE0);
      if (AddPgonSkipNull(static_cast<int32_t>(refs.size()), refs.data(), mat, -diskNormal, 16, st) < 0) return kFail;
    }
    if (lastDisk) {
      refs.clear();
      for (int32_t j = steps - 1; j >= 0; j--) refs.push_back(-ringE[at(n - 1, j)]);
      if (!full) refs.push_back(lastE0), refs.push_back(-lastEL);
      if (AddPgonSkipNull(static_cast<int32_t>(refs.size()), refs.data(), mat, diskNormal, 16, st) < 0) return kFail;
    }
    if (startCap) {
      refs.clear();
      for (int32_t i = segs - 1; i >= 0; i--) refs.push_back(-merE[at(i, 0)]);
      // With an open profile the meridians end at the last and first points, and the outline
      // returns by way of the axis; a closed profile is already a loop.
      if (!closedProfile) refs.push_back(firstE0), refs.push_back(axisE), refs.push_back(-lastE0);
      if (AddPgonSkipNull(static_cast<int32_t>(refs.size()), refs.data(), mat, startNormal, 16, st) < 0) return kFail;
    }
    if (endCap) {
      refs.clear();
      for (int32_t i = 0; i < segs; i++) refs.push_back(merE[at(i, L)]);
      if (!closedProfile) refs.push_back(lastEL), refs.push_back(-axisE), refs.push_back(-firstEL);
      if (AddPgonSkipNull(static_cast<int32_t>(refs.size()), refs.data(), mat, endNormal, 16, st) < 0) return kFail;
    }
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  // The body type carries the number of angular positions, added to the base value.
  gen_items::EndItems(st, static_cast<int16_t>(kRevolveBodyTypeBase + p), pen, mat, solid);
  return 0;
}
