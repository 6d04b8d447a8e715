/*
 * Rounds one corner of a stored polygon whose edges may be straight or arcs, and works out the
 * largest radius such a corner takes. Both jobs read the polygon into a checked copy and find the
 * neighbours A and C of vertex B. The limit comes from one of three constructions, chosen by which
 * edges are curved. The fillet offsets both edges by the radius to get the arc's centre, takes the
 * tangent points from it and writes a new polygon block before giving up the old one. It uses the
 * shared radius and its own fit tests, not the limit.
 */
#include "edit/poly_fillet.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "edit/cut_refs.h"
#include "edit/edit_command_services.h"
#include "edit/edit_xform.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/polygon_cut.h"
#include "geom/polygon_orient.h"

namespace {

// Shared with the line fillet and chamfer; the starting 0 is refused by FilletPolyVertex.
double gFilletRadius = 0.0;

// Returned by the limit routines when their construction lines do not meet; MaxFilletRadius turns
// a result this large into CoordEps.
constexpr double kNoLimit = 1000.0;
constexpr double kSmallestRadius = 1e-12;
// Bound on the sine between two unit directions: under 0.05, about 2.9 degrees, they count as
// parallel.
constexpr double kTangentCross = 0.05;

Coord Unit(Coord v) {
  Coord u;
  return UnitVect(&u, v.x, v.y);
}
Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
Coord Add(Coord a, Coord b) { return Coord{a.x + b.x, a.y + b.y}; }
Coord Mul(Coord v, double k) { return Coord{v.x * k, v.y * k}; }
Coord Perp(Coord v) { return Coord{-v.y, v.x}; }
double Dist(Coord a, Coord b) { return DistCoord(&a, &b); }
bool Same(Coord a, Coord b) { return EqualCoord(&a, &b); }

bool Inters(Coord p1, Coord d1, Coord p2, Coord d2, Coord* out) {
  const LineSeg l1{p1, Add(p1, d1)};
  const LineSeg l2{p2, Add(p2, d2)};
  return LineLineInters(&l1, &l2, out);
}

// The angle's sign carries the running sense: negative means clockwise from beg to end.
ElemEdge ArcEdge(const FilletArc& a) {
  ElemEdge e{};
  e.centre = a.centre;
  e.radius = a.radius;
  e.begPt = a.beg;
  e.endPt = a.end;
  e.begAng = CalcAng(&a.centre, &a.beg);
  e.endAng = CalcAng(&a.centre, &a.end);
  e.clockwise = a.angle < 0.0 ? 1 : 0;
  return e;
}
bool OnArc(const FilletArc& a, Coord p) {
  const ElemEdge e = ArcEdge(a);
  return IsCoordOnArc(&e, &p);
}
// The point of the arc's circle in the direction of `towards` from its centre.
Coord CirclePointTowards(const FilletArc& a, Coord towards) {
  // Two touching circles have their touching point on the line of centres. With the arc's centre
  // at (0,0), radius 5 and a fillet centre at (3,0), this gives (5,0), 2 from the fillet centre.
  return Add(a.centre, Mul(Unit(Sub(towards, a.centre)), a.radius));
}
// The first of the line's two points with the arc's circle that lies on the arc; false when none.
bool ArcPointOnLine(const FilletArc& a, Coord p, Coord q, Coord* out) {
  const Circle c{a.centre, a.radius};
  const LineSeg l{p, q};
  LineSeg two;
  if (!LineCircleInters(&c, &l, &two)) return false;
  if (OnArc(a, two.beg)) {
    *out = two.beg;
    return true;
  }
  if (OnArc(a, two.end)) {
    *out = two.end;
    return true;
  }
  return false;
}

// The polygon of a sub-record, checked: counts match the block, ends rise from 0 to the point count
// with at least three entries per contour, arcs begin inside and end at the next point.
struct PolyData {
  // Points count from 1 and entry 0 is unused. A square has points 1 to 5, point 5 repeating point
  // 1, so coords holds 6 entries and ends is {0, 5}.
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  int32_t nPoints = 0;
  int32_t nContours = 0;
};
bool ReadCheckedPoly(int32_t polyInd, PolyData* p) {
  if (polyInd < 1 || !ReadPolyMemo(polyInd, &p->coords, &p->ends, &p->arcs)) return false;
  if (p->coords.size() < 2 || p->ends.size() < 2) return false;
  p->nPoints = static_cast<int32_t>(p->coords.size()) - 1;
  p->nContours = static_cast<int32_t>(p->ends.size()) - 1;
  if (p->ends[0] != 0 || p->ends[p->nContours] != p->nPoints) return false;
  for (int32_t k = 1; k <= p->nContours; ++k) {
    // Three entries are two corners and the closing point, enough for an arc and its chord.
    if (p->ends[k] - p->ends[k - 1] < 3) return false;
  }
  for (const PolyArc& a : p->arcs) {
    if (a.begInd < 1 || a.begInd >= p->nPoints || a.endInd != a.begInd + 1) return false;
  }
  return true;
}

// The neighbours of a vertex in its contour, with the indices of the arcs of its two edges.
struct Corner {
  int32_t contour = 0;
  int32_t first = 0;  // the contour's first point
  int32_t close = 0;  // its closing point
  int32_t aInd = 0;
  int32_t cInd = 0;
  Coord a{}, b{}, c{};
  int32_t prevArc = -1, nextArc = -1;
  // Filled only when the matching arc index is not -1; prev runs from A to B and next from B to C.
  FilletArc prev{}, next{};
};
bool FindCorner(const PolyData& p, int32_t v, Corner* k) {
  if (v < 1 || v >= p.nPoints) return false;
  int32_t contour = 1;
  while (contour <= p.nContours && p.ends[contour] < v) ++contour;
  if (contour > p.nContours || p.ends[contour] == v) return false;  // a closing point is no vertex
  k->contour = contour;
  k->first = p.ends[contour - 1] + 1;
  k->close = p.ends[contour];
  // The closing point repeats the first, so the first vertex's neighbour is the point before it.
  // In a square with ends {0, 5}, vertex 1 gets neighbours 4 and 2, and vertex 4 gets 3 and 5.
  k->aInd = v == k->first ? k->close - 1 : v - 1;
  k->cInd = v + 1;
  k->a = p.coords[k->aInd];
  k->b = p.coords[v];
  k->c = p.coords[k->cInd];
  const int32_t nArcs = static_cast<int32_t>(p.arcs.size());
  // An edge's arc is looked up by the point the edge starts from: A for the previous edge, the
  // vertex itself for the next.
  k->prevArc = FindPolyArc(nArcs, p.arcs.data(), k->aInd);
  k->nextArc = FindPolyArc(nArcs, p.arcs.data(), v);
  if (k->prevArc >= 0) {
    GetPolyEdgeArc(p.arcs.data(), nArcs, k->prevArc, k->a, k->b, &k->prev.centre, &k->prev.angle);
    k->prev.radius = Dist(k->b, k->prev.centre);
    k->prev.beg = k->a;
    k->prev.end = k->b;
  }
  if (k->nextArc >= 0) {
    GetPolyEdgeArc(p.arcs.data(), nArcs, k->nextArc, k->b, k->c, &k->next.centre, &k->next.angle);
    k->next.radius = Dist(k->b, k->next.centre);
    k->next.beg = k->b;
    k->next.end = k->c;
  }
  return true;
}

// The limit at a corner of a straight edge from s to b and an arc edge from b on (the arc's
// running sense from b is that of its angle). The other order is given mirrored by the caller.
double StraightArcLimit(Coord s, Coord b, const FilletArc& arc) {
  const Coord z = arc.centre;
  const double r = arc.radius;
  const double beta = arc.angle;
  const Coord d = Unit(Sub(b, s));
  const Coord t = Perp(Unit(Sub(b, z)));
  // The arc carries on in the edge's direction, so there is no corner to round. The sign test
  // leaves out an arc that turns back along the edge.
  if (std::fabs(CrossVect(d, t)) < kTangentCross && DotVect(d, t) * beta > 0.0) return CoordEps;
  // Candidate 1: the circle touching the straight edge at its far end and the arc's circle.
  const Coord n = Perp(d);
  // A centre K on the normal at s, x away from s, is |r - x| from sp. Where K is equally far from
  // z, its circle of radius x touches the arc's circle, so K lies on the bisector of z and sp.
  // With s (0,0), b (5,0), z (2,4), r 5 and a positive angle, sp is (0,5) and K is (0,2.5), 2.5
  // from z.
  const Coord sp = beta > 0.0 ? Add(s, Mul(n, r)) : Sub(s, Mul(n, r));
  Coord k1;
  if (!Inters(s, n, Mul(Add(z, sp), 0.5), Perp(Sub(sp, z)), &k1)) return kNoLimit;
  double cand1 = Dist(s, k1);
  // The touching point must lie on the arc itself, not just on its circle; a 0 drops out of the
  // final maximum.
  if (!OnArc(arc, CirclePointTowards(arc, k1))) cand1 = 0.0;
  // Candidate 2: the circle touching the arc at its far end and the straight edge's line.
  const Coord c = arc.end;
  // Going from c along nc + n to the straight line gives g, the circle's touching point there: the
  // centre on the normal at g is then as far from g as from c. If both normals are parallel, c and
  // g are opposite ends of a diameter, hence the halved distance.
  const Coord nc = beta < 0.0 ? Unit(Sub(z, c)) : Unit(Sub(c, z));
  double cand2 = 0.0, cand3 = 0.0;
  Coord g;
  if (Inters(c, Add(nc, n), s, d, &g)) {
    Coord k2;
    cand2 = Inters(g, n, c, Sub(z, c), &k2) ? Dist(c, k2) : Dist(c, g) / 2.0;
    cand2 = std::min(cand2, r);
    // A touching point off the straight edge rules this candidate out.
    if (!IsWithinSeg(g, LineSeg{s, b}, true)) cand2 = 0.0;
    cand3 = HalfChordLimit(false, arc, arc, LineSeg{s, b});
  }
  return std::max({cand1, cand2, cand3});
}

double ArcArcLimit(const Corner& k) {
  const FilletArc& p = k.prev;
  const FilletArc& q = k.next;
  const Coord a = k.a, b = k.b, c = k.c;
  // Parallel radii at B mean that both arcs share a tangent there, which leaves no corner to
  // round.
  if (std::fabs(CrossVect(Unit(Sub(b, p.centre)), Unit(Sub(b, q.centre)))) < kTangentCross) return CoordEps;
  // Positive when both arcs turn the same way, negative when they turn opposite ways.
  const double sense = p.angle * q.angle;
  const Circle cp{p.centre, p.radius};
  const Circle cq{q.centre, q.radius};
  LineSeg two;
  const Coord ta = Perp(Sub(a, p.centre));
  const Coord tc = Perp(Sub(c, q.centre));
  const LineSeg tanA{a, Add(a, ta)};
  const LineSeg tanC{c, Add(c, tc)};
  // Neither end tangent reaches the other circle and the arcs turn alike: a fixed value is given,
  // below kNoLimit so that MaxFilletRadius does not reduce it to CoordEps.
  if (!LineCircleInters(&cq, &tanA, &two) && !LineCircleInters(&cp, &tanC, &two) && sense >= 0.0) {
    return 500.0;
  }
  Coord meet;
  if (!Inters(a, Sub(p.centre, a), c, Sub(q.centre, c), &meet)) return kNoLimit;
  const Coord ua = Unit(Sub(p.centre, a));
  // The bisector construction of StraightArcLimit, now with the radius through A as the line of
  // centres. The offset by the other arc's radius goes towards the centre for arcs turning alike
  // and away from it otherwise.
  const Coord s1 = sense >= 0.0 ? Add(a, Mul(ua, q.radius)) : Sub(a, Mul(ua, q.radius));
  double cand1 = 0.0, cand2 = 0.0;
  Coord k1;
  if (Inters(Mul(Add(q.centre, s1), 0.5), Perp(Sub(s1, q.centre)), a, ua, &k1)) {
    cand1 = Dist(a, k1);
    if (!OnArc(q, CirclePointTowards(q, k1))) cand1 = 0.0;
  }
  // The same with the roles exchanged: the circle touches the next arc at C and the previous arc's
  // circle.
  const Coord uc = Unit(Sub(q.centre, c));
  const Coord s2 = sense >= 0.0 ? Add(c, Mul(uc, p.radius)) : Sub(c, Mul(uc, p.radius));
  Coord k2;
  if (Inters(Mul(Add(p.centre, s2), 0.5), Perp(Sub(s2, p.centre)), c, uc, &k2)) {
    cand2 = Dist(c, k2);
    if (!OnArc(p, CirclePointTowards(p, k2))) cand2 = 0.0;
  }
  const double cand3 = HalfChordLimit(true, p, q, LineSeg{a, c});
  return std::max({cand1, cand2, cand3});
}

// A circle touching both edges has its centre on the bisector at B; the normal at A or C fixes the
// one whose tangent point is that end. The shorter edge decides: with A (4,0), B (0,0) and C (0,3)
// the centres are (4,4) and (3,3), giving radii 4 and 3, so the limit is 3.
double StraightLimit(Coord a, Coord b, Coord c) {
  const Coord bis = Add(Unit(Sub(a, b)), Unit(Sub(c, b)));
  Coord k1, k2;
  if (!Inters(a, Perp(Sub(b, a)), b, bis, &k1)) return kNoLimit;
  if (!Inters(c, Perp(Sub(c, b)), b, bis, &k2)) return kNoLimit;
  return std::min(Dist(a, k1), Dist(c, k2));
}

// Swapping the ends must go with negating the angle, or the arc would describe the other part of
// its circle. This lets a previous edge be handed to StraightArcLimit as an arc starting at B.
FilletArc Reversed(const FilletArc& a) { return FilletArc{a.centre, a.radius, a.end, a.beg, -a.angle}; }

}  // namespace

