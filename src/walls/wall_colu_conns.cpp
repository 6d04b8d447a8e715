/*
 * Finds where columns cut walls and describes each pair in a ColuConn record. CollectColuConns
 * does it for the loaded wall against the columns of its story, ColuWallConns for one column
 * against the walls, loading them in turn. Both work in two passes: boxes pick the candidates,
 * then ComputeColuConn calculates the crossings and rejects pairs that do not meet.
 * ComputeColuConn reads the wall from the shared WallGeom() state, so the record's wall must be
 * loaded, with its outline corners cached, when it runs. A rejected record is replaced by the last
 * one, so the order of a list carries no meaning.
 */
#include "walls/wall_colu_conns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "dialogs/alerts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "walls/wall_geom_work.h"
#include "geom/elem_edges.h"

namespace {

// Serves both as a distance in the crossing tests and as a slack on wall parameters, where 1
// stands for the length of refDir: with refDir 500 long, 0.0001 of parameter is 0.05 of length.
constexpr double kTol = 0.0001;

// The column's flag byte: the column cuts only the core of the walls it stands in.
bool CoreCutOnly(const Colu& colu) { return colu.bytes126[0] != 0; }

Box CornersBox(const Coord* c, int n) {
  Box b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < n; ++i) AddCoordToBox(&b, &c[i]);
  return b;
}

void MoveSeg(LineSeg* s, Coord v) {
  s->beg = Coord{s->beg.x + v.x, s->beg.y + v.y};
  s->end = Coord{s->end.x + v.x, s->end.y + v.y};
}

// Moves both ends of s along their radii about c onto the circle of radius r.
void MoveRadially(LineSeg* s, Coord c, double r) {
  // A point on the centre has no radius to follow and stays put. Example with c at (0, 0) and r =
  // 10: the point (3, 4) has d = 5 and goes to (6, 8).
  for (Coord* p : {&s->beg, &s->end}) {
    const double d = DistCoord(p, &c);
    if (d > 0.0) *p = Coord{c.x + (p->x - c.x) * r / d, c.y + (p->y - c.y) * r / d};
  }
}

// Whether a column edge crosses the face A (or face B) arc of a curved wall's record: the face's
// circle between the ends of its face edge, on the loaded wall's turning side.
bool ColuEdgeOnFaceArc(const ColuConn& rec, bool faceA, const LineSeg& edge) {
  const Circle& circle = faceA ? rec.arcA : rec.arcB;
  LineSeg two;
  const int bits = SegCircleIntersTol(&circle, &edge, &two, kTol);
  ElemEdge arc{};
  arc.centre = circle.centre;
  arc.radius = circle.radius;
  // wallEdges[3] runs from corner 3 back to corner 4, against the wall, so its ends are swapped;
  // both arcs then run from the wall's begin to its end and share one turning sense.
  arc.begPt = faceA ? rec.wallEdges[1].beg : rec.wallEdges[3].end;
  arc.endPt = faceA ? rec.wallEdges[1].end : rec.wallEdges[3].beg;
  arc.clockwise = WallGeom().arcAng < 0.0 ? 1 : 0;
  return ((bits & 1) != 0 && IsCoordOnArcTol(&arc, &two.beg, kTol)) ||
         ((bits & 2) != 0 && IsCoordOnArcTol(&arc, &two.end, kTol));
}

// A crossing of two segments, the tolerance applied to both; not at an end point of b when
// notAtEndsOfB is set.
bool SegsCross(const LineSeg* a, const LineSeg* b, Coord* pt, bool notAtEndsOfB = false) {
  if (!SegSegIntersTol(a, b, pt, kTol)) return false;
  // Here a line that merely passes through a corner of the column does not count as cutting it.
  if (notAtEndsOfB && (EqualCoord(pt, &b->beg) || EqualCoord(pt, &b->end))) return false;
  return true;
}

// Column edge k owns slots 2k and 2k + 1. A free slot is taken first; when both are used, the
// crossing replaces one with the begin or end line (1 or 3), so face crossings (2 or 4) survive.
// Slots holding 1 and 2 that meet a crossing with 4 end up as 4 and 2. With two face crossings
// stored, a further one is dropped.
void NoteEdgeParam(ColuConn* rec, int k, double t, uint8_t wallEdge) {
  for (int s = 2 * k; s < 2 * k + 2; ++s) {
    if (rec->edgeParamWall[s] == 0) {
      rec->edgeParams[s] = t;
      rec->edgeParamWall[s] = wallEdge;
      return;
    }
  }
  for (int s = 2 * k; s < 2 * k + 2; ++s) {
    if (rec->edgeParamWall[s] == 1 || rec->edgeParamWall[s] == 3) {
      rec->edgeParams[s] = t;
      rec->edgeParamWall[s] = wallEdge;
      return;
    }
  }
}

