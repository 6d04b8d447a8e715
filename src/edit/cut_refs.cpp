/*
 * Takes a cut reference from the user and works out where elements meet it and which part lies on
 * which side. InputCutRef fills a CutRef, and the intersection and side functions then read it
 * without changing it. IsOnRefSide defines the positive side, and the normals built in
 * EdgeRefInters and SplineRefInters must point to that same side, because keepFirst comes from
 * comparing the element's running direction with the normal turned towards ref.side. Spline data
 * is read anew from its block for each query through BezierData, which releases its handles
 * itself.
 */
#include "edit/cut_refs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/tools_typesets.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/spline_intersections.h"
#include "geom/splines.h"
#include "plandraw/feedback_lines.h"
#include "platform/toolbox/memory.h"
#include "shell/point_input.h"
#include "tools/cursor_track.h"
#include "tools/input_services.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kCutRefsPromptList = 527;
// One slack serves three measures: angles in WithinRefAngles, curve parameters in SplineRefInters
// and coordinates in IsInPolyEdgeBox. Changing it shifts all three.
constexpr double kCutRefsEps = 0.0001;

Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
// Turns a vector counter-clockwise, so (1, 0) becomes (0, 1). The result points to the left of v,
// which is the side IsOnRefSide calls positive for a straight reference.
Coord Perp(Coord v) { return Coord{-v.y, v.x}; }
double Dist(Coord a, Coord b) { return DistCoord(&a, &b); }

// Kinds whose click picks the element itself as the reference.
bool IsRefKind(uint8_t kind) {
  switch (kind) {
    case 2: case 6: case 9: case 12: case 14: case 15: case 16: case 17: case 19: case 20: case 21:
    case 22: case 24: case 26: case 28: case 30: return true;
    default: return false;
  }
}

int32_t EdgeCode(const SelItem& item) {
  // The kind fills the low 16 bits and the part the high 16, so kind 21 with part 2 gives 131093.
  // The cast to uint16_t keeps a negative part within its 16 bits.
  return static_cast<int32_t>(item.kind) | (static_cast<int32_t>(static_cast<uint16_t>(item.part)) << 16);
}

// The arc reference's angle test with its slack.
bool WithinRefAngles(const CutRef& ref, Coord pt) {
  const double a = CalcAng(&ref.geom.beg, &pt);
  const double a1 = ref.geom.end.x, a2 = ref.geom.end.y;
  // A first angle below the second is a plain range; otherwise the arc passes through angle zero
  // and either condition is enough. A reference from 5.5 to 0.5 accepts 6.0 and 0.2 but rejects
  // 3.0.
  if (a1 < a2) return a1 - kCutRefsEps < a && a < a2 + kCutRefsEps;
  return a > a1 - kCutRefsEps || a < a2 + kCutRefsEps;
}

// The split test: strictly inside the edge.
bool InsideEdge(Coord pt, LineSeg seg, bool isArc, const ElemEdge& edge) {
  // A straight edge excludes its ends through the strict form of IsWithinSeg, while an arc
  // compares the point with both ends explicitly. Either way a split at an existing end is
  // refused.
  if (!isArc) return IsWithinSeg(pt, seg, false);
  return IsCoordOnArc(&edge, &pt) && !EqualCoord(&pt, &seg.beg) && !EqualCoord(&pt, &seg.end);
}

