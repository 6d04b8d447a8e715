/*
 * Checks, classifies and splits polygons given as signed edge lists: a positive entry walks its
 * edge from v1 to v2, a negative one backwards, and 0 separates contours. Vertices, edges and
 * normals come through callbacks, and areas are measured after projecting into the polygon's
 * plane. StoreSplitPgon drives the storing: SplitModelPgon sorts the contours into outlines with
 * holes, RecordingStore passes each piece to the caller's store and notes it, and the edges are
 * then assigned from those notes. GroupPlanContours does a similar grouping for plain point lists,
 * using the same winding test and contour table.
 */
#include "geom/model_polygons.h"

#include <cmath>

#include "base/memory_blocks.h"
#include "geom/geom_tolerances.h"

namespace {

// Serves as a length, as a limit on angle sums in radians and as the area slack of the lenient
// orientation check, so a change affects all three.
constexpr double kModelSlack = 0.00001;
// A point inside sums to a full turn; the 0.1 absorbs rounding.
constexpr double kInsideLimit = kTwoPi - 0.1;

// The sign of ind chooses the side: -5 reads normal 5 reversed. An ind of 0 is reversed too. The
// values are copied at once, so nothing depends on how long the callback's pointer lasts.
Coord3D ReadNormal(GetVectProc getNormal, int32_t base, int32_t ind) {
  ModelVect* v;
  getNormal(&v, base + (ind < 0 ? -ind : ind));
  Coord3D n{v->x, v->y, v->z};
  if (ind <= 0) n = Coord3D{-n.x, -n.y, -n.z};
  return n;
}

Coord3D ReadVert(GetVertProc getVert, int32_t ind) {
  ModelVert* v;
  getVert(&v, ind);
  return Coord3D{v->x, v->y, v->z};
}

// The vertex offsets at which an edge entry starts and ends in its walking direction.
void EntryVerts(GetEdgeProc getEdge, int32_t edgeBase, int32_t e, int32_t* a, int32_t* b) {
  // Entry -7 reads edge 7 and returns v2 as its start. A separator 0 would read the edge at the
  // base itself, so callers must strip separators first.
  ModelEdge* edge;
  getEdge(&edge, edgeBase + (e < 0 ? -e : e));
  *a = e > 0 ? edge->v1 : edge->v2;
  *b = e > 0 ? edge->v2 : edge->v1;
}

Coord3D EntryStart(const PgonReader& rd, int32_t e) {
  int32_t a, b;
  EntryVerts(rd.getEdge, rd.edgeBase, e, &a, &b);
  return ReadVert(rd.getVert, rd.vertBase + a);
}

// Turns the plane's normal onto the viewing axis and drops the height, so that contours keep their
// sense of rotation as seen from the normal's tip. For normal (1, 0, 0) a point (x, y, z) maps to
// (-z, y).
struct Frame {
  double cosA, sinA, cosB, sinB;
  Coord Map(const Coord3D& p) const {
    return Coord{(p.x * cosA + p.y * sinA) * cosB - p.z * sinB, p.y * cosA - p.x * sinA};
  }
};

Frame MakeFrame(const PgonReader& rd) {
  Frame f;
  GetPgonPlaneFrame(rd.normalBase, rd.normalInd, &f.cosA, &f.sinA, &f.cosB, &f.sinB, rd.getNormal);
  return f;
}

// Trapezoid sum of one contour in the plane frame: negative when counter-clockwise.
double ContourSum(const PgonReader& rd, const Frame& f, int32_t count, const int32_t* entries) {
  // The sum is minus twice the area: the unit square walked counter-clockwise gives -2. Only the
  // listed edges are added, so the contour must be closed.
  double sum = 0.0;
  for (int32_t i = 0; i < count; i++) {
    int32_t a, b;
    EntryVerts(rd.getEdge, rd.edgeBase, entries[i], &a, &b);
    Coord pa = f.Map(ReadVert(rd.getVert, rd.vertBase + a));
    Coord pb = f.Map(ReadVert(rd.getVert, rd.vertBase + b));
    sum += (pb.x - pa.x) * (pb.y + pa.y);
  }
  return sum;
}

// Contours of an entry list: start offset and entry count; a trailing 0 starts no contour.
struct Span {
  int32_t first;
  int32_t count;
};

// Gives at least 1, even for an empty list. {1, 2, 3, 0, 4, 5, 6, 0} counts 2, since the last 0 is
// followed by nothing.
int32_t CountContours(int32_t count, const int32_t* entries) {
  int32_t n = 1;
  for (int32_t i = 0; i < count; i++) {
    if (entries[i] == 0 && i + 1 < count) n++;
  }
  return n;
}

// k is 0-based. A k past the last contour yields an empty span, which callers can detect by count
// < 1.
Span NthContour(int32_t count, const int32_t* entries, int32_t k) {
  int32_t start = 0;
  for (int32_t c = 0; c < k; c++) {
    while (start < count && entries[start] != 0) start++;
    start++;
  }
  int32_t end = start;
  while (end < count && entries[end] != 0) end++;
  return Span{start, end - start};
}

// The winding test of both contour kinds: points of A about the polygon of B.
template <typename PointA, typename PointB, typename Cross>
bool WindingInside(int32_t nA, int32_t nB, PointA pointA, PointB pointB, Cross cross, double minLen) {
  // An empty B holds everything. Otherwise the first point of A that gives a clear answer decides
  // for the whole contour, which presumes that the contours do not cross.
  if (nB < 1) return true;
  for (int32_t i = 0; i < nA; i++) {
    Coord3D p = pointA(i);
    double sum = 0.0;
    bool decided = true;
    // Starting from the last point of B includes the closing edge in the sum.
    Coord3D q = pointB(nB - 1);
    for (int32_t j = 0; j < nB && decided; j++) {
      Coord3D r = pointB(j);
      Coord3D u{q.x - p.x, q.y - p.y, q.z - p.z};
      Coord3D w{r.x - p.x, r.y - p.y, r.z - p.z};
      double lu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
      double lw = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
      // The point coincides with a corner of B, where the angle is undefined; the next point of A
      // is tried instead.
      if (lu < minLen || lw < minLen) {
        decided = false;
        break;
      }
      double c = (u.x * w.x + u.y * w.y + u.z * w.z) / (lu * lw);
      // An angle above about 179.7 degrees means that the point lies on this edge or very near it,
      // so it cannot decide either.
      if (c < -0.99999) {
        decided = false;
        break;
      }
      // Rounding can push the cosine just above 1, where acos returns NaN. The lower end needs no
      // clamp, as values below -0.99999 have already left the loop.
      if (c > 1.0) c = 1.0;
      double ang = std::acos(c);
      if (cross(u, w) < 0.0) ang = -ang;
      sum += ang;
      q = r;
    }
    if (!decided) continue;
    // Signed angles cancel to 0 for a point outside and add up to 2 pi inside: from the centre of
    // a square, four times pi / 2. A sum between the two limits settles nothing and the loop goes
    // on.
    if (std::fabs(sum) < 0.1) return false;
    if (std::fabs(sum) > kInsideLimit) return true;
  }
  // No point decided, as when A runs along B's boundary; this counts as inside, so a contour is
  // inside an identical copy of itself.
  return true;
}

bool ContourInside(const PgonReader& rd, Span a, Span b, const int32_t* entries) {
  Coord3D n = ReadNormal(rd.getNormal, rd.normalBase, rd.normalInd);
  return WindingInside(
      a.count, b.count, [&](int32_t i) { return EntryStart(rd, entries[a.first + i]); },
      [&](int32_t j) { return EntryStart(rd, entries[b.first + j]); },
      [&](const Coord3D& u, const Coord3D& w) {
        // The part of u x w along the normal gives the turn its sign, so the test works in space
        // without projecting. Reversing the normal flips each sign alike and does not change the
        // result.
        return (u.y * w.z - u.z * w.y) * n.x + (u.z * w.x - u.x * w.z) * n.y + (u.x * w.y - u.y * w.x) * n.z;
      },
      kModelSlack);
}

int32_t StoreOne(const PgonReader& rd, StorePgonProc store, void* model, int32_t count,
                 const int32_t* entries, int16_t extra) {
  // Classified afresh, because the caller's flags describe the whole list and not this piece.
  int16_t bits = ClassifyPgon(count, entries, rd.edgeBase, rd.vertBase, rd.getEdge, rd.getVert);
  return store(count, entries, static_cast<int16_t>(bits | extra), model);
}

}  // namespace