// The begin and end lines share these two places. A column corner lying on a line is reported by
// both edges that meet there, hence the comparison with the first value.
void NoteEnd(ColuConn* rec, double t) {
  if (rec->crossEndsCount >= 2) return;
  if (rec->crossEndsCount == 1 && std::fabs(rec->crossEnds[0] - t) < kTol) return;
  rec->crossEnds[rec->crossEndsCount++] = t;
}

// Stops at the size of the arrays. Equal values are not merged, so a column corner on the face can
// be entered once for each of its two edges.
void NoteFace(ColuConn* rec, bool faceB, double t, int k) {
  uint8_t& n = faceB ? rec->crossBCount : rec->crossACount;
  if (n >= 8) return;
  (faceB ? rec->crossB : rec->crossA)[n] = t;
  (faceB ? rec->crossBEdge : rec->crossAEdge)[n] = static_cast<uint8_t>(k + 1);
  ++n;
}

// Smallest value to the first place, the largest of the rest to the second.
void OrderCrossings(double* v, uint8_t* e, uint8_t n) {
  // Only the first two places are put in order, and the edge numbers move with their values.
  // Example: 0.5, 0.2, 0.9, 0.4 becomes 0.2, 0.5, 0.9, 0.4 after the first round and 0.2, 0.9,
  // 0.5, 0.4 after the second.
  if (n < 2) return;
  for (int first = 0; first < 2; ++first) {
    int best = first;
    for (int i = first + 1; i < n; ++i) {
      if (first == 0 ? v[i] < v[best] : v[i] > v[best]) best = i;
    }
    std::swap(v[first], v[best]);
    std::swap(e[first], e[best]);
  }
}

// Built from distances, so it has no sign and means something only for a point on the edge. An
// edge of no length gives 0.
double EdgeParam(const LineSeg& edge, const Coord& pt) {
  const double len = DistCoord(&edge.beg, &edge.end);
  return len > LenEps ? DistCoord(&edge.beg, &pt) / len : 0.0;
}

// Parameter along a straight face from its begin corner, negative behind it.
double StraightFaceParam(const Coord& faceBeg, const Coord& pt) {
  const WallGeomWork& w = WallGeom();
  const Coord d{pt.x - faceBeg.x, pt.y - faceBeg.y};
  double t = std::hypot(d.x, d.y) * w.invLen;
  // The distance alone cannot tell the side, so the sign comes from the projection on refDir. With
  // refDir (100, 0) and invLen 0.01, a point 20 behind the corner gives 0.2 and then -0.2.
  if (d.x * w.refDir.x + d.y * w.refDir.y < 0.0) t = -t;
  return t;
}

double SweepParam(const Coord& from, const Coord& pt) {
  const WallGeomWork& w = WallGeom();
  // Guards the division by arcAng below; written as a negated >= so that a NaN angle also ends
  // here.
  if (!(std::fabs(w.arcAng) >= kWallArcEps)) return 0.0;
  return CalcArcSweep(&w.arcCentre, &from, &pt, w.arcAng < 0.0) / w.arcAng;
}

bool PointInQuad(const Coord& p, const LineSeg edges[4]) {
  int pos = 0, neg = 0;
  for (int i = 0; i < 4; ++i) {
    // The sign of the cross product tells on which side of the edge p lies. Inside a convex quad
    // the signs agree whatever its winding, and a point on an edge gives 0 and counts for neither
    // side.
    const double c = (edges[i].end.x - edges[i].beg.x) * (p.y - edges[i].beg.y) -
                     (edges[i].end.y - edges[i].beg.y) * (p.x - edges[i].beg.x);
    if (c > 0) ++pos;
    else if (c < 0) ++neg;
  }
  return pos == 0 || neg == 0;
}

}  // namespace

