/*
 * Carries out a click that relates the selected elements to whatever lies under the cursor.
 * DoCommandClick snaps the point to an element and chooses the edit from the current tool, the
 * kind of the last selected element and the kind that was clicked: hotspots, trimming to roofs, a
 * roof height, dimension edits or adjusting to an edge. The hotspot edits reduce elements to Edge
 * values or spline parameters, and their points reach the drawing through PlaceHotspot. The edits
 * that replace records first copy what they need from the selection, because the records change
 * while they work. A full memory is reported through the shared flag, which the loops test in
 * order to stop.
 */
#include "edit/command_click.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/sounds.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "dialogs/elevate_sel_dlg.h"
#include "edit/cut_refs.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "edit/trim_command.h"
#include "edit/trim_to_roofs.h"
#include "edit/wall_ends.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/spline_intersections.h"
#include "geom/splines.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/window_redraw.h"
#include "platform/toolbox/memory.h"
#include "tools/cursor_snap.h"
#include "tools/hotspot_tool.h"
#include "tools/roof_sides.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

constexpr int16_t kInterStep = 1029;
constexpr int16_t kFootStep = 1030;
constexpr int16_t kRoofTrimStep = 1036;
constexpr int16_t kAdjustClickStep = 1038;
constexpr int16_t kRoofHeightStep = 511;
constexpr int16_t kHotTool = 24;
constexpr int16_t kArrowToolKinds = 1;  // the selection tool: every kind
constexpr int16_t kWallToolCode = 3;
constexpr int16_t kLineToolCode = 21;
constexpr double kCommandClickEps = 0.0001;
// Roof slopes are stored in degrees while atan gives radians.
constexpr double kDegPerRad = 57.29577951308232;

bool In(int k, std::initializer_list<int> kinds) {
  for (int m : kinds) {
    if (m == k) return true;
  }
  return false;
}

// Decides only whether a click counts as one on an edge. Which points are then found depends on
// the narrower groups below, with kinds 9, 28 and 30 handled separately.
bool IsEdgeKind(int k) { return In(k, {2, 6, 9, 12, 14, 16, 18, 19, 20, 21, 23, 24, 26, 28, 30}); }
// The kinds whose edges count within their own extent; see IsOnPolyArcEdge.
bool IsPolyEdgeKind(int k) { return In(k, {11, 12, 15, 16, 17, 18, 22, 23, 47}); }
bool IsWallKind(int k) { return In(k, {1, 2, 3}); }
bool IsWall2Kind(int k) { return In(k, {21, 55, 56}); }
bool IsNewRoofKind(int k) { return In(k, {15, 16, 17}); }
// The straight and curved edge kinds a selected element is cut with.
bool IsCutEdgeKind(int k) { return In(k, {2, 6, 12, 14, 16, 18, 20, 21, 23, 26, 37}); }
bool IsArcOrCircleKind(int k) { return In(k, {27, 28, 29, 30}); }
bool IsSplineKind(int k) { return k == 9 || k == 44; }

// Packs the kind into the lower 16 bits and the part into the upper ones, the form GetElemEdge
// takes: kind 16 with part 3 gives 196624.
int32_t EdgeCode(const SelItem& item) {
  return static_cast<int32_t>(item.kind) | (static_cast<int32_t>(static_cast<uint16_t>(item.part)) << 16);
}

