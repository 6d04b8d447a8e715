#include "walls/wall2_trim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/intersections.h"
#include "walls/wall2_links.h"
#include "walls/wall2_spans.h"

namespace {

constexpr double kEps = 0.0001;
constexpr double kMaxFaceParam = 5.0;

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }
Coord Unit(Coord v) {
  const double l = std::hypot(v.x, v.y);
  return l > 1e-12 ? Coord{v.x / l, v.y / l} : Coord{0.0, 0.0};
}

bool LoadRec(int32_t ind, Wall2* rec) {
  if (ind < 1 || ind > GetElemCount(kWall2Type, nullptr, false)) return false;
  std::memcpy(rec, GetWall2Rec(ind), sizeof *rec);
  return rec->head.state > 0;
}

// Edge `edge` of the outline as a face, directed along the edge or, reversed, against it.
Wall2Face EdgeFace(const Wall2Poly& p, int32_t edge, bool reversed) {
  const Coord a = p.pts[static_cast<size_t>(edge)];
  const Coord b = p.pts[static_cast<size_t>(NextOutlineVertex(edge, p.n()))];
  double s = p.EdgeSweep(edge);
  Wall2Face f;
  f.far = reversed ? b : a;
  f.near = reversed ? a : b;
  if (reversed) s = -s;
  if (std::fabs(s) >= kEps && CalcArcCenter(&f.far, &f.near, s, &f.centre)) {
    f.curved = true;
    f.sweep = s;
  }
  return f;
}

// The points of a straight or curved piece, tessellated.
std::vector<Coord> PiecePoints(Coord from, Coord to, double sweep) {
  std::vector<Coord> pts{from};
  if (!AppendWall2Arc(&pts, from, to, sweep)) pts.push_back(to);
  return pts;
}

bool PolylinesCross(const std::vector<Coord>& a, const std::vector<Coord>& b) {
  for (size_t i = 1; i < a.size(); ++i) {
    for (size_t j = 1; j < b.size(); ++j) {
      const LineSeg s1{a[i - 1], a[i]}, s2{b[j - 1], b[j]};
      Coord x;
      if (SegSegIntersTol(&s1, &s2, &x, kEps)) return true;
    }
  }
  return false;
}

// The first edge from 1 on, other than the reference edge, that the partner's reference line or arc
// crosses; else the edge two steps after the reference vertex.
int32_t FindWall2CrossedEdge(const Wall2Poly& base, int32_t r, int32_t partner) {
  const int32_t n = base.n();
  Wall2 p;
  if (LoadRec(partner, &p)) {
    const std::vector<Coord> ref = PiecePoints(p.begC, p.endC, std::fabs(p.arcAngle) >= kEps ? p.arcAngle : 0.0);
    for (int32_t i = 1; i < n; ++i) {
      if (i == r) continue;
      const std::vector<Coord> edge = PiecePoints(base.pts[static_cast<size_t>(i)],
                                                  base.pts[static_cast<size_t>(NextOutlineVertex(i, n))], base.EdgeSweep(i));
      if (PolylinesCross(ref, edge)) return i;
    }
  }
  return NextOutlineVertex(NextOutlineVertex(r, n), n);
}

// One end of a Wall2 with its record, base outline and end faces.
struct EndInfo {
  int32_t ind = 0;
  bool atEnd = false;
  Wall2 rec{};
  Wall2Poly base;
  int32_t vA = 0, vB = 0;
  Wall2Face f1, f2;
  double thick = 0.0;
};

bool LoadEnd(int32_t ind, bool atEnd, int32_t partner, EndInfo* e) {
  if (!LoadRec(ind, &e->rec) || !ReadWall2Poly(e->rec.baseOutline, &e->base)) return false;
  e->ind = ind;
  e->atEnd = atEnd;
  e->thick = atEnd ? e->rec.endThick : e->rec.begThick;
  return GetWall2EndFaces(e->rec, e->base, atEnd, partner, &e->vA, &e->vB, &e->f1, &e->f2);
}