// Hands out a reference, so callers set the radius by assigning to the result.
double& FilletRadius() { return gFilletRadius; }

void RecalcArcAngle(Coord centre, Coord newBeg, Coord newEnd, double oldAng, int32_t arcIndex,
                    double* out) {
  // A straight edge leaves *out untouched, so the caller must set it beforehand.
  if (arcIndex == -1 || out == nullptr) return;
  *out = SubArcAng(&centre, &newBeg, &newEnd, oldAng);
}

void GetPolyEdgeArc(const PolyArc* arcs, int32_t nArcs, int32_t arcIndex, Coord beg, Coord end,
                    Coord* centre, double* angle) {
  if (arcIndex < 0 || arcIndex >= nArcs || arcs == nullptr) return;
  *angle = arcs[arcIndex].arcAng;
  // The polygon stores only the angle; the centre is rebuilt from the edge's end points, so these
  // must be given in the arc's running order.
  CalcArcCenter(&beg, &end, *angle, centre);
}

// Measures the gap along the line where a circle between the two edges has its diameter: the line
// through both centres, or the perpendicular from the arc's centre to the straight edge. Returns 0
// when that line misses either edge; arc2 is not used for a straight edge.
double HalfChordLimit(bool twoArcs, const FilletArc& arc1, const FilletArc& arc2, LineSeg edge) {
  Coord p1, p2;
  if (twoArcs) {
    if (!ArcPointOnLine(arc1, arc1.centre, arc2.centre, &p1)) return 0.0;
    if (!ArcPointOnLine(arc2, arc1.centre, arc2.centre, &p2)) return 0.0;
  } else {
    ProjToLine(&p1, arc1.centre, edge.beg, edge.end);
    if (!IsWithinSeg(p1, edge, true)) return 0.0;
    if (!ArcPointOnLine(arc1, p1, arc1.centre, &p2)) return 0.0;
  }
  // Half the gap is the radius, kept just under the exact fit. For a centre (2,4), radius 5 and a
  // straight edge on y = 0, the foot (2,0) and arc point (2,9) give 4.5 less CoordEps.
  return Dist(p1, p2) / 2.0 - CoordEps;
}