// The points and directions of a BEZI block, read once; closed when the signed index is negative.
// Unreadable data, or fewer than two points, are not ok.
class BezierData {
 public:
  explicit BezierData(int32_t signedBlock) : closed_(signedBlock < 0) {
    const int32_t block = signedBlock < 0 ? -signedBlock : signedBlock;
    // The order of the tests matters: a zero block never reaches the read, and the points are
    // counted only once both handles are known to exist.
    ok_ = block >= 1 && GetBezierMemo(block, &pts_, &dirs_) && pts_ != nullptr && dirs_ != nullptr &&
          GetSplinePointCount(P(), D()) >= 2;
  }
  // Each handle is tested on its own, so whatever a failed read left behind is still released.
  ~BezierData() {
    if (pts_ != nullptr) KillHandle(&pts_);
    if (dirs_ != nullptr) KillHandle(&dirs_);
  }
  // The object owns both handles; a copy would dispose of them a second time.
  BezierData(const BezierData&) = delete;
  BezierData& operator=(const BezierData&) = delete;
  bool ok() const { return ok_; }
  bool closed() const { return closed_; }
  Coord** P() const { return reinterpret_cast<Coord**>(pts_); }
  SplineDir** D() const { return reinterpret_cast<SplineDir**>(dirs_); }
  int32_t Count() const { return GetSplinePointCount(P(), D()); }
  Coord At(double t) const {
    Coord c;
    EvalSplineCoord(P(), D(), &c, t);
    return c;
  }
  Coord TangentAt(double t) const {
    Coord v;
    EvalSplineTangent(P(), D(), &v, t, false, false);
    return v;
  }

 private:
  tb::Handle pts_ = nullptr;
  tb::Handle dirs_ = nullptr;
  bool closed_ = false;
  bool ok_ = false;
};

// The parameters that one intersection search appends to a fresh handle (none when it cannot be had).
template <class Search>
std::vector<double> SplineParams(Search search) {
  double** h = reinterpret_cast<double**>(tb::NewHandle(0));
  if (h == nullptr) return {};
  // The search may resize the handle, so its size is taken and its contents are read only after
  // the call.
  const int32_t n = search(h);
  const int32_t have = static_cast<int32_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(h)) / sizeof(double));
  std::vector<double> out;
  // Both the reported count and the real size limit the copy, so neither a negative count nor one
  // larger than the data reads outside the handle.
  for (int32_t i = 0; i < n && i < have; ++i) out.push_back((*h)[i]);
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(h));
  return out;
}

// The arc reference as an arc edge running counter-clockwise from its first to its second angle.
ElemEdge RefArcEdge(const CutRef& ref) {
  ElemEdge e{};
  e.centre = ref.geom.beg;
  e.radius = ref.value;
  e.begAng = ref.geom.end.x;
  e.endAng = ref.geom.end.y;
  PolarCoord(&ref.geom.beg, &e.begPt, ref.value, ref.geom.end.x);
  PolarCoord(&ref.geom.beg, &e.endPt, ref.value, ref.geom.end.y);
  // InputCutRef has already swapped the angles of clockwise arcs, so the reference is
  // counter-clockwise whatever the picked element was.
  e.clockwise = 0;
  return e;
}

// The reference spline's normal at its point nearest to pt: its tangent turned by +90 degrees, on
// its positive side. False when its data cannot be read.
bool SplineRefNormalAt(const CutRef& ref, Coord pt, Coord* normal) {
  const BezierData r(ref.spline);
  if (!r.ok()) return false;
  Coord near, tangent;
  // Only the tangent is needed here; near just receives the foot point that the call also
  // delivers.
  NearestOnSplineHdl(r.P(), r.D(), r.closed(), &pt, &near, &tangent);
  *normal = Perp(tangent);
  return true;
}

// Of two candidates, the one nearer to the side point (the second on equal distance).
Coord NearerToSide(Coord a, Coord b, Coord side) { return Dist(a, side) < Dist(b, side) ? a : b; }

}  // namespace

bool IsCurvedRef(const CutRef& ref) { return ref.kind == kCutRefArc || ref.kind == kCutRefCircle; }

bool IsWithinSeg(Coord pt, LineSeg seg, bool inclusive) {
  // The vectors from the two ends to a point between them oppose each other. On a segment from
  // (0,0) to (10,0), x = 4 gives 4 * -6 = -24, x = 12 gives 24 and an end gives 0, which only the
  // inclusive form accepts. The limits are products of lengths, not distances.
  const double d = DotVect(Sub(pt, seg.beg), Sub(pt, seg.end));
  return inclusive ? d < 1e-8 : d < -1e-8;
}

