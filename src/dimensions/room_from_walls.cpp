#include "dimensions/room_from_walls.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "base/room_edge_ref.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_ref_points.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "tools/point_in_poly.h"

namespace {

constexpr double kEps = 0.0001;       // equal points, parameters at a range end, perpendicular tests
constexpr double kCollinear = 1e-6;   // collinear straight edges
constexpr double kMinStretch = 0.01;  // a shorter stretch ends the walk in that direction
constexpr double kNoTurn = 1e9;

// The run's state.
tb::Handle gEdges = nullptr;
int32_t gEdgeCount = 0;
std::vector<RoomWalk> gWalk;
bool gClosed = false;
int32_t gForwardStopEdge = 0;  // the candidate with which the forward walk stopped (0 none)

Coord Sub(Coord a, Coord b) { return {a.x - b.x, a.y - b.y}; }
Coord Neg(Coord a) { return {-a.x, -a.y}; }
double Dot(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }
double Cross(Coord a, Coord b) { return a.x * b.y - a.y * b.x; }
Coord Perp(Coord a) { return {-a.y, a.x}; }
Coord Unit(Coord v) {
  Coord u;
  UnitVect(&u, v.x, v.y);
  return u;
}

WallEdge EdgeAt(int32_t i) {
  WallEdge e{};
  if (gEdges != nullptr && i >= 1 && i <= gEdgeCount) {
    std::memcpy(&e, *gEdges + static_cast<size_t>(i - 1) * sizeof(WallEdge), sizeof e);
  }
  return e;
}

double EdgeRadius(const WallEdge& e) { return e.isArc ? DistCoord(&e.centre, &e.beg) : 0.0; }

double EdgeLength(const WallEdge& e) {
  return e.isArc ? std::fabs(e.arcAng) * EdgeRadius(e) : DistCoord(&e.beg, &e.end);
}

ElemEdge ArcOfEdge(const WallEdge& e) {
  ElemEdge a{};
  a.centre = e.centre;
  a.radius = EdgeRadius(e);
  a.begPt = e.beg;
  a.endPt = e.end;
  a.begAng = CalcAng(&e.centre, &e.beg);
  a.endAng = CalcAng(&e.centre, &e.end);
  a.clockwise = e.arcAng < 0.0 ? 1 : 0;
  return a;
}

// The parameter of a point on an edge: along a straight edge from its start, or the arc length from
// the start in the arc's own direction.
double EdgeParam(const WallEdge& e, Coord p) {
  if (!e.isArc) return Dot(Sub(p, e.beg), Unit(Sub(e.end, e.beg)));
  return std::fabs(ArcSweepOfCoords(&e.centre, &e.beg, &p, e.arcAng < 0.0)) * EdgeRadius(e);
}

// The directions of an edge at a point on it: from its start towards its end, and that turned by +90
// degrees.
void EdgeDirsAt(const WallEdge& e, Coord x, Coord* tangent, Coord* normal) {
  if (!e.isArc) {
    *tangent = Unit(Sub(e.end, e.beg));
  } else {
    Coord c = Unit(Sub(e.centre, x));
    if (e.arcAng < 0.0) c = Neg(c);
    *tangent = Perp(Neg(c));
  }
  *normal = Perp(*tangent);
}

void InitRoomWalk(RoomWalk* w, const WallEdge& e, int32_t edgeInd) {
  *w = RoomWalk{};
  w->wall = e.wall;
  w->edge = edgeInd;
  w->side = e.side;
  w->beg = e.beg;
  w->end = e.end;
  w->centre = e.centre;
  w->arcAng = e.arcAng;
  w->radius = EdgeRadius(e);
  w->length = EdgeLength(e);
  EdgeDirsAt(e, e.beg, &w->tangent, &w->normal);
}

// The reference of one end of a stretch: the wall corner at that end of its edge, or the face.
void SetEdgeRef(RoomWalk* w, bool atStart, bool corner) {
  RoomWalkRef& ref = atStart ? w->begRef : w->endRef;
  ref = RoomWalkRef{};
  ref.index = w->wall;
  if (corner) {
    const bool edgeStart = w->dir != 0 ? atStart : !atStart;
    const int16_t e = edgeStart ? w->side : static_cast<int16_t>((w->side + 1) % 4);
    uint8_t orient = 1;
    if (w->wall >= 1 && w->wall <= GetElemCount(kWallType, nullptr, false)) {
      orient = reinterpret_cast<const Wall*>(GetWallRec(w->wall))->skinOrder;
    }
    ref.kind = kRoomRefCorner;
    ref.part = orient == 0 || orient == 3 ? static_cast<int16_t>(4 - e) : static_cast<int16_t>(e + 1);
  } else if (w->side == 0 || w->side == 2) {
    ref.kind = kRoomRefFace;
    ref.part = w->side == 0 ? kRoomFirstFace : kRoomSecondFace;
  }
}

bool BoxesMeet(const Box& a, const Box& b) {
  return a.xMin <= b.xMax + kEps && b.xMin <= a.xMax + kEps && a.yMin <= b.yMax + kEps && b.yMin <= a.yMax + kEps;
}

Box EdgeBox(const WallEdge& e) {
  Box b;
  if (!e.isArc) {
    SetBox(&b, std::fmin(e.beg.x, e.end.x), std::fmin(e.beg.y, e.end.y), std::fmax(e.beg.x, e.end.x),
           std::fmax(e.beg.y, e.end.y));
    return b;
  }
  int16_t d1 = 0, d2 = 0;
  CalcArcExtent(e.centre, e.beg, e.end, e.arcAng, EdgeRadius(e), &b.yMin, &b.yMax, &b.xMin, &b.xMax, &d1, &d2);
  return b;
}

// The point of the two crossings (bits of a pair) that lies beyond fromT on edge a in the walking
// direction, the nearer one; false when none does.
bool PickCrossing(const WallEdge& a, const WallEdge& b, int bits, const LineSeg& pair, bool dir, double fromT,
                  double* tA, double* tB, Coord* pt) {
  bool have = false;
  const Coord pts[2] = {pair.beg, pair.end};
  for (int k = 0; k < 2; ++k) {
    if ((bits & (1 << k)) == 0) continue;
    const double t = EdgeParam(a, pts[k]);
    const bool beyond = dir ? t > fromT + kEps : t < fromT - kEps;
    if (!beyond) continue;
    if (have && (dir ? t >= *tA : t <= *tA)) continue;
    have = true;
    *tA = t;
    *pt = pts[k];
  }
  if (have) *tB = EdgeParam(b, *pt);
  return have;
}

// The walk's edges' common end points when both are arcs of one circle.
int SameCircleEnds(const WallEdge& a, const WallEdge& b, LineSeg* pair) {
  int bits = 0;
  const Coord aEnds[2] = {a.beg, a.end};
  const Coord bEnds[2] = {b.beg, b.end};
  for (const Coord& p : aEnds) {
    for (const Coord& q : bEnds) {
      if (!EqualCoord(&p, &q)) continue;
      if (bits == 0) {
        pair->beg = p;
        bits = 1;
      } else if (bits == 1 && !EqualCoord(&pair->beg, &p)) {
        pair->end = p;
        bits = 3;
      }
    }
  }
  return bits;
}

// Corners of the wall's outline as a polygon, with the arcs of a curved wall's faces.
bool PtInWallOutline(int32_t wall, Coord pt) {
  Coord coords[6] = {};
  PolyArc arcs[2] = {};
  int32_t nArcs = 0, found = 0;
  for (int32_t i = 1; i <= gEdgeCount && found < 4; ++i) {
    const WallEdge e = EdgeAt(i);
    if (e.wall != wall || e.side < 0 || e.side > 3) continue;
    coords[e.side + 1] = e.beg;
    if (e.isArc) arcs[nArcs++] = PolyArc{e.side + 1, e.side + 2, e.arcAng};
    ++found;
  }
  if (found < 4) return false;
  coords[5] = coords[1];
  const int32_t ends[2] = {0, 5};
  return PtInPolyArcs(1, nArcs, coords, ends, nArcs > 0 ? arcs : nullptr, pt, nullptr) != kPtOutside;
}

// The foot of the click on an edge: its signed distance (positive on the normal's side) and its
// parameter; false when the foot lies outside the edge.
bool LineEdgeHit(const WallEdge& e, Coord click, double* d, double* t) {
  const double len = DistCoord(&e.beg, &e.end);
  if (len < LenEps) return false;
  const Coord u = Unit(Sub(e.end, e.beg));
  const Coord v = Sub(click, e.beg);
  *d = Dot(v, Perp(u));
  *t = Dot(v, u);
  return *t > 0.0 && *t < len;
}

bool ArcEdgeHit(const WallEdge& e, Coord click, double* d, double* t) {
  const double r = EdgeRadius(e);
  if (r < LenEps) return false;
  *d = r - DistCoord(&click, &e.centre);
  if (e.arcAng < 0.0) *d = -*d;
  *t = std::fabs(ArcSweepOfCoords(&e.centre, &e.beg, &click, e.arcAng < 0.0)) * r;
  return *t > 0.0 && *t < r * std::fabs(e.arcAng);
}

void DisposeRun() {
  KillHandle(&gEdges);
  gEdgeCount = 0;
  gWalk.clear();
  gWalk.shrink_to_fit();
  gClosed = false;
  gForwardStopEdge = 0;
}

// An open walk runs its first and last stretches on to their wall ends.
void RunOutToWallEnds() {
  RoomWalk& first = gWalk.front();
  if (first.dir != 0) {
    first.t1 = 0.0;
    first.p1 = first.beg;
  } else {
    first.t2 = first.length;
    first.p1 = first.end;
  }
  RoomWalk& last = gWalk.back();
  if (last.dir != 0) {
    last.t2 = last.length;
    last.p2 = last.end;
  } else {
    last.t1 = 0.0;
    last.p2 = last.beg;
  }
}

// The position of the first two consecutive stretches on the edges a and b, in this order; -1 none.
int32_t FindWalkPair(int32_t a, int32_t b) {
  for (size_t i = 0; i + 1 < gWalk.size(); ++i) {
    if (gWalk[i].edge == a && gWalk[i + 1].edge == b) return static_cast<int32_t>(i);
  }
  return -1;
}

// Walks on from the last stretch (forward) or back from the first. True when the walk stopped or
// closed (*closed); false when it ran past the step limit.
bool WalkOn(bool backward, int32_t limit, bool* closed) {
  *closed = false;
  for (int32_t steps = 0; steps < limit; ++steps) {
    RoomWalk& end = backward ? gWalk.front() : gWalk.back();
    RoomWalk cur = end, next;
    if (!FollowRoomEdges(&cur, &next, backward)) {
      if (!backward) gForwardStopEdge = next.edge;
      end = cur;
      SetEdgeRef(&end, backward, true);
      return true;
    }
    end = cur;
    if (!backward) {
      const int32_t at = FindWalkPair(cur.edge, next.edge);
      if (at >= 0) {
        // Back on a step already made: the repeated stretch is dropped and the stretch it repeats
        // takes its start, so that the foot of the click is no vertex. Stretches before that one led
        // in from outside the loop.
        const RoomWalk repeat = gWalk.back();
        gWalk.pop_back();
        RoomWalk& first = gWalk[static_cast<size_t>(at)];
        if (first.dir != 0) first.t1 = repeat.t1;
        else first.t2 = repeat.t2;
        first.p1 = repeat.p1;
        first.begRef = repeat.begRef;
        gWalk.erase(gWalk.begin(), gWalk.begin() + at);
        *closed = true;
        return true;
      }
      gWalk.push_back(next);
    } else {
      if (FindWalkPair(next.edge, cur.edge) >= 0) {
        *closed = true;
        return true;
      }
      gWalk.insert(gWalk.begin(), next);
    }
  }
  return false;
}

}  // namespace