// The entry names a live record of its table.
bool LiveItem(const SelItem& item) {
  const ElemTypeCode type = KindToTypeCode(item.kind);
  // The range is tested before the record is fetched, so an entry with no table or an outdated
  // index gives false.
  if (type == 0 || item.index < 1 || item.index > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* head = GetElemRec(type, item.index);
  return head != nullptr && head->state > 0;
}

// Copies the record out, so it can be used after the table changes. The caller must have tested
// the index, and T must be the layout of that type.
template <class T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// ---- Hotspot placement ----

// Opens the hotspot edit's step; false (nothing opened) when the hotspot layer is refused.
bool OpenHotStep(int16_t name) {
  // The layer is tested before the step is opened, so a refusal leaves no empty step. A caller
  // that gets true has to close the step under the same name.
  if (!CheckToolLayer(HotToolSets().layer, kHotTool)) return false;
  BegUndoStep(name);
  return true;
}

void PlaceHotspot(Coord pt) {
  // Drops points that are not finite, as an intersection of nearly parallel lines may give, and
  // adds nothing more once memory is full.
  if (MemFullFlag() != 0 || !std::isfinite(pt.x) || !std::isfinite(pt.y)) return;
  NewHotAtPt(pt);
}

// One edge of an element: the segment and, for an arc, its ElemEdge.
struct Edge {
  // For an arc, seg still holds the end points; CircleOf takes the radius from seg.beg.
  LineSeg seg{};
  bool arc = false;
  ElemEdge e{};
};

Circle CircleOf(const Edge& edge) {
  // The radius is the distance from the centre to seg.beg and not e.radius, so an Edge filled by
  // hand needs a seg.beg that lies on its circle.
  return Circle{edge.e.centre, DistCoord(&edge.e.centre, &edge.seg.beg)};
}

// Every edge of an element, in order (a wall or Wall2 its reference line, a polygon each of its
// edges).
std::vector<Edge> ElemEdges(const SelItem& item) {
  std::vector<Edge> out;
  if (!LiveItem(item)) return out;
  const int32_t code = EdgeCode(item);
  int32_t pos = 1;
  // pos tells the two cases apart: a polygon moves it on with each edge read, another element
  // leaves it alone and is finished after one round. The limit only keeps the loop from running
  // without end.
  for (int32_t guard = 0; guard < 1000000; ++guard) {
    Edge edge;
    uint8_t isArc = 0;
    const int32_t before = pos;
    const bool more = GetElemEdge(true, &edge.seg, code, item.index, &pos, &isArc, &edge.e);
    edge.arc = isArc != 0;
    // Polygon edges move pos on when they were read; other kinds give their one edge at once.
    const bool polygon = pos != before;
    if (polygon || guard == 0) {
      // A single edge counts when no more is reported; a polygon edge counts in either case, so
      // the last one is not lost.
      if (polygon || !more) out.push_back(edge);
    }
    if (!more || !polygon) break;
  }
  return out;
}

// The clicked edge of an element.
bool ClickedEdge(const SelItem& item, Edge* edge) {
  if (!LiveItem(item)) return false;
  uint8_t isArc = 0;
  // Reads the one edge named by the item's part, with no position to step on, unlike ElemEdges.
  GetElemEdge(false, &edge->seg, EdgeCode(item), item.index, nullptr, &isArc, &edge->e);
  edge->arc = isArc != 0;
  return true;
}

bool SameElem(const SelItem& a, const SelItem& b) {
  if (a.index != b.index || a.kind != b.kind) return false;
  // Two different edges of one kind 14 element may still be crossed with each other; only the same
  // edge is refused.
  if (a.kind == 14) return a.part == b.part;
  return In(a.kind, {1, 2, 3, 6, 20, 21, 25, 26, 37, 48, 49, 55, 56});
}

// The points where two edges meet: B counts as its whole line or circle, A's points must lie on its
// edge for the polygon edge kinds.
void HotspotsAtCrossings(const Edge& a, uint8_t aKind, const Edge& b, uint8_t bKind, bool limit) {
  Coord pts[2];
  int n = 0;
  // Two lines meet in one point at most; as soon as a circle takes part there can be two.
  if (!a.arc && !b.arc) {
    if (LineLineInters(&a.seg, &b.seg, &pts[0])) n = 1;
  } else if (a.arc != b.arc) {
    const Edge& line = a.arc ? b : a;
    const Edge& arc = a.arc ? a : b;
    const Circle c = CircleOf(arc);
    LineSeg two{};
    if (LineCircleInters(&c, &line.seg, &two)) pts[0] = two.beg, pts[1] = two.end, n = 2;
  } else {
    const Circle c1 = CircleOf(a), c2 = CircleOf(b);
    LineSeg two{};
    if (CircleCircleInters(&c1, &c2, &two)) pts[0] = two.beg, pts[1] = two.end, n = 2;
  }
  for (int i = 0; i < n; ++i) {
    // A tangent gives the same point twice; only the first is used.
    if (n == 2 && i == 1 && EqualCoord(&pts[0], &pts[1])) break;
    if (limit) {
      // An extent test limits only polygon edge kinds: for any other kind IsOnPolyArcEdge accepts
      // the point.
      if (a.arc ? !IsOnPolyArcEdge(a.e, aKind, pts[i]) : !IsInPolyEdgeBox(pts[i], a.seg, aKind)) continue;
    }
    // A clicked polygon edge counts within its extent too; a clicked wall or line as its whole line.
    if (b.arc ? !IsOnPolyArcEdge(b.e, bKind, pts[i]) : !IsInPolyEdgeBox(pts[i], b.seg, bKind)) continue;
    PlaceHotspot(pts[i]);
  }
}

// The points and directions of a spline's BEZI block, disposed with the reader.
struct SplineData {
  tb::Handle points = nullptr;
  tb::Handle dirs = nullptr;
  bool closed = false;
  bool ok = false;
  explicit SplineData(int32_t spline) {
    if (spline < 1 || spline > GetElemCount(kSplineType, nullptr, false)) return;
    const Spline rec = ReadRec<Spline>(kSplineType, spline);
    if (rec.head.state <= 0 || rec.bezier < 1) return;
    closed = rec.bytes104[0] != 0;
    // If only one of the two handles was delivered, ok stays false and the destructor still
    // disposes what came.
    if (!GetBezierMemo(rec.bezier, &points, &dirs) || points == nullptr || dirs == nullptr) return;
    // A curve needs at least two points; users have to test ok before they call P or D.
    ok = GetSplinePointCount(P(), D()) >= 2;
  }
  ~SplineData() {
    DisposeHdl(points);
    DisposeHdl(dirs);
  }
  // The object owns its handles; a copy would dispose them a second time.
  SplineData(const SplineData&) = delete;
  SplineData& operator=(const SplineData&) = delete;
  Coord** P() const { return reinterpret_cast<Coord**>(points); }
  SplineDir** D() const { return reinterpret_cast<SplineDir**>(dirs); }
};

// Runs a search that fills a handle of doubles, then places a hotspot at each parameter's point
// that passes keep.
template <class Search, class Keep>
void HotspotsAtParams(const SplineData& s, Search&& search, Keep&& keep) {
  // The handle starts empty and is left to the search to fill.
  double** params = reinterpret_cast<double**>(tb::NewHandle(0));
  if (params == nullptr) {
    SetMemFullFlag();
    return;
  }
  const int32_t n = search(params);
  // The loop is bounded by the handle's real size as well as by the count returned, so a block
  // that could not grow is not read past its end.
  const int32_t have = static_cast<int32_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(params)) / sizeof(double));
  for (int32_t i = 0; i < n && i < have; ++i) {
    Coord at{};
    // The parameter is fetched through the handle each time round, since placing a hotspot adds a
    // record and the block may have moved meanwhile.
    EvalSplineCoord(s.P(), s.D(), &at, (*params)[i]);
    if (keep(at)) PlaceHotspot(at);
  }
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(params));
}

