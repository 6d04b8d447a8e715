#include "geom/polygon_decomp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "geom/geom_tolerances.h"
#include "geom/model_polygons.h"
#include "geom/polygon_orient.h"

// The sweep runs left to right over the points in the order x ascending, then y descending (a point
// above another at the same x comes first, as if the sweep line leaned a hair). Every point then has
// a definite side for each neighbour, so vertical edges and equal x need no special events: a region
// is open between an upper and a lower boundary, and the ring itself holds the chain of points seen
// but not yet cut off, from the region's upper frontier (the next unseen point of its upper boundary)
// through its apex to its lower frontier.

namespace {

struct SweepPt {
  int32_t dir;     // +1 next point to the right, -1 to the left, 0 vertical within eps
  int32_t prev;    // slots of the ring neighbours
  int32_t next;
  int32_t vertex;  // the caller's point or vertex number
  double x;
  double y;
};

struct Region {
  int32_t state;  // 0 live, -99 free
  int32_t upper;  // next unseen point of the upper boundary
  int32_t apex;   // the last point handled in the region
  int32_t lower;  // next unseen point of the lower boundary
};

static_assert(sizeof(SweepPt) == 32);
static_assert(sizeof(Region) == 16);

SlotPool gPts{};
SlotPool gRegions{};
int32_t* gOrder = nullptr;
tb::Handle gRank = nullptr;  // sweep position of every point slot
int32_t gWalkLimit = 0;
uint8_t gInvalid = 0;
DynArr gOut{};
bool gEmit = false;
bool gOutFailed = false;
double gEps = 0.0;
int32_t gPieces = 0;

// Relative size of a turn below which three points count as collinear in the walks.
constexpr double kTurnSlack = 1e-12;

SweepPt& P(int32_t i) { return *reinterpret_cast<SweepPt*>(SlotPtr(&gPts, i)); }
Region& R(int32_t i) { return *reinterpret_cast<Region*>(SlotPtr(&gRegions, i)); }
int32_t& Rank(int32_t i) { return reinterpret_cast<int32_t*>(*gRank)[i]; }

bool Live(int32_t i) { return !IsSlotFree(&gPts, i); }

double Cross(int32_t a, int32_t b, int32_t c) {
  const SweepPt &pa = P(a), &pb = P(b), &pc = P(c);
  return (pb.x - pa.x) * (pc.y - pb.y) - (pb.y - pa.y) * (pc.x - pb.x);
}

// -1, 0 or 1 for the turn a -> b -> c, with turns within rounding of collinear counted as 0.
int TurnSign(int32_t a, int32_t b, int32_t c) {
  const SweepPt &pa = P(a), &pb = P(b), &pc = P(c);
  double l1 = std::hypot(pb.x - pa.x, pb.y - pa.y), l2 = std::hypot(pc.x - pb.x, pc.y - pb.y);
  double t = Cross(a, b, c);
  double slack = kTurnSlack * l1 * l2;
  if (t > slack) return 1;
  if (t < -slack) return -1;
  return 0;
}

bool EnsureRankRoom() {
  int32_t need = gPts.capacity * static_cast<int32_t>(sizeof(int32_t));
  if (GetHdlSize(gRank) >= need) return true;
  return SetHdlSize(gRank, need) == need;
}

// A new point slot copying an existing one (the two ends of a diagonal are doubled).
int32_t CopyPoint(int32_t src) {
  int32_t s = NewSlot(&gPts);
  if (s < 0 || !EnsureRankRoom()) return -1;
  SweepPt copy = P(src);
  P(s) = copy;
  Rank(s) = Rank(src);
  return s;
}

void WritePiece(int32_t n, const int32_t* verts) {
  if (!gEmit || gOutFailed) return;
  int32_t head = -n;
  if (AppendDynArrItems(&gOut, &head, 1) != 0 || AppendDynArrItems(&gOut, verts, n) != 0) {
    gOutFailed = true;
    return;
  }
  gPieces++;
  *reinterpret_cast<int32_t*>(DynArrItemPtr(&gOut, 0)) = -gPieces;
}

// Cuts the triangle a -> b -> c off the ring (b is unlinked and freed); it is written only when it
// turns left. A right turn raises the invalid flag when asked.
void CutTri(int32_t a, int32_t b, int32_t c, bool rightIsInvalid) {
  int sign = TurnSign(a, b, c);
  if (sign < 0 && rightIsInvalid) gInvalid = 1;
  if (sign > 0) {
    int32_t v[3] = {P(a).vertex, P(b).vertex, P(c).vertex};
    WritePiece(3, v);
  }
  P(a).next = c;
  P(c).prev = a;
  FreeSlot(&gPts, b);
}

// Walks along the prev links from the newest point f of a region's lower boundary.
void PrevFan(int32_t k, int32_t f) {
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).prev;
    if (d == R(k).apex || d == R(k).upper) return;
    int32_t c = P(d).prev;
    if (c == R(k).upper) {
      gInvalid = 1;
      return;
    }
    CutTri(c, d, f, true);
  }
}