// The sign at corner c is that of (b - c) x (d - c) along the normal. From (0,0) over (1,0) to
// (1,1) with the normal up it is -1, so a left turn gives -1, a right turn 1 and a straight or
// degenerate corner 0.
int16_t PlaneTurnSign(int32_t plane, int32_t b, int32_t c, int32_t d, GetVertProc getVert,
                      GetVectProc getPlane) {
  Coord3D n = ReadNormal(getPlane, 0, plane);
  Coord3D vb = ReadVert(getVert, b), vc = ReadVert(getVert, c), vd = ReadVert(getVert, d);
  Coord3D p{vb.x - vc.x, vb.y - vc.y, vb.z - vc.z};
  Coord3D q{vd.x - vc.x, vd.y - vc.y, vd.z - vc.z};
  double s = (p.y * q.z - p.z * q.y) * n.x + (p.z * q.x - p.x * q.z) * n.y + (p.x * q.y - p.y * q.x) * n.z;
  if (std::fabs(s) < kAreaEps) return 0;
  return s > 0.0 ? 1 : -1;
}

// Tells the same index (1) from two vertices at one place (2). The slack applies to each axis
// separately.
int16_t SameModelVertex(int32_t a, int32_t b, GetVertProc getVert) {
  if (a == b) return 1;
  Coord3D p = ReadVert(getVert, a), q = ReadVert(getVert, b);
  if (std::fabs(p.x - q.x) < kModelSlack && std::fabs(p.y - q.y) < kModelSlack &&
      std::fabs(p.z - q.z) < kModelSlack) {
    return 2;
  }
  return 0;
}