// Finds where B goes when one or both of its edges shift sideways by m, positive to the left of
// the running direction. With sideFlag the sign of m is chosen so that the shift goes to the inner
// side of the corner. On false no new point exists.
bool OffsetPolyVertex(Coord a, Coord b, Coord c, int32_t prevArc, Coord prevCentre, double prevAng,
                      int32_t nextArc, Coord nextCentre, double nextAng, bool movePrev, bool moveNext,
                      double m, bool sideFlag, Coord* out) {
  const bool prevCurved = prevArc != -1;
  const bool nextCurved = nextArc != -1;
  const Coord nPrev = Perp(Unit(Sub(b, a)));
  const Coord nNext = Perp(Unit(Sub(c, b)));
  if (sideFlag) {
    // The previous edge's left normal at B against the next edge's running direction at B.
    Coord leftAtB = nPrev;
    if (prevCurved) leftAtB = prevAng > 0.0 ? Unit(Sub(prevCentre, b)) : Unit(Sub(b, prevCentre));
    Coord dirNext = Unit(Sub(c, b));
    if (nextCurved) {
      dirNext = Perp(Unit(Sub(b, nextCentre)));
      if (nextAng < 0.0) dirNext = Mul(dirNext, -1.0);
    }
    // Next edge not turning left means the inner side is on the right. For A (0,0), B (4,0), C
    // (4,-3) and m 1, m becomes -1 and the shifted lines meet at (3,-1), 1 from both edges.
    if (!(DotVect(leftAtB, dirNext) > 0.0)) m = -m;
  }
  // Parallel straight edges have no crossing to compute, so B just moves along the normal,
  // whatever movePrev and moveNext say.
  if (!prevCurved && !nextCurved && std::fabs(DotVect(Unit(Sub(b, a)), nNext)) < CoordEps) {
    *out = Add(b, Mul(nPrev, m));
    return true;
  }
  // The edges after the move: a line through two points, or a circle.
  LineSeg linePrev{a, b}, lineNext{b, c};
  if (!prevCurved && movePrev) linePrev = LineSeg{Add(a, Mul(nPrev, m)), Add(b, Mul(nPrev, m))};
  if (!nextCurved && moveNext) lineNext = LineSeg{Add(b, Mul(nNext, m)), Add(c, Mul(nNext, m))};
  double r1 = Dist(b, prevCentre), r2 = Dist(b, nextCentre);
  // A counter-clockwise arc has its centre on the left, so a shift to the left shrinks it: radius
  // 5 with m 1 becomes 4, or 6 when clockwise.
  if (prevCurved && movePrev) r1 += prevAng > 0.0 ? -m : m;
  if (nextCurved && moveNext) r2 += nextAng > 0.0 ? -m : m;
  if (!prevCurved && !nextCurved) return LineLineInters(&linePrev, &lineNext, out);
  if (prevCurved && nextCurved) {
    if (r1 < kSmallestRadius || r2 < kSmallestRadius) return false;
    const Circle c1{prevCentre, r1}, c2{nextCentre, r2};
    LineSeg two;
    if (!CircleCircleInters(&c1, &c2, &two)) return false;
    // Two circles cross on both sides of the line through their centres; the crossing on B's side
    // is the moved corner.
    const Coord axis = Sub(nextCentre, prevCentre);
    const bool bLeft = CrossVect(axis, Sub(b, prevCentre)) > 0.0;
    *out = (CrossVect(axis, Sub(two.beg, prevCentre)) > 0.0) == bLeft ? two.beg : two.end;
    return true;
  }
  // One line and one circle. The line's own end at B is its end for the previous edge and its
  // begin for the next edge.
  const LineSeg line = prevCurved ? lineNext : linePrev;
  const Coord lineAtB = prevCurved ? line.beg : line.end;
  const Coord centre = prevCurved ? prevCentre : nextCentre;
  double r = prevCurved ? r1 : r2;
  if (r < kSmallestRadius) return false;
  LineSeg two;
  Circle circ{centre, r};
  // Rounding can make a line that just touches the circle miss it, so a miss is tried again with a
  // slightly larger radius.
  if (!LineCircleInters(&circ, &line, &two)) {
    circ.radius = r + kSmallestRadius;
    if (!LineCircleInters(&circ, &line, &two)) return false;
  }
  Coord z;
  // The two crossings lie on either side of the foot of the centre; the one on the same side as
  // the line's end at B is taken.
  ProjToLine(&z, centre, line.beg, line.end);
  const Coord u = Sub(line.end, line.beg);
  const bool bAfter = DotVect(Sub(lineAtB, z), u) > 0.0;
  *out = (DotVect(Sub(two.beg, z), u) > 0.0) == bAfter ? two.beg : two.end;
  return true;
}