bool BuildWallEdges() {
  KillHandle(&gEdges);
  gEdgeCount = 0;
  const int32_t nWalls = GetElemCount(kWallType, nullptr, false);
  if (nWalls < 0) return false;
  gEdges = NewHdl(nWalls * 4 * static_cast<int32_t>(sizeof(WallEdge)));
  if (gEdges == nullptr) return false;
  const int16_t story = GetCurStory();
  for (int32_t i = 1; i <= nWalls; ++i) {
    Wall w;
    std::memcpy(&w, GetWallRec(i), sizeof w);
    if (w.head.state <= 0 || w.head.story != story || (GetLayerFlags(w.head.layer) & 1) != 0) continue;
    const bool curved = std::fabs(w.arcAngle) > kEps;
    Coord centre{0.0, 0.0};
    if (curved) {
      const int32_t nNodes = GetElemCount(kNodeType, nullptr, false);
      if (w.begNode < 1 || w.begNode > nNodes || w.endNode < 1 || w.endNode > nNodes) continue;
      const Coord b = NodePos(w.begNode);
      const Coord e = NodePos(w.endNode);
      if (!CalcArcCenter(&b, &e, w.arcAngle, &centre)) continue;
    }
    for (int16_t k = 0; k < 4; ++k) {
      WallEdge edge{};
      edge.wall = i;
      edge.side = k;
      edge.arcFlip = static_cast<uint8_t>((k == 2) != (w.arcAngle < 0.0));
      edge.isArc = static_cast<uint8_t>(curved && (k == 0 || k == 2));
      edge.beg = w.polyCorners[k];
      edge.end = w.polyCorners[(k + 1) % 4];
      if (edge.isArc != 0) {
        edge.centre = centre;
        edge.arcAng = ArcSweepOfCoords(&centre, &edge.beg, &edge.end, edge.arcFlip != 0);
        if (std::fabs(edge.arcAng) < LenEps) edge.isArc = 0;
      }
      edge.box = EdgeBox(edge);
      std::memcpy(*gEdges + static_cast<size_t>(gEdgeCount) * sizeof(WallEdge), &edge, sizeof edge);
      ++gEdgeCount;
    }
  }
  SetHdlSize(gEdges, gEdgeCount * static_cast<int32_t>(sizeof(WallEdge)));
  return true;
}