bool InputCutRef(CutRef* ref, bool split) {
  *ref = CutRef{};
  SetInputIndicators(0, 1);
  PushPrompt(kCutRefsPromptList, split ? 15 : 16, 1);
  SnapInfo snap{};
  const bool first = GetInputPoint(&ref->geom.beg, &snap) != 0;
  PopPrompt();
  if (!first) {
    SetInputIndicators(0, 0);
    return false;
  }
  const SelItem hit = CursorHit();
  // With a snap code above 2 the element under the cursor is ignored, and kind 0 leads to the line
  // through two points.
  uint8_t kind = CursorTrack().snapCode > 2 ? 0 : hit.kind;
  bool drawn = false;
  bool splineRef = false;
  if (kind == kCutRefSpline && IsRefKind(kind) && hit.index >= 1 && hit.index <= GetElemCount(kSplineType, nullptr, false)) {
    // The clicked spline: the point of the hit segment nearest to the click and its tangent there.
    Spline sp;
    std::memcpy(&sp, GetElemRec(kSplineType, hit.index), sizeof sp);
    const int32_t signedBlock = sp.bytes104[0] != 0 ? -sp.bezier : sp.bezier;
    const BezierData d(signedBlock);
    const int32_t seg = hit.part + 1;
    // A closed spline has one more segment, from the last point back to the first: four points
    // make four segments when closed and three when open. Unreadable data gives 0, so the test
    // below fails.
    const int32_t segs = d.ok() ? (d.closed() ? d.Count() : d.Count() - 1) : 0;
    if (d.ok() && seg >= 1 && seg <= segs) {
      const Coord click = CursorCoord();
      Coord near;
      const double s = NearestOnSplineSeg(d.P(), d.D(), seg, &click, &near);
      ref->kind = kCutRefSpline;
      ref->spline = signedBlock;
      // The whole part of the parameter is the zero-based segment and s the position within it.
      // With part 2 and s = 0.25, segment 3 is searched and 2.25 is stored.
      ref->value = hit.part + s;
      const Coord t = d.TangentAt(ref->value);
      // The tangent line is kept as an ordinary segment because IsOnRefSide falls back on it when
      // the spline's data can no longer be read.
      ref->geom = LineSeg{near, Coord{near.x + t.x, near.y + t.y}};
      splineRef = true;
    }
  }
  // A clicked spline that could not be used leaves splineRef false. The next branch excludes its
  // kind, so it ends as a line through two points that starts at the click.
  if (splineRef) {
    // Taken above.
  } else if (kind != kCutRefSpline && IsRefKind(kind)) {
    if (kind == kCutRefArc || kind == kCutRefCircle) {
      const ElemTypeCode type = kind == kCutRefArc ? kArcType : kCircType;
      Arc a;
      // Circles are read through the Arc layout too; their angles are replaced by a whole turn
      // below.
      std::memcpy(&a, GetElemRec(type, hit.index), sizeof a);
      ref->geom.beg = a.centre;
      ref->value = a.radius;
      // Clockwise arcs get their angles swapped: one running from 2.0 down to 1.0 is stored as 1.0
      // to 2.0. WithinRefAngles and RefArcEdge rely on this order.
      ref->geom.end = a.clockwise != 0 ? Coord{a.endAng, a.begAng} : Coord{a.begAng, a.endAng};
      if (kind == kCutRefCircle) ref->geom.end = Coord{0.0, kTwoPi};
    } else {
      LineSeg seg{};
      uint8_t isArc = 0;
      ElemEdge edge{};
      GetElemEdge(false, &seg, EdgeCode(hit), hit.index, nullptr, &isArc, &edge);
      if (isArc != 0) {
        // A curved element edge becomes an arc reference, so the later functions need no case for
        // the element it came from.
        kind = kCutRefArc;
        ref->geom.beg = edge.centre;
        // The radius is measured from the edge's begin point, just as EdgeRefInters and
        // CalcAdjustPoint measure theirs.
        ref->value = Dist(edge.centre, seg.beg);
        double a1 = CalcAng(&edge.centre, &seg.beg), a2 = CalcAng(&edge.centre, &seg.end);
        if (edge.clockwise != 0) std::swap(a1, a2);
        ref->geom.end = Coord{a1, a2};
      } else {
        ref->geom = seg;
      }
    }
    ref->kind = kind;
  } else {
    // A line through a second point.
    ref->kind = 0;
    ref->geom.end = ref->geom.beg;
    PushPrompt(kCutRefsPromptList, split ? 17 : 18, 1);
    SnapInfo second{};
    const bool got = InputPointFrom(ref->geom.beg, &ref->geom.end, snap, &second, nullptr) != 0;
    PopPrompt();
    if (!got) {
      SetInputIndicators(0, 0);
      return false;
    }
    drawn = true;
  }
  if (!split) {
    SetInputIndicators(0, 0);
    // Adjust has no prompt for a side point, so the cursor position takes its place and later
    // settles the choice between two intersections.
    ref->side = CursorCoord();
    return true;
  }
  if (drawn) DrawTempLine(false, &ref->geom.beg, &ref->geom.end);
  PushPrompt(kCutRefsPromptList, 19, 1);
  const bool side = GetInputPoint(&ref->side, nullptr) != 0;
  PopPrompt();
  // This runs before the result is returned, so a cancelled side prompt does not leave the
  // temporary line behind.
  if (drawn) DrawTempLine(true, &ref->geom.beg, &ref->geom.end);
  SetInputIndicators(0, 0);
  return side;
}