void PlaneFrameOfNormal(double nx, double ny, double nz, double* cosA, double* sinA, double* cosB,
                        double* sinB) {
  double h2 = nx * nx + ny * ny;
  // When the horizontal part is shorter than about 0.00001 its direction is meaningless, and a
  // fixed frame is used: the identity for an upward normal, and y mirrored for a downward or zero
  // one. For (3, 0, 4) the general branch gives cosB 0.8 and sinB 0.6.
  if (h2 >= kAreaEps) {
    double h = std::sqrt(h2);
    double len = std::sqrt(h2 + nz * nz);
    *cosA = nx / h;
    *sinA = ny / h;
    *cosB = nz / len;
    *sinB = h / len;
  } else {
    *cosA = *cosB = nz > 0.0 ? 1.0 : -1.0;
    *sinA = *sinB = 0.0;
  }
}

void GetPgonPlaneFrame(int32_t normalBase, int32_t normalInd, double* cosA, double* sinA, double* cosB,
                       double* sinB, GetVectProc getNormal) {
  Coord3D n = ReadNormal(getNormal, normalBase, normalInd);
  PlaneFrameOfNormal(n.x, n.y, n.z, cosA, sinA, cosB, sinB);
}

// Returns 0 when the directions are right, 1 for a clockwise outline, 2 for a counter-clockwise
// hole, 3 for an empty contour and 4 for one without area. The first contour is taken as the
// outline and later ones as holes; without all, just the outline is checked.
int16_t CheckPgonOrient(int32_t normalBase, int32_t normalInd, int32_t edgeBase, int32_t vertBase,
                        int32_t count, const int32_t* entries, bool all, bool strict,
                        GetEdgeProc getEdge, GetVertProc getVert, GetVectProc getNormal) {
  PgonReader rd{normalBase, normalInd, edgeBase, vertBase, getEdge, getVert, getNormal};
  Frame f = MakeFrame(rd);
  int32_t n = all ? CountContours(count, entries) : 1;
  for (int32_t k = 0; k < n; k++) {
    Span s = NthContour(count, entries, k);
    if (s.count < 1) return 3;
    double sum = ContourSum(rd, f, s.count, entries + s.first);
    if (std::fabs(sum) < kAreaEps) return 4;
    // Lenient mode forgives a thin contour turned the wrong way: a sum of 0.000005 passes here but
    // returns 1 when strict.
    if (k == 0 && sum > 0.0 && (strict || sum > kModelSlack)) return 1;
    if (k > 0 && sum <= 0.0 && (strict || sum < -kModelSlack)) return 2;
  }
  return 0;
}