bool FindStartEdge(RoomWalk* out, const Coord* clickPt) {
  double best = kNoTurn, bestD = 0.0, bestT = 0.0;
  int32_t bestEdge = 0;
  for (int32_t i = 1; i <= gEdgeCount; ++i) {
    const WallEdge e = EdgeAt(i);
    double d = 0.0, t = 0.0;
    const bool hit = e.isArc ? ArcEdgeHit(e, *clickPt, &d, &t) : LineEdgeHit(e, *clickPt, &d, &t);
    if (!hit || std::fabs(d) >= best || PtInWallOutline(e.wall, *clickPt)) continue;
    best = std::fabs(d);
    bestD = d;
    bestT = t;
    bestEdge = i;
  }
  if (bestEdge == 0) return false;
  const WallEdge e = EdgeAt(bestEdge);
  InitRoomWalk(out, e, bestEdge);
  out->dir = 1;
  out->roomSide = bestD < 0.0 ? 1 : 0;
  out->t1 = out->t2 = bestT;
  return true;
}

bool EdgeCrossing(int32_t edgeA, int32_t edgeB, double* tA, double* tB, Coord* pt, bool dir, double fromT) {
  const WallEdge a = EdgeAt(edgeA), b = EdgeAt(edgeB);
  if (!BoxesMeet(a.box, b.box)) return false;
  if (a.isArc == 0 && b.isArc == 0) {
    LineSeg sa, sb;
    CoordsToLineSeg(&a.beg, &a.end, &sa);
    CoordsToLineSeg(&b.beg, &b.end, &sb);
    if (SegSegInters(&sa, &sb, pt)) {
      *tA = EdgeParam(a, *pt);
      *tB = EdgeParam(b, *pt);
      return true;
    }
    const double len = DistCoord(&a.beg, &a.end);
    if (len < LenEps) return false;
    const Coord u = Unit(Sub(a.end, a.beg));
    if (std::fabs(Cross(u, Sub(b.beg, a.beg))) >= kCollinear || std::fabs(Cross(u, Sub(b.end, a.beg))) >= kCollinear) {
      return false;
    }
    // Collinear: where the walk along a leaves the common stretch.
    double s1 = Dot(Sub(b.beg, a.beg), u), s2 = Dot(Sub(b.end, a.beg), u);
    Coord p1 = b.beg, p2 = b.end;
    if (!dir) {
      s1 = -s1;
      s2 = -s2;
    }
    const double far = dir ? len : 0.0;  // also in walking measure
    if (std::fmin(s1, s2) > far + kCollinear) return false;
    if (std::fmax(s1, s2) >= far - kCollinear) {
      *pt = dir ? a.end : a.beg;
      *tA = far;
    } else {
      *pt = s1 > s2 ? p1 : p2;
      *tA = EdgeParam(a, *pt);
    }
    *tB = EdgeParam(b, *pt);
    return true;
  }
  LineSeg pair{};
  int bits = 0;
  if (a.isArc != 0 && b.isArc != 0) {
    const bool sameCircle = EqualCoord(&a.centre, &b.centre) && std::fabs(EdgeRadius(a) - EdgeRadius(b)) < kEps;
    if (sameCircle) {
      bits = SameCircleEnds(a, b, &pair);
    } else {
      const ElemEdge ea = ArcOfEdge(a), eb = ArcOfEdge(b);
      bits = ArcArcInters(&ea, &eb, &pair);
    }
  } else {
    const WallEdge& arc = a.isArc != 0 ? a : b;
    const WallEdge& line = a.isArc != 0 ? b : a;
    const ElemEdge ea = ArcOfEdge(arc);
    LineSeg seg;
    CoordsToLineSeg(&line.beg, &line.end, &seg);
    bits = SegArcInters(&ea, &seg, &pair);
    // The crossings must lie on the straight edge too.
    const Coord pts[2] = {pair.beg, pair.end};
    for (int k = 0; k < 2; ++k) {
      if ((bits & (1 << k)) == 0) continue;
      const double t = EdgeParam(line, pts[k]);
      if (t < -kEps || t > DistCoord(&line.beg, &line.end) + kEps) bits &= ~(1 << k);
    }
  }
  return PickCrossing(a, b, bits, pair, dir, fromT, tA, tB, pt);
}