void PrevEars(int32_t k, int32_t f) {
  R(k).apex = f;
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).prev;
    if (d == R(k).upper) return;
    int32_t c = P(d).prev;
    if (c == R(k).upper || TurnSign(c, d, f) < 0) return;
    CutTri(c, d, f, false);
  }
}

// The mirror walks along the next links from the newest point f of a region's upper boundary.
void NextFan(int32_t k, int32_t f) {
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).next;
    if (d == R(k).apex || d == R(k).lower) return;
    int32_t e = P(d).next;
    if (e == R(k).lower) {
      gInvalid = 1;
      return;
    }
    CutTri(f, d, e, true);
  }
}

void NextEars(int32_t k, int32_t f) {
  R(k).apex = f;
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).next;
    if (d == R(k).lower) return;
    int32_t e = P(d).next;
    if (e == R(k).lower || TurnSign(f, d, e) < 0) return;
    CutTri(f, d, e, false);
  }
}

// Whether f lies below the line of the edge a -> b (running left), above for an edge running right:
// in both cases on the edge's left, the polygon's side; slack widens (positive) or narrows
// (negative) that side.
bool LeftOfEdge(int32_t a, int32_t b, int32_t f, double slack) {
  const SweepPt &pa = P(a), &pb = P(b), &pf = P(f);
  double len = std::hypot(pb.x - pa.x, pb.y - pa.y);
  double c = (pb.x - pa.x) * (pf.y - pa.y) - (pb.y - pa.y) * (pf.x - pa.x);
  return c >= -slack * len;
}

// Between the region's upper boundary edge (upper frontier to its next) and its lower boundary edge
// (the lower frontier's prev to it), widened by slack.
bool RegionContains(int32_t r, int32_t f, double slack) {
  const Region& g = R(r);
  return LeftOfEdge(g.upper, P(g.upper).next, f, slack) && LeftOfEdge(P(g.lower).prev, g.lower, f, slack);
}

template <typename Pred>
int32_t FindRegion(Pred pred) {
  for (int32_t r = 0; r <= gRegions.lastUsed; r++) {
    if (!IsSlotFree(&gRegions, r) && pred(r)) return r;
  }
  return -1;
}

// A point that lies inside another open region (by more than eps: points of the boundary that
// zigzags at the scale of eps stay clear) breaks the polygon.
bool InsideOtherRegion(int32_t f, int32_t skip1, int32_t skip2) {
  return FindRegion([&](int32_t r) { return r != skip1 && r != skip2 && RegionContains(r, f, -gEps); }) >= 0;
}

int32_t NewRegion(int32_t upper, int32_t apex, int32_t lower) {
  int32_t r = NewSlot(&gRegions);
  if (r < 0) return -1;
  R(r) = Region{0, upper, apex, lower};
  return r;
}