int16_t ClassifyPgon(int32_t count, const int32_t* entries, int32_t edgeBase, int32_t vertBase,
                     GetEdgeProc getEdge, GetVertProc getVert) {
  int16_t bits = 0;
  int32_t outline = 0;
  while (outline < count && entries[outline] != 0) outline++;
  for (int32_t i = 0; i < outline; i++) {
    ModelEdge* edge;
    getEdge(&edge, edgeBase + (entries[i] < 0 ? -entries[i] : entries[i]));
    if ((edge->status & kEdgeSmooth) != 0) bits |= kPgonSmoothEdge;
  }
  if (count < 4) return bits;
  // A lone trailing 0 is no hole: for {1, 2, 3, 4, 0} outline is 4 and count - 1 is 4 as well.
  if (outline < count - 1) bits |= kPgonHasHoles;

  auto direction = [&](int32_t e, Coord3D* d) {
    int32_t a, b;
    EntryVerts(getEdge, edgeBase, e, &a, &b);
    Coord3D pa = ReadVert(getVert, vertBase + a), pb = ReadVert(getVert, vertBase + b);
    Coord3D v{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Edges too short to have a direction are left out of both the angle sum and the corner count
    // k.
    if (len <= kModelSlack) return false;
    *d = Coord3D{v.x / len, v.y / len, v.z / len};
    return true;
  };
  Coord3D prev{0, 0, 0};
  bool havePrev = false;
  // The last usable edge goes in first, so that the corner where the outline closes is measured
  // too.
  for (int32_t i = outline - 1; i >= 0 && !havePrev; i--) havePrev = direction(entries[i], &prev);
  if (!havePrev) return bits;
  double sum = 0.0;
  int32_t k = 0;
  for (int32_t i = 0; i < outline; i++) {
    Coord3D d;
    if (!direction(entries[i], &d)) continue;
    // Negated because the interior angle lies between the previous edge reversed and the next one;
    // a straight run gives pi.
    double c = -(prev.x * d.x + prev.y * d.y + prev.z * d.z);
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    sum += std::acos(c);
    k++;
    prev = d;
  }
  // A convex outline's angles sum to (k - 2) pi. acos cannot exceed pi, so a reflex corner is
  // measured too small: an L shape with 6 corners should reach 4 pi but measures 3 pi and is
  // marked concave.
  if (std::fabs((2 - k) * kPi + std::fabs(sum)) > kModelSlack) bits |= kPgonConcave;
  return bits;
}

// Returns 0 for a flat convex quad and 16 for any other. It reads four consecutive vertices in
// order round the quad; their angles reach 2 pi just when the quad is flat and convex, as a twist
// or a reflex corner lowers the sum.
int16_t IsFlatConvexQuad(int32_t firstVert) {
  Coord3D p[4];
  for (int i = 0; i < 4; i++) p[i] = ReadVert(GetCurVert, firstVert + i);
  Coord3D e[4];
  for (int i = 0; i < 4; i++) {
    const Coord3D& a = p[i];
    const Coord3D& b = p[(i + 1) % 4];
    Coord3D v{b.x - a.x, b.y - a.y, b.z - a.z};
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len <= 0.0) return 16;
    e[i] = Coord3D{v.x / len, v.y / len, v.z / len};
  }
  double sum = 0.0;
  for (int i = 0; i < 4; i++) {
    const Coord3D& a = e[i];
    const Coord3D& b = e[(i + 1) % 4];
    double c = -(a.x * b.x + a.y * b.y + a.z * b.z);
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    sum += std::acos(c);
  }
  return std::fabs(sum - kTwoPi) < kModelSlack ? 0 : 16;
}

// Returns a direction, not an area: 1 for clockwise about the normal, 0 otherwise. Lists shorter
// than 3 or with a separator inside give kNilHandleCode, so callers must compare with 1 and not
// test for nonzero.
int16_t ContourSignedArea(int32_t count, const int32_t* entries, int32_t normalBase, int32_t normalInd,
                          int32_t edgeBase, int32_t vertBase, GetEdgeProc getEdge, GetVertProc getVert,
                          GetVectProc getNormal) {
  if (count < 3) return kNilHandleCode;
  for (int32_t i = 0; i < count; i++) {
    if (entries[i] == 0) return kNilHandleCode;
  }
  PgonReader rd{normalBase, normalInd, edgeBase, vertBase, getEdge, getVert, getNormal};
  return ContourSum(rd, MakeFrame(rd), count, entries) > 0.0 ? 1 : 0;
}