// A face of a body Wall2, directed from its begin towards its end, with the outline edge it lies on.
struct BodyFace {
  Wall2Face face;
  int32_t edge = 0;
  bool reversed = false;  // the face runs against its edge
  bool second = false;    // the second face (4-3 of a band)
};

double DistToFace(const Wall2Face& f, Coord p) {
  if (f.curved) return std::fabs(Dist(p, f.centre) - Dist(f.far, f.centre));
  const double len = Dist(f.far, f.near);
  if (len < 1e-12) return Dist(p, f.far);
  return std::fabs(((p.x - f.far.x) * (f.near.y - f.far.y) - (p.y - f.far.y) * (f.near.x - f.far.x)) / len);
}

// Of the body's two faces, the one on the side where the arriving element's far points lie.
bool ChooseBodyFace(const Wall2& rec, const Wall2Poly& base, const Wall2Face& a1, const Wall2Face& a2, BodyFace* out) {
  const int32_t n = base.n();
  int32_t first = 1;
  if (rec.outlineKind >= 2) {
    const int32_t r = std::abs(rec.refFaceVertex);
    if (r >= 1 && r < n) first = r;
  }
  const int32_t other = NextOutlineVertex(NextOutlineVertex(first, n), n);
  if (n < 4 || other == first) return false;
  BodyFace faces[2];
  faces[0].face = EdgeFace(base, first, false);
  faces[0].edge = first;
  faces[1].face = EdgeFace(base, other, true);
  faces[1].edge = other;
  faces[1].reversed = true;
  faces[1].second = true;
  const Coord mid{(a1.far.x + a2.far.x) / 2.0, (a1.far.y + a2.far.y) / 2.0};
  *out = DistToFace(faces[1].face, mid) < DistToFace(faces[0].face, mid) ? faces[1] : faces[0];
  return true;
}

// The edge parameter of a face parameter: faces taken against their edge run the other way.
double EdgeParamOfFace(double t, bool reversed) { return reversed ? 1.0 - t : t; }

// The work outline being trimmed.
struct WorkState {
  int32_t ind = 0;
  Wall2 rec{};
  Wall2Poly base;
  Wall2Poly work;
};

// Moves the corners vA and vB of the work outline to the faces' points at t1 and t2; arc edges keep
// their centres (their sweeps change by the moved fraction of the untrimmed sweep).
void MoveWall2Corners(WorkState* w, const EndInfo& e, double t1, double t2) {
  const int32_t n = w->work.n();
  auto move = [&](int32_t vertex, int32_t edge, const Wall2Face& f, double t) {
    if (t == 1.0) return;
    w->work.pts[static_cast<size_t>(vertex)] = FacePoint(f, t);
    int32_t arc = -1;
    w->work.EdgeSweep(edge, &arc);
    const double untrimmed = w->base.EdgeSweep(edge);
    if (arc >= 0 && std::fabs(untrimmed) >= kEps) w->work.arcs[static_cast<size_t>(arc)].arcAng += (t - 1.0) * untrimmed;
  };
  move(e.vA, e.vA, e.f1, t1);
  move(e.vB, PrevOutlineVertex(e.vB, n), e.f2, t2);
  w->work.pts[static_cast<size_t>(n)] = w->work.pts[1];
  if (w->rec.outlineKind >= 2) {
    int32_t cap = -1;
    w->work.EdgeSweep(e.vB, &cap);
    if (cap >= 0) w->work.arcs[static_cast<size_t>(cap)].arcAng = 0.0;
  }
}

// The new corners and the cap's visible end stored in the spans, then the corners moved.
void ApplyEnd(WorkState* w, const EndInfo& e, double t1, double t2, double capLo, double capHi) {
  const int32_t n = w->work.n();
  SetSpanStart(e.vA, 1.0 - t1);
  SetSpanEnd(PrevOutlineVertex(e.vB, n), t2);
  AddSpanCut(e.vB, capLo, capHi);
  MoveWall2Corners(w, e, t1, t2);
}

