/*
 * Moves one end of a wall of either kind and carries along what hangs on it: gables, windows and
 * doors. Both move functions copy the wall record, let PlanEndMove work out the new geometry and
 * write nothing if it refuses; then they store the wall and hand the length change on, chord
 * lengths to the gables and, on curved walls, arc lengths to the openings. Gable planes and
 * opening positions are measured from the wall's begin, so moving end 1 shifts their values even
 * where they stay put in the plan. The remaining functions rebuild or reverse band outlines,
 * mirror gables and refresh window dimensions.
 */
#include "edit/wall_ends.h"
#include "database/opening_chain.h"
#include "database/table_reads.h"
#include "edit/edit_dim_procs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/elem_ind_checks.h"
#include "edit/edit_xform.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/wall_geometry.h"

namespace {

// One tolerance serves for lengths, angles and plane normals alike.
constexpr double kEps = 0.0001;


template <class T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

double WallEndsDist(Coord a, Coord b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The end geometry both wall kinds share: the new ends, arc angle and lengths.
struct EndMove {
  // The caller fills p0, p1 and arc with the old geometry; PlanEndMove saves the ends in oldP0 and
  // oldP1 and then overwrites them.
  Coord p0, p1, oldP0, oldP1;
  double arc = 0.0;
  bool curved = false;
  bool reversed = false;
  Coord centre{};
  // oldLen and newLen are chords; the two arc lengths stay 0 on a straight wall.
  double oldLen = 0.0, newLen = 0.0, oldArcLen = 0.0, newArcLen = 0.0;
};

// Steps 2 to 6 of moving an end; false when the new length is too short.
bool PlanEndMove(EndMove* m, int16_t end, Coord pt, bool useDir, bool keepCentre) {
  m->oldP0 = m->p0;
  m->oldP1 = m->p1;
  m->curved = std::fabs(m->arc) > kEps;
  m->oldLen = WallEndsDist(m->p0, m->p1);
  double radius = 0.0;
  if (m->curved) {
    CalcArcCenter(&m->p0, &m->p1, m->arc, &m->centre);
    radius = WallEndsDist(m->p0, m->centre);
    m->oldArcLen = radius * std::fabs(m->arc);
  }
  (end == 1 ? m->p0 : m->p1) = pt;
  if (m->curved && keepCentre) {
    // The sweep is measured from p0 to p1 whichever end moves. With useDir, end 2 takes the edit
    // transform's clockwise flag as it is and end 1 takes its opposite; without it the sign of the
    // old arc angle decides.
    const bool clockwise = useDir ? ((end == 1) != (CurEditXform().clockwise != 0)) : m->arc < 0.0;
    const double sweep = CalcArcSweep(&m->centre, &m->p0, &m->p1, clockwise);
    if (sweep < 0.0) {
      // A negative sweep is stored as a positive one with the ends exchanged, so the callers must
      // exchange whatever names the ends too.
      m->reversed = true;
      std::swap(m->p0, m->p1);
      m->arc = std::fabs(sweep);
    } else {
      m->arc = sweep;
    }
  }
  m->newLen = WallEndsDist(m->p0, m->p1);
  if (m->curved) m->newArcLen = radius * std::fabs(m->arc);
  // The chord is tested, not the arc: a curve whose ends meet is refused however long its arc is.
  return m->newLen >= kEps;
}

// The gables' part of an end move, for a chain of either wall kind.
template <class ShiftFn>
void MoveGables(const EndMove& m, int32_t firstGable, int16_t end, bool rotateGables, ShiftFn shift) {
  if (rotateGables && m.curved) {
    const double e = std::atan2(m.oldP1.y - m.oldP0.y, m.oldP1.x - m.oldP0.x);
    const double c = std::atan2(m.p1.y - m.p0.y, m.p1.x - m.p0.x);
    // An unchanged chord direction needs no turning, but a moved begin still shifts the origin of
    // the planes.
    if (std::fabs(c - e) > kEps || end == 1) {
      RotateGables(firstGable, c, c - e, m.p0.x - m.oldP0.x, m.p0.y - m.oldP0.y);
    }
    return;
  }
  if (firstGable > 0) shift(m.oldLen - m.newLen, m.newLen);
}

// Clears every selection entry of an opening (window kinds 4 and 5, door kinds 7 and 8).
void DropOpeningSel(int32_t ind, int16_t kind) {
  const uint8_t k1 = kind == 2 ? 4 : 7, k2 = kind == 2 ? 5 : 8;
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem* s = GetSelItemPtr(pos);
    // The entry is only blanked, so the positions still to be visited do not change during the
    // walk.
    if (s != nullptr && (s->kind == k1 || s->kind == k2) && s->index == ind) s->kind = 0;
  }
  SetElemSelFlag(kind == 2 ? kWindType : kDoorType, ind, false);
}

// Gables of a chain whose owner's first-gable field is firstField.
void ShiftGableChain(int32_t* firstField, void* owner, int16_t end, double lenChange, double newLen, double height,
                     bool keepAll) {
  const int32_t n = CountOf(kGableType);
  // The next link comes from the copy, and nx and d are references into the record, so the test
  // below already sees the shifted d.
  ForEachChainGable(*firstField, [&](int32_t g, const Gable& copy) {
    Gable* r = Rec<Gable>(kGableType, g);
    const int32_t next = copy.nextLink;
    double& nx = r->plane[0];
    const double nz = r->plane[2];
    double& d = r->plane[3];
    if (end == 1) {
      // With the plane as nx*x + ny*y + nz*z = d, an origin moved by lenChange along the wall
      // lowers d by nx*lenChange. A wall cut from 10 to 7 at its begin has lenChange 3, so nx 1
      // and d 8 give d 5.
      d -= nx * lenChange;
      UpdElemCheckSum(r, false);
    }
    if (!keepAll && std::fabs(nx) > kEps) {
      // Where the plane crosses the wall's axis: at the wall's height when nz is negative,
      // otherwise at its base. In the example above, with nz 0, x is 5, which lies between 0 and
      // 7, so the gable goes unless keepAll is set.
      const double x = nz < 0.0 ? (d - height * nz) / nx : d / nx;
      if (x > kEps && x < newLen - kEps) {
        // The plane would cut inside the wall: the gable goes, without an undo entry.
        r->head.state = 0;
        const int32_t prev = r->prevLink;
        // With no valid predecessor the gable was the first of its chain, so the owner's field
        // takes the next one.
        if (prev > 0 && prev <= n) {
          Gable* p = Rec<Gable>(kGableType, prev);
          p->nextLink = next;
          UpdElemCheckSum(p, false);
        } else {
          *firstField = next;
          UpdElemCheckSum(owner, false);
        }
        if (next >= 1 && next <= n) {
          Gable* q = Rec<Gable>(kGableType, next);
          q->prevLink = prev;
          UpdElemCheckSum(q, false);
        }
      }
    }
  });
}

}  // namespace