// An unreadable polygon sets the memory flag and gives kNoLimit, while a vertex number that is no
// corner gives CoordEps.
double MaxFilletRadius(const PolySubRec* poly, int32_t vertex) {
  PolyData p;
  if (poly == nullptr || !ReadCheckedPoly(poly->poly, &p)) {
    SetMemFullFlag();
    return kNoLimit;
  }
  Corner k;
  if (!FindCorner(p, vertex, &k)) return CoordEps;
  double result = kNoLimit;
  if (k.prevArc < 0 && k.nextArc < 0) {
    result = StraightLimit(k.a, k.b, k.c);
  } else if (k.prevArc < 0) {
    result = StraightArcLimit(k.a, k.b, k.next);
  } else if (k.nextArc < 0) {
    // The corner is walked backwards, from C over B to A, so that the straight edge comes first.
    result = StraightArcLimit(k.c, k.b, Reversed(k.prev));
  } else {
    result = ArcArcLimit(k);
  }
  if (result < CoordEps || result >= kNoLimit) result = CoordEps;
  return result;
}

int16_t FilletPolyVertex(PolySubRec* poly, int32_t vertex) {
  PolyData p;
  if (poly == nullptr || !ReadCheckedPoly(poly->poly, &p)) {
    SetMemFullFlag();
    return kFilletFailed;
  }
  // A refusal beeps and leaves the polygon as it was; unlike a failure it does not set the memory
  // flag.
  auto refuse = [] {
    Beep(1);
    return kFilletRefused;
  };
  Corner k;
  if (!FindCorner(p, vertex, &k)) return refuse();
  const bool prevCurved = k.prevArc >= 0, nextCurved = k.nextArc >= 0;
  const double radius = gFilletRadius;
  // A equal to C is a spike when both edges are straight, but a valid shape when one is an arc.
  // The negated comparison also refuses a radius that is not a number.
  if (Same(k.a, k.b) || Same(k.c, k.b) || (Same(k.a, k.c) && !prevCurved && !nextCurved) ||
      !(radius > CoordEps)) {
    return refuse();
  }
  Coord m;
  // Shifting both edges inwards by the radius makes them meet at the point that far from each, the
  // fillet's centre.
  if (!OffsetPolyVertex(k.a, k.b, k.c, k.prevArc, k.prev.centre, k.prev.angle, k.nextArc,
                        k.next.centre, k.next.angle, true, true, radius, true, &m)) {
    return refuse();
  }
  // The tangent points on both edges and whether an edge is used up.
  Coord j, o;
  if (prevCurved) j = CirclePointTowards(k.prev, m);
  else ProjToLine(&j, m, k.a, k.b);
  if (nextCurved) o = CirclePointTowards(k.next, m);
  else ProjToLine(&o, m, k.b, k.c);
  // A tangent point on the neighbour itself leaves nothing of that edge, so the neighbour serves
  // as the fillet's end and no point is added.
  const bool prevGone = Same(j, k.a);
  const bool nextGone = Same(o, k.c);
  double prevAng = k.prev.angle, nextAng = k.next.angle;
  RecalcArcAngle(k.prev.centre, k.a, j, k.prev.angle, k.prevArc, &prevAng);
  RecalcArcAngle(k.next.centre, o, k.c, k.next.angle, k.nextArc, &nextAng);
  // A trimmed arc whose angle has grown past the old one, in its own sense, means the tangent
  // point lies outside the edge.
  auto beyond = [](double newAng, double oldAng) { return oldAng > 0.0 ? newAng > oldAng : newAng < oldAng; };
  if (!prevCurved && Dist(j, k.b) - CoordEps > Dist(k.a, k.b)) return refuse();
  if (!nextCurved && Dist(o, k.b) - CoordEps > Dist(k.c, k.b)) return refuse();
  if (prevCurved && !prevGone && beyond(prevAng, k.prev.angle)) return refuse();
  if (nextCurved && !nextGone && beyond(nextAng, k.next.angle)) return refuse();

  // Signed turn from J to O about the centre, brought into half a turn either way: directions of
  // 350 and 80 degrees give -270, which becomes 90.
  double filletAng = CalcSegAng(LineSeg{m, o}) - CalcSegAng(LineSeg{m, j});
  if (filletAng > kPi) filletAng -= kTwoPi;
  if (filletAng < -kPi) filletAng += kTwoPi;

  const int32_t inserted = (prevGone ? 0 : 1) + (nextGone ? 0 : 1);
  // B goes and up to two tangent points come, so later points move by 1, 0 or -1.
  const int32_t shift = inserted - 1;
  const bool wasFirst = vertex == k.first;
  std::vector<Coord> coords;
  std::vector<int32_t> ends = p.ends;
  std::vector<PolyArc> arcs;
  try {
    coords.reserve(p.coords.size() + 1);
    coords.assign(p.coords.begin(), p.coords.begin() + vertex);
    if (!prevGone) coords.push_back(j);
    if (!nextGone) coords.push_back(o);
    coords.insert(coords.end(), p.coords.begin() + vertex + 1, p.coords.end());
    arcs.reserve(p.arcs.size() + 1);
    for (int32_t i = 0; i < static_cast<int32_t>(p.arcs.size()); ++i) {
      if ((i == k.prevArc && prevGone) || (i == k.nextArc && nextGone)) continue;
      PolyArc a = p.arcs[i];
      if (i == k.prevArc) a.arcAng = prevAng;
      if (i == k.nextArc) a.arcAng = nextAng;
      // An arc starting at B now starts at O, which the same shift reaches: with both points
      // added, O is at vertex + 1.
      if (a.begInd >= vertex) {
        a.begInd += shift;
        a.endInd += shift;
      }
      arcs.push_back(a);
    }
    for (int32_t c = k.contour; c <= p.nContours; ++c) ends[c] += shift;
    // The fillet arc runs from J, or from A where the previous edge is used up.
    int32_t arcBeg = vertex;
    // A is the point before the vertex, or for the contour's first vertex the one before the
    // closing point. The ends must already be shifted here.
    if (prevGone) arcBeg = wasFirst ? ends[k.contour] - 1 : vertex - 1;
    arcs.push_back(PolyArc{arcBeg, arcBeg + 1, filletAng});
  } catch (const std::bad_alloc&) {
    SetMemFullFlag();
    return kFilletFailed;
  }
  // The contour's first point has changed, so its closing copy must follow or the outline would
  // stay open at the old corner.
  if (wasFirst) coords[ends[k.contour]] = coords[ends[k.contour - 1] + 1];
  const int32_t nPoints = static_cast<int32_t>(coords.size()) - 1;
  const int32_t nArcs = static_cast<int32_t>(arcs.size());
  // The new block is written under a new index before the old one is freed, so that a failed
  // write leaves the element its polygon.
  const int32_t newInd = NewPolyMemoInd();
  if (newInd < 1 || !WritePolyMemoFromPtrs(newInd, coords.data(), ends.data(), arcs.data(), nPoints,
                                           p.nContours, nArcs)) {
    if (newInd >= 1) FreeMemoInd(newInd);
    SetMemFullFlag();
    return kFilletFailed;
  }
  const int32_t oldInd = poly->poly;
  // The record must point to the new block before the old one is disposed of, and its counts must
  // match the new block.
  poly->poly = newInd;
  DisposePolyMemo(oldInd);
  poly->pointCount = nPoints;
  poly->arcCount = nArcs;
  LastChangedItem().item.part = static_cast<int16_t>(vertex);
  LastChangedItem().vertexShift = static_cast<int16_t>(shift);
  CurPolyEdit().firstVertex = static_cast<int16_t>(vertex);
  CurPolyEdit().countChange = static_cast<int16_t>(shift);
  return kFilletDone;
}