// A stretch [a, b] (face parameters) of one of e's end faces hidden: face 1 lies on edge vA against
// its direction, face 2 on the edge before vB along it.
void HideOnEndFace(const EndInfo& e, int32_t n, bool first, double a, double b) {
  if (first) {
    AddSpanCut(e.vA, 1.0 - a, 1.0 - b);
  } else {
    AddSpanCut(PrevOutlineVertex(e.vB, n), a, b);
  }
}

// T-end: the end stops at the nearest body that it lies on.
void CutFacesAtBodies(WorkState* w, bool atEnd, const std::vector<int32_t>& partners) {
  EndInfo e;
  if (partners.empty() || !LoadEnd(w->ind, atEnd, partners.front(), &e)) return;
  double t1 = 1.0, t2 = 1.0;
  bool anyValid = false;
  int32_t count = 0;
  bool sameFill = false, bothFound = false, second = false;
  double u1 = 0.0, u2 = 0.0;
  for (int32_t p : partners) {
    Wall2 body;
    Wall2Poly bodyPoly;
    BodyFace bf;
    if (p == w->ind || !LoadRec(p, &body) || !ReadWall2Poly(body.baseOutline, &bodyPoly) ||
        !ChooseBodyFace(body, bodyPoly, e.f1, e.f2, &bf)) {
      continue;
    }
    double a1 = 1.0, a2 = 1.0, b1 = 1.0, b2 = 1.0;
    const bool found1 = IntersectFaces(e.f1, bf.face, &a1, &b1);
    const bool found2 = IntersectFaces(e.f2, bf.face, &a2, &b2);
    const int16_t c1 = CheckFaceParam(found1, &a1), c2 = CheckFaceParam(found2, &a2);
    if (c1 == 0 || c2 == 0) {
      if (!anyValid || a1 < t1) t1 = a1;
      if (!anyValid || a2 < t2) t2 = a2;
      anyValid = true;
    }
    ++count;
    sameFill = body.fillInd == w->rec.fillInd;
    bothFound = found1 && found2;
    second = bf.second;
    u1 = b1;
    u2 = b2;
  }
  // The part of the cap that the body covers is hidden when the body has the same fill.
  double capLo = 0.0, capHi = 0.0;
  if (count > 0 && sameFill) {
    capLo = 0.0;
    capHi = 1.0;
    const double m = std::min(u1, u2), M = std::max(u1, u2);
    if (count == 1 && bothFound && M - m > 1e-12) {
      if (m < 0.0) {
        capLo = second ? 0.0 : -m / (M - m);
        capHi = second ? m / (M - m) + 1.0 : 1.0;
      } else if (M > 1.0) {
        capLo = second ? (M - 1.0) / (M - m) : 0.0;
        capHi = second ? 1.0 : (1.0 - m) / (M - m);
      }
    }
  }
  ApplyEnd(w, e, t1, t2, capLo, capHi);
}

// A joint's element: its index, which end of it, its thickness there, fill and pen.
struct JointPos {
  int32_t ind;
  bool atEnd;
  double thick;
  int16_t fill;
  int16_t pen;
};