bool ColuOverlapsWallVert(const Colu* colu) {
  const WallGeomWork& w = WallGeom();
  const double b = GetColuBotElev(colu);
  // The heights must overlap by more than the tolerance: a column whose bottom is exactly at the
  // wall's top, say both at 3.0, is not counted, since 3.0001 < 3.0 fails.
  return b + colu->height - 0.0001 > w.botElev && b + 0.0001 < w.topElev;
}

bool BoxesTouch(const Box* a, const Box* b) {
  return a->xMin <= b->xMax + kTol && b->xMin <= a->xMax + kTol && a->yMin <= b->yMax + kTol &&
         b->yMin <= a->yMax + kTol;
}

bool GetColuConn(int32_t i, ColuConn* out) {
  const WallGeomWork& w = WallGeom();
  if (w.coluConns == nullptr || i < 1 || i > w.coluConnCount) return false;
  // The caller works on a copy, so changes reach the list only through PutColuConn.
  std::memcpy(out, *w.coluConns + static_cast<size_t>(i) * sizeof(ColuConn), sizeof *out);
  return true;
}

bool PutColuConn(int32_t i, const ColuConn* rec) {
  const WallGeomWork& w = WallGeom();
  if (w.coluConns == nullptr || i < 1 || i > w.coluConnCount) return false;
  std::memcpy(*w.coluConns + static_cast<size_t>(i) * sizeof(ColuConn), rec, sizeof *rec);
  return true;
}

bool AddColuConn(const ColuConn* rec) {
  WallGeomWork& w = WallGeom();
  // Grows when the count has reached the capacity. With capacity 10 the block has 11 slots, slot 0
  // being unused; the 11th record makes the test 11 >= 11 and the capacity 20. The capacity is
  // stored only after the block has grown, so a failure leaves the list as it was.
  if (w.coluConns == nullptr || w.coluConnCount + 1 >= w.coluConnCapacity + 1) {
    const int32_t cap = w.coluConnCapacity + 10;
    const int32_t bytes = static_cast<int32_t>((static_cast<size_t>(cap) + 1) * sizeof(ColuConn));
    if (w.coluConns == nullptr) {
      w.coluConns = NewHdlClear(bytes);
      if (w.coluConns == nullptr) return false;
    } else if (SetHdlSize(w.coluConns, bytes) != bytes) {
      return false;
    }
    w.coluConnCapacity = cap;
  }
  // The count goes up first because PutColuConn refuses an index beyond it.
  ++w.coluConnCount;
  return PutColuConn(w.coluConnCount, rec);
}