bool IsOnRefSide(const CutRef& ref, Coord pt) {
  if (ref.kind == kCutRefSpline) {
    const BezierData r(ref.spline);
    if (r.ok()) {
      Coord near, tangent;
      NearestOnSplineHdl(r.P(), r.D(), r.closed(), &pt, &near, &tangent);
      // Positive means left of the spline's running direction at the nearest point, in line with
      // the normal that SplineRefNormalAt returns.
      return CrossVect(tangent, Sub(pt, near)) > 0.0;
    }
    // Unreadable data: the tangent line at the click stands for the spline.
  }
  if (ref.kind == kCutRefCircle) return Dist(pt, ref.geom.beg) < ref.value;
  if (ref.kind == kCutRefArc) {
    Coord a, b;
    PolarCoord(&ref.geom.beg, &a, ref.value, ref.geom.end.x);
    PolarCoord(&ref.geom.beg, &b, ref.value, ref.geom.end.y);
    // For radius 1 around the origin and angles 0 to a quarter turn, the chord runs from (1,0) to
    // (0,1). The point (2,2) is right of it and outside the circle, hence negative; (0,-5) is
    // outside the circle too but left of the chord, hence positive.
    return CrossVect(Sub(b, a), Sub(pt, a)) > 0.0 || Dist(pt, ref.geom.beg) < ref.value;
  }
  return CrossVect(Sub(ref.geom.end, ref.geom.beg), Sub(pt, ref.geom.beg)) > 0.0;
}

bool IsSameRefSide(const CutRef& ref, Coord p1, Coord p2) { return IsOnRefSide(ref, p1) == IsOnRefSide(ref, p2); }

Coord GetEdgeDirAt(LineSeg seg, bool isArc, const ElemEdge& edge, Coord pt) {
  if (!isArc) return Sub(seg.end, seg.beg);
  // The vector is as long as the distance to the centre, not of unit length; EdgeRefInters uses
  // only the sign of its product. At (1,0) around the origin it is (0,1), and (0,-1) for a
  // clockwise edge.
  Coord t = Perp(Sub(pt, edge.centre));
  if (edge.clockwise != 0) t = Coord{-t.x, -t.y};
  return t;
}