// The two elements of a joint that are mitred with each other: positions in ascending order.
void PickJointPair(const std::vector<JointPos>& pos, int32_t* p, int32_t* q) {
  const JointPos& self = pos[0];
  const double T = self.thick;
  int32_t best = 0, second = -1;
  auto secondThick = [&] { return second < 0 ? -1.0 : pos[static_cast<size_t>(second)].thick; };
  auto secondFill = [&] { return second < 0 ? int16_t{0x7fff} : pos[static_cast<size_t>(second)].fill; };
  auto trySecond = [&](int32_t i) {
    const JointPos& x = pos[static_cast<size_t>(i)];
    const double st = secondThick();
    bool replace = x.thick > st + kEps;
    if (!replace && std::fabs(x.thick - st) < kEps) {
      const int16_t sf = secondFill();
      const int16_t sp = second < 0 ? int16_t{0x7fff} : pos[static_cast<size_t>(second)].pen;
      const int32_t si = second < 0 ? 0 : pos[static_cast<size_t>(second)].ind;
      replace = x.fill < sf || (x.fill == sf && (x.pen < sp || (x.pen == sp && x.ind > si)));
    }
    if (replace) second = i;
  };
  for (int32_t i = 1; i < static_cast<int32_t>(pos.size()); ++i) {
    const JointPos& x = pos[static_cast<size_t>(i)];
    if (x.thick > T + kEps) {
      second = best;
      best = i;
    } else if (std::fabs(x.thick - T) < kEps) {
      const JointPos& b = pos[static_cast<size_t>(best)];
      const bool displaces = x.fill < self.fill || (x.fill == self.fill && x.pen < self.pen) ||
                             (x.fill == self.fill && x.pen == self.pen && b.ind < x.ind);
      if (displaces) {
        second = best;
        best = i;
      } else {
        trySecond(i);
      }
    } else {
      trySecond(i);
    }
  }
  if (second < 0) second = best == 0 ? 1 : 0;
  *p = std::min(best, second);
  *q = std::max(best, second);
}

// Where a face meets the line through pt with direction dir: the face parameter and the position
// along the line (in units of dir).
bool FaceMeetsLine(const Wall2Face& f, Coord pt, Coord dir, double* t, double* along) {
  const Wall2Face line{pt, Coord{pt.x + dir.x, pt.y + dir.y}};
  double tl = 0.0;
  if (!IntersectFaces(f, line, t, &tl)) return false;
  *along = tl;
  return true;
}

// The mitre of a pair's member m against the other member o: the new corner parameters of m's
// faces, and the part of m's cap that lies under the joint.
void PairMitre(const EndInfo& m, const EndInfo& o, double* t1, double* t2, double* capLo, double* capHi) {
  double s2 = 1.0, s1 = 1.0;
  const bool found1 = IntersectFaces(m.f1, o.f2, t1, &s2);
  const bool found2 = IntersectFaces(m.f2, o.f1, t2, &s1);
  const int16_t c1 = CheckFaceParam(found1, t1), c2 = CheckFaceParam(found2, t2);
  *capLo = 0.0;
  *capHi = 1.0;
  if (c1 != -1 && c2 != -1) return;
  // Along the bisector of the two elements at the joint (across the joint when they run on in one line).
  const Coord joint = m.atEnd ? m.rec.endC : m.rec.begC;
  const Coord farM{(m.f1.far.x + m.f2.far.x) / 2.0, (m.f1.far.y + m.f2.far.y) / 2.0};
  const Coord farO{(o.f1.far.x + o.f2.far.x) / 2.0, (o.f1.far.y + o.f2.far.y) / 2.0};
  const Coord um = Unit({farM.x - joint.x, farM.y - joint.y}), uo = Unit({farO.x - joint.x, farO.y - joint.y});
  Coord dir{um.x + uo.x, um.y + uo.y};
  if (std::hypot(dir.x, dir.y) < 1e-6) dir = Coord{-um.y, um.x};
  double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0, p1 = 0.0, p2 = 0.0, q1 = 0.0, q2 = 0.0;
  const bool h1 = FaceMeetsLine(m.f1, joint, dir, &a1, &p1);
  const bool h2 = FaceMeetsLine(m.f2, joint, dir, &a2, &p2);
  const bool g1 = FaceMeetsLine(o.f1, joint, dir, &b1, &q1);
  const bool g2 = FaceMeetsLine(o.f2, joint, dir, &b2, &q2);
  if (h1 && a1 > 0.0 && a1 < kMaxFaceParam) *t1 = a1;
  if (h2 && a2 > 0.0 && a2 < kMaxFaceParam) *t2 = a2;
  if (h1 && h2 && g1 && g2 && std::fabs(p1 - p2) > 1e-12) {
    *capLo = (q2 - p2) / (p1 - p2);
    *capHi = (q1 - p2) / (p1 - p2);
  }
}