// Completes a record in place. The column's part, the wall's edges and the skins must be filled in
// already, and the crossing counts and edgeParamWall must be zero, because crossings are appended
// and flags are added to what is there. With keepEdges a confirmed core cut leaves the core's
// faces in wallEdges, arcA and arcB; otherwise the wall's own faces come back before the crossings
// are taken.
int16_t ComputeColuConn(ColuConn* rec, bool keepEdges) {
  const WallGeomWork& w = WallGeom();
  const bool curved = !w.isStraight;
  const LineSeg savedEdges[4] = {rec->wallEdges[0], rec->wallEdges[1], rec->wallEdges[2], rec->wallEdges[3]};
  const Circle savedArcA = rec->arcA, savedArcB = rec->arcB;
  if (curved) rec->flags |= kConnCurved;

  // Core cut: the face edges (the face circles of a curved wall) move onto the faces of the core.
  const SkinList& s = rec->skins;
  if ((rec->flags & kConnCoreCut) != 0 && s.count >= 2) {
    // The core reaches from the first to the last skin flagged as core; skins between them count
    // as part of it even without the flag.
    int first = -1, last = -1;
    for (int i = 0; i < s.count; ++i) {
      if ((s.skins[i].skinFlags & kSkinCoreFlag) == 0) continue;
      if (first < 0) first = i;
      last = i;
    }
    bool crossed = false;
    if (first >= 0) {
      double fromA = 0.0, fromB = 0.0;
      if (first > 0) {
        // Example: skins ending at 2, 12 and 15 with the middle one as core give coreStart 2,
        // firstCore 1, coreFromB 15 - 12 = 3 and lastCore 2, the index just past the core. A side
        // where the core lies at the wall's face keeps the values the record came with.
        rec->coreStart = fromA = s.skins[first - 1].endPos;
        rec->firstCore = first;
      }
      if (last < s.count - 1) {
        rec->coreFromB = fromB = s.skins[s.count - 1].endPos - s.skins[last].endPos;
        rec->lastCore = last + 1;
      }
      if (!curved) {
        Coord n;
        UnitVect(&n, w.faceBBeg.x - w.faceABeg.x, w.faceBBeg.y - w.faceABeg.y);
        // The extra 0.0002 sets the lines further into the core than the crossing tolerance of
        // 0.0001, so a column that only touches the core from outside is not taken as cutting it.
        MoveSeg(&rec->wallEdges[1], Coord{n.x * (fromA + 0.0002), n.y * (fromA + 0.0002)});
        MoveSeg(&rec->wallEdges[3], Coord{-n.x * (fromB + 0.0002), -n.y * (fromB + 0.0002)});
        for (int k = 0; k < 4; ++k) {
          Coord pt;
          if (SegsCross(&rec->wallEdges[1], &rec->coluEdges[k], &pt, true)) rec->flags |= kConnCoreSideA;
          if (SegsCross(&rec->wallEdges[3], &rec->coluEdges[k], &pt, true)) rec->flags |= kConnCoreSideB;
        }
      } else {
        // The core's faces are the circles between the face radii, fromA in from face A and fromB
        // in from face B; their arcs are the face edges moved radially.
        const double inward = rec->arcB.radius >= rec->arcA.radius ? 1.0 : -1.0;
        // Example: radii 100 for face A and 120 for face B, with fromA 2 and fromB 3, give inward
        // = 1, rA = 102.0002 and rB = 116.9998.
        const double rA = rec->arcA.radius + inward * (fromA + 0.0002);
        const double rB = rec->arcB.radius - inward * (fromB + 0.0002);
        if (rA > kTol && rB > kTol) {
          MoveRadially(&rec->wallEdges[1], rec->arcA.centre, rA);
          MoveRadially(&rec->wallEdges[3], rec->arcB.centre, rB);
          // ColuEdgeOnFaceArc takes the circle and the arc's ends from the record, so the radii
          // have to change together with the edges before the tests below.
          rec->arcA.radius = rA;
          rec->arcB.radius = rB;
          for (int k = 0; k < 4; ++k) {
            if (ColuEdgeOnFaceArc(*rec, true, rec->coluEdges[k])) rec->flags |= kConnCoreSideA;
            if (ColuEdgeOnFaceArc(*rec, false, rec->coluEdges[k])) rec->flags |= kConnCoreSideB;
          }
        }
      }
      crossed = (rec->flags & (kConnCoreSideA | kConnCoreSideB)) != 0;
    }
    // A column that crosses neither face of the core is handled from here on like one without the
    // core-cut flag.
    if (!crossed) rec->flags &= ~kConnCoreCut;
  } else {
    rec->flags &= ~kConnCoreCut;
  }
  // Has to come before the crossings below, since it decides whether they are measured on the
  // core's faces or on the wall's.
  if ((rec->flags & kConnCoreCut) == 0 || !keepEdges) {
    for (int i = 0; i < 4; ++i) rec->wallEdges[i] = savedEdges[i];
    rec->arcA = savedArcA;
    rec->arcB = savedArcB;
  }

  const Coord* faceBegs[2] = {&w.faceABeg, &w.faceBBeg};
  for (int i = 0; i < 4; ++i) {
    const bool face = i == 1 || i == 3;
    for (int k = 0; k < 4; ++k) {
      const LineSeg& ce = rec->coluEdges[k];
      // The end lines are straight on a curved wall too, so only its faces need the circle test.
      if (!face || !curved) {
        Coord pt;
        if (!SegsCross(&rec->wallEdges[i], &ce, &pt)) continue;
        rec->flags |= kConnEdgeBit0 << i;
        // Wall edges are stored 1-based because 0 marks a free slot.
        NoteEdgeParam(rec, k, EdgeParam(ce, pt), static_cast<uint8_t>(i + 1));
        if (!face) NoteEnd(rec, EdgeParam(rec->wallEdges[i], pt));
        else NoteFace(rec, i == 3, StraightFaceParam(*faceBegs[i == 3 ? 1 : 0], pt), k);
        continue;
      }
      // A curved face: the column edge against the face circle, on the face's arc.
      const Circle& circle = i == 1 ? rec->arcA : rec->arcB;
      LineSeg two;
      const int bits = SegCircleIntersTol(&circle, &ce, &two, kTol);
      ElemEdge arc{};
      arc.centre = circle.centre;
      arc.radius = circle.radius;
      arc.begPt = i == 1 ? rec->wallEdges[1].beg : rec->wallEdges[3].end;
      arc.endPt = i == 1 ? rec->wallEdges[1].end : rec->wallEdges[3].beg;
      arc.clockwise = w.arcAng < 0.0 ? 1 : 0;
      const Coord pts[2] = {two.beg, two.end};
      for (int j = 0; j < 2; ++j) {
        if ((bits & (1 << j)) == 0 || !IsCoordOnArcTol(&arc, &pts[j], kTol)) continue;
        // When both points of the circle test coincide, the crossing is entered once.
        if (j == 1 && (bits & 1) != 0 && EqualCoord(&pts[0], &pts[1])) continue;
        rec->flags |= kConnEdgeBit0 << i;
        NoteEdgeParam(rec, k, EdgeParam(ce, pts[j]), static_cast<uint8_t>(i + 1));
        NoteFace(rec, i == 3, SweepParam(*faceBegs[i == 3 ? 1 : 0], pts[j]), k);
      }
    }
  }

  Coord corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = rec->coluEdges[k].beg;
  // 16 * 15 = 240 covers bits 4 to 7, one for each wall edge.
  if ((rec->flags & (kConnEdgeBit0 * 15)) == 0) {
    // No edge crosses: the column belongs to the wall when it stands inside the wall's body, or
    // when it covers the whole wall (the wall's first corner lies in the column).
    bool inside;
    if (!curved) {
      // With no crossing the column lies wholly inside or wholly outside the body, so testing one
      // corner is enough; the second test is for a wall lying inside the column.
      inside = PointInQuad(corners[0], rec->wallEdges) || PointInQuad(rec->wallEdges[1].beg, rec->coluEdges);
    } else {
      const double d = DistCoord(&corners[0], &w.arcCentre);
      const double rLo = std::min(rec->arcA.radius, rec->arcB.radius);
      const double rHi = std::max(rec->arcA.radius, rec->arcB.radius);
      const double t = SweepParam(w.begPt, corners[0]);
      inside = (d >= rLo - kTol && d <= rHi + kTol && t >= std::min(w.begParamA, w.begParamB) - kTol &&
                t <= std::max(w.endParamA, w.endParamB) + kTol) ||
               PointInQuad(rec->wallEdges[1].beg, rec->coluEdges);
    }
    if (!inside) return 0;
  }

  if (rec->crossEndsCount == 2 && rec->crossEnds[1] < rec->crossEnds[0]) std::swap(rec->crossEnds[0], rec->crossEnds[1]);
  OrderCrossings(rec->crossA, rec->crossAEdge, rec->crossACount);
  OrderCrossings(rec->crossB, rec->crossBEdge, rec->crossBCount);

  // The column's extent along the wall.
  double ts[4];
  const Box coluBox = CornersBox(corners, 4);
  for (int k = 0; k < 4; ++k) {
    if (!curved) {
      const double len2 = w.refDir.x * w.refDir.x + w.refDir.y * w.refDir.y;
      ts[k] = len2 > 0.0 ? ((corners[k].x - w.begPt.x) * w.refDir.x + (corners[k].y - w.begPt.y) * w.refDir.y) / len2
                         : 0.0;
    } else {
      double t = SweepParam(w.begPt, corners[k]);
      // Sweeps are measured one way round, so a corner just behind the begin shows up as almost a
      // full turn. On a quarter-circle wall, 0.1 radian behind gives about 3.94, and taking off a
      // full turn (4) leaves -0.06. This is done only when the column crosses the begin line or
      // its box holds face B's begin; otherwise the corner counts as past the end.
      if (t > 1.0 && ((rec->flags & kConnEdgeBit0) != 0 || CoordInBoxTol(&w.faceBBeg, &coluBox, kTol))) {
        t -= kTwoPi / std::fabs(w.arcAng);
      }
      ts[k] = t;
    }
  }
  rec->tMin = *std::min_element(ts, ts + 4);
  rec->tMax = *std::max_element(ts, ts + 4);

  // The wall's frame at the column and the quadrant of each column edge in it.
  Coord u;
  if (!curved) {
    UnitVect(&u, w.refDir.x, w.refDir.y);
  } else {
    // A curved wall has no single direction, so the frame is the tangent at the middle of the
    // column's extent, at right angles to the radius there.
    const double a = CalcAng(&w.arcCentre, &w.begPt) + w.arcAng * (rec->tMin + rec->tMax) / 2.0;
    u = Coord{-std::sin(a) * w.arcSign, std::cos(a) * w.arcSign};
  }
  Coord n;
  PerpVect(&n, u);
  Coord e;
  UnitVect(&e, rec->coluEdges[0].end.x - rec->coluEdges[0].beg.x, rec->coluEdges[0].end.y - rec->coluEdges[0].beg.y);
  double h = e.x * u.x + e.y * u.y, m = e.x * n.x + e.y * n.y;
  // Rounding noise is set to 0 so that a column parallel to the wall does not slip into the
  // neighbouring quadrant.
  if (std::fabs(h) < kTol) h = 0.0;
  if (std::fabs(m) < kTol) m = 0.0;
  uint8_t q0;
  if (h > 0 && m >= 0) q0 = 0;
  else if (h < 0 && m <= 0) q0 = 2;
  else if (m < 0 && h >= 0) q0 = 1;
  else q0 = 3;
  // The outline's edges turn by a quarter each, so classifying the first one settles the rest: q0
  // = 3 gives 3, 0, 1, 2.
  for (int k = 0; k < 4; ++k) rec->edgeQuad[k] = static_cast<uint8_t>((q0 + k) % 4);

  const double edgeAng = CalcAng(&rec->coluEdges[0].beg, &rec->coluEdges[0].end);
  rec->sinA = std::sin(kPi - edgeAng);
  rec->cosA = std::cos(kPi - edgeAng);
  rec->negHalf1 = -rec->half1;
  rec->negHalf2 = -rec->half2;

  if (rec->tMax - rec->tMin >= 0.00001) {
    // Reaching the end on one face is enough, because a slanting end line gives the two faces
    // different parameters.
    if (rec->tMin <= w.begParamA + kTol || rec->tMin <= w.begParamB + kTol) rec->flags |= kConnAtBegin;
    if (rec->tMax >= w.endParamA - kTol || rec->tMax >= w.endParamB - kTol) rec->flags |= kConnAtEnd;
  }
  return 1;
}