// One event; false when the sweep cannot go on.
bool HandleEvent(int32_t f) {
  const int32_t b = P(f).prev, d = P(f).next;
  const bool bRight = Rank(b) > Rank(f), dRight = Rank(d) > Rank(f);
  const double turn = Cross(b, f, d);
  if (bRight && dRight) {
    if (turn > 0.0) {  // start: the polygon opens between the two edges
      if (InsideOtherRegion(f, -1, -1)) gInvalid = 1;
      return NewRegion(b, f, d) >= 0;
    }
    // Split: the point pokes into an open region from below its upper boundary; a diagonal to the
    // region's apex divides it.
    int32_t k = FindRegion([&](int32_t r) { return RegionContains(r, f, gEps); });
    if (k < 0) {
      gInvalid = 1;
      k = FindRegion([](int32_t) { return true; });
      if (k < 0) return false;
    }
    const int32_t l = R(k).apex;
    const int32_t l2 = CopyPoint(l), f2 = CopyPoint(f);
    if (l2 < 0 || f2 < 0) return false;
    const int32_t oldNext = P(l).next;
    P(l).next = f;
    P(f).prev = l;
    P(l).dir = 1;
    P(b).next = f2;
    P(f2).prev = b;
    P(f2).next = l2;
    P(f2).dir = -1;
    P(l2).prev = f2;
    P(l2).next = oldNext;
    P(oldNext).prev = l2;
    const int32_t n = NewRegion(b, l2, R(k).lower);
    if (n < 0) return false;
    R(k).lower = d;
    PrevFan(k, f);
    PrevEars(k, f);
    NextFan(n, f2);
    NextEars(n, f2);
    return true;
  }
  if (!bRight && !dRight) {
    const int32_t k = FindRegion([&](int32_t r) { return R(r).lower == f; });
    if (turn > 0.0) {  // end: the region closes at this point
      if (k < 0 || R(k).upper != f) {
        gInvalid = 1;
        return false;
      }
      if (InsideOtherRegion(f, k, -1)) gInvalid = 1;
      for (int32_t steps = 0; steps < gWalkLimit; steps++) {
        int32_t x = P(f).next;
        int32_t y = P(x).next;
        if (x == f || y == f) break;
        CutTri(f, x, y, true);
      }
      int32_t last = P(f).next;
      if (last != f) FreeSlot(&gPts, last);
      FreeSlot(&gPts, f);
      FreeSlot(&gRegions, k);
      return true;
    }
    // Merge: the regions above and below the point become one.
    const int32_t lr = FindRegion([&](int32_t r) { return R(r).upper == f; });
    if (k < 0 || lr < 0 || k == lr) {
      gInvalid = 1;
      return false;
    }
    if (InsideOtherRegion(f, k, lr)) gInvalid = 1;
    PrevFan(k, f);
    PrevEars(k, f);
    NextFan(lr, f);
    NextEars(lr, f);
    R(k).lower = R(lr).lower;
    R(k).apex = f;
    FreeSlot(&gRegions, lr);
    return true;
  }
  if (dRight) {  // on a lower boundary
    const int32_t k = FindRegion([&](int32_t r) { return R(r).lower == f; });
    if (k < 0) {
      gInvalid = 1;
      return false;
    }
    if (InsideOtherRegion(f, k, -1)) gInvalid = 1;
    if (!LeftOfEdge(R(k).upper, P(R(k).upper).next, f, gEps)) gInvalid = 1;
    R(k).lower = d;
    PrevFan(k, f);
    PrevEars(k, f);
    return true;
  }
  // On an upper boundary.
  const int32_t k = FindRegion([&](int32_t r) { return R(r).upper == f; });
  if (k < 0) {
    gInvalid = 1;
    return false;
  }
  if (InsideOtherRegion(f, k, -1)) gInvalid = 1;
  if (!LeftOfEdge(P(R(k).lower).prev, R(k).lower, f, gEps)) gInvalid = 1;
  R(k).upper = b;
  NextFan(k, f);
  NextEars(k, f);
  return true;
}

void SetDirection(int32_t j) {
  SweepPt& pj = P(j);
  SweepPt& pn = P(pj.next);
  double dx = pn.x - pj.x;
  if (std::fabs(dx) >= gEps) {
    pj.dir = dx > 0.0 ? 1 : -1;
  } else {
    pj.dir = 0;
    pn.x = pj.x;
  }
}

// Removes points closer than eps to their next point and points on the line between their
// neighbours; true when anything was removed.
bool CleanPass() {
  bool changed = false;
  for (int32_t j = 0; j <= gPts.lastUsed; j++) {
    if (!Live(j)) continue;
    const int32_t p = P(j).prev, n = P(j).next;
    if (p == j) {  // a ring of one point
      FreeSlot(&gPts, j);
      changed = true;
      continue;
    }
    const SweepPt &pp = P(p), &pj = P(j), &pn = P(n);
    double t = std::hypot(pn.x - pj.x, pn.y - pj.y);
    double s = std::hypot(pj.x - pp.x, pj.y - pp.y);
    bool drop = t < gEps;
    if (!drop && t * s >= kAreaEps) {
      double c = (pj.x - pp.x) * (pn.y - pj.y) - (pj.y - pp.y) * (pn.x - pj.x);
      drop = std::fabs(c) / (t * s) < 0.001;
    }
    if (!drop) {
      SetDirection(j);
      continue;
    }
    if (t < gEps) {
      SweepPt& next = P(n);
      next.x = pj.x;
      next.y = pj.y;
      next.vertex = pj.vertex;
    }
    P(p).next = n;
    P(n).prev = p;
    FreeSlot(&gPts, j);
    if (p != n) SetDirection(p);
    changed = true;
  }
  return changed;
}

}  // namespace