// The first of other's end faces that meets one of e's faces between its far point and limit, as a
// face parameter of e's face; limit when none does.
double NearestHit(const Wall2Face& face, const EndInfo& other, double limit) {
  double best = limit;
  for (const Wall2Face* h : {&other.f1, &other.f2}) {
    double t = 1.0, th = 1.0;
    if (IntersectFaces(face, *h, &t, &th) && t > 0.0 && t < best && th > 0.0) best = t;
  }
  return best;
}

std::vector<JointPos> JointPositions(const WorkState& w, bool atEnd, const std::vector<int32_t>& entries) {
  std::vector<JointPos> pos{{w.ind, atEnd, atEnd ? w.rec.endThick : w.rec.begThick, w.rec.fillInd, w.rec.head.state}};
  for (int32_t entry : entries) {
    Wall2 r;
    const int32_t ind = std::abs(entry);
    if (ind == w.ind || !LoadRec(ind, &r)) continue;
    const bool end = entry < 0;
    pos.push_back({ind, end, end ? r.endThick : r.begThick, r.fillInd, r.head.state});
  }
  return pos;
}

// End-to-end joint.
void JoinWall2Ends(WorkState* w, bool atEnd, const std::vector<int32_t>& entries) {
  const std::vector<JointPos> pos = JointPositions(*w, atEnd, entries);
  if (pos.size() < 2) return;
  int32_t p = 0, q = 0;
  PickJointPair(pos, &p, &q);
  const int32_t n = w->work.n();
  EndInfo e;
  const JointPos& firstOther = pos[static_cast<size_t>(p == 0 ? q : p)];
  if (!LoadEnd(w->ind, atEnd, firstOther.ind, &e)) return;
  auto loadPos = [&](int32_t i, EndInfo* out) {
    const JointPos& x = pos[static_cast<size_t>(i)];
    return LoadEnd(x.ind, x.atEnd, w->ind, out);
  };
  if (p == 0) {
    EndInfo o;
    if (!loadPos(q, &o)) return;
    double t1 = 1.0, t2 = 1.0, capLo = 0.0, capHi = 1.0;
    PairMitre(e, o, &t1, &t2, &capLo, &capHi);
    ApplyEnd(w, e, t1, t2, capLo, capHi);
    // Other elements of the joint that reach this element's faces before its new corners.
    for (int32_t i = 1; i < static_cast<int32_t>(pos.size()); ++i) {
      EndInfo x;
      if (i == q || !loadPos(i, &x)) continue;
      const double h1 = NearestHit(e.f1, x, t1), h2 = NearestHit(e.f2, x, t2);
      if (h1 < t1) HideOnEndFace(e, n, true, h1, t1);
      if (h2 < t2) HideOnEndFace(e, n, false, h2, t2);
    }
    return;
  }
  // This element ends against the pair's mitre.
  EndInfo members[2];
  if (!loadPos(p, &members[0]) || !loadPos(q, &members[1])) return;
  double t1 = 1.0, t2 = 1.0, capLo = 0.0, capHi = 1.0;
  bool cut1 = false, cut2 = false;
  for (int k = 0; k < 2; ++k) {
    const EndInfo& m = members[k];
    double m1 = 1.0, m2 = 1.0, lo = 0.0, hi = 1.0;
    PairMitre(m, members[1 - k], &m1, &m2, &lo, &hi);
    // The member's face on this element's side and the member's corner on it.
    const Coord mid{(e.f1.far.x + e.f2.far.x) / 2.0, (e.f1.far.y + e.f2.far.y) / 2.0};
    const bool useSecond = DistToFace(m.f2, mid) < DistToFace(m.f1, mid);
    const Wall2Face& face = useSecond ? m.f2 : m.f1;
    const double corner = useSecond ? m2 : m1;
    double a1 = 1.0, a2 = 1.0, u1 = 1.0, u2 = 1.0;
    const bool found1 = IntersectFaces(e.f1, face, &a1, &u1);
    const bool found2 = IntersectFaces(e.f2, face, &a2, &u2);
    const int16_t c1 = CheckFaceParam(found1, &a1), c2 = CheckFaceParam(found2, &a2);
    if (!found1 || !found2 || (c1 != 0 && c2 != 0)) continue;
    if (corner > u1 && (a1 < t1 || !cut1)) {
      t1 = a1;
      cut1 = true;
      capHi = 1.0;
      if (corner <= u2 && !cut2 && std::fabs(u2 - u1) > 1e-12) {
        t2 = a2;
        cut2 = true;
        capLo = 1.0 - (corner - u1) / (u2 - u1);
      }
    }
    if (corner > u2 && (a2 < t2 || !cut2)) {
      t2 = a2;
      cut2 = true;
      capLo = 0.0;
      if (corner <= u1 && !cut1 && std::fabs(u1 - u2) > 1e-12) {
        t1 = a1;
        cut1 = true;
        capHi = (corner - u2) / (u1 - u2);
      }
    }
  }
  ApplyEnd(w, e, t1, t2, capLo, capHi);
  // Further elements of the joint that cross this element's faces.
  for (int32_t i = 1; i < static_cast<int32_t>(pos.size()); ++i) {
    EndInfo x;
    if (i == p || i == q || !loadPos(i, &x)) continue;
    for (bool first : {true, false}) {
      const Wall2Face& f = first ? e.f1 : e.f2;
      double ta = 0.0, tb = 0.0, sa = 0.0, sb = 0.0;
      const bool ha = IntersectFaces(f, x.f1, &ta, &sa) && ta > 0.0 && ta < 1.0 && sa > 0.0 && sa < 1.0;
      const bool hb = IntersectFaces(f, x.f2, &tb, &sb) && tb > 0.0 && tb < 1.0 && sb > 0.0 && sb < 1.0;
      if (ha && hb) HideOnEndFace(e, n, first, ta, tb);
    }
  }
}