bool EdgeRefInters(const CutRef& ref, LineSeg seg, bool isArc, const ElemEdge& edge, bool split, Coord* pt,
                   Coord* normal, uint8_t* keepFirst) {
  // Each branch below must deliver the point x and a normal n on the positive side; the common end
  // turns n and derives keepFirst. Every failure returns before an output is written.
  Coord x{}, n{};
  if (ref.kind == kCutRefSpline) {
    const BezierData r(ref.spline);
    if (!r.ok()) return false;
    std::vector<double> params;
    if (isArc) {
      const Circle ec{edge.centre, Dist(edge.centre, seg.beg)};
      params = SplineParams([&](double** h) {
        return split ? SplineArcInters(r.P(), r.D(), r.closed(), &ec, &edge, h)
                     : SplineCircleInters(r.P(), r.D(), r.closed(), &ec, h);
      });
    } else {
      params = SplineParams([&](double** h) {
        return split ? SplineLineSegInters(r.P(), r.D(), r.closed(), &seg, h)
                     : SplineLineInters(r.P(), r.D(), r.closed(), &seg, h);
      });
    }
    // The intersection nearest along the spline to the click that picked it.
    double best = 1e25, bestT = 0.0;
    for (double t : params) {
      // InsideEdge also drops meetings at the very ends of the edge, where a split would leave an
      // empty piece.
      if (split && !InsideEdge(r.At(t), seg, isArc, edge)) continue;
      // The distance is measured in curve parameters, not in drawing units, because ref.value is
      // the parameter of the click.
      const double d = std::fabs(t - ref.value);
      if (d < best) {
        best = d;
        bestT = t;
      }
    }
    if (!(best < 1e25)) return false;
    x = r.At(bestT);
    n = Perp(r.TangentAt(bestT));
  } else if (IsCurvedRef(ref)) {
    const Circle rc{ref.geom.beg, ref.value};
    LineSeg two;
    bool met;
    if (isArc) {
      const Circle ec{edge.centre, Dist(edge.centre, seg.beg)};
      met = CircleCircleInters(&rc, &ec, &two);
    } else {
      met = LineCircleInters(&rc, &seg, &two);
    }
    if (!met) return false;
    bool ok1 = !split || InsideEdge(two.beg, seg, isArc, edge);
    bool ok2 = !split || InsideEdge(two.end, seg, isArc, edge);
    if (ref.kind == kCutRefArc) {
      // The circles were intersected whole, so points beyond the arc's angles are removed here,
      // whether or not split is set.
      ok1 = ok1 && WithinRefAngles(ref, two.beg);
      ok2 = ok2 && WithinRefAngles(ref, two.end);
    }
    if (!ok1 && !ok2) return false;
    x = ok1 && ok2 ? NearerToSide(two.beg, two.end, ref.side) : (ok1 ? two.beg : two.end);
    // Towards the centre is the positive side of a circle, as in IsOnRefSide.
    n = Sub(ref.geom.beg, x);
  } else {
    ElemEdge none{};
    LineSeg two;
    if (!CalcAdjustPoint(seg, isArc, edge, ref.geom, false, none, 0, &two)) return false;
    // Two lines yield their one point twice, so only the first copy is tested; an arc edge has two
    // real candidates.
    const int count = isArc ? 2 : 1;
    Coord cands[2] = {two.beg, two.end};
    bool ok[2] = {false, false};
    for (int i = 0; i < count; ++i) {
      // The reference's own segment limits the point in both modes, ends included; split adds the
      // limit of the edge.
      ok[i] = IsWithinSeg(cands[i], ref.geom, true) && (!split || InsideEdge(cands[i], seg, isArc, edge));
    }
    if (!ok[0] && !ok[1]) return false;
    x = ok[0] && ok[1] ? NearerToSide(cands[0], cands[1], ref.side) : (ok[0] ? cands[0] : cands[1]);
    n = Perp(Sub(ref.geom.end, ref.geom.beg));
  }
  if (normal != nullptr) *normal = n;
  // Afterwards n points to the side point's side, and a negative product means the edge runs away
  // from it. With a reference from (0,0) to (0,10), n is (-10,0); for a side point at (-3,5) and
  // an edge running in direction (10,0) the product is -100, so keepFirst is 1.
  if (!IsOnRefSide(ref, ref.side)) n = Coord{-n.x, -n.y};
  *pt = x;
  *keepFirst = DotVect(GetEdgeDirAt(seg, isArc, edge, x), n) < 0.0 ? 1 : 0;
  return true;
}