void MoveWallEnd(int32_t wall, int16_t end, Coord pt, bool rotateGables, bool useDir, bool keepCentre,
                 int16_t* status) {
  // A wall or node that is not in its table also returns with status 0, just as a finished move
  // does.
  if (status != nullptr) *status = 0;
  if (!IsInElemTable(kWallType, wall)) return;
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, wall), sizeof w);
  if (!IsInElemTable(kNodeType, w.begNode) || !IsInElemTable(kNodeType, w.endNode)) return;
  EndMove m;
  m.p0 = NodePos(w.begNode);
  m.p1 = NodePos(w.endNode);
  m.arc = w.arcAngle;
  // The length is tested before anything is written: a refused move leaves the node where it was.
  if (!PlanEndMove(&m, end, pt, useDir, keepCentre)) {
    if (status != nullptr) *status = kWallEndTooShort;
    return;
  }
  // Picked before the ends are exchanged below; afterwards end 1 could name the node that stays.
  const int32_t movedNode = end == 1 ? w.begNode : w.endNode;
  Node* node = Rec<Node>(kNodeType, movedNode);
  node->pos = pt;
  UpdElemCheckSum(node, false);
  if (m.reversed) std::swap(w.begNode, w.endNode);
  w.arcAngle = m.arc;
  // The unit vector of the chord; the length test in PlanEndMove keeps the divisor from being
  // zero.
  w.dirX = (m.p1.x - m.p0.x) / m.newLen;
  w.dirY = (m.p1.y - m.p0.y) / m.newLen;
  PutWallRec(wall, &w);
  MoveGables(m, w.firstGable, end, rotateGables,
             [&](double change, double len) { ShiftWallGables(wall, end, change, len, rotateGables); });
  const double change = m.curved ? m.oldArcLen - m.newArcLen : m.oldLen - m.newLen;
  const double len = m.curved ? m.newArcLen : m.newLen;
  // The first opening is read from the table again for each kind, because removing openings
  // relinks chains and w is an earlier copy.
  ShiftWallOpenings(end, Rec<Wall>(kWallType, wall)->firstWind, len, change, 2);
  ShiftWallOpenings(end, Rec<Wall>(kWallType, wall)->firstDoor, len, change, 1);
  UpdWallExtentInd(wall);
}