// Gaps in this element's faces where other Wall2s of its fill arrive on its body.
void GapsForArrivingEnds(WorkState* w, bool partnersAtEnd, const std::vector<int32_t>& partners) {
  for (int32_t p : partners) {
    EndInfo a;
    if (p == w->ind || !LoadEnd(p, partnersAtEnd, w->ind, &a) || a.rec.fillInd != w->rec.fillInd) continue;
    BodyFace bf;
    if (!ChooseBodyFace(w->rec, w->base, a.f1, a.f2, &bf)) continue;
    double s1 = 1.0, s2 = 1.0, b1 = 0.0, b2 = 0.0;
    const bool found1 = IntersectFaces(a.f1, bf.face, &s1, &b1);
    const bool found2 = IntersectFaces(a.f2, bf.face, &s2, &b2);
    const int16_t c1 = CheckFaceParam(found1, &s1), c2 = CheckFaceParam(found2, &s2);
    if (!found1 || !found2 || (c1 != 0 && c2 != 0)) continue;
    AddSpanCut(bf.edge, EdgeParamOfFace(b1, bf.reversed), EdgeParamOfFace(b2, bf.reversed));
  }
}

// Writes the trimmed points and arc sweeps back over the work block (whose counts are unchanged).
void WriteWork(const WorkState& w) {
  const int32_t ind = w.rec.workOutline.poly;
  Coord* coords = GetPolyCoords(ind);
  if (coords == nullptr || w.work.n() > GetPolyPointCount(ind)) return;
  std::memcpy(coords, w.work.pts.data(), w.work.pts.size() * sizeof(Coord));
  PolyArc* arcs = GetPolyArcs(ind);
  const int32_t count = GetPolyArcCount(ind);
  for (int32_t k = 0; arcs != nullptr && k < count; ++k) {
    PolyArc a;
    std::memcpy(&a, arcs + k, sizeof a);
    for (const PolyArc& t : w.work.arcs) {
      if (t.begInd == a.begInd) a.arcAng = t.arcAng;
    }
    std::memcpy(arcs + k, &a, sizeof a);
  }
  UpdMemoCheckSum(ind);
}

}  // namespace