bool FollowRoomEdges(RoomWalk* cur, RoomWalk* next, bool backward) {
  if (backward) cur->dir ^= 1;
  const bool dir = cur->dir != 0;
  const WallEdge ce = EdgeAt(cur->edge);
  double lo = dir ? cur->t1 : 0.0, hi = dir ? cur->length : cur->t2;
  double bestM = kNoTurn;
  bool have = false, bestAtCurFar = false, bestAtNextEnd = false;
  Coord bestX{0.0, 0.0}, bestCurT = cur->tangent, bestCurN = cur->normal;
  RoomWalk best{};
  const Coord origin{0.0, 0.0};
  for (int32_t j = 1; j <= gEdgeCount; ++j) {
    if (j == cur->edge) continue;
    const WallEdge je = EdgeAt(j);
    if (je.wall == cur->wall) continue;
    double tC = 0.0, tJ = 0.0;
    Coord x;
    if (!EdgeCrossing(cur->edge, j, &tC, &tJ, &x, dir, dir ? lo : hi)) continue;
    bool atEnd;
    if (dir) {
      if (tC < lo + kEps || tC > hi + kEps) continue;
      atEnd = tC > hi - kEps;
    } else {
      if (tC < lo - kEps || tC > hi - kEps) continue;
      atEnd = tC < lo + kEps;
    }
    RoomWalk cand;
    InitRoomWalk(&cand, je, j);
    EdgeDirsAt(je, x, &cand.tangent, &cand.normal);
    Coord curT = cur->tangent, curN = cur->normal;
    if (ce.isArc != 0) EdgeDirsAt(ce, x, &curT, &curN);
    const double dA = Dot(curN, Sub(ce.centre, x));
    const double dB = Dot(curN, Sub(je.centre, x));
    const bool rs = cur->roomSide != 0;

    // Which way along the new edge keeps the room on the same side.
    bool nDir;
    const bool atJBeg = EqualCoord(&x, &je.beg);
    if (atJBeg || EqualCoord(&x, &je.end)) {
      nDir = atJBeg;
    } else {
      const double q = Dot(curN, cand.tangent);
      if (std::fabs(q) < kEps) {
        bool k;
        if (ce.isArc == 0 && je.isArc == 0) {
          k = true;
        } else if (ce.isArc != 0 && je.isArc == 0) {
          k = (dA > 0.0) != rs;
        } else if (ce.isArc == 0) {
          k = ((dB > 0.0) != rs) != true;
        } else {
          const bool e = (dA > 0.0) == (dB > 0.0) && std::fabs(dA) > std::fabs(dB);
          k = ((dA > 0.0) != rs) != e;
        }
        nDir = ((Dot(curT, cand.tangent) > 0.0) != dir) != k;
      } else {
        nDir = (q < 0.0) == rs;
      }
    }
    cand.dir = nDir ? 1 : 0;
    cand.roomSide = static_cast<uint8_t>((dir != rs) != nDir);

    // The turn from the way back along cur to the way on along the new edge.
    const Coord w = nDir ? cand.tangent : Neg(cand.tangent);
    const Coord back = dir ? Neg(curT) : curT;
    const double m = std::fabs(ArcSweepOfCoords(&origin, &back, &w, dir != rs));
    if (m < kEps && ce.isArc == 0 && je.isArc == 0) continue;  // straight back along cur
    const bool atCurFar = dir ? EqualCoord(&x, &ce.end) : EqualCoord(&x, &ce.beg);
    if (!atCurFar) {
      const double n = Dot(curN, w);
      bool take;
      if (std::fabs(n) > kEps) {
        take = (n < 0.0) == rs;
      } else if (ce.isArc == 0 && je.isArc == 0) {
        take = false;
      } else if (ce.isArc == 0) {
        take = (dB < 0.0) == rs;
      } else if (je.isArc == 0) {
        take = rs;
      } else {
        take = rs ? dB >= -cur->radius && dB <= 0.0 : dB >= 0.0 && dB <= cur->radius;
      }
      if (!take) continue;
    }

    if (atEnd && m > bestM) continue;
    have = true;
    bestM = m;
    if (dir) hi = tC;
    else lo = tC;
    cand.t1 = cand.t2 = tJ;
    best = cand;
    bestX = x;
    bestCurT = curT;
    bestCurN = curN;
    bestAtCurFar = atCurFar;
    bestAtNextEnd = atJBeg || EqualCoord(&x, &je.end);
  }

  bool ok = have;
  *next = RoomWalk{};
  if (have) {
    *next = best;
    if (dir) {
      if (cur->t1 + kMinStretch >= hi) ok = false;
      else cur->t2 = hi;
    } else {
      if (cur->t2 - kMinStretch <= lo) ok = false;
      else cur->t1 = lo;
    }
  }
  if (backward) {
    cur->dir ^= 1;
    next->dir ^= 1;
  }
  if (!ok) return false;
  cur->tangent = bestCurT;
  cur->normal = bestCurN;
  if (!backward) {
    SetEdgeRef(cur, false, bestAtCurFar);
    SetEdgeRef(next, true, bestAtNextEnd);
    cur->p2 = bestX;
    next->p1 = bestX;
  } else {
    SetEdgeRef(cur, true, bestAtCurFar);
    SetEdgeRef(next, false, bestAtNextEnd);
    cur->p1 = bestX;
    next->p2 = bestX;
  }
  return true;
}