// ---- Selection helpers ----

void ForEachSel(void (*fn)(const SelItem&, const void*), const void* ctx) {
  // The count is taken once, so hotspots added by fn do not lengthen the walk. fn is a plain
  // function pointer: what it needs has to come through ctx, because a lambda with captures would
  // not convert.
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n && MemFullFlag() == 0; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || item.kind == 0) continue;
    fn(item, ctx);
  }
}

bool SnapAbove2(SnapResult code) { return code > 2; }

}  // namespace

bool IsOnPolyArcEdge(const ElemEdge& arc, uint8_t kind, Coord pt) {
  // Arcs, circles and curved walls count as whole circles here; only polygon edges are held to
  // their own arc.
  if (!IsPolyEdgeKind(kind)) return true;
  return IsCoordOnArc(&arc, &pt);
}

bool AnyWallSelected() {
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (GetSelItem(pos, &item) && (IsWallKind(item.kind) || IsWall2Kind(item.kind))) return true;
  }
  return false;
}

bool AnyLineSelected() {
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (GetSelItem(pos, &item) && (item.kind == 25 || item.kind == 26)) return true;
  }
  return false;
}

// ---- Intersections ----

void AddEdgeInterHotspots(const SelItem& a, const SelItem& b) {
  // Every edge of a is crossed with the one clicked edge of b, so a selected polygon can give
  // several points.
  if (SameElem(a, b)) return;
  Edge clicked;
  if (!ClickedEdge(b, &clicked)) return;
  for (const Edge& edge : ElemEdges(a)) {
    if (MemFullFlag() != 0) return;
    HotspotsAtCrossings(edge, a.kind, clicked, b.kind, true);
  }
}

// limit also tells which of the two was clicked. When true, elem is the selected element and all
// its edges are tried; when false, elem was clicked and only its clicked edge counts.
void AddArcInterHotspots(const SelItem& elem, const SelItem& arc, bool limit) {
  if (!LiveItem(arc)) return;
  const Arc rec = ReadRec<Arc>(KindToTypeCode(arc.kind), arc.index);
  Edge circle;
  circle.arc = true;
  circle.e.centre = rec.centre;
  const bool isCircle = arc.kind == 29 || arc.kind == 30;
  // A circle's size comes from its stored radius, whose sign is dropped; an arc's from the
  // distance between its centre and its begin.
  const double r = isCircle ? std::fabs(rec.radius) : DistCoord(&rec.centre, &rec.beg);
  // Puts a point on the circle for CircleOf to measure from: centre (2,3) with radius 5 gives
  // (7,3). Both ends are the same, and kind 0 in the calls below is no polygon kind, so the whole
  // circle counts.
  circle.seg.beg = Coord{rec.centre.x + r, rec.centre.y};
  circle.seg.end = circle.seg.beg;
  if (limit) {
    for (const Edge& edge : ElemEdges(elem)) {
      if (MemFullFlag() != 0) return;
      HotspotsAtCrossings(edge, elem.kind, circle, 0, true);
    }
    return;
  }
  // The clicked element gives its clicked edge, a polygon edge within its extent; the selected arc
  // counts as its whole circle.
  Edge clicked;
  if (ClickedEdge(elem, &clicked)) HotspotsAtCrossings(clicked, elem.kind, circle, 0, true);
}

void AddArcArcHotspots(const SelItem& a, const SelItem& b) {
  const bool aCircle = a.kind == 29 || a.kind == 30, bCircle = b.kind == 29 || b.kind == 30;
  // Arcs and circles are indexed separately, so equal indexes mean the same element only when both
  // are of the same sort: arc 4 and circle 4 are still crossed.
  if (a.index == b.index && aCircle == bCircle) return;
  if (!LiveItem(a) || !LiveItem(b)) return;
  const Arc ra = ReadRec<Arc>(KindToTypeCode(a.kind), a.index);
  const Arc rb = ReadRec<Arc>(KindToTypeCode(b.kind), b.index);
  const Circle c1{ra.centre, aCircle ? std::fabs(ra.radius) : DistCoord(&ra.centre, &ra.beg)};
  const Circle c2{rb.centre, bCircle ? std::fabs(rb.radius) : DistCoord(&rb.centre, &rb.beg)};
  LineSeg two{};
  if (!CircleCircleInters(&c1, &c2, &two)) return;
  PlaceHotspot(two.beg);
  // Circles that touch give one hotspot, not two at the same place.
  if (!EqualCoord(&two.beg, &two.end)) PlaceHotspot(two.end);
}

// Gives curve parameters, not points, and at most max of them. A result of 0 stands for no
// crossing as well as for a missing spline, a null array or a handle that could not be made.
int32_t SplineSegInters(int32_t spline, LineSeg seg, double* params, int32_t max) {
  SplineData s(spline);
  if (!s.ok || params == nullptr || max <= 0) return 0;
  double** found = reinterpret_cast<double**>(tb::NewHandle(0));
  if (found == nullptr) return 0;
  const int32_t n = SplineLineInters(s.P(), s.D(), s.closed, &seg, found);
  const int32_t have = static_cast<int32_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(found)) / sizeof(double));
  int32_t out = 0;
  for (int32_t i = 0; i < n && i < have && out < max; ++i) params[out++] = (*found)[i];
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(found));
  return out;
}