bool GetElemMidPt(const SelItem& entry, Coord* pt) {
  LineSeg seg{};
  uint8_t isArc = 0;
  ElemEdge edge{};
  GetElemEdge(false, &seg, EdgeCode(entry), entry.index, nullptr, &isArc, &edge);
  if (isArc == 0) {
    *pt = Coord{(seg.beg.x + seg.end.x) / 2.0, (seg.beg.y + seg.end.y) / 2.0};
    return true;
  }
  double alpha = 0.0;
  const ElemTypeCode type = KindToTypeCode(entry.kind);
  if (type == kWallType) alpha = reinterpret_cast<const Wall*>(GetElemRec(type, entry.index))->arcAngle;
  else if (type == kWall2Type) alpha = reinterpret_cast<const Wall2*>(GetElemRec(type, entry.index))->arcAngle;
  const double r = Dist(seg.beg, edge.centre);
  const double a0 = CalcAng(&edge.centre, &seg.beg);
  Coord sum{0, 0};
  for (int i = 0; i < 5; ++i) {
    // Samples the middle of five equal parts: an arc angle of 1.0 gives offsets 0.1, 0.3, 0.5, 0.7
    // and 0.9. Their mean lies a little inside the curve rather than on it, and a negative angle
    // samples the other way round.
    const double a = a0 + (i + 0.5) * alpha * 0.2;
    sum.x += edge.centre.x + r * std::cos(a);
    sum.y += edge.centre.y + r * std::sin(a);
  }
  *pt = Coord{sum.x / 5.0, sum.y / 5.0};
  return true;
}

bool IsMajorityOffRef(const CutRef& ref) {
  int32_t on = 0, off = 0;
  const int32_t n = SelListCount();
  for (int32_t i = 1; i <= n; ++i) {
    const SelItem* item = GetSelItemPtr(i);
    if (item == nullptr) continue;
    switch (item->kind) {
      case 1: case 2: case 3: case 21: case 25: case 26: case 55: case 56: break;
      default: continue;
    }
    const SelItem entry = *item;
    Coord mid;
    if (!GetElemMidPt(entry, &mid)) continue;
    if (IsOnRefSide(ref, mid)) ++on;
    else ++off;
  }
  // A selection without any counted element compares 0 with 0 and so gives false as well.
  return on < off;
}

LineSeg PickNearArcInters(const ElemEdge& arc, Coord a, Coord b) {
  // The distance of a to the begin is weighed against that of b to the end, so the order of the
  // arguments matters. Distances 3 and 1 put b first; equal ones keep a first.
  if (Dist(a, arc.begPt) <= Dist(b, arc.endPt)) return LineSeg{a, b};
  return LineSeg{b, a};
}

bool IsInPolyEdgeBox(Coord pt, LineSeg seg, uint8_t kind) {
  switch (kind) {
    case 11: case 12: case 15: case 16: case 18: case 22: case 23: case 33: case 47: case 55: case 56: break;
    default: return true;
  }
  Box box;
  LineSegBox(&seg, &box);
  // The box is parallel to the axes and says nothing about distance from a slanting segment; the
  // points passed by CalcAdjustPoint already lie on the segment's line.
  return CoordInBoxTol(&pt, &box, kCutRefsEps);
}