int16_t InitSweepPools(int32_t count) {
  FreeSweepPools();
  if (count < 1) count = 1;
  bool ok = InitSlotPool(&gPts, count, sizeof(SweepPt)) == 0 &&
            InitSlotPool(&gRegions, count, sizeof(Region)) == 0;
  if (ok) {
    gOrder = reinterpret_cast<int32_t*>(NewBlock(count * static_cast<int32_t>(sizeof(int32_t))));
    gRank = NewHdl(count * static_cast<int32_t>(sizeof(int32_t)));
    ok = gOrder != nullptr && gRank != nullptr;
  }
  if (!ok) {
    FreeSweepPools();
    return kNilHandleCode;
  }
  gWalkLimit = count;
  return 0;
}

void FreeSweepPools() {
  FreeSlotPool(&gPts);
  FreeSlotPool(&gRegions);
  if (gOrder != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(gOrder));
  if (gRank != nullptr) DisposeHdl(gRank);
  gOrder = nullptr;
  gRank = nullptr;
  gWalkLimit = 0;
}

int32_t* SweepOrder() { return gOrder; }
bool SweepInvalid() { return gInvalid != 0; }

int16_t FillSweepPoints(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, const Coord* coords,
                        double* rangeOut, int32_t* countOut) {
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int32_t count = 0;
  for (int32_t c = 1; c <= nContours; c++) {
    int32_t first = contourEnds[c - 1] + 1, end = contourEnds[c];
    if (first > end || end > nPoints) return kNilHandleCode;
    int32_t firstSlot = -1, prevSlot = -1;
    for (int32_t i = first; i <= end; i++) {
      int32_t s = NewSlot(&gPts);
      if (s < 0) return kNilHandleCode;
      const Coord& pt = coords[i];
      P(s) = SweepPt{0, prevSlot, -1, i, pt.x, pt.y};
      if (prevSlot >= 0) P(prevSlot).next = s;
      if (firstSlot < 0) firstSlot = s;
      prevSlot = s;
      if (count == 0) {
        xMin = xMax = pt.x;
        yMin = yMax = pt.y;
      } else {
        xMin = std::min(xMin, pt.x);
        xMax = std::max(xMax, pt.x);
        yMin = std::min(yMin, pt.y);
        yMax = std::max(yMax, pt.y);
      }
      count++;
    }
    P(prevSlot).next = firstSlot;
    P(firstSlot).prev = prevSlot;
  }
  *rangeOut = std::max(xMax - xMin, yMax - yMin);
  *countOut = count;
  return 0;
}

int16_t FillModelSweepPoints(const int32_t* entries, int32_t count, int32_t edgeBase, int32_t vertBase,
                             GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal,
                             double* rangeOut, int32_t* countOut) {
  double cosA, sinA, cosB, sinB;
  PlaneFrameOfNormal(normal->x, normal->y, normal->z, &cosA, &sinA, &cosB, &sinB);
  double uMin = 0, uMax = 0, vMin = 0, vMax = 0;
  int32_t filled = 0, firstSlot = -1, prevSlot = -1;
  auto closeRing = [&]() {
    if (firstSlot >= 0) {
      P(prevSlot).next = firstSlot;
      P(firstSlot).prev = prevSlot;
    }
    firstSlot = prevSlot = -1;
  };
  for (int32_t i = 0; i < count; i++) {
    int32_t e = entries[i];
    if (e == 0) {
      closeRing();
      continue;
    }
    ModelEdge* edge;
    getEdge(&edge, edgeBase + (e < 0 ? -e : e));
    int32_t vert = vertBase + (e > 0 ? edge->v1 : edge->v2);
    ModelVert* mv;
    getVert(&mv, vert);
    double u = (mv->x * cosA + mv->y * sinA) * cosB - mv->z * sinB;
    double v = mv->y * cosA - mv->x * sinA;
    if (prevSlot >= 0 && std::hypot(u - P(prevSlot).x, v - P(prevSlot).y) < kAreaEps) continue;
    int32_t s = NewSlot(&gPts);
    if (s < 0) return kNilHandleCode;
    P(s) = SweepPt{0, prevSlot, -1, vert, u, v};
    if (prevSlot >= 0) P(prevSlot).next = s;
    if (firstSlot < 0) firstSlot = s;
    prevSlot = s;
    if (filled == 0) {
      uMin = uMax = u;
      vMin = vMax = v;
    } else {
      uMin = std::min(uMin, u);
      uMax = std::max(uMax, u);
      vMin = std::min(vMin, v);
      vMax = std::max(vMax, v);
    }
    filled++;
  }
  closeRing();
  *rangeOut = std::max(uMax - uMin, vMax - vMin);
  *countOut = filled;
  return 0;
}