void AddSplineEdgeHotspots(const SelItem& spline, const SelItem& elem, bool limit) {
  SplineData s(spline.index);
  if (!s.ok) return;
  std::vector<Edge> edges;
  // With limit the element is a selected one and all its edges are tried; without it the element
  // was clicked and gives just that edge.
  if (limit) {
    edges = ElemEdges(elem);
  } else {
    Edge clicked;
    if (ClickedEdge(elem, &clicked)) edges.push_back(clicked);
  }
  for (const Edge& edge : edges) {
    if (MemFullFlag() != 0) return;
    // Polygon edges count within their extent, the selected ones and a clicked one alike.
    auto keep = [&](Coord at) {
      return edge.arc ? IsOnPolyArcEdge(edge.e, elem.kind, at) : IsInPolyEdgeBox(at, edge.seg, elem.kind);
    };
    if (edge.arc) {
      const Circle c = CircleOf(edge);
      HotspotsAtParams(s, [&](double** p) { return SplineCircleInters(s.P(), s.D(), s.closed, &c, p); }, keep);
    } else {
      HotspotsAtParams(s, [&](double** p) { return SplineLineInters(s.P(), s.D(), s.closed, &edge.seg, p); }, keep);
    }
  }
}

void AddSplineArcHotspots(const SelItem& spline, const SelItem& arc) {
  SplineData s(spline.index);
  if (!s.ok || !LiveItem(arc)) return;
  const Arc rec = ReadRec<Arc>(KindToTypeCode(arc.kind), arc.index);
  const bool isCircle = arc.kind == 29 || arc.kind == 30;
  const Circle c{rec.centre, isCircle ? std::fabs(rec.radius) : DistCoord(&rec.centre, &rec.beg)};
  // The search takes the whole circle and nothing is filtered afterwards, so points beyond the
  // ends of an arc are placed too.
  HotspotsAtParams(s, [&](double** p) { return SplineCircleInters(s.P(), s.D(), s.closed, &c, p); },
                   [](Coord) { return true; });
}

void AddSplineSplineHotspots(const SelItem& a, const SelItem& b) {
  // A spline is not crossed with itself.
  if (a.index == b.index) return;
  SplineData s1(a.index), s2(b.index);
  if (!s1.ok || !s2.ok) return;
  HotspotsAtParams(
      s1, [&](double** p) { return SplineSplineInters(s1.P(), s1.D(), s1.closed, s2.P(), s2.D(), s2.closed, p); },
      [](Coord) { return true; });
}

void AddInterHotspots(const SelItem& hit) {
  if (!OpenHotStep(kInterStep)) return;
  struct Ctx {
    SelItem hit;
  } ctx{hit};
  // Three groups of selected kinds meet three groups of clicked kinds: straight and curved edges,
  // the spline, and arc or circle. The helpers expect their arguments in a fixed order, so
  // selected and clicked element change places from branch to branch. Pairs outside these groups
  // add nothing.
  ForEachSel(
      [](const SelItem& item, const void* p) {
        const SelItem& h = static_cast<const Ctx*>(p)->hit;
        if (!LiveItem(item)) return;
        const bool withEdges = In(item.kind, {1, 2, 3, 6, 11, 12, 14, 15, 16, 17, 18, 20, 21, 22, 23, 25, 26, 37,
                                              47, 48, 49, 55, 56});
        if (withEdges) {
          if (IsCutEdgeKind(h.kind)) AddEdgeInterHotspots(item, h);
          else if (h.kind == 9) AddSplineEdgeHotspots(h, item, true);
          else if (h.kind == 28 || h.kind == 30) AddArcInterHotspots(item, h, true);
        } else if (IsSplineKind(item.kind)) {
          if (IsCutEdgeKind(h.kind)) AddSplineEdgeHotspots(item, h, false);
          else if (h.kind == 9) AddSplineSplineHotspots(item, h);
          else if (h.kind == 28 || h.kind == 30) AddSplineArcHotspots(item, h);
        } else if (IsArcOrCircleKind(item.kind)) {
          if (IsCutEdgeKind(h.kind)) AddArcInterHotspots(h, item, false);
          else if (h.kind == 9) AddSplineArcHotspots(h, item);
          else if (h.kind == 28 || h.kind == 30) AddArcArcHotspots(item, h);
        }
      },
      &ctx);
  EndUndoStep(kInterStep);
}

// ---- Feet, offsets and midpoints ----