bool CalcAdjustPoint(LineSeg elem, bool elemIsArc, const ElemEdge& elemEdge, LineSeg ref, bool refIsArc,
                     const ElemEdge& refEdge, uint8_t limitKind, LineSeg* out2) {
  if (!elemIsArc && !refIsArc) {
    Coord x;
    if (!LineLineInters(&elem, &ref, &x)) return false;
    *out2 = LineSeg{x, x};
    return true;
  }
  LineSeg two;
  if (elemIsArc && refIsArc) {
    const Circle c1{elemEdge.centre, Dist(elemEdge.centre, elem.beg)};
    const Circle c2{refEdge.centre, Dist(refEdge.centre, ref.beg)};
    if (!CircleCircleInters(&c1, &c2, &two)) return false;
  } else if (elemIsArc) {
    const Circle c{elemEdge.centre, Dist(elemEdge.centre, elem.beg)};
    if (!LineCircleInters(&c, &ref, &two)) return false;
  } else {
    const Circle c{refEdge.centre, Dist(refEdge.centre, ref.beg)};
    if (!LineCircleInters(&c, &elem, &two)) return false;
    const bool in1 = IsInPolyEdgeBox(two.beg, elem, limitKind), in2 = IsInPolyEdgeBox(two.end, elem, limitKind);
    // For an edge from (0,0) to (10,0) with meetings at x = 4 and x = 14, kind 22 puts 4 first,
    // the only one in the box. Kind 1 has no box limit, so both pass and 14 comes first as the
    // farther one.
    if (in1 != in2) {
      *out2 = in1 ? two : LineSeg{two.end, two.beg};
      return true;
    }
    // Neither (or both) within the edge: the one farther along the edge's direction.
    const Coord d = Sub(elem.end, elem.beg);
    *out2 = DotVect(Sub(two.beg, elem.beg), d) >= DotVect(Sub(two.end, elem.beg), d) ? two : LineSeg{two.end, two.beg};
    return true;
  }
  if (!refIsArc) {
    // An arc edge against a straight reference: no reference arc to lie on.
    *out2 = PickNearArcInters(elemEdge, two.beg, two.end);
    return true;
  }
  // Only two arcs get here. The extent of the reference arc decides first; the element's own ends
  // matter only when both points or neither lie on it.
  const bool on1 = IsCoordOnArc(&refEdge, &two.beg), on2 = IsCoordOnArc(&refEdge, &two.end);
  if (on1 != on2) {
    *out2 = on1 ? two : LineSeg{two.end, two.beg};
    return true;
  }
  *out2 = PickNearArcInters(elemEdge, two.beg, two.end);
  return true;
}

bool SplineRefInters(const CutRef& ref, int32_t splineBlock, Coord* pt, double* param, uint8_t* keepFirst) {
  const BezierData sel(splineBlock);
  if (!sel.ok()) return false;
  std::vector<double> params;
  if (ref.kind == kCutRefCircle) {
    const Circle c{ref.geom.beg, ref.value};
    params = SplineParams([&](double** h) { return SplineCircleInters(sel.P(), sel.D(), sel.closed(), &c, h); });
  } else if (ref.kind == kCutRefArc) {
    const Circle c{ref.geom.beg, ref.value};
    const ElemEdge e = RefArcEdge(ref);
    params = SplineParams([&](double** h) { return SplineArcInters(sel.P(), sel.D(), sel.closed(), &c, &e, h); });
  } else if (ref.kind == kCutRefSpline) {
    const BezierData r(ref.spline);
    if (!r.ok()) return false;
    params = SplineParams([&](double** h) {
      return SplineSplineInters(sel.P(), sel.D(), sel.closed(), r.P(), r.D(), r.closed(), h);
    });
  } else {
    params = SplineParams([&](double** h) { return SplineLineSegInters(sel.P(), sel.D(), sel.closed(), &ref.geom, h); });
  }
  // Usable parameters lie strictly inside the spline: a cut at an end would leave an empty piece.
  const int32_t segs = sel.closed() ? sel.Count() : sel.Count() - 1;
  double best = 1e25, bestT = 0.0;
  Coord bestPt{};
  for (double t : params) {
    // Written as a negated range test, so a parameter that is not a number is skipped too.
    if (!(t >= kCutRefsEps && t <= segs - kCutRefsEps)) continue;
    const Coord at = sel.At(t);
    const double d = Dist(at, ref.side);
    if (d < best) {
      best = d;
      bestT = t;
      bestPt = at;
    }
  }
  if (!(best < 1e25)) return false;
  Coord n;
  if (IsCurvedRef(ref)) {
    n = Sub(ref.geom.beg, bestPt);
  } else if (ref.kind == kCutRefSpline) {
    // The parameter found belongs to the selected spline, not to the reference, so the reference's
    // normal has to be looked up by position.
    if (!SplineRefNormalAt(ref, bestPt, &n)) return false;
  } else {
    n = Perp(Sub(ref.geom.end, ref.geom.beg));
  }
  if (!IsOnRefSide(ref, ref.side)) n = Coord{-n.x, -n.y};
  *pt = bestPt;
  *param = bestT;
  *keepFirst = DotVect(sel.TangentAt(bestT), n) < 0.0 ? 1 : 0;
  return true;
}