bool GetWall2EndFaces(const Wall2& rec, const Wall2Poly& base, bool atEnd, int32_t partner, int32_t* vA,
                      int32_t* vB, Wall2Face* first, Wall2Face* second) {
  const int32_t n = base.n();
  const int32_t r = std::abs(rec.refFaceVertex);
  if (n < 4 || r < 1 || r >= n) return false;
  int32_t a = 0, b = 0;
  if (rec.outlineKind == 3 && partner > 0) {
    const int32_t k = FindWall2CrossedEdge(base, r, partner);
    a = atEnd ? k : r;
    b = atEnd ? NextOutlineVertex(r, n) : NextOutlineVertex(k, n);
  } else {
    const bool end = (rec.refKind == 0 || rec.refKind == 2) ? !atEnd : atEnd;
    if (!end) {
      a = r;
      b = PrevOutlineVertex(r, n);
    } else {
      const int32_t s = NextOutlineVertex(r, n);
      a = NextOutlineVertex(s, n);
      b = s;
    }
  }
  if (a == b) return false;
  *vA = a;
  *vB = b;
  *first = EdgeFace(base, a, true);
  *second = EdgeFace(base, PrevOutlineVertex(b, n), false);
  return true;
}

double FaceParam(const Wall2Face& face, Coord p) {
  if (!face.curved) {
    const double dx = face.near.x - face.far.x, dy = face.near.y - face.far.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 < 1e-24) return 0.0;
    return ((p.x - face.far.x) * dx + (p.y - face.far.y) * dy) / len2;
  }
  // The angle from the far point, taken within half a turn of the face's middle.
  const double a0 = std::atan2(face.far.y - face.centre.y, face.far.x - face.centre.x);
  const double ap = std::atan2(p.y - face.centre.y, p.x - face.centre.x);
  const double mid = face.sweep / 2.0;
  double d = ap - a0;
  while (d - mid > kPi) d -= kTwoPi;
  while (d - mid <= -kPi) d += kTwoPi;
  return d / face.sweep;
}

Coord FacePoint(const Wall2Face& face, double t) {
  if (!face.curved) return Coord{face.far.x + t * (face.near.x - face.far.x), face.far.y + t * (face.near.y - face.far.y)};
  return RotateAbout(face.centre, face.far, t * face.sweep);
}

bool IntersectFaces(const Wall2Face& f1, const Wall2Face& f2, double* t1, double* t2) {
  *t1 = 1.0;
  *t2 = 1.0;
  Coord x{};
  if (!f1.curved && !f2.curved) {
    const LineSeg s1{f1.far, f1.near}, s2{f2.far, f2.near};
    if (!LineLineIntersTol(&s1, &s2, &x, kEps)) return false;
  } else {
    LineSeg two{};
    bool any = false;
    if (f1.curved && f2.curved) {
      const Circle c1{f1.centre, Dist(f1.far, f1.centre)}, c2{f2.centre, Dist(f2.far, f2.centre)};
      any = CircleCircleIntersTol(&c1, &c2, &two, kEps);
    } else {
      const Wall2Face& arc = f1.curved ? f1 : f2;
      const Wall2Face& line = f1.curved ? f2 : f1;
      const Circle c{arc.centre, Dist(arc.far, arc.centre)};
      const LineSeg l{line.far, line.near};
      any = LineCircleIntersTol(&c, &l, &two, kEps);
    }
    if (!any) return false;
    // Of the two crossings, the one nearer the faces' corners.
    const double d0 = Dist(two.beg, f1.near) + Dist(two.beg, f2.near);
    const double d1 = Dist(two.end, f1.near) + Dist(two.end, f2.near);
    x = d0 <= d1 ? two.beg : two.end;
  }
  *t1 = FaceParam(f1, x);
  *t2 = FaceParam(f2, x);
  return std::isfinite(*t1) && std::isfinite(*t2);
}