void AddFootHotspots(Coord pt) {
  if (!OpenHotStep(kFootStep)) return;
  ForEachSel(
      [](const SelItem& item, const void* p) {
        const Coord P = *static_cast<const Coord*>(p);
        if (!LiveItem(item)) return;
        const int k = item.kind;
        if (IsArcOrCircleKind(k)) {
          const Arc rec = ReadRec<Arc>(KindToTypeCode(item.kind), item.index);
          const bool isCircle = k == 29 || k == 30;
          const Circle own{rec.centre, isCircle ? std::fabs(rec.radius) : DistCoord(&rec.centre, &rec.beg)};
          // The circle over the line from P to the centre meets the element's circle where the
          // radius is perpendicular to the line from P, that is at the tangent points. For P
          // (5,0), centre (0,0) and radius 3 they are (1.8,2.4) and (1.8,-2.4). With P inside the
          // circle there are none.
          const Coord mid{(P.x + rec.centre.x) / 2, (P.y + rec.centre.y) / 2};
          const Circle thales{mid, DistCoord(&P, &rec.centre) / 2};
          LineSeg two{};
          if (CircleCircleInters(&thales, &own, &two)) {
            PlaceHotspot(two.beg);
            if (!EqualCoord(&two.beg, &two.end)) PlaceHotspot(two.end);
          }
          return;
        }
        // The kinds listed here get no foot; what passes is read edge by edge below.
        if (In(k, {0, 4, 5, 7, 8, 9, 10, 13, 17, 19, 24, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                   50, 51, 52, 53, 54}) ||
            k >= 57) {
          return;
        }
        for (const Edge& edge : ElemEdges(item)) {
          if (MemFullFlag() != 0) return;
          if (edge.arc) {
            const Circle c = CircleOf(edge);
            // A curved edge of a wall or polygon gets true feet, unlike the arcs above: the line
            // through P and the centre meets the circle at the nearest and the farthest point. P
            // at the centre gives no direction, and the edge is passed over.
            const LineSeg through{P, edge.e.centre};
            LineSeg two{};
            if (EqualCoord(&P, &edge.e.centre) || !LineCircleInters(&c, &through, &two)) continue;
            if (IsOnPolyArcEdge(edge.e, item.kind, two.beg)) PlaceHotspot(two.beg);
            if (IsOnPolyArcEdge(edge.e, item.kind, two.end)) PlaceHotspot(two.end);
          } else {
            Coord foot{};
            ProjToLine(&foot, P, edge.seg.beg, edge.seg.end);
            // The foot may fall outside a polygon edge; it is then left out.
            if (IsInPolyEdgeBox(foot, edge.seg, item.kind)) PlaceHotspot(foot);
          }
        }
      },
      &pt);
  EndUndoStep(kFootStep);
  UpdPlanWindow();
}

void AddOffsetHotspots(const SelItem& hit) {
  Edge clicked;
  // The edge is read before the step is opened, so a click that gives none leaves nothing in the
  // undo log.
  if (!ClickedEdge(hit, &clicked)) return;
  if (!OpenHotStep(kFootStep)) return;
  ForEachSel(
      [](const SelItem& item, const void* p) {
        const Edge& e = *static_cast<const Edge*>(p);
        if (item.kind != 32 || !LiveItem(item)) return;
        const Coord h = ReadRec<Hot>(kHotType, item.index).pt;
        const Coord b = e.seg.beg, end = e.seg.end;
        // Carries the edge over to the selected hotspot, once with each of its ends lying there.
        // For an edge from (0,0) to (4,0) and a hotspot at (1,2) the new points are (-3,2) and
        // (5,2), each one edge length away.
        PlaceHotspot(Coord{b.x + (h.x - end.x), b.y + (h.y - end.y)});
        PlaceHotspot(Coord{end.x + (h.x - b.x), end.y + (h.y - b.y)});
      },
      &clicked);
  EndUndoStep(kFootStep);
}

void AddMidHotspots(Coord pt) {
  if (!OpenHotStep(kFootStep)) return;
  ForEachSel(
      [](const SelItem& item, const void* p) {
        const Coord P = *static_cast<const Coord*>(p);
        if (item.kind != 32 || !LiveItem(item)) return;
        const Coord h = ReadRec<Hot>(kHotType, item.index).pt;
        // Halfway between hotspot and click: (2,0) and (6,4) give (4,2).
        PlaceHotspot(Coord{(h.x + P.x) / 2, (h.y + P.y) / 2});
      },
      &pt);
  EndUndoStep(kFootStep);
}

// ---- Roofs ----

namespace {

// Marks the openings of the selected walls and Wall2s so that they follow their walls' copies.
void MarkSelOpenings() {
  // Works from the selected flags of the walls, so callers have to set those first.
  SelOpeningsOfSelWalls(GetElemCount(kWallType, nullptr, false));
  SelOpeningsOfSelWall2s(GetElemCount(kWall2Type, nullptr, false));
}

void ClearRoofFlags() {
  const int32_t n = GetElemCount(kNewRoofType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) SetElemSelFlag(kNewRoofType, i, false);
}

void TrimOne(const SelItem& item, bool keepBelow) {
  const int32_t i = item.index;
  // Exactly one of the three indexes is given, and the others are 0. No roof is passed along: the
  // roofs to trim to are marked beforehand by their selected flags.
  if (IsWallKind(item.kind)) TrimElemToRoofs(i, 0, 0, false, keepBelow);
  else if (IsWall2Kind(item.kind)) TrimElemToRoofs(0, i, 0, false, keepBelow);
  else if (item.kind == 52) TrimElemToRoofs(0, 0, i, false, keepBelow);
}

}  // namespace

void TrimClickedToRoofs(const SelItem& hit, bool shift) {
  if (!LiveItem(hit) || CheckSelEditRight(hit, 2, false) != 0) return;
  BegUndoStep(kRoofTrimStep);
  if (MemFullFlag() != 0) {
    EndUndoStep(kRoofTrimStep);
    return;
  }
  // The clicked element is flagged because it need not be part of the selection; its openings are
  // found through that flag on the next line.
  SetElemSelFlag(KindToTypeCode(hit.kind), hit.index, true);
  MarkSelOpenings();
  const int32_t roofs = GetElemCount(kNewRoofType, nullptr, false);
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    // Entries that are not roofs of the new kind, or whose index lies outside the table, are not
    // flagged.
    if (GetSelItem(pos, &item) && IsNewRoofKind(item.kind) && item.index >= 1 && item.index <= roofs) {
      SetElemSelFlag(kNewRoofType, item.index, true);
    }
  }
  // A plain click passes keepBelow as true; with shift it is false.
  TrimOne(hit, !shift);
  // The roofs served only as cutters. Their flags are cleared before the step ends, so that they
  // are not taken for changed elements.
  ClearRoofFlags();
  EndUndoStep(kRoofTrimStep);
  UpdPlanWindow();
}