namespace {

// The column's part of a record: flags, outline edges (veneer corners when it has a veneer), sizes
// and centre. Returns the box of the outline.
Box ColuTemplate(const Colu& colu, ColuConn* rec) {
  Coord core[4], veneer[4];
  const bool hasVeneer = CalcColuCorners(&colu, core, veneer);
  // kConnCoreCut is only a request at this point; ComputeColuConn clears it when the wall has
  // fewer than two skins or the core is not crossed.
  rec->flags = (hasVeneer ? kConnVeneer : 0) | (CoreCutOnly(colu) ? kConnCoreCut : 0);
  rec->dirX = colu.rotCos;
  rec->dirY = colu.rotSin;
  const Coord* c = hasVeneer ? veneer : core;
  for (int k = 0; k < 4; ++k) rec->coluEdges[k] = LineSeg{c[k], c[(k + 1) % 4]};
  // The veneer is added once to each half: a core size of 30 with a veneer of 2 gives 17.
  rec->half1 = colu.coreSizeX / 2.0 + (hasVeneer ? colu.veneerThick : 0.0);
  rec->half2 = colu.coreSizeY / 2.0 + (hasVeneer ? colu.veneerThick : 0.0);
  rec->centre = colu.centre;
  return CornersBox(c, 4);
}

// The loaded wall's part of a record: its edges from the cached corners, its face circles.
void SetWallEdges(ColuConn* rec) {
  // The edges form a closed ring in corner order, which is why face B runs from the wall's end to
  // its begin. The radii are measured from the cached corners, so circles and edges agree.
  const WallGeomWork& w = WallGeom();
  const Coord* pc = w.work.polyCorners;
  rec->wallEdges[0] = LineSeg{pc[3], pc[0]};
  rec->wallEdges[1] = LineSeg{pc[0], pc[1]};
  rec->wallEdges[2] = LineSeg{pc[1], pc[2]};
  rec->wallEdges[3] = LineSeg{pc[2], pc[3]};
  if (!w.isStraight) {
    rec->arcA = Circle{w.arcCentre, DistCoord(&pc[0], &w.arcCentre)};
    rec->arcB = Circle{w.arcCentre, DistCoord(&pc[3], &w.arcCentre)};
  }
}

// The box of the loaded wall's cached outline; a curved face bulges beyond its corners.
Box LoadedWallBox() {
  const WallGeomWork& w = WallGeom();
  const Coord* pc = w.work.polyCorners;
  Box wallBox = CornersBox(pc, 4);
  if (!w.isStraight) {
    Box arcBox;
    const bool ccw = w.arcAng > 0.0;
    // The arc's ends are passed in counterclockwise order, so they change places for a wall that
    // turns clockwise.
    CalcArcBox(ccw ? &pc[0] : &pc[1], ccw ? &pc[1] : &pc[0], &w.arcCentre, &arcBox);
    UnionBox(&arcBox, &wallBox);
    CalcArcBox(ccw ? &pc[3] : &pc[2], ccw ? &pc[2] : &pc[3], &w.arcCentre, &arcBox);
    UnionBox(&arcBox, &wallBox);
  }
  return wallBox;
}

}  // namespace