int32_t SweepPolygon(bool emit, int32_t* order, int32_t count, double range) {
  gInvalid = 0;
  gEmit = emit;
  gOutFailed = false;
  gPieces = 0;
  if (range < kAreaEps || count <= 2 || order == nullptr) return kNilHandleCode;
  gEps = range * 0.00001;
  if (!EnsureRankRoom()) return kNilHandleCode;

  for (int32_t pass = 0; pass < count && CleanPass(); pass++) {
  }

  int32_t live = 0;
  for (int32_t s = 0; s <= gPts.lastUsed && live < count; s++) {
    if (Live(s)) order[live++] = s;
  }
  std::sort(order, order + live, [](int32_t a, int32_t b) {
    const SweepPt &pa = P(a), &pb = P(b);
    if (pa.x != pb.x) return pa.x < pb.x;
    if (pa.y != pb.y) return pa.y > pb.y;
    return a < b;
  });

  if (live == 0) return kSweepConvex;
  int32_t reflex = 0, rings = 0;
  for (int32_t i = 0; i < live; i++) {
    int32_t j = order[i];
    if (Cross(P(j).prev, j, P(j).next) < 0.0) reflex++;
  }
  // Rings, walked once each; the sweep ranks are assigned only after this, so they mark the visits.
  for (int32_t i = 0; i < live; i++) Rank(order[i]) = -1;
  for (int32_t i = 0; i < live; i++) {
    int32_t j = order[i];
    if (Rank(j) != -1) continue;
    rings++;
    int32_t k = j;
    for (int32_t steps = 0; steps <= count && Rank(k) == -1; steps++, k = P(k).next) Rank(k) = 0;
  }
  for (int32_t i = 0; i < live; i++) Rank(order[i]) = i;
  if (reflex >= count - 2) gInvalid = 1;
  if (reflex == 0) {
    // A polygon with holes always has reflex points; a convex outline goes through whole.
    if (rings > 1) gInvalid = 1;
    if (emit && gInvalid == 0) {
      int32_t* verts = reinterpret_cast<int32_t*>(NewBlock(live * static_cast<int32_t>(sizeof(int32_t))));
      if (verts == nullptr) return kNilHandleCode;
      int32_t n = 0;
      for (int32_t s = 0; s <= gPts.lastUsed; s++) {
        if (Live(s)) verts[n++] = P(s).vertex;
      }
      WritePiece(n, verts);
      DisposeBlock(reinterpret_cast<tb::Ptr>(verts));
      if (gOutFailed) return kNilHandleCode;
    }
    return kSweepConvex;
  }
  if (gInvalid != 0 && !emit) return kNilHandleCode;

  for (int32_t i = 0; i < live; i++) {
    int32_t f = order[i];
    if (!Live(f)) {
      gInvalid = 1;
      return kNilHandleCode;
    }
    if (!HandleEvent(f) || gOutFailed) {
      gInvalid = 1;
      return kNilHandleCode;
    }
    if (gInvalid != 0 && !emit) return kNilHandleCode;
  }
  if (FindRegion([](int32_t) { return true; }) >= 0) gInvalid = 1;
  return kSweepTriangles;
}

uint8_t NormPolyContours(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, Coord* coords) {
  return static_cast<uint8_t>(NormPolyOrient(nContours, contourEnds, nPoints, coords, 0, nullptr, nullptr, nullptr));
}