void TrimSelToClickedRoof(const SelItem& hit, bool shift) {
  // Only a clicked roof of the new kind trims: any other element's index is no roof's.
  if (!IsNewRoofKind(hit.kind) || !LiveItem(hit)) return;
  BegUndoStep(kRoofTrimStep);
  if (MemFullFlag() != 0) {
    EndUndoStep(kRoofTrimStep);
    return;
  }
  const int32_t n = SelListCount();
  // Collected before the first trim, because trimming replaces records and the list may no longer
  // match them.
  std::vector<SelItem> targets;
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || !LiveItem(item)) continue;
    if (IsWallKind(item.kind) || IsWall2Kind(item.kind) || item.kind == 52) {
      SetElemSelFlag(KindToTypeCode(item.kind), item.index, true);
      targets.push_back(item);
    }
  }
  // Comes after all targets are flagged, so the openings of every wall are found in one go.
  MarkSelOpenings();
  SetElemSelFlag(kNewRoofType, hit.index, true);
  // Walls go first, then Wall2s, then kind 52, whatever their order in the selection; a full
  // memory stops the work before the next group.
  for (int pass = 0; pass < 3 && MemFullFlag() == 0; ++pass) {
    for (const SelItem& item : targets) {
      const bool wanted = pass == 0 ? IsWallKind(item.kind) : pass == 1 ? IsWall2Kind(item.kind) : item.kind == 52;
      if (wanted) TrimOne(item, !shift);
    }
  }
  ClearRoofFlags();
  EndUndoStep(kRoofTrimStep);
  UpdPlanWindow();
}

void FitRoofToPoint(NewRoof* roof, Coord pt, double h) {
  if (roof == nullptr) return;
  // Heights in the roof record count from its story level, while h is absolute: with a level of 3
  // and h of 5 it is 2.
  const double hRel = h - GetViewStoryLevel(roof->head.story);
  Coord foot{};
  ProjToLine(&foot, pt, roof->pivotBeg, roof->pivotEnd);
  const double d = DistCoord(&foot, &pt);
  const Coord dir{roof->pivotEnd.x - roof->pivotBeg.x, roof->pivotEnd.y - roof->pivotBeg.y};
  const Coord to{pt.x - roof->pivotBeg.x, pt.y - roof->pivotBeg.y};
  const bool sideBelow = roof->side < 1;
  const bool crossNotPositive = CrossVect(dir, to) <= 0.0;
  // s is 1 when the point lies on the side towards which the roof rises, and -1 on the other side.
  // With side below 1 that is the side where the cross product is not positive, otherwise the side
  // where it is positive.
  const double s = sideBelow != crossNotPositive ? -1.0 : 1.0;
  // The roof keeps its pivot line and turns about it. With a pivot height of 1, a relative height
  // of 2 and a distance of 1 the slope is 45 degrees, or -45 on the other side. On the pivot line
  // itself no slope can change the height, so the pivot height is set instead; this also avoids a
  // division by zero.
  if (d > kCommandClickEps) roof->slopeAngle = std::atan((hRel - roof->pivotHeight) / s / d) * kDegPerRad;
  else roof->pivotHeight = hRel;
}

void SetRoofHeightAtPoint(Coord pt) {
  // The indexes are gathered first, since each roof is replaced by a duplicate during the loop.
  std::vector<int32_t> roofs;
  const int32_t n = SelListCount();
  const int32_t count = GetElemCount(kNewRoofType, nullptr, false);
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (GetSelItem(pos, &item) && IsNewRoofKind(item.kind) && item.index >= 1 && item.index <= count) {
      roofs.push_back(item.index);
    }
  }
  BegUndoStep(kRoofHeightStep);
  for (int32_t ind : roofs) {
    if (MemFullFlag() != 0) break;
    if (ind > GetElemCount(kNewRoofType, nullptr, false)) continue;
    NewRoof roof = ReadRec<NewRoof>(kNewRoofType, ind);
    if (roof.head.state <= 0) continue;
    double z = 0;
    GetNewRoofElev(&roof, &z, pt.x, pt.y, nullptr);
    // The dialog starts from the present heights at the point, for example 3 and 3.3 for a
    // thickness of 0.3. Only the bottom is used afterwards; the thickness stays as it is.
    double bottom = z, top = z + roof.thick;
    // Cancelling leaves this roof alone and goes on with the next.
    if (!ElevateSelDlg(&bottom, &top)) continue;
    int32_t copy = 0;
    // The duplicate is made and tested before the old roof is touched, so a failure leaves that
    // roof whole.
    DupNewRoof(ind, &copy, false);
    if (MemFullFlag() != 0 || copy == 0) {
      SetMemFullFlag();
      break;
    }
    NewRoof fitted = ReadRec<NewRoof>(kNewRoofType, copy);
    FitRoofToPoint(&fitted, pt, bottom);
    // The extent depends on the slope and pivot just changed, so it is renewed before the record
    // is stored.
    UpdNewRoofExtent(&fitted);
    PutNewRoofRec(copy, &fitted);
    DrawElemAs(kNewRoofType, ind, true);
    SetElemSelFlag(kNewRoofType, ind, true);
    RmveNewRoof(ind);
    LogElemChange(kNewRoofChange, copy);
    // Links the old index to its replacement, once the old roof has been removed and the change
    // logged.
    MapElemIndex(kNewRoofType, ind, copy);
    DrawElemAs(kNewRoofType, copy, false);
  }
  EndUndoStep(kRoofHeightStep);
}