bool IsRoomClosed(int32_t edge, int32_t nextEdge, bool dropLast) {
  if (gWalk.size() < 2 || FindWalkPair(edge, nextEdge) < 0) return false;
  if (dropLast) gWalk.pop_back();
  return true;
}

bool TraceRoomEdges(const Coord* clickPt) {
  gWalk.clear();
  gClosed = false;
  gForwardStopEdge = 0;
  RoomWalk start;
  if (!BuildWallEdges() || !FindStartEdge(&start, clickPt)) return false;
  // A walk passes every edge at most a few times; more steps mean a plan that cannot be traced.
  const int32_t limit = 4 * gEdgeCount + 8;
  try {
    gWalk.push_back(start);
    if (!WalkOn(false, limit, &gClosed)) return false;
    if (gClosed) return true;
    if (!WalkOn(true, limit, &gClosed)) return false;
    if (gClosed) {
      // The last stretch is dropped where the loop came round onto the edge on which the forward
      // walk stopped, and where it repeats the first stretch's edge (the first stretch covers it).
      const bool repeat = gWalk.size() > 1 && gWalk.front().edge == gWalk.back().edge;
      if (gWalk.size() > 1 && (gWalk.front().edge == gForwardStopEdge || repeat)) gWalk.pop_back();
      return true;
    }
    RunOutToWallEnds();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int32_t RoomWallEdgeCount() { return gEdgeCount; }
WallEdge GetRoomWallEdge(int32_t i) { return EdgeAt(i); }
int32_t RoomWalkCount() { return static_cast<int32_t>(gWalk.size()); }
RoomWalk GetRoomWalk(int32_t i) {
  return i >= 0 && i < RoomWalkCount() ? gWalk[static_cast<size_t>(i)] : RoomWalk{};
}
bool RoomWalkClosed() { return gClosed; }
void FreeRoomTrace() { DisposeRun(); }

namespace {

RoomEdgeRef MakeHalf(const RoomWalkRef& ref) {
  RoomEdgeRef half{};
  half.kind = ref.kind;
  half.part = ref.part;
  half.wall = ref.index;
  if (ref.kind == kRoomRefCorner && (ref.part == 1 || ref.part == 4)) half.cornerFlag = 1;
  if (ref.index >= 1 && ref.index <= GetElemCount(kWallType, nullptr, false)) half.unId = GetWallRec(ref.index)->unId;
  return half;
}

// The wall that the wall's begin (atBegin) or end rests on.
int32_t ConnectedWall(int32_t wall, bool atBegin) {
  if (wall < 1 || wall > GetElemCount(kWallType, nullptr, false)) return 0;
  const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(wall));
  return atBegin ? w->conWall1 : w->conWall2;
}

// A corner next to a face of another wall stays paired with it only where the corner's wall rests on
// that wall at that end; otherwise the face reference is dropped.
void CheckCornerBesideFace(RoomEdgeRef* corner, RoomEdgeRef* face) {
  if (corner->kind != kRoomRefCorner || face->kind != kRoomRefFace || face->wall == corner->wall) return;
  if (ConnectedWall(corner->wall, corner->cornerFlag != 0) != face->wall) *face = RoomEdgeRef{};
}

}  // namespace

bool MakeRoomPolyFromWalls(const Coord* clickPt, ElemPolyRef* polyOut, tb::Handle* rmdtOut) {
  if (clickPt == nullptr || polyOut == nullptr || rmdtOut == nullptr) return false;
  *rmdtOut = nullptr;
  if (!TraceRoomEdges(clickPt) || gWalk.empty()) {
    DisposeRun();
    return false;
  }
  const bool open = !gClosed;
  if (open && gWalk.size() > 1 && EqualCoord(&gWalk.front().p1, &gWalk.back().p2)) gWalk.pop_back();
  const int32_t n = static_cast<int32_t>(gWalk.size());
  int32_t nArcs = 0;
  for (const RoomWalk& w : gWalk) nArcs += std::fabs(w.arcAng) > kEps ? 1 : 0;
  if (nArcs + n + (open ? 1 : 0) < 3) {
    Beep(1);
    DisposeRun();
    return false;
  }
  const int32_t points = open ? n + 2 : n + 1;
  std::vector<Coord> coords;
  std::vector<RoomDataEntry> data;
  std::vector<PolyArc> arcs;
  try {
    coords.assign(static_cast<size_t>(points) + 1, Coord{0.0, 0.0});
    data.assign(static_cast<size_t>(points) + 1, RoomDataEntry{});
    arcs.reserve(static_cast<size_t>(nArcs));
  } catch (const std::bad_alloc&) {
    DisposeRun();
    return false;
  }
  // Vertex i (1 .. n - 1) joins stretch i - 1 to stretch i; vertex n ends the last stretch; an open
  // walk adds vertex n + 1 at the first stretch's start, joined to vertex n by a straight side.
  for (int32_t i = 1; i <= n; ++i) {
    RoomDataEntry& e = data[static_cast<size_t>(i)];
    e.arrive = MakeHalf(gWalk[static_cast<size_t>(i - 1)].endRef);
    if (i < n) e.leave = MakeHalf(gWalk[static_cast<size_t>(i)].begRef);
    else if (!open) e.leave = MakeHalf(gWalk.front().begRef);
    coords[static_cast<size_t>(i)] = gWalk[static_cast<size_t>(i - 1)].p2;
  }
  if (open) {
    data[static_cast<size_t>(n + 1)].leave = MakeHalf(gWalk.front().begRef);
    coords[static_cast<size_t>(n + 1)] = gWalk.front().p1;
  }
  // Vertex positions: a wall corner where a half names one, else the crossing the walk found there.
  for (int32_t i = 1; i < points; ++i) {
    RoomDataEntry& e = data[static_cast<size_t>(i)];
    const RoomEdgeRef* corner = e.arrive.kind == kRoomRefCorner ? &e.arrive
                                : e.leave.kind == kRoomRefCorner ? &e.leave
                                                                 : nullptr;
    if (corner != nullptr) {
      SelItem item{kRoomRefCorner, 0, corner->part, corner->wall};
      GetElemRefCoord(&coords[static_cast<size_t>(i)], &item);
    } else if (e.arrive.kind == kRoomRefFace && e.leave.kind == kRoomRefFace) {
      e.arrive = RoomEdgeRef{};
      e.leave = RoomEdgeRef{};
    }
    CheckCornerBesideFace(&e.arrive, &e.leave);
    CheckCornerBesideFace(&e.leave, &e.arrive);
  }
  coords[static_cast<size_t>(points)] = coords[1];
  data[static_cast<size_t>(points)] = data[1];
  // Arcs: stretch i runs from vertex i (stretch 0 from vertex n, or n + 1 when open) to the next.
  for (int32_t i = 0; i < n; ++i) {
    const RoomWalk& w = gWalk[static_cast<size_t>(i)];
    if (std::fabs(w.arcAng) <= kEps || w.length < LenEps) continue;
    double ang = (w.t2 - w.t1) / w.length * w.arcAng;
    if (w.dir == 0) ang = -ang;
    const int32_t from = i > 0 ? i : open ? n + 1 : n;
    arcs.push_back(PolyArc{from, from + 1, ang});
  }
  DisposeRun();

  const int32_t ends[2] = {0, points};
  const int32_t polyInd = NewPolyMemoInd();
  if (polyInd == 0 || !WritePolyMemoFromPtrs(polyInd, coords.data(), ends, arcs.empty() ? nullptr : arcs.data(), points,
                                             1, static_cast<int32_t>(arcs.size()))) {
    if (polyInd != 0) DisposePolyMemo(polyInd);
    return false;
  }
  *rmdtOut = NewHdl(static_cast<int32_t>(data.size() * sizeof(RoomDataEntry)));
  if (*rmdtOut == nullptr) {
    DisposePolyMemo(polyInd);
    return false;
  }
  std::memcpy(**rmdtOut, data.data(), data.size() * sizeof(RoomDataEntry));
  *polyOut = ElemPolyRef{};
  polyOut->poly = polyInd;
  polyOut->pointCount = points;
  polyOut->contourCount = 1;
  polyOut->arcCount = static_cast<int32_t>(arcs.size());
  return true;
}

bool MakeRoomPoly(const Coord* clickPt, ElemPolyRef* polyOut, tb::Handle* rmdtOut) {
  return MakeRoomPolyFromWalls(clickPt, polyOut, rmdtOut);
}