void MoveWall2End(int32_t wall2, int16_t end, Coord pt, bool rotateGables, bool useDir, bool keepCentre,
                  bool interpolWidths, int16_t* status) {
  if (status != nullptr) *status = 0;
  if (!IsInElemTable(kWall2Type, wall2)) return;
  Wall2 w;
  std::memcpy(&w, GetElemRec(kWall2Type, wall2), sizeof w);
  EndMove m;
  m.p0 = w.begC;
  m.p1 = w.endC;
  m.arc = w.arcAngle;
  if (!PlanEndMove(&m, end, pt, useDir, keepCentre)) {
    if (status != nullptr) *status = kWallEndTooShort;
    return;
  }
  if (interpolWidths && !m.curved && m.oldLen >= kEps) {
    // Each begin/end pair stays linear along the old line.
    const double k = m.newLen / m.oldLen;
    struct Pair {
      double* beg;
      double* end;
    };
    for (const Pair& p : {Pair{&w.begThick, &w.endThick}, Pair{&w.begOffset, &w.endOffset}}) {
      if (end == 1) *p.beg = *p.end - k * (*p.end - *p.beg);
      else *p.end = *p.beg + k * (*p.end - *p.beg);
    }
  }
  w.begC = m.p0;
  w.endC = m.p1;
  w.arcAngle = m.arc;
  // The outline is made anew from the new ends.
  StoreWall2BandOutline(&w);
  // The outline counts and the extent are set in the copy, so both must be done before it is
  // stored.
  UpdWall2Extent(&w);
  PutWall2Rec(wall2, &w);
  MoveGables(m, w.firstGable, end, rotateGables,
             [&](double change, double len) { ShiftWall2Gables(wall2, end, change, len, rotateGables); });
  const double change = m.curved ? m.oldArcLen - m.newArcLen : m.oldLen - m.newLen;
  const double len = m.curved ? m.newArcLen : m.newLen;
  ShiftWallOpenings(end, Rec<Wall2>(kWall2Type, wall2)->firstWind, len, change, 2);
  ShiftWallOpenings(end, Rec<Wall2>(kWall2Type, wall2)->firstDoor, len, change, 1);
}

bool StoreWall2BandOutline(Wall2* w) {
  if (w == nullptr || w->baseOutline.poly <= 0) return false;
  Coord ring[6];
  CalcBandPoly(&w->begC, &w->endC, ring, w->begOffset, w->endOffset, w->begThick, w->endThick, w->arcAngle,
               w->forwardFlag);
  // Points count from 1 in the ring. The two long sides are 1-2 and 3-4; the second runs back
  // along the wall, hence the opposite sign.
  const PolyArc arcs[2] = {{1, 2, w->arcAngle}, {3, 4, -w->arcAngle}};
  const int32_t arcCount = std::fabs(w->arcAngle) >= kEps ? 2 : 0;
  const int32_t ends[2] = {0, 5};
  if (!WritePolyMemoFromPtrs(w->baseOutline.poly, ring, ends, arcCount > 0 ? arcs : nullptr, 5, 1, arcCount)) {
    return false;
  }
  w->baseOutline.pointCount = 5;
  w->baseOutline.contourCount = 1;
  w->baseOutline.arcCount = arcCount;
  return true;
}

void ShiftWallOpenings(int16_t end, int32_t firstOpening, double newLen, double lenChange, int16_t kind) {
  const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  const int32_t n = CountOf(type);
  // The chain is read first: removing an opening unlinks it.
  std::vector<int32_t> chain;
  int32_t e = firstOpening;
  // The step limit ends the walk even if the links form a loop. Doors are read through the Wind
  // layout as well.
  for (int32_t steps = 0; steps < n && e >= 1 && e <= n; ++steps) {
    chain.push_back(e);
    e = Rec<Wind>(type, e)->nextLink;
  }
  for (int32_t o : chain) {
    Wind* r = Rec<Wind>(type, o);
    const double pos = end == 1 ? r->pos - lenChange : r->pos;
    const double start = pos - r->width / 2.0;
    // pos is the middle of the opening, and only one wholly off the wall is removed. With
    // lenChange 3 at end 1 and width 1, pos 2 becomes -1 and spans -1.5 to -0.5, so it goes; pos 3
    // becomes 0 and stays, half over the begin.
    if (start + r->width < 0.0 || start > newLen) {
      DropOpeningSel(o, kind);
      RmveOpening(o, kind);
      continue;
    }
    r->pos = pos;
    UpdElemCheckSum(r, false);
  }
}

