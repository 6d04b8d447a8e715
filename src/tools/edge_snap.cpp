/*
 * Turns the slot references of a snap cell into edge geometry and finds the point on an edge that
 * the cursor means. ReadEdge fills an Edge from the element tables, Candidate projects the cursor
 * onto it or crosses it with the active coordinate lock, and TestSnapEdge adds the liveness,
 * rights and gravity checks. FindSnapEdge runs that test over a cell and yields a slot number,
 * which EdgeSpecialPt and EdgeIntersectPt take to refine the hit. They read the edge again from
 * its record, so no geometry is kept between calls. The lock, the gravity and the selection are
 * shared state read at each call; the hotspot reader is the one variable held here.
 */
#include "tools/edge_snap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/angles_arcs.h"
#include "geom/elem_ref_points.h"
#include "geom/intersections.h"
#include "geom/spline_intersections.h"
#include "geom/splines.h"
#include "platform/toolbox/memory.h"
#include "database/edit_rights.h"
#include "tools/coord_lock.h"
#include "tools/snap_curves.h"
#include "tools/snap_inputs.h"
#include "shell/main_loop.h"
#include "tools/input_feedback.h"

namespace {

constexpr double kAxisEps = 1e-12;
// Slack in model units for the box test, so that a horizontal or vertical edge, whose box has no
// thickness, still accepts a computed point that is off by rounding.
constexpr double kBoxWiden = 1e-6;
// Arc angles smaller than this count as straight, since the radius grows without limit as the
// angle goes to zero.
constexpr double kCurvedMin = 0.0001;
constexpr uint8_t kKindCirc = 30;
constexpr int16_t kCutPlaneMaxPts = 10;
constexpr int kSplineSteps = 64;

// Stays null until SetLibHotspotReader is called; until then hotspot list references give no edge.
LibHotspotReader gHotspotReader = nullptr;

// Looks up a record by its 1-based index and answers null for an index out of range or a record
// whose state is not positive. The cast relies on T being the layout that belongs to the given
// type. The pointer leads into the element table, so the caller must not free it.
template <typename T>
const T* Rec(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return nullptr;
  const ElemHead* h = GetElemRec(type, index);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

// A handle of doubles for the parameters a spline search finds; null when it cannot be had.
class ParamHdl {
 public:
  // The handle starts with no bytes, so its size after a search tells how many parameters were
  // really stored, which Values relies on.
  ParamHdl() : h_(tb::NewHandle(0)) {}
  ~ParamHdl() {
    if (h_ != nullptr) tb::DisposeHandle(h_);
  }
  // The destructor disposes of the handle, so a copy would dispose of it a second time.
  ParamHdl(const ParamHdl&) = delete;
  ParamHdl& operator=(const ParamHdl&) = delete;
  bool ok() const { return h_ != nullptr; }
  double** get() const { return reinterpret_cast<double**>(h_); }
  // The first n parameters, no more than the handle holds.
  std::vector<double> Values(int32_t n) const {
    std::vector<double> out;
    if (h_ == nullptr || *h_ == nullptr || n <= 0) return out;
    // The search's count is not taken on its own: with n = 5 and a handle of 24 bytes, held is 3
    // and three values are returned.
    const int32_t held = static_cast<int32_t>(tb::GetHandleSize(h_) / static_cast<tb::Size>(sizeof(double)));
    out.resize(static_cast<size_t>(std::min(n, held)));
    if (!out.empty()) std::memcpy(out.data(), *h_, out.size() * sizeof(double));
    return out;
  }

 private:
  tb::Handle h_;
};

// An edge read back from its element record: the segment (or the ends of a curve), the circle of
// arcs, the ellipse of elliptic arcs and circles, or one segment of a spline with its point data.
struct Edge {
  int16_t shape = kEdgeNone;
  SnapRef ref{};
  LineSeg seg{};
  Circle circle{};
  RecEllipse ellipse{};
  bool whole = false;      // every angle counts: full circles and whole ellipses
  double begPar = 0;       // the parameter range of an elliptic arc
  double sweep = 0;
  // Both handles belong to the Edge from the moment GetBezierMemo fills them, and the destructor
  // disposes of them, also when reading the spline is given up halfway.
  tb::Handle points = nullptr;
  tb::Handle dirs = nullptr;
  int32_t splineSeg = 0;   // 1-based
  Edge() = default;
  // Copying is barred because two Edge objects would dispose of the same point handles.
  Edge(const Edge&) = delete;
  Edge& operator=(const Edge&) = delete;
  ~Edge() {
    if (points != nullptr) DisposeHdl(points);
    if (dirs != nullptr) DisposeHdl(dirs);
  }
  Coord** Pts() const { return reinterpret_cast<Coord**>(points); }
  SplineDir** Dirs() const { return reinterpret_cast<SplineDir**>(dirs); }
};

// A chord from a to b bent by the signed arc angle; negative angles run the other way round.
int16_t ArcOnChord(Coord a, Coord b, double arcAngle, Edge* e) {
  // The chord is stored before any test, so the straight results below already have their segment.
  e->seg = LineSeg{a, b};
  if (std::fabs(arcAngle) < kCurvedMin) return kEdgeStraight;
  Coord centre;
  // Without a centre there is no circle to work with, and the edge falls back to its chord.
  if (!CalcArcCenter(&a, &b, arcAngle, &centre)) return kEdgeStraight;
  e->circle = Circle{centre, std::hypot(a.x - centre.x, a.y - centre.y)};
  // Swapping the ends makes every arc run counter-clockwise from seg.beg to seg.end, the one
  // direction InRange assumes. Without it a negative arc would be tested on the part of the circle
  // that is not drawn.
  if (arcAngle < 0) SwapLineSegEnds(&e->seg);
  return kEdgeArc;
}

// The result points into the element's own record, so it is to be used at once and not kept. An
// unlisted kind gives null, which PolyEdge turns into kEdgeNone.
const PolySubRec* PolyOf(uint8_t kind, int32_t index) {
  switch (kind) {
    case 12: {
      const Ceil* r = Rec<Ceil>(kCeilType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    case 16: {
      const NewRoof* r = Rec<NewRoof>(kNewRoofType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    case 18: {
      const Room* r = Rec<Room>(kRoomType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    case 23: {
      const Hatch* r = Rec<Hatch>(kHatchType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    default:
      return nullptr;
  }
}

int16_t PolyEdge(const PolySubRec* poly, int16_t sub, Edge* e) {
  if (poly == nullptr || sub < 1 || sub > GetPolyPointCount(poly->poly)) return kEdgeNone;
  // The end vertex is asked for instead of taken as sub + 1, which for the last point would lie
  // outside the polygon.
  const int32_t next = NextContourVertex(sub, poly->poly);
  Coord a, b;
  if (!GetPolyCoord(poly->poly, sub, &a) || !GetPolyCoord(poly->poly, next, &b)) return kEdgeNone;
  double arcAngle = 0;
  if (const PolyArc* arcs = GetPolyArcs(poly->poly)) {
    const int32_t n = GetPolyArcCount(poly->poly);
    for (int32_t i = 0; i < n; ++i) {
      // Arc entries name the vertex their edge starts from. An edge without an entry keeps angle 0
      // and so comes out straight.
      if (arcs[i].begInd == sub) arcAngle = arcs[i].arcAng;
    }
  }
  return ArcOnChord(a, b, arcAngle, e);
}

// Segment sub (0-based) of a section line, or its depth line for a negative sub-index.
int16_t CutPlaneEdge(int32_t index, int16_t sub, Edge* e) {
  const CutPlane* cp = Rec<CutPlane>(kCutPlaneType, index);
  if (cp == nullptr || cp->pointCount < 2 || cp->pointCount > kCutPlaneMaxPts) return kEdgeNone;
  if (sub < 0) {
    CalcCutPlaneDepthLine(cp, &e->seg.beg, &e->seg.end);
  } else {
    // The last point starts no segment: three points allow sub 0 and 1, while sub 2 would read
    // past the used points.
    if (sub + 1 >= cp->pointCount) return kEdgeNone;
    e->seg = LineSeg{cp->pts[sub], cp->pts[sub + 1]};
  }
  return kEdgeStraight;
}

// Segment sub + 1 of a spline, its points and directions read into the edge's handles.
int16_t SplineEdge(int32_t index, int16_t sub, Edge* e) {
  const Spline* sp = Rec<Spline>(kSplineType, index);
  if (sp == nullptr || sub < 0) return kEdgeNone;
  // The handles go straight into the edge, so each early return after this call still releases
  // them through the Edge destructor.
  if (!GetBezierMemo(sp->bezier, &e->points, &e->dirs) || e->points == nullptr || e->dirs == nullptr) return kEdgeNone;
  const int32_t count = GetSplinePointCount(e->Pts(), e->Dirs());
  const bool closed = sp->bytes104[0] != 0;
  // A closed spline has one segment more, from its last point back to the first: four points give
  // four segments when closed and three when open.
  const int32_t segs = count < 2 ? 0 : (closed ? count : count - 1);
  if (sub >= segs) return kEdgeNone;
  e->splineSeg = sub + 1;
  // The remainder wraps the closing segment: with four points and sub 3 the end is point (3 + 1) %
  // 4 = 0. For an open spline the check above keeps sub + 1 below count.
  e->seg = LineSeg{(*e->Pts())[sub], (*e->Pts())[(sub + 1) % count]};
  return kEdgeSpline;
}

// The edge between two vertices of an old roof's net (vertex 0 of the net is unused).
int16_t OldRoofEdge(const SnapRef& ref, Edge* e) {
  const OldRoof* roof = Rec<OldRoof>(kOldRoofType, ref.index);
  if (roof == nullptr) return kEdgeNone;
  int16_t first = 0, second = 0;
  OldRoofEdgeEnds(ref, &first, &second);
  tb::Handle coords = nullptr, a2 = nullptr, a3 = nullptr, a4 = nullptr;
  if (!GetNetMemo(roof->pointBlock, &coords, &a2, &a3, &a4)) return kEdgeNone;
  // One entry is taken off for the unused vertex 0, so a handle of five coordinates holds vertices
  // 1 to 4. A missing handle counts as 0, which makes the range test below fail before any read.
  const int32_t held = coords == nullptr || *coords == nullptr
                           ? 0
                           : static_cast<int32_t>(tb::GetHandleSize(coords) / static_cast<tb::Size>(sizeof(Coord))) - 1;
  // The smaller of the record's count and the real size of the block limits the indices, so a
  // count that is too high cannot lead the copies past the handle.
  const int32_t n = std::min<int32_t>(roof->pointCount, held);
  int16_t shape = kEdgeNone;
  if (first >= 1 && first <= n && second >= 1 && second <= n) {
    // The handle addresses bytes, so the vertex number is multiplied by the size of a coordinate
    // to reach its entry.
    std::memcpy(&e->seg.beg, *coords + static_cast<size_t>(first) * sizeof(Coord), sizeof(Coord));
    std::memcpy(&e->seg.end, *coords + static_cast<size_t>(second) * sizeof(Coord), sizeof(Coord));
    shape = kEdgeStraight;
  }
  // The net's four handles belong to this method, and they are released whether or not the
  // vertices were in range; the ends have been copied out by now.
  for (tb::Handle h : {coords, a2, a3, a4}) {
    if (h != nullptr) DisposeHdl(h);
  }
  return shape;
}

// The arc of an angle dimension: about its vertex with its radius, from the first leg to the second
// counter-clockwise.
int16_t AngDimEdge(int32_t index, Edge* e) {
  const AngDim* d = Rec<AngDim>(kAngDimType, index);
  if (d == nullptr) return kEdgeNone;
  const double r = d->radius;
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (!(r > 0.0) || !std::isfinite(r)) return kEdgeNone;
  Coord p1, p2;
  GetAngDimLegs(d, &p1, &p2);
  const Coord v = d->vertex;
  const double a1 = CalcAng(&v, &p1), a2 = CalcAng(&v, &p2);
  e->circle = Circle{v, r};
  // The leg points give only directions; the ends are set on the arc itself. With the vertex at
  // (0, 0), radius 2 and a leg point at (5, 0), the end becomes (2, 0).
  e->seg = LineSeg{{v.x + r * std::cos(a1), v.y + r * std::sin(a1)}, {v.x + r * std::cos(a2), v.y + r * std::sin(a2)}};
  return kEdgeArc;
}

// The line of a linear dimension: from the point of its chain's first element to that of its last.
// The chain ends at a deleted element or on coming back to its first, and is walked at most as many
// steps as the table has records.
int16_t DimEdge(int32_t index, Edge* e) {
  const Dim* d = Rec<Dim>(kDimType, index);
  if (d == nullptr) return kEdgeNone;
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  int32_t elems = 0;
  int32_t el = d->firstDimElem;
  for (int32_t steps = 0; steps < count; ++steps) {
    const DimElem* de = Rec<DimElem>(kDimElemType, el);
    if (de == nullptr) break;
    // The start is taken once, while the end is overwritten at each step, so after the loop it
    // holds the last live element's point.
    if (elems == 0) e->seg.beg = de->pt;
    e->seg.end = de->pt;
    ++elems;
    el = de->nextLink;
    if (el == d->firstDimElem) break;
  }
  // A chain of one element has equal ends and therefore no line to snap to.
  return elems >= 2 ? kEdgeStraight : kEdgeNone;
}

// The edge from point sub of a library part's hotspot list to the next one; after the list's last
// point the outline closes on point 0.
int16_t HotspotListEdge(const SnapRef& ref, Edge* e) {
  if (ref.sub < 0 || !GetLibHotspotPt(ref.index, ref.sub, &e->seg.beg)) return kEdgeNone;
  // With four points, sub 3 finds no point 4 and goes on to the closing edge from point 3 to point
  // 0.
  if (GetLibHotspotPt(ref.index, static_cast<int16_t>(ref.sub + 1), &e->seg.end)) return kEdgeStraight;
  // Sub 0 is kept out, because a list of a single point would otherwise close on itself as an edge
  // without length.
  return ref.sub > 0 && GetLibHotspotPt(ref.index, 0, &e->seg.end) ? kEdgeStraight : kEdgeNone;
}

// Arcs and circles; drawn as ellipses, their ellipse with the parameter range of an arc.
int16_t ArcCircEdge(const SnapRef& ref, Edge* e) {
  const bool circ = ref.kind == kKindCirc;
  // Circles are read through the Arc layout too; only the table they come from differs.
  const Arc* a = Rec<Arc>(circ ? kCircType : kArcType, ref.index);
  if (a == nullptr) return kEdgeNone;
  e->circle = Circle{a->centre, a->radius};
  e->seg = LineSeg{a->beg, a->end};
  e->whole = circ;
  if (!IsEllipticRec(*a)) return kEdgeArc;
  e->ellipse = EllipseOfRec(*a);
  // A flat ellipse is refused, so the ellipse searches further on need not deal with it.
  if (IsFlatEllipse(e->ellipse)) return kEdgeNone;
  e->whole = circ || IsWholeEllipseRec(*a);
  e->begPar = a->begAng;
  double sweep = a->endAng - a->begAng;
  // An arc may run through angle 0: from 5.5 to 0.5 the difference is -5, and adding a full turn
  // gives a sweep of about 1.283. The clamp then holds the sweep between nothing and one turn.
  if (sweep < 0) sweep += kTwoPi;
  e->sweep = std::clamp(sweep, 0.0, kTwoPi);
  return kEdgeEllipse;
}

// Expects a newly built Edge, since the spline case stores handles without releasing earlier ones.
// The shape is both returned and kept in the edge, where Candidate, InRange and Crossings choose
// their method by it. Kinds without a case give kEdgeNone.
int16_t ReadEdge(const SnapRef& ref, Edge* e) {
  e->ref = ref;
  switch (ref.kind) {
    case 2: {
      const Wall* w = Rec<Wall>(kWallType, ref.index);
      Coord a, b;
      // A wall's ends come from its nodes, not from the wall record, so both nodes must be live. A
      // Wall2 carries its ends itself.
      if (w == nullptr || !LiveNodePos(w->begNode, &a) || !LiveNodePos(w->endNode, &b)) return e->shape = kEdgeNone;
      return e->shape = ArcOnChord(a, b, w->arcAngle, e);
    }
    case 6:
      return e->shape = CutPlaneEdge(ref.index, ref.sub, e);
    case 9:
      return e->shape = SplineEdge(ref.index, ref.sub, e);
    case 12:
    case 16:
    case 18:
    case 23:
      return e->shape = PolyEdge(PolyOf(ref.kind, ref.index), ref.sub, e);
    case 14:
      return e->shape = OldRoofEdge(ref, e);
    case 19:
      return e->shape = AngDimEdge(ref.index, e);
    case 20:
      return e->shape = DimEdge(ref.index, e);
    case 21: {
      const Wall2* w = Rec<Wall2>(kWall2Type, ref.index);
      if (w == nullptr) return e->shape = kEdgeNone;
      return e->shape = ArcOnChord(w->begC, w->endC, w->arcAngle, e);
    }
    case 24:
      return e->shape = HotspotListEdge(ref, e);
    case 26: {
      const Line* l = Rec<Line>(kLineType, ref.index);
      if (l == nullptr) return e->shape = kEdgeNone;
      e->seg = LineSeg{l->beg, l->end};
      return e->shape = kEdgeStraight;
    }
    case 28:
    case kKindCirc:
      return e->shape = ArcCircEdge(ref, e);
    default:
      return e->shape = kEdgeNone;
  }
}

// Says whether p lies between the ends only if p is already on the edge's line; for other points
// it tests no more than the bounding box.
bool InBox(const LineSeg& seg, Coord p) {
  return p.x >= std::min(seg.beg.x, seg.end.x) - kBoxWiden && p.x <= std::max(seg.beg.x, seg.end.x) + kBoxWiden &&
         p.y >= std::min(seg.beg.y, seg.end.y) - kBoxWiden && p.y <= std::max(seg.beg.y, seg.end.y) + kBoxWiden;
}

// On the part of a curved edge that is drawn: an arc from seg.beg to seg.end about the circle's
// centre, an elliptic arc by its parameter range; full circles and whole ellipses take every angle.
bool InRange(const Edge& e, Coord p) {
  if (e.whole) return true;
  if (e.shape == kEdgeEllipse) return IsParInRange(EllipseParam(e.ellipse, p), e.begPar, e.sweep);
  // Straight edges and spline segments pass here because their points are bounded elsewhere: by
  // InBox or the segment crossing, and by searches limited to one spline segment.
  if (e.shape != kEdgeArc) return true;
  const double b = CalcAng(&e.circle.centre, &e.seg.beg);
  const double en = CalcAng(&e.circle.centre, &e.seg.end);
  const double a = CalcAng(&e.circle.centre, &p);
  // The angle slack lets the end points themselves count, which rounding could otherwise put just
  // outside the arc.
  return IsAngBetween(b, en, a) || std::fabs(AngDiff(a, b)) < 1e-9 || std::fabs(AngDiff(a, en)) < 1e-9;
}

// Compares whole pixels, so with a gravity of 5 a distance of 5.4 pixels rounds to 5 and passes,
// while 5.6 rounds to 6 and fails.
bool WithinGravity(Coord p, Coord cand) { return SnapPixDist(p, cand) <= SnapInputs().gravity; }

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point of pts nearest to p.
bool NearestOf(const std::vector<Coord>& pts, Coord p, Coord* out) {
  // With no points out is left as it was and the caller must go by the result.
  if (pts.empty()) return false;
  *out = *std::min_element(pts.begin(), pts.end(), [&](Coord a, Coord b) { return Dist(a, p) < Dist(b, p); });
  return true;
}

// The nearer to p of the valid points of a two-point result (bits 1 and 2).
bool Nearer(const LineSeg& two, int bits, Coord p, Coord* out) {
  std::vector<Coord> pts;
  if ((bits & 1) != 0) pts.push_back(two.beg);
  if ((bits & 2) != 0) pts.push_back(two.end);
  return NearestOf(pts, p, out);
}

// The line a lock holds the cursor on (locks 1, 2, 4, 5); false for the others.
bool LockLine(LineSeg* line) {
  // The two points stand for an endless line, not a segment. For the X and Y locks they are one
  // unit apart along the free axis; for the direction locks the second is the reference point
  // moved by the lock's cosine and sine. When the answer is false, line is not written.
  const CoordLockState& l = CoordLockVars();
  switch (l.coordLock) {
    case kLockX:
      *line = LineSeg{{l.lockValue, 0}, {l.lockValue, 1}};
      return true;
    case kLockY:
      *line = LineSeg{{0, l.lockValue}, {1, l.lockValue}};
      return true;
    case kLockAngle:
    case kLockSnapDir:
      *line = LineSeg{l.inputRelRef, {l.inputRelRef.x + l.lockCos, l.inputRelRef.y + l.lockSin}};
      return true;
    default:
      return false;
  }
}

// Meaningful only under kLockDist: lockValue is the radius then, but a coordinate under the X and
// Y locks.
Circle LockCircle() {
  const CoordLockState& l = CoordLockVars();
  return Circle{l.inputRelRef, l.lockValue};
}

// The foot of the perpendicular from p on the line of seg; false for a segment without length.
bool Foot(const LineSeg& e, Coord p, Coord* out) {
  // Axis-parallel edges are handled apart, so that the fixed coordinate is copied exactly and a
  // segment without length does not lead to a division by zero.
  const double dx = e.end.x - e.beg.x;
  const double dy = e.end.y - e.beg.y;
  const bool vertical = std::fabs(dx) < kAxisEps;
  const bool horizontal = std::fabs(dy) < kAxisEps;
  if (vertical && horizontal) return false;
  if (vertical) {
    *out = Coord{e.beg.x, p.y};
  } else if (horizontal) {
    *out = Coord{p.x, e.beg.y};
  } else {
    // t is the position of the foot along the edge, 0 at beg and 1 at end. For the edge (0, 0) to
    // (4, 2) and p = (1, 3) it is (4 + 6) / 20 = 0.5, giving (2, 1). It is not limited to 0..1, so
    // the foot may lie beyond an end; Candidate tests that with InBox.
    const double t = ((p.x - e.beg.x) * dx + (p.y - e.beg.y) * dy) / (dx * dx + dy * dy);
    *out = Coord{e.beg.x + t * dx, e.beg.y + t * dy};
  }
  return true;
}

// A lock comes before nearness: the result is where the edge's endless line meets the lock,
// however far that is from p. Candidate checks the ends and TestSnapEdge the distance.
bool StraightCandidate(const LineSeg& e, Coord p, Coord* out) {
  const CoordLockState& l = CoordLockVars();
  const double dx = e.end.x - e.beg.x;
  const double dy = e.end.y - e.beg.y;
  switch (l.coordLock) {
    case kLockX:
      // An edge parallel to the lock has no single crossing, and dividing by dx would fail. The
      // cursor's height is used instead, and InBox later refuses it unless the edge lies on the
      // lock line. Otherwise, for the edge (0, 0) to (10, 5) and a lock at x = 4, y is 5 * 4 / 10
      // = 2.
      if (std::fabs(dx) < kAxisEps) {
        *out = Coord{l.lockValue, p.y};
      } else {
        *out = Coord{l.lockValue, e.beg.y + dy * (l.lockValue - e.beg.x) / dx};
      }
      return true;
    case kLockY:
      // The same with the axes exchanged: an edge along the lock keeps the cursor's x, and any
      // other is solved for x at the locked y.
      if (std::fabs(dy) < kAxisEps) {
        *out = Coord{p.x, l.lockValue};
      } else {
        *out = Coord{e.beg.x + dx * (l.lockValue - e.beg.y) / dy, l.lockValue};
      }
      return true;
    case kLockDist: {
      const Circle c = LockCircle();
      LineSeg two{};
      return LineCircleInters(&c, &e, &two) && Nearer(two, 3, p, out);
    }
    case kLockAngle:
    case kLockSnapDir: {
      LineSeg line;
      LockLine(&line);
      return LineLineInters(&e, &line, out);
    }
    default:
      return Foot(e, p, out);
  }
}

bool CircleCandidate(const Circle& c, Coord p, Coord* out) {
  LineSeg two{};
  LineSeg line;
  if (CoordLock() == kLockDist) {
    const Circle lockCircle = LockCircle();
    return CircleCircleInters(&c, &lockCircle, &two) && Nearer(two, 3, p, out);
  }
  // Only the crossing nearer to p is handed on; if that one is off the drawn arc, Candidate fails
  // and does not try the other.
  if (LockLine(&line)) return LineCircleInters(&c, &line, &two) && Nearer(two, 3, p, out);
  // Without a lock p is moved along its ray from the centre onto the circle: for centre (0, 0),
  // radius 5 and p = (6, 8), d is 10 and the result (3, 4).
  const double d = Dist(p, c.centre);
  // At the centre all points of the circle are equally near and there is no direction to move in.
  if (d < kAxisEps) return false;
  *out = Coord{c.centre.x + c.radius * (p.x - c.centre.x) / d, c.centre.y + c.radius * (p.y - c.centre.y) / d};
  return true;
}

// Zero on the circle, negative inside and positive outside, so a curve that crosses the circle
// changes its sign. For radius 5 about (0, 0) it gives 0 at (3, 4) and -25 at the centre.
double CircleImplicit(const Circle& c, Coord p) {
  return (p.x - c.centre.x) * (p.x - c.centre.x) + (p.y - c.centre.y) * (p.y - c.centre.y) - c.radius * c.radius;
}

bool EllipseCandidate(const RecEllipse& el, Coord p, Coord* out) {
  std::vector<Coord> pts;
  LineSeg line;
  if (CoordLock() == kLockDist) {
    const Circle lockCircle = LockCircle();
    EllipseCrossings(el, [&](Coord q) { return CircleImplicit(lockCircle, q); }, &pts);
    return NearestOf(pts, p, out);
  }
  if (LockLine(&line)) {
    EllipseLineCrossings(el, line, &pts);
    return NearestOf(pts, p, out);
  }
  return EllipseRayPt(el, p, out);
}

// Evaluates each parameter on the whole spline and keeps the order of params, so an empty list
// gives no points.
std::vector<Coord> SplinePoints(const Edge& e, const std::vector<double>& params) {
  std::vector<Coord> pts;
  for (double t : params) {
    Coord c;
    EvalSplineCoord(e.Pts(), e.Dirs(), &c, t);
    pts.push_back(c);
  }
  return pts;
}

// The crossings of the spline segment with a line (a circle when circle is given).
bool SplineCrossings(const Edge& e, const LineSeg* line, const Circle* circle, std::vector<Coord>* out) {
  ParamHdl params;
  if (!params.ok()) return false;
  const int32_t n = circle != nullptr ? SplineSegCircleInters(e.Pts(), e.Dirs(), e.splineSeg, circle, params.get())
                                      : SplineSegLineInters(e.Pts(), e.Dirs(), e.splineSeg, line, params.get());
  *out = SplinePoints(e, params.Values(n));
  return true;
}

bool SplineCandidate(const Edge& e, Coord p, Coord* out) {
  std::vector<Coord> pts;
  LineSeg line;
  if (CoordLock() == kLockDist) {
    const Circle lockCircle = LockCircle();
    return SplineCrossings(e, nullptr, &lockCircle, &pts) && NearestOf(pts, p, out);
  }
  if (LockLine(&line)) return SplineCrossings(e, &line, nullptr, &pts) && NearestOf(pts, p, out);
  // The search is tied to this one segment, so the result needs no range test in Candidate.
  NearestOnSplineSeg(e.Pts(), e.Dirs(), e.splineSeg, &p, out);
  return true;
}

bool Candidate(const Edge& e, Coord p, Coord* out) {
  switch (e.shape) {
    case kEdgeStraight:
      return StraightCandidate(e.seg, p, out) && InBox(e.seg, *out);
    case kEdgeArc:
      return CircleCandidate(e.circle, p, out) && InRange(e, *out);
    case kEdgeEllipse:
      return EllipseCandidate(e.ellipse, p, out) && InRange(e, *out);
    case kEdgeSpline:
      return SplineCandidate(e, p, out);
    default:
      return false;
  }
}

// The first of pts, nearest to p first, that lies on the edge's drawn part and within the gravity.
bool PickNear(std::vector<Coord> pts, const Edge& e, Coord p, Coord* out) {
  std::stable_sort(pts.begin(), pts.end(), [&](Coord a, Coord b) { return Dist(a, p) < Dist(b, p); });
  for (const Coord& c : pts) {
    if (InRange(e, c) && WithinGravity(p, c)) {
      *out = c;
      return true;
    }
  }
  return false;
}

// Perpendicular feet (mode 1) or tangent points (mode 0) from `from` on a curved edge.
std::vector<Coord> FeetOrTangents(const Edge& e, Coord from, int mode) {
  std::vector<Coord> pts;
  switch (e.shape) {
    case kEdgeArc: {
      LineSeg two{};
      bool got = false;
      const double d = Dist(from, e.circle.centre);
      // From the centre each point of the circle is a perpendicular foot and none is a tangent
      // point, so nothing is offered.
      if (d < kAxisEps) break;
      if (mode == 1) {
        const LineSeg toCentre{from, e.circle.centre};
        // The line through the centre meets the circle at both ends of a diameter, and both are
        // perpendicular feet; PickNear chooses between them by the cursor.
        got = LineCircleInters(&e.circle, &toCentre, &two);
      } else {
        // On the circle whose diameter runs from the reference point to the centre.
        const Circle thales{{(from.x + e.circle.centre.x) / 2, (from.y + e.circle.centre.y) / 2}, d / 2};
        // An angle over a diameter is a right angle, so the common points are where the radius
        // stands square to the line from the reference point. For radius 3 about (0, 0) and a
        // reference point (5, 0) the helper circle has centre (2.5, 0) and radius 2.5, and the
        // points are (1.8, 2.4) and (1.8, -2.4). A reference point inside the circle has none.
        got = CircleCircleInters(&e.circle, &thales, &two);
      }
      if (got) pts = {two.beg, two.end};
      break;
    }
    case kEdgeEllipse:
      EllipseFeetOrTangents(e.ellipse, from, mode, &pts);
      break;
    case kEdgeSpline: {
      ParamHdl params;
      if (!params.ok()) break;
      const int32_t n = SplineSegTangentParams(e.Pts(), e.Dirs(), e.splineSeg, &from, params.get(), static_cast<int16_t>(mode));
      pts = SplinePoints(e, params.Values(n));
      break;
    }
    default:
      break;
  }
  return pts;
}

// Points of the curve on the zero set of f, found along the spline segment's parameter.
void SplineZeroes(const Edge& e, const std::function<double(Coord)>& f, std::vector<Coord>* out) {
  std::vector<double> ts;
  // Parameters run over the whole spline, one unit for each segment, so segment 3 covers 2 to 3.
  const double t0 = e.splineSeg - 1;
  // Putting the curve point into f leaves a function of t alone, which turns the crossing with
  // another curve into a search for roots in one variable.
  CurveRoots(t0, t0 + 1, kSplineSteps, false, [&](double t) {
    Coord c;
    EvalSplineCoord(e.Pts(), e.Dirs(), &c, t);
    return f(c);
  }, &ts);
  for (const Coord& c : SplinePoints(e, ts)) out->push_back(c);
}

// The zero set of an edge's curve as a function of the plane (circles and ellipses).
std::function<double(Coord)> Implicit(const Edge& e) {
  if (e.shape == kEdgeEllipse) {
    const RecEllipse el = e.ellipse;
    return [el](Coord q) { return EllipseImplicit(el, q); };
  }
  const Circle c = e.circle;
  return [c](Coord q) { return CircleImplicit(c, q); };
}

// Where two edges cross, on their supporting curves; straight edges already bounded by their ends.
void Crossings(const Edge& x, const Edge& y, std::vector<Coord>* out) {
  // Putting the lower shape code first means that each pair needs one case only: an arc with an
  // ellipse is 23 in either order. Crossings are symmetric, so the exchange does not change which
  // points are meant.
  const Edge& a = x.shape <= y.shape ? x : y;
  const Edge& b = x.shape <= y.shape ? y : x;
  LineSeg two{};
  std::vector<Coord> pts;
  // The tens digit is the shape of a and the units digit that of b, so 14 is a straight edge
  // against a spline.
  switch (a.shape * 10 + b.shape) {
    case 11: {
      Coord c;
      if (SegSegInters(&a.seg, &b.seg, &c)) out->push_back(c);
      return;
    }
    case 12: {
      const int bits = SegCircleInters(&b.circle, &a.seg, &two);
      if ((bits & 1) != 0) out->push_back(two.beg);
      if ((bits & 2) != 0) out->push_back(two.end);
      return;
    }
    case 13:
      // This call and the spline one below work on the endless line through the segment, so their
      // points go to pts and are cut to the segment after the switch. The other cases write to out
      // directly.
      EllipseLineCrossings(b.ellipse, a.seg, &pts);
      break;
    case 14:
      SplineCrossings(b, &a.seg, nullptr, &pts);
      break;
    case 22:
      if (CircleCircleInters(&a.circle, &b.circle, &two)) *out = {two.beg, two.end};
      return;
    case 23:
    case 33:
      EllipseCrossings(b.ellipse, Implicit(a), out);
      return;
    case 24:
      SplineCrossings(b, nullptr, &a.circle, out);
      return;
    case 34:
      SplineZeroes(b, Implicit(a), out);
      return;
    case 44: {
      ParamHdl params;
      if (!params.ok()) return;
      // The parameters found are used on the first spline, so the points must be evaluated on a
      // and not on b.
      const int32_t n = SplineSegSplineSegInters(a.Pts(), a.Dirs(), a.splineSeg, b.Pts(), b.Dirs(), b.splineSeg, params.get());
      *out = SplinePoints(a, params.Values(n));
      return;
    }
    default:
      return;
  }
  // A straight edge against a curve's whole line crossings: keep those on the segment.
  for (const Coord& c : pts) {
    if (InBox(a.seg, c)) out->push_back(c);
  }
}

bool SameSel(const SnapRef& slot, const SelItem& sel) {
  if (slot.kind != sel.kind || slot.index != sel.index) return false;
  if (slot.kind != 14) return slot.sub == sel.part;
  // Old roof edges: the two net points compared one by one.
  int16_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  // One edge can be written in two ways: sub 0x0503, or sub 0x0003 with flag 5, both name vertices
  // 3 and 5. Comparing the raw sub-indices would miss that match.
  OldRoofEdgeEnds(slot, &a1, &a2);
  SnapRef s{};
  // The selection entry is read through the layout of a slot reference, which brings its flag byte
  // along for the decoding.
  std::memcpy(&s, &sel, sizeof s);
  OldRoofEdgeEnds(s, &b1, &b2);
  return a1 == b1 && a2 == b2;
}

int16_t ToolOfKind(uint8_t kind) { return KindByteToTool(kind); }

}  // namespace

void SetLibHotspotReader(LibHotspotReader reader) { gHotspotReader = reader; }

bool GetLibHotspotPt(int32_t key, int16_t n, Coord* out) { return gHotspotReader != nullptr && gHotspotReader(key, n, out); }

void OldRoofEdgeEnds(const SnapRef& ref, int16_t* first, int16_t* second) {
  // Made unsigned before the shift, because a high byte of 128 or more makes sub negative and its
  // sign would spread into the result: 0x8103 must give 129 as the second vertex.
  const uint16_t sub = static_cast<uint16_t>(ref.sub);
  *first = static_cast<int16_t>(sub & 0xFF);
  *second = static_cast<int16_t>(sub >> 8);
  if (*second == 0) *second = ref.flag;
}

int32_t SnapPixDist(Coord a, Coord b) {
  // The scale is the model length of one pixel, and its sign does not matter for a distance. At
  // 0.02 a length of 0.1 is 5 pixels.
  const double scale = std::fabs(ScreenMapping().scaleH);
  const double d = std::hypot(a.x - b.x, a.y - b.y);
  // Without a usable scale the division is avoided: equal points are 0 apart, and all others are
  // farther than a 16-bit gravity can reach.
  if (scale < 1e-300) return d < kAxisEps ? 0 : INT32_MAX;
  return RoundL(d / scale);
}

void SwapLineSegEnds(LineSeg* seg) { std::swap(seg->beg, seg->end); }

void MakeSnapArcEdge(const Circle* circle, const LineSeg* seg, ElemEdge* edge) {
  // Clears the fields that are not set below, so the record holds nothing left over from the
  // caller's memory.
  std::memset(edge, 0, sizeof *edge);
  edge->centre = circle->centre;
  edge->radius = circle->radius;
  edge->begPt = seg->beg;
  edge->endPt = seg->end;
  edge->begAng = CalcAng(&circle->centre, &seg->beg);
  edge->endAng = CalcAng(&circle->centre, &seg->end);
}

int16_t GetSnapEdge(const SnapRef& ref, LineSeg* seg, Circle* circle) {
  Edge e;
  // The results are copied out by value, since the local edge and any spline handles it holds are
  // gone on return.
  const int16_t shape = ReadEdge(ref, &e);
  *seg = shape == kEdgeNone ? LineSeg{} : e.seg;
  *circle = shape == kEdgeArc || shape == kEdgeEllipse ? e.circle : Circle{};
  return shape;
}

bool TestSnapEdge(const SnapRef& ref, const TypeSet* kinds, bool editableOnly, Coord point, Coord* out) {
  // Empty slots, unwanted kinds and dead elements are refused here, before the costlier reading of
  // the edge. A null kinds set admits all kinds.
  if (ref.kind == 0 || (kinds != nullptr && !InTypeSet(kinds, ref.kind)) || !IsSnapElemLive(ref.kind, ref.index)) {
    return false;
  }
  if (editableOnly) {
    SelItem item;
    std::memcpy(&item, &ref, sizeof item);
    // Zero is the answer that lets the element through; any other result drops the edge.
    if (CheckSelEditRight(item, 1, false) != 0) return false;
  }
  Edge e;
  if (ReadEdge(ref, &e) == kEdgeNone) return false;
  Coord cand;
  if (!Candidate(e, point, &cand)) return false;
  const int16_t gravity = SnapInputs().gravity;
  // A negative gravity switches off snapping by distance. Then only kind 2 passes, and only if the
  // point already lies on the edge to within the tiny axis tolerance.
  if (gravity >= 0) {
    if (!WithinGravity(point, cand)) return false;
  } else if (ref.kind != 2 || std::fabs(cand.x - point.x) >= kAxisEps || std::fabs(cand.y - point.y) >= kAxisEps) {
    return false;
  }
  *out = cand;
  return true;
}

bool FindSnapEdge(int16_t row, int16_t col, const TypeSet* kinds, Coord point, Coord* out, int16_t* slot,
                  bool preferSel, bool editableOnly) {
  if (row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return false;
  const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
  if (slots == nullptr) return false;
  const SnapInputState& in = SnapInputs();
  int16_t start = 0;
  SelItem sel{};
  const int32_t selPos = GetLastSelInd();
  // The selection matters only with a positive gravity and an existing last entry, and only if the
  // caller, the dimension input, caps lock or tool 1 asks for it.
  const bool preference = (preferSel || in.dimInputOn || LoopState().capsLock != 0 || ToolCode() == 1) && in.gravity > 0 &&
                          selPos > 0 && GetSelItem(selPos, &sel);
  if (preference) {
    for (int16_t i = 0; i < kSnapCellSlots; ++i) {
      if (preferSel) {
        // The sub-index is not compared, so any edge of the selected element will do. If none
        // passes, the loop ends with start still 0 and the plain search follows.
        if (slots[i].index == sel.index && ToolOfKind(slots[i].kind) == ToolOfKind(sel.kind) &&
            TestSnapEdge(slots[i], kinds, editableOnly, point, out)) {
          *slot = i;
          return true;
        }
      } else if (SameSel(slots[i], sel)) {
        // Without preferSel the search begins after the selected edge, so repeated clicks can move
        // on to another edge under the cursor. With seven slots and the selection in slot 2 the
        // order is 3, 4, 5, 6, 0, 1, 2; the selected edge is still found if no other passes.
        start = static_cast<int16_t>((i + 1) % kSnapCellSlots);
        break;
      }
    }
  }
  for (int16_t n = 0; n < kSnapCellSlots; ++n) {
    // The remainder wraps the search, so each slot is tried once wherever it starts.
    const int16_t i = static_cast<int16_t>((start + n) % kSnapCellSlots);
    if (TestSnapEdge(slots[i], kinds, editableOnly, point, out)) {
      *slot = i;
      return true;
    }
  }
  return false;
}

// Meant to follow a hit of FindSnapEdge with the same cell and slot. On kSnapOnEdge out is not
// written, so the caller can go on using the point it already has.
int16_t EdgeSpecialPt(int16_t row, int16_t col, int16_t slot, Coord point, Coord* out) {
  if (LoopState().furtherPointInput == 0 || PointInputKind() == 9) return kSnapOnEdge;
  if (row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols || slot < 0 || slot >= kSnapCellSlots) return kSnapOnEdge;
  const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
  if (slots == nullptr) return kSnapOnEdge;
  const Coord from = CoordLockVars().inputRefCoord;
  Edge e;
  switch (ReadEdge(slots[slot], &e)) {
    case kEdgeStraight: {
      Coord foot;
      // The foot is measured from the reference point, but the gravity from the cursor: the user
      // must point near the foot to get it.
      if (Foot(e.seg, from, &foot) && WithinGravity(point, foot)) {
        *out = foot;
        return kSnapPerpendicular;
      }
      return kSnapOnEdge;
    }
    case kEdgeArc:
    case kEdgeEllipse:
    case kEdgeSpline:
      // Perpendicular feet come first, and tangent points are tried only if no foot passes, even
      // where a tangent point would be nearer to the cursor.
      if (PickNear(FeetOrTangents(e, from, 1), e, point, out)) return kSnapPerpendicular;
      if (PickNear(FeetOrTangents(e, from, 0), e, point, out)) return kSnapTangent;
      return kSnapOnEdge;
    default:
      return kSnapOnEdge;
  }
}

bool EdgeIntersectPt(int16_t row, int16_t col, int16_t slot, Coord point, Coord* out) {
  if (row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols || slot < 0 || slot >= kSnapCellSlots) return false;
  const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
  if (slots == nullptr) return false;
  const SnapRef& a = slots[slot];
  Edge ea;
  if (ReadEdge(a, &ea) == kEdgeNone) return false;
  for (int16_t i = 0; i < kSnapCellSlots; ++i) {
    const SnapRef& b = slots[i];
    // Other edges of the same element are left out, so the shared corner of two neighbouring
    // polygon sides is not reported as a crossing.
    if (i == slot || b.kind == 0 || (b.kind == a.kind && b.index == a.index)) continue;
    if (!IsSnapElemLive(b.kind, b.index)) continue;
    // Built anew for each slot, as ReadEdge requires, and its handles are released before the next
    // one is read.
    Edge eb;
    if (ReadEdge(b, &eb) == kEdgeNone) continue;
    std::vector<Coord> pts;
    Crossings(ea, eb, &pts);
    for (const Coord& c : pts) {
      // Crossings may return points on the undrawn parts of arcs and ellipses, so both edges are
      // asked. The first point that passes wins, in slot order, even if a later slot has a nearer
      // one.
      if (WithinGravity(point, c) && InRange(ea, c) && InRange(eb, c)) {
        *out = c;
        return true;
      }
    }
  }
  return false;
}