bool CollectColuConns() {
  WallGeomWork& w = WallGeom();
  const Box wallBox = LoadedWallBox();
  const int32_t count = GetElemCount(kColuType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    Colu colu;
    std::memcpy(&colu, GetColuRec(i), sizeof colu);
    if (colu.head.story != w.work.head.story || colu.head.state <= 0 || (GetLayerFlags(colu.head.layer) & 1) != 0 ||
        !ColuOverlapsWallVert(&colu)) {
      continue;
    }
    ColuConn rec{};
    const Box coluBox = ColuTemplate(colu, &rec);
    rec.otherInd = i;
    if (!BoxesTouch(&wallBox, &coluBox)) continue;
    SetWallEdges(&rec);
    AddColuConn(&rec);
  }
  int32_t i = 1;
  while (i <= w.coluConnCount) {
    ColuConn rec;
    GetColuConn(i, &rec);
    // The skins must be in the record before the calculation, which reads them to find the core.
    rec.skins = w.skins;
    rec.wallThick = w.work.thick;
    if (ComputeColuConn(&rec, false) > 0) {
      PutColuConn(i, &rec);
      ++i;
      continue;
    }
    ColuConn last;
    GetColuConn(w.coluConnCount, &last);
    // The index does not advance, because the record moved here has not been tested yet. With
    // three records and the first rejected, record 3 goes to slot 1, the count drops to 2 and slot
    // 1 is looked at again.
    PutColuConn(i, &last);
    --w.coluConnCount;
  }
  return true;
}