namespace {

bool ContoursConsistent(int32_t nContours, const int32_t* contourEnds, int32_t nPoints) {
  if (nContours < 1 || nPoints < 3 || contourEnds == nullptr || contourEnds[0] != 0) return false;
  for (int32_t c = 1; c <= nContours; c++) {
    if (contourEnds[c] <= contourEnds[c - 1] || contourEnds[c] > nPoints) return false;
  }
  return true;
}

// Fills the pools from a plan polygon and sweeps it; the pools stay for the caller to read.
int32_t SweepPlanPolygon(bool emit, int32_t nContours, const int32_t* contourEnds, int32_t nPoints,
                         const Coord* coords) {
  if (InitSweepPools(nPoints + 2) != 0) return kNilHandleCode;
  double range = 0.0;
  int32_t count = 0;
  if (FillSweepPoints(nContours, contourEnds, nPoints, coords, &range, &count) != 0) return kNilHandleCode;
  return SweepPolygon(emit, gOrder, count, range);
}

}  // namespace

int16_t DecomposePoly(int32_t nContours, int32_t* contourEnds, int32_t nPoints, Coord* coords) {
  if (!ContoursConsistent(nContours, contourEnds, nPoints)) return kNilHandleCode;
  NormPolyContours(nContours, contourEnds, nPoints, coords);
  int32_t r = SweepPlanPolygon(false, nContours, contourEnds, nPoints, coords);
  FreeSweepPools();
  return r < 0 || gInvalid != 0 ? kNilHandleCode : 0;
}

int32_t CountPieceTriangles() {
  if (gOut.hdl == nullptr) return 0;
  const int32_t* list = reinterpret_cast<const int32_t*>(*gOut.hdl);
  int32_t total = 0;
  for (int32_t i = 1; i <= gOut.count;) {
    int32_t n = -list[i];
    if (n < 1) break;
    total += n - 2;
    i += n + 1;
  }
  return total;
}

int32_t PiecesToTriangles(Coord* out, const Coord* coords, int32_t max) {
  if (gOut.hdl == nullptr) return 0;
  const int32_t* list = reinterpret_cast<const int32_t*>(*gOut.hdl);
  int32_t tri = 0, pieces = 0;
  for (int32_t i = 1; i <= gOut.count;) {
    int32_t n = -list[i];
    if (n < 1 || i + n > gOut.count) break;
    const int32_t* v = list + i + 1;
    for (int32_t k = 1; k + 1 < n && tri < max; k++, tri++) {
      out[3 * tri] = coords[v[0]];
      out[3 * tri + 1] = coords[v[k]];
      out[3 * tri + 2] = coords[v[k + 1]];
    }
    pieces++;
    i += n + 1;
  }
  return pieces;
}

int32_t TriangulatePoly(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, const Coord* coords,
                        Coord** out) {
  *out = nullptr;
  if (!ContoursConsistent(nContours, contourEnds, nPoints)) return kNilHandleCode;
  auto* ends = reinterpret_cast<int32_t*>(NewBlock((nContours + 1) * static_cast<int32_t>(sizeof(int32_t))));
  auto* pts = reinterpret_cast<Coord*>(NewBlock((nPoints + 1) * static_cast<int32_t>(sizeof(Coord))));
  int32_t result = kNilHandleCode;
  if (ends != nullptr && pts != nullptr && InitDynArr(&gOut, 30, sizeof(int32_t)) == 0) {
    std::memcpy(ends, contourEnds, (nContours + 1) * sizeof(int32_t));
    std::memcpy(pts, coords, (nPoints + 1) * sizeof(Coord));
    NormPolyContours(nContours, ends, nPoints, pts);
    *reinterpret_cast<int32_t*>(DynArrItemPtr(&gOut, 0)) = 0;
    int32_t r = SweepPlanPolygon(true, nContours, ends, nPoints, pts);
    if (r >= 0 && gInvalid == 0) {
      int32_t n = CountPieceTriangles();
      if (n == 0) {
        result = 0;
      } else {
        auto* tris = reinterpret_cast<Coord*>(NewBlock(n * 3 * static_cast<int32_t>(sizeof(Coord))));
        if (tris != nullptr) {
          PiecesToTriangles(tris, pts, n);
          *out = tris;
          result = n;
        }
      }
    }
  }
  FreeSweepPools();
  FreeDynArr(&gOut);
  if (ends != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(ends));
  if (pts != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(pts));
  return result;
}