void ShiftWallGables(int32_t wall, int16_t end, double lenChange, double newLen, bool keepAll) {
  if (!IsInElemTable(kWallType, wall)) return;
  Wall* w = Rec<Wall>(kWallType, wall);
  ShiftGableChain(&w->firstGable, w, end, lenChange, newLen, w->height, keepAll);
}

void ShiftWall2Gables(int32_t wall2, int16_t end, double lenChange, double newLen, bool keepAll) {
  if (!IsInElemTable(kWall2Type, wall2)) return;
  Wall2* w = Rec<Wall2>(kWall2Type, wall2);
  ShiftGableChain(&w->firstGable, w, end, lenChange, newLen, w->height, keepAll);
}

void RotateGables(int32_t firstGable, double angle, double rotation, double dx, double dy) {
  const double ca = std::cos(angle), sa = std::sin(angle);
  // The begin's movement in the axes of the turned wall.
  const double u = dx * ca + dy * sa, v = dy * ca - dx * sa;
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  ForEachChainGable(firstGable, [&](int32_t g, const Gable& copy) {
    Gable r = copy;
    const double nx = r.plane[0], ny = r.plane[1];
    // The plane stays fixed in the plan while the wall's axes turn, so the normal turns the other
    // way: after a quarter turn (1, 0) becomes (0, -1). The shift of d needs this new normal; if
    // the wall now points along y and its begin moved by dx 3, v is -3 and d drops by 3.
    r.plane[0] = nx * cr + ny * sr;
    r.plane[1] = ny * cr - nx * sr;
    r.plane[3] -= u * r.plane[0] + v * r.plane[1];
    PutGableRec(g, &r);
  });
}

void MirrorGablesAcrossAxis(int32_t firstGable) {
  ForEachChainGable(firstGable, [](int32_t g, const Gable& copy) {
    Gable* r = reinterpret_cast<Gable*>(GetElemRec(kGableType, g));
    // The wall's axis is the mirror line, so only the part of the normal across it changes sign.
    r->plane[1] = -copy.plane[1];
    UpdElemCheckSum(r, false);
  });
}

void ReverseBandPoly(int32_t n, Coord* coords, int32_t arcCount, PolyArc* arcs) {
  if (coords == nullptr || n < 2) return;
  std::reverse(coords + 1, coords + n);  // points 1..n-1
  coords[n] = coords[1];                 // the closing point repeats the new first one
  if (arcs == nullptr || arcCount <= 0) return;
  for (int32_t k = 0; k < arcCount; ++k) {
    PolyArc& a = arcs[k];
    // An arc on the closing edge keeps its indices, since that edge joins the same two points
    // after the reversal.
    if (a.begInd == n - 1) continue;
    const int32_t b = a.begInd;
    // Point i is now point n - i. With n 5, arc 1-2 becomes 3-4 and 3-4 becomes 1-2; reversing the
    // list afterwards restores ascending order. The arc angles are not touched.
    a.begInd = n - a.endInd;
    a.endInd = n - b;
  }
  std::reverse(arcs, arcs + arcCount);
}

namespace {
template <class W>
void UpdWinDimsOf(const W& w) {
  for (int16_t kind : {int16_t{1}, int16_t{2}}) {
    const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
    ForEachChainOpening(type, kind == 2 ? w.firstWind : w.firstDoor, [](int32_t, const Wind& o) {
      // An opening without a valid dimension is passed over.
      if (IsInElemTable(kWinDimType, o.winDim)) EditUpdWinDim(o.winDim);
    });
  }
}
}  // namespace

void UpdWallWinDims(int32_t wall) {
  if (IsInElemTable(kWallType, wall)) UpdWinDimsOf(*Rec<Wall>(kWallType, wall));
}

void UpdWall2WinDims(int32_t wall2) {
  if (IsInElemTable(kWall2Type, wall2)) UpdWinDimsOf(*Rec<Wall2>(kWall2Type, wall2));
}

void UpdWinDimFromOpening(int32_t winDim, const Wind* opening, bool width, bool height, bool sill) {
  if (!IsInElemTable(kWinDimType, winDim) || opening == nullptr) return;
  // Width and height share one flag, so a change of either refreshes both.
  EditUpdWinDimTexts(winDim, opening, false, width || height, sill);
}