int16_t CheckFaceParam(bool found, double* t) {
  if (!found || *t < 0.0) {
    *t = 1.0;
    return -1;
  }
  if (*t > kMaxFaceParam) {
    *t = 1.0;
    return 1;
  }
  return 0;
}

bool MakeWall2WorkOutline(int32_t wall2Ind) {
  Wall2 rec;
  Wall2Poly base;
  if (!LoadRec(wall2Ind, &rec) || !ReadWall2Poly(rec.baseOutline, &base)) return false;
  const int32_t basePoly = rec.baseOutline.poly, work = rec.workOutline.poly;
  const int32_t n = GetPolyPointCount(basePoly), arcs = GetPolyArcCount(basePoly);
  Coord* workCoords = work > 0 && work != basePoly ? GetPolyCoords(work) : nullptr;
  if (workCoords != nullptr && GetPolyPointCount(work) == n && GetPolyArcCount(work) == arcs &&
      GetPolyContourCount(work) == GetPolyContourCount(basePoly)) {
    std::memmove(workCoords, GetPolyCoords(basePoly), (static_cast<size_t>(n) + 1) * sizeof(Coord));
    if (arcs > 0 && GetPolyArcs(work) != nullptr && GetPolyArcs(basePoly) != nullptr) {
      std::memmove(GetPolyArcs(work), GetPolyArcs(basePoly), static_cast<size_t>(arcs) * sizeof(PolyArc));
    }
    UpdMemoCheckSum(work);
  } else {
    if (work > 0 && work != basePoly) DisposePolyMemo(work);
    rec.workOutline = rec.baseOutline;
    CopyPoly(&rec.workOutline.poly);
    rec.savedRefFaceVertex = rec.refFaceVertex;
    rec.savedFaceVertex1 = rec.faceVertex1;
    rec.savedFaceVertex2 = rec.faceVertex2;
    PutWall2Rec(wall2Ind, &rec);
    if (rec.workOutline.poly <= 0) return false;
  }
  return ResetSpans(base.n() - 1);
}

void TrimWall2Outline(int32_t wall2Ind) {
  WorkState w;
  w.ind = wall2Ind;
  if (!LoadRec(wall2Ind, &w.rec) || !HasWall2Links(w.rec)) return;
  // The corners are placed from the base outline's faces, so the work outline starts from the base
  // one: trimming twice gives the same outline.
  Wall2Poly stored;
  if (!ReadWall2Poly(w.rec.baseOutline, &w.base) || !ReadWall2Poly(w.rec.workOutline, &stored) ||
      stored.n() != w.base.n() || stored.arcs.size() != w.base.arcs.size()) {
    return;
  }
  w.work = w.base;
  const auto list = [&](int l) { return GetWall2LinkList(w.rec.conn[l]); };
  for (bool atEnd : {false, true}) {
    const std::vector<int32_t> bodies = list(atEnd ? kEndOnBody : kBegOnBody);
    if (!bodies.empty()) {
      CutFacesAtBodies(&w, atEnd, bodies);
    } else {
      const std::vector<int32_t> joins = list(atEnd ? kEndJoins : kBegJoins);
      if (!joins.empty()) JoinWall2Ends(&w, atEnd, joins);
    }
  }
  GapsForArrivingEnds(&w, false, list(kBegsOnMe));
  GapsForArrivingEnds(&w, true, list(kEndsOnMe));
  WriteWork(w);
}