// ---- Adjusting to a clicked edge ----

namespace {

// Extends a wall, a Wall2 or a line (not split) so that its end nearer to X lies at X.
void ExtendTo(ElemTypeCode type, int32_t ind, Coord x) {
  int32_t copy = 0;
  if (type == kWallType) DupWall(ind, &copy, false);
  else if (type == kWall2Type) DupWall2(ind, &copy, false);
  else DupLine(ind, &copy, false);
  // Nothing has been drawn or removed yet, so on failure the original stays as it was.
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return;
  }
  DrawElemAs(type, ind, true);
  if (type == kWall2Type) {
    // Read before the record is removed: the choice of the moving end below still needs the old
    // end points.
    const Wall2 old = ReadRec<Wall2>(kWall2Type, ind);
    UnlinkWall2(ind);
    RmveWall2(ind);
    LogElemChange(kWall2Change, copy);
    // The nearer end moves; at equal distances it is the end, not the begin.
    const int16_t end = DistCoord(&old.endC, &x) > DistCoord(&old.begC, &x) ? 1 : 2;
    int16_t status = 0;
    // A tapered Wall2 keeps widening along its line.
    MoveWall2End(copy, end, x, false, false, true, true, &status);
    UpdWall2Links(copy, 1, 0);
    DrawElemAs(kWall2Type, copy, false);
    SetElemSelFlag(kWall2Type, ind, true);
    SelWall2Openings(ind);
  } else if (type == kWallType) {
    const Wall old = ReadRec<Wall>(kWallType, ind);
    // The end positions belong to the nodes, so they are read before the wall is unlinked from
    // them.
    const Coord b = NodePos(old.begNode), e = NodePos(old.endNode);
    UnlinkWall(ind);
    RmveWall(ind);
    LogElemChange(kWallChange, copy);
    const int16_t end = DistCoord(&e, &x) > DistCoord(&b, &x) ? 1 : 2;
    int16_t status = 0;
    MoveWallEnd(copy, end, x, false, false, true, &status);
    JoinWallNodes(copy, 1, false);
    DrawElemAs(kWallType, copy, false);
    SetElemSelFlag(kWallType, ind, true);
    SelWallOpenings(ind);
  } else {
    RmveLine(ind);
    LogElemChange(kLineChange, copy);
    Line r = ReadRec<Line>(kLineType, copy);
    // For a line from (0,0) to (10,0) and x (14,0) the end is 4 away and the begin 14, so the end
    // moves.
    if (DistCoord(&r.end, &x) > DistCoord(&r.beg, &x)) r.beg = x;
    else r.end = x;
    PutLineRec(copy, &r);
    DrawElemAs(kLineType, copy, false);
    SetElemSelFlag(kLineType, ind, true);
  }
}

}  // namespace

void AdjustSelToClick(const SelItem& hit, Coord pt) {
  if (!LiveItem(hit)) return;
  // The split log has to exist before the first split and is disposed only after the undo step is
  // closed; without it nothing is begun.
  if (!NewSplitLog()) return;
  BegUndoStep(kAdjustClickStep);
  // The reference: the clicked edge; an arc whole; a circle as an arc from its rightmost point round.
  Edge ref;
  if (hit.kind == 29 || hit.kind == 30) {
    const Arc c = ReadRec<Arc>(kCircType, hit.index);
    ref.arc = true;
    ref.e.centre = c.centre;
    ref.e.radius = std::fabs(c.radius);
    // Begin and end are the same point, so the reference runs once round the whole circle.
    ref.seg.beg = ref.seg.end = Coord{c.centre.x + std::fabs(c.radius), c.centre.y};
    ref.e.begPt = ref.e.endPt = ref.seg.beg;
  } else {
    ClickedEdge(hit, &ref);
  }
  const int32_t n = SelListCount();
  // Splitting and extending replace records, so the entries are copied before the first change.
  std::vector<SelItem> items;
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (GetSelItem(pos, &item)) items.push_back(item);
  }
  for (const SelItem& item : items) {
    if (MemFullFlag() != 0) break;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    if (type != kWallType && type != kWall2Type && type != kLineType) continue;
    if (!LiveItem(item) || CheckElemEditRight(type, item.index, 2, false) != 0 ||
        GetElemTopGroup(type, item.index) != 0) {
      continue;
    }
    // The clicked element may itself be selected and cannot be adjusted to itself. The type is
    // compared too, because a wall and a line can have the same index.
    if (item.index == hit.index && KindToTypeCode(hit.kind) == type) continue;
    Edge own;
    if (!ClickedEdge(item, &own)) continue;
    LineSeg two{};
    if (!CalcAdjustPoint(own.seg, own.arc, own.e, ref.seg, ref.arc, ref.e, hit.kind, &two)) continue;
    Coord x = two.beg;
    if ((own.arc || ref.arc) && !EqualCoord(&two.beg, &two.end)) {
      const bool secondOnRef = ref.arc ? IsCoordOnArc(&ref.e, &two.end) : IsWithinSeg(two.end, ref.seg, true);
      // With two crossings the first is the default; the second is taken only when it lies on the
      // reference and is nearer to the click, so the user chooses by where the click falls.
      if (secondOnRef && DistCoord(&two.end, &pt) < DistCoord(&two.beg, &pt)) x = two.end;
    }
    // The element already ends there: a split would leave a piece without length, and an extension
    // would change nothing.
    if (DistCoord(&x, &own.seg.beg) < kCommandClickEps || DistCoord(&x, &own.seg.end) < kCommandClickEps) continue;
    // A point on the element splits it, and a point beyond its ends extends it. For a line from 0
    // to 10, a crossing at 6 splits and one at 14 lengthens.
    const bool onElem = own.arc ? IsCoordOnArc(&own.e, &x) : IsWithinSeg(x, own.seg, false);
    if (onElem) {
      // A Wall2 cannot be split at a point yet: it is left as it is.
      if (type == kWallType) SplitWallAt(item.index, x, 1);
      else if (type == kLineType) SplitLineAt(item.index, x, 1);
    } else {
      ExtendTo(type, item.index, x);
    }
  }
  EndUndoStep(kAdjustClickStep);
  KillSplitLog();
}