namespace {

// Bodies whose kind code marks them as made of simple faces that never need splitting.
bool IsUndecomposedKind(int16_t kind) {
  int32_t thousands = kind / 1000, hundreds = kind / 100;
  if (thousands == 1) return true;
  if (thousands != 0) return false;
  return hundreds == 1 || hundreds == 2 || hundreds == 3 || hundreds == 5 || hundreds == 6 || hundreds == 7;
}

int32_t SweepEntries(const int32_t* entries, int32_t count, int32_t edgeBase, int32_t vertBase,
                     GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal) {
  if (InitSweepPools(count + 2) != 0) return kNilHandleCode;
  double range = 0.0;
  int32_t filled = 0;
  if (FillModelSweepPoints(entries, count, edgeBase, vertBase, getEdge, getVert, normal, &range, &filled) != 0) {
    return kNilHandleCode;
  }
  if (filled < 3) return kSweepTooFewPoints;
  return SweepPolygon(true, gOrder, filled, range);
}

}  // namespace

int32_t DecomposeModelPgon(int32_t bodyInd, int32_t pgonInd, bool primary, DynArr* out) {
  ClearDynArr(out);
  if (InitDynArr(out, 30, sizeof(int32_t)) != 0) return kNilHandleCode;
  *reinterpret_cast<int32_t*>(DynArrItemPtr(out, 0)) = 0;
  ModelBody* body;
  ModelPgon* pgon;
  if (primary) {
    GetBody(&body, bodyInd);
  } else {
    GetCurBody(&body, bodyInd);
  }
  ModelBody b = *body;
  if (IsUndecomposedKind(b.type)) return kSweepConvex;
  if (primary) {
    GetPgon(&pgon, pgonInd);
  } else {
    GetCurPgon(&pgon, pgonInd);
  }
  ModelPgon pg = *pgon;
  int32_t count = pg.pedgLast - pg.pedgFirst + 1;
  if (count < 1) return kSweepTooFewPoints;
  auto* entries = reinterpret_cast<int32_t*>(NewBlock(count * static_cast<int32_t>(sizeof(int32_t))));
  if (entries == nullptr) {
    FreeDynArr(out);
    return kNilHandleCode;
  }
  for (int32_t i = 0; i < count; i++) {
    int32_t* pe;
    if (primary) {
      GetPedg(&pe, b.pedgFirst + pg.pedgFirst + i);
    } else {
      GetCurPedg(&pe, b.pedgFirst + pg.pedgFirst + i);
    }
    entries[i] = *pe;
  }
  ModelVect* nv;
  int32_t vi = b.vectFirst - 1 + (pg.ivect < 0 ? -pg.ivect : pg.ivect);
  if (primary) {
    GetVect(&nv, vi);
  } else {
    GetCurVect(&nv, vi);
  }
  Coord3D normal{nv->x, nv->y, nv->z};
  if (pg.ivect <= 0) normal = Coord3D{-normal.x, -normal.y, -normal.z};
  DynArr saved = gOut;
  gOut = *out;
  int32_t r = SweepEntries(entries, count, b.edgeFirst - 1, b.vertFirst, primary ? GetEdge : GetCurEdge,
                           primary ? GetVert : GetCurVert, &normal);
  *out = gOut;
  gOut = saved;
  FreeSweepPools();
  DisposeBlock(reinterpret_cast<tb::Ptr>(entries));
  return r;
}

int32_t DecomposeEdgeList(const int32_t* edges, int32_t count, int32_t edgeBase, int32_t vertBase,
                          GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal, DynArr* out) {
  ClearDynArr(out);
  DynArr list{};
  if (InitDynArr(&list, 30, sizeof(int32_t)) != 0) return kNilHandleCode;
  *reinterpret_cast<int32_t*>(DynArrItemPtr(&list, 0)) = 0;
  DynArr saved = gOut;
  gOut = list;
  int32_t r = SweepEntries(edges, count, edgeBase, vertBase, getEdge, getVert, normal);
  list = gOut;
  gOut = saved;
  FreeSweepPools();
  if (r == kSweepTriangles) {
    *out = list;
  } else {
    FreeDynArr(&list);
  }
  return r;
}