double ParamAlongDir(const Coord* pt, const Coord* base, const Coord* dir) {
  // Dividing by the larger component avoids a tiny or zero divisor; a zero direction gives 0.
  if (std::fabs(dir->x) > std::fabs(dir->y)) return (pt->x - base->x) / dir->x;
  if (dir->y == 0.0) return 0.0;
  return (pt->y - base->y) / dir->y;
}

int16_t ColuWallConns(int32_t coluInd, tb::Handle* listOut, int16_t* countOut) {
  // The outputs are cleared first, so each early return leaves a null list and a count of 0.
  if (listOut != nullptr) *listOut = nullptr;
  if (countOut != nullptr) *countOut = 0;
  if (coluInd < 1 || coluInd > GetElemCount(kColuType, nullptr, false)) return 0;
  Colu colu;
  std::memcpy(&colu, GetColuRec(coluInd), sizeof colu);

  // Loading a wall empties the work state's lists, so the records are kept here until the end.
  tb::Handle list = NewHdlClear(static_cast<int32_t>(11 * sizeof(ColuConn)));
  if (list == nullptr) {
    StopAlertInd(708, 4, nullptr, static_cast<int16_t>(-108), false);
    return 0;
  }
  std::vector<ColuConn> recs;
  WallGeomWork& w = WallGeom();
  ColuConn tmpl{};
  const Box coluBox = ColuTemplate(colu, &tmpl);
  const double botElev = GetColuBotElev(&colu), topElev = botElev + colu.height;
  const int32_t wallCount = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= wallCount; ++i) {
    // A straight wall's box is that of its cached corners: walls away from the column are passed
    // over without loading them (loading is most of the cost of a wall looked at).
    const char* stored = reinterpret_cast<const char*>(GetElemRec(kWallType, i));
    if (stored == nullptr) continue;
    ElemHead head;
    double arcAngle;
    Coord cachedCorners[4];
    std::memcpy(&head, stored, sizeof head);
    std::memcpy(&arcAngle, stored + offsetof(Wall, arcAngle), sizeof arcAngle);
    if (head.state <= 0 || head.story != colu.head.story) continue;
    // A curved wall bulges beyond its corners, so their box cannot rule it out; it is loaded and
    // judged by LoadedWallBox instead.
    if (std::fabs(arcAngle) < kWallArcEps) {
      std::memcpy(cachedCorners, stored + offsetof(Wall, polyCorners), sizeof cachedCorners);
      const Box cached = CornersBox(cachedCorners, 4);
      if (!BoxesTouch(&cached, &coluBox)) continue;
    }
    if (!LoadWallWork(i, true, false, true)) continue;
    const Wall& wall = w.work;
    if (wall.head.story != colu.head.story || wall.head.state <= 0 || (GetLayerFlags(wall.head.layer) & 1) != 0) {
      continue;
    }
    // The same test as ColuOverlapsWallVert, with the column's elevations worked out once before
    // the loop.
    if (!(topElev - 0.0001 > w.botElev && botElev + 0.0001 < w.topElev)) continue;
    const Box wallBox = LoadedWallBox();
    if (!BoxesTouch(&wallBox, &coluBox)) continue;
    ColuConn rec = tmpl;
    Coord u;
    UnitVect(&u, w.endPt.x - w.begPt.x, w.endPt.y - w.begPt.y);
    // Replaces the column's rotation, which the template put here, with the wall's direction.
    rec.dirX = u.x;
    rec.dirY = u.y;
    rec.otherInd = i;
    SetWallEdges(&rec);
    // The limit keeps the number of records within the int16_t result.
    if (recs.size() < static_cast<size_t>(INT16_MAX)) recs.push_back(rec);
  }

  size_t i = 0;
  while (i < recs.size()) {
    ColuConn& rec = recs[i];
    bool keep = false;
    // The first pass left another wall in the work state, so the record's own wall is loaded again
    // before ComputeColuConn reads it.
    if (LoadWallWork(rec.otherInd, true, false, true)) {
      BuildWallSkins(0, &w.work, &rec.skins, true);
      w.skins = rec.skins;
      rec.wallThick = w.work.thick;
      if (w.isStraight) {
        // The face parameters of the cached corners (stale when the wall was not recomputed).
        const Coord* pc = w.work.polyCorners;
        if (std::fabs(w.refDir.x) > 1e-12 || std::fabs(w.refDir.y) > 1e-12) {
          // ComputeColuConn compares the column's extent with these values to set kConnAtBegin and
          // kConnAtEnd, so they must describe the same corners as the record's wall edges.
          w.begParamA = ParamAlongDir(&pc[0], &w.faceABeg, &w.refDir);
          w.endParamA = ParamAlongDir(&pc[1], &w.faceABeg, &w.refDir);
          w.begParamB = ParamAlongDir(&pc[3], &w.faceBBeg, &w.refDir);
          w.endParamB = ParamAlongDir(&pc[2], &w.faceBBeg, &w.refDir);
        }
      }
      keep = ComputeColuConn(&rec, true) > 0;
    }
    if (keep) {
      ++i;
      continue;
    }
    // The slot is tested again on the next round with the record moved into it; when the rejected
    // record is the last one, the list just becomes shorter.
    rec = recs.back();
    recs.pop_back();
  }
  FreeWallJunctions();

  // One record more than the count, since slot 0 stays unused and the data starts at slot 1.
  const int32_t bytes = static_cast<int32_t>((recs.size() + 1) * sizeof(ColuConn));
  if (recs.empty() || SetHdlSize(list, bytes) != bytes) {
    DisposeHdl(list);
    return 0;
  }
  std::memcpy(*list + sizeof(ColuConn), recs.data(), recs.size() * sizeof(ColuConn));
  const int16_t count = static_cast<int16_t>(recs.size());
  // Ownership passes to the caller here; without listOut only the number is wanted and the block
  // is released.
  if (listOut != nullptr) *listOut = list;
  else DisposeHdl(list);
  if (countOut != nullptr) *countOut = count;
  return count;
}