bool ModelContourInside(int32_t countA, const int32_t* entriesA, int32_t countB,
                        const int32_t* entriesB, int32_t normalBase, int32_t normalInd,
                        int32_t edgeBase, int32_t vertBase, GetEdgeProc getEdge, GetVertProc getVert,
                        GetVectProc getNormal) {
  PgonReader rd{normalBase, normalInd, edgeBase, vertBase, getEdge, getVert, getNormal};
  Coord3D n = ReadNormal(getNormal, normalBase, normalInd);
  return WindingInside(
      countA, countB, [&](int32_t i) { return EntryStart(rd, entriesA[i]); },
      [&](int32_t j) { return EntryStart(rd, entriesB[j]); },
      [&](const Coord3D& u, const Coord3D& w) {
        return (u.y * w.z - u.z * w.y) * n.x + (u.z * w.x - u.x * w.z) * n.y + (u.x * w.y - u.y * w.x) * n.z;
      },
      kModelSlack);
}

// List values index coords directly. The corner tolerance is kAreaEps, much finer than the one for
// model contours.
bool PlanContourInside(int32_t countA, const int32_t* contourA, int32_t countB,
                       const int32_t* contourB, const Coord* coords) {
  auto plan = [&](const int32_t* list, int32_t i) {
    const Coord& c = coords[list[i]];
    return Coord3D{c.x, c.y, 0.0};
  };
  return WindingInside(
      countA, countB, [&](int32_t i) { return plan(contourA, i); },
      [&](int32_t j) { return plan(contourB, j); },
      [](const Coord3D& u, const Coord3D& w) { return u.x * w.y - u.y * w.x; }, kAreaEps);
}

namespace {

// One entry of the contour table: where the contour is, its orientation, its parent (-1 none, -2
// emitted).
struct ContourRec {
  int32_t first;
  int32_t count;
  // ContourSignedArea's result, where 1 marks a possible hole; GroupPlanContours leaves it 0 and
  // goes by nesting alone.
  int32_t orient;
  int32_t parent;
};

}  // namespace