// ---- The command ----

void DoCommandClick(Coord pt, bool shift) {
  // With nothing selected there is nothing to relate to the click, which then goes to the trim
  // command.
  if (GetLastSelInd() == 0) {
    DoTrimCmd(true, pt);
    return;
  }
  // Comes before the log's count and position are noted, so that the comparison at the end sees
  // only what this click changed.
  TrimUndoLog();
  const int32_t logBefore = CurUndoLog().count;
  const int32_t posBefore = CurUndoLog().position;
  // The element under the click, of any kind (the edits relate the selection to whatever was
  // clicked, whatever tool is current); a snap code above 2 (a crossing, a foot, a tangent point) is
  // no element.
  TypeSet kinds{};
  GetToolTypeSet(&kinds, kArrowToolKinds);
  tb::Point pix = CoordToPt(pt);
  Coord at = pt;
  SnapRef found{};
  SnapInputs().modelPtValid = true;
  const SnapResult code = SnapCursorPt(&pix, &at, nullptr, &kinds, &found, true, false);
  // The shared cursor hit is replaced only when an element was found.
  if (found.kind != 0) CursorHit() = SelItem{found.kind, found.flag, found.sub, found.index};
  SelItem hit = CursorHit();
  // Clears the kind in the local copy alone. Kind 0 belongs to none of the groups below, so the
  // click then counts as a bare point.
  if (SnapAbove2(code) || found.kind == 0) hit.kind = 0;

  SelItem last{};
  GetSelItem(GetLastSelInd(), &last);
  const int16_t tool = ToolCode();
  const int hk = hit.kind;
  const bool adjustHit = In(hk, {2, 21, 12, 14, 16, 23, 18, 6, 26, 20, 28, 30});
  // The tool is looked at before the last selected element: with the wall or line tool active and
  // such an element selected, a click on one of these edges adjusts and the choices below are not
  // reached.
  if (adjustHit && ((tool == kWallToolCode && AnyWallSelected()) || (tool == kLineToolCode && AnyLineSelected()))) {
    AdjustSelToClick(hit, pt);
  } else {
    // From here the last selected element decides which edit is meant, though most edits then work
    // on the whole selection.
    const int lk = last.kind;
    if (IsWallKind(lk) || IsWall2Kind(lk) || lk == 52) {
      if (IsNewRoofKind(hk)) TrimSelToClickedRoof(hit, shift);
      else if (hk == 52) AddFootHotspots(pt);  // a column is no roof: its feet as for any other element
      else if (IsEdgeKind(hk)) AddInterHotspots(hit);
      else AddFootHotspots(pt);
    } else if (IsNewRoofKind(lk)) {
      if (IsWallKind(hk) || IsWall2Kind(hk) || hk == 52) {
        TrimClickedToRoofs(hit, shift);
      } else if (hk == 16 && (SelListCount() > 1 || hit.index != last.index)) {
        // The clicked roof's edge is trimmed to the plane of the last selected roof.
        TrimRoofToRoof();
      } else if (IsEdgeKind(hk)) {
        // Also reached by a kind 16 edge of the only selected roof, which has no other roof to be
        // trimmed to.
        AddInterHotspots(hit);
      } else {
        // A click that hits neither a wall, a column nor an edge gives the selected roofs a height
        // at that point.
        SetRoofHeightAtPoint(pt);
      }
    } else if (lk == 20) {
      if (hk == 20) EditJoinDims();
      else if (IsEdgeKind(hk) && hk != 2) AddInterHotspots(hit);
      else EditAddDimPoint();
    } else if (lk == 32) {
      // These curved kinds do nothing here: a hotspot offset needs an edge with two end points to
      // carry over.
      if (In(hk, {9, 19, 28, 30})) {
      } else if (IsEdgeKind(hk)) {
        AddOffsetHotspots(hit);
      } else {
        AddMidHotspots(pt);
      }
    } else if (In(lk, {6, 9, 11, 12, 14, 18, 22, 23, 25, 26, 27, 28, 29, 30, 37, 44, 47, 48, 49})) {
      if (IsEdgeKind(hk)) AddInterHotspots(hit);
      else AddFootHotspots(pt);
    } else {
      AddFootHotspots(pt);
    }
  }
  // The sound tells that something was done. Both values are compared, because a step can move the
  // position in the log without changing its count.
  if (CurUndoLog().count != logBefore || CurUndoLog().position != posBefore) PlaySnd(0);
}