// Returns the number of polygons stored, or kNilHandleCode on a bad list, lack of memory or a
// failed store. Pieces stored before a failure stay in the model. The order of the cases below
// matters, since later ones rely on what earlier ones have excluded.
int32_t SplitModelPgon(const PgonReader* rd, int32_t count, const int32_t* entries, int16_t flags,
                       void* model, bool direct, StorePgonProc store) {
  if (count < 3 || entries[0] == 0) return kNilHandleCode;
  const int32_t n = CountContours(count, entries);
  Span outline = NthContour(count, entries, 0);
  const bool concave = (flags & kPgonConcave) != 0, holes = (flags & kPgonHasHoles) != 0;

  auto storeEach = [&]() -> int32_t {
    for (int32_t k = 0; k < n; k++) {
      Span s = NthContour(count, entries, k);
      if (StoreOne(*rd, store, model, s.count, entries + s.first, 0) < 0) return kNilHandleCode;
    }
    return n;
  };
  auto storeWhole = [&]() -> int32_t {
    // The classifier sees the outline alone here, so the hole bit has to be added by hand.
    int16_t bits = ClassifyPgon(outline.count, entries, rd->edgeBase, rd->vertBase, rd->getEdge, rd->getVert);
    if (n > 1) bits |= kPgonHasHoles;
    return store(count, entries, bits, model) < 0 ? kNilHandleCode : 1;
  };

  if (!concave && !holes && direct) return storeEach();
  if (n == 1) return StoreOne(*rd, store, model, outline.count, entries, 0) < 0 ? kNilHandleCode : 1;
  if (concave && !holes) return storeEach();
  if (holes && (flags & kPgonKeepHoles) != 0 && direct && !concave) return storeWhole();
  // With two contours a single inside test replaces the table: either the second is a hole of the
  // first or both are separate polygons.
  if (n == 2 && direct) {
    Span second = NthContour(count, entries, 1);
    if (ContourInside(*rd, second, outline, entries)) return storeWhole();
    return storeEach();
  }

  auto* table = reinterpret_cast<ContourRec*>(NewBlock(n * static_cast<int32_t>(sizeof(ContourRec))));
  auto* work = reinterpret_cast<int32_t*>(NewBlock((count + n + 1) * static_cast<int32_t>(sizeof(int32_t))));
  if (table == nullptr || work == nullptr) {
    if (table != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(table));
    if (work != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(work));
    return kNilHandleCode;
  }
  for (int32_t k = 0; k < n; k++) {
    Span s = NthContour(count, entries, k);
    int16_t o = ContourSignedArea(s.count, entries + s.first, rd->normalBase, rd->normalInd, rd->edgeBase,
                                  rd->vertBase, rd->getEdge, rd->getVert, rd->getNormal);
    table[k] = ContourRec{s.first, s.count, o, -1};
  }
  // Clockwise contours look for a holder, and the first one in list order that is not itself
  // nested wins. One that finds none keeps parent -1 and is stored as an outline of its own.
  for (int32_t v = 0; v < n; v++) {
    if (table[v].orient != 1) continue;
    for (int32_t m = 0; m < n; m++) {
      if (m == v || table[m].parent != -1) continue;
      if (ContourInside(*rd, Span{table[v].first, table[v].count}, Span{table[m].first, table[m].count},
                        entries)) {
        table[v].parent = m;
        break;
      }
    }
  }
  // Nesting is one level deep: a contour that holds holes is an outline itself.
  for (int32_t k = 0; k < n; k++) {
    if (table[k].parent >= 0) table[table[k].parent].parent = -1;
  }
  int32_t stored = 0;
  for (int32_t m = 0; m < n && stored >= 0; m++) {
    if (table[m].parent != -1) continue;
    table[m].parent = -2;
    int32_t len = 0;
    for (int32_t i = 0; i < table[m].count; i++) work[len++] = entries[table[m].first + i];
    // Classified before the holes are appended, so the concave and smooth bits describe the
    // outline.
    int16_t bits = ClassifyPgon(len, work, rd->edgeBase, rd->vertBase, rd->getEdge, rd->getVert);
    bool anyHole = false;
    for (int32_t v = 0; v < n; v++) {
      if (table[v].parent != m) continue;
      work[len++] = 0;
      for (int32_t i = 0; i < table[v].count; i++) work[len++] = entries[table[v].first + i];
      anyHole = true;
    }
    if (anyHole) bits |= kPgonHasHoles;
    // A failed store makes stored negative, which ends the loop but still passes through the
    // disposal below.
    stored = store(len, work, bits, model) < 0 ? kNilHandleCode : stored + 1;
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(table));
  DisposeBlock(reinterpret_cast<tb::Ptr>(work));
  return stored;
}

namespace {

// StoreSplitPgon's record of each polygon stored: its number and its entries, for the edge
// assignment afterwards.
struct StoredPgons {
  StorePgonProc store;
  void* model;
  tb::Handle list;  // per polygon: number, count, entries
  // Counts int32 slots, not bytes or polygons: a triangle and a quad take 5 + 6 = 11.
  int32_t used;
  bool failed;
};

// Has the StorePgonProc signature, so SplitModelPgon can call it in place of the real store; the
// caller's store and model travel inside ctx.
int32_t RecordingStore(int32_t count, const int32_t* entries, int16_t status, void* ctx) {
  auto* rec = static_cast<StoredPgons*>(ctx);
  int32_t pgon = rec->store(count, entries, status, rec->model);
  if (pgon < 0) return pgon;
  int32_t need = (rec->used + count + 2) * static_cast<int32_t>(sizeof(int32_t));
  if (SetHdlSize(rec->list, need) != need) {
    rec->failed = true;
    return kNilHandleCode;
  }
  // The handle is dereferenced after the resize, because growing it may move the block.
  auto* p = reinterpret_cast<int32_t*>(*rec->list) + rec->used;
  p[0] = pgon;
  p[1] = count;
  for (int32_t i = 0; i < count; i++) p[2 + i] = entries[i];
  rec->used += count + 2;
  return pgon;
}

}  // namespace

// The order is fixed: store the pieces, call finish(3), assign the edges, call finish(1). Edges
// get their polygon numbers from the recorded list, as the numbers are known only once store has
// returned them. On failure neither finish call is made.
int32_t StoreSplitPgon(const PgonReader* rd, int32_t count, const int32_t* entries, void* model,
                       FinishPgonProc finish, StorePgonProc store) {
  StoredPgons rec{store, model, NewHdl(0), 0, false};
  if (rec.list == nullptr) return kNilHandleCode;
  int32_t stored;
  if (count > 4) {
    // Setting both the concave and the hole bit bypasses the shortcuts that trust flags, so the
    // contours themselves decide: one is stored as it is, two take the inside test, more go
    // through the table.
    stored = SplitModelPgon(rd, count, entries, kPgonConcave | kPgonHasHoles | kPgonSmoothEdge, &rec, true,
                            RecordingStore);
  } else {
    stored = RecordingStore(count, entries, kPgonSmoothEdge, &rec) < 0 ? kNilHandleCode : 1;
  }
  if (stored < 0 || rec.failed || (GetModelStatus() & 0x80) != 0) {
    DisposeHdl(rec.list);
    return kNilHandleCode;
  }
  if (finish != nullptr) finish(3, model);
  for (int32_t pos = 0; pos < rec.used;) {
    const int32_t* p = reinterpret_cast<const int32_t*>(*rec.list) + pos;
    SetEdgePgons(p[0], rd->edgeBase, p[1], p + 2, rd->getEdge);
    pos += p[1] + 2;
  }
  if (finish != nullptr) finish(1, model);
  DisposeHdl(rec.list);
  return stored;
}

// list and outList are used from index 1. Each contour written ends with a 0, so outList needs
// count + 2 slots, counting the unused slot 0.
int32_t GroupPlanContours(int16_t mode, int32_t count, const int32_t* list, const Coord* coords,
                          int32_t* outList, int32_t* polyEnds) {
  if (count < 1 || list[1] == 0) return kNilHandleCode;
  // Contours as (first position, length) in the 1-based list.
  int32_t n = 0;
  // Counts contour starts, so repeated zeros add no empty contour, and n matches what the filling
  // loop below writes to the table.
  for (int32_t p = 1; p <= count; p++) {
    if (list[p] != 0 && (p == 1 || list[p - 1] == 0)) n++;
  }
  auto* table = reinterpret_cast<ContourRec*>(NewBlock(n * static_cast<int32_t>(sizeof(ContourRec))));
  if (table == nullptr) return kNilHandleCode;
  int32_t k = 0;
  for (int32_t p = 1; p <= count;) {
    if (list[p] == 0) {
      p++;
      continue;
    }
    int32_t s = p;
    while (p <= count && list[p] != 0) p++;
    table[k++] = ContourRec{s, p - s, 0, -1};
  }
  int32_t out = 0, nPolys = 0, nContours = 0;
  // polyEnds holds running contour totals: an outline with two holes followed by a lone contour
  // gives 0, 3, 4.
  polyEnds[0] = 0;
  auto emit = [&](const ContourRec& c) {
    for (int32_t i = 0; i < c.count; i++) outList[++out] = list[c.first + i];
    outList[++out] = 0;
    nContours++;
  };
  int32_t result;
  // Below mode 2 the contours go out as one polygon: polyEnds gets a single end, while the result
  // is the contour count.
  if (n == 1 || mode < 2) {
    for (int32_t c = 0; c < n; c++) emit(table[c]);
    polyEnds[++nPolys] = nContours;
    result = n == 1 ? 1 : n;
  } else {
    for (int32_t m = 0; m < n; m++) {
      if (table[m].parent != -1) continue;
      for (int32_t v = 0; v < n; v++) {
        if (v == m || table[v].parent != -1) continue;
        if (PlanContourInside(table[v].count, list + table[v].first, table[m].count, list + table[m].first,
                              coords)) {
          table[v].parent = m;
        }
      }
    }
    // A contour that holds others becomes an outline again. Given in the order middle, inner,
    // outer, three nested contours make two polygons: middle with inner, then outer alone.
    for (int32_t c = 0; c < n; c++) {
      if (table[c].parent >= 0) table[table[c].parent].parent = -1;
    }
    for (int32_t m = 0; m < n; m++) {
      if (table[m].parent != -1) continue;
      emit(table[m]);
      table[m].parent = -2;
      for (int32_t v = 0; v < n; v++) {
        if (table[v].parent == m) emit(table[v]);
      }
      polyEnds[++nPolys] = nContours;
    }
    result = nPolys;
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(table));
  return result;
}
