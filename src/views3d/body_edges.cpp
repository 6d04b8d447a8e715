/*
 * Turns the edges of 3D bodies into lines, either drawn into the window's offscreen image or
 * handed to a callback with clipping, an offset and a pen filter. The body drawers set the access
 * ranges of the arrays they read, walk the edges of one body, drop the hidden ones and look up the
 * two ends. Wire edges come from the model's edge array, hidden-line results from edge and vertex
 * arrays of their own. The last part maps edge ends into wall coordinates, so that an edge lying
 * within an opening can go out under the opening's element id instead of the wall's.
 */
#include "views3d/body_edges.h"

#include <algorithm>
#include <cmath>

#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/user_break.h"
#include "geom/angles_arcs.h"
#include "geom/view_clipping.h"
#include "views3d/surface_hatch.h"
#include "views3d/view_xforms.h"
#include "platform/toolbox/gworld.h"
#include "windows/image_worlds.h"

namespace {

// Ends closer than this in x and in y make no line of the pass drawers.
constexpr double kEdgeNullLen = 0.00001;
// The same status bits are tested on model edges and on hidden-line edges.
constexpr uint16_t kEdgeHiddenBit = 0x0001;
constexpr uint16_t kEdgeSectionBit = 0x1000;
constexpr uint16_t kEdgeShadowBit = 0x2000;
constexpr uint16_t kUPgonSectionBit = 0x1000;
// This one sits in the pen word of a hidden-line edge and has to be masked off before the word is
// used as a pen number.
constexpr int16_t kHPenShadowBit = 0x2000;
constexpr double kFullTurn = 6.283185307179586;

// The view state's whole flag word (GetView3DFlags leaves out the low option bits).
uint16_t ViewFlags() {
  // Without a view state every option counts as off.
  const View3DState* v = CurView3DState();
  return v != nullptr ? v->flags : 0;
}
bool Pen1Flag() { return (ViewFlags() & kViewPen1Opt) != 0; }
bool SoftEdgesShown() { return (ViewFlags() & kViewSoftEdges) != 0; }

// The scope in which the window drawers draw into the offscreen image.
struct EdgeImageScope {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  bool locked = false;
  // The port and device are saved only after the lock has succeeded. On failure locked stays
  // false, so the destructor neither unlocks nor sets a port that was not saved.
  bool Lock() {
    if (LockImageWorld() != 0) return false;
    locked = true;
    tb::GetGWorld(&port, &device);
    SetImageWorldPort();
    return true;
  }
  ~EdgeImageScope() {
    if (!locked) return;
    UnlockImageWorld();
    tb::SetGWorld(port, device);
  }
};

// The projected vertex (absolute index of the current arrays) of a body; false outside the arrays.
bool ProjectedVert(const m3d::UBodyRec& u, int32_t vert, double* x, double* y) {
  // vert is the model's vertex index; the body's offset moves it into the projected array, which
  // counts from 1. With vertOffset 100, vertex 5 is read at 105.
  const int32_t i = u.vertOffset + vert;
  if (i < 1 || i > m3d::GetUVertNum()) return false;
  m3d::UVertRec* p = nullptr;
  m3d::GetUVert(&p, i);
  *x = p->x;
  *y = p->y;
  return true;
}

// The vertex index of an edge end, checked against the body's vertex range.
bool EdgeVert(const ModelBody& b, int32_t rel, int32_t* abs) {
  // Edge ends count from 0 within their body. For a body with vertices 11 to 18, rel 7 gives 18
  // and rel 8 is refused.
  if (rel < 0 || rel > b.vertLast - b.vertFirst) return false;
  *abs = b.vertFirst + rel;
  return true;
}

int16_t UEdgeWord(const m3d::UBodyRec& u, int32_t edge) {
  const int32_t i = u.edgeOffset + edge;
  // An edge outside the array gives 0, which the callers treat as an ordinary edge, not as a soft
  // hidden one.
  if (i < 1 || i > m3d::GetUEdgeNum()) return 0;
  int16_t* w = nullptr;
  m3d::GetUEdge(&w, i);
  return *w;
}

// The section rule: an edge of a section-marked polygon that faces the eye is not drawn.
bool SectionFaceOf(const ModelBody& b, const m3d::UBodyRec& u, int32_t pgonRel) {
  if (pgonRel < 0 || pgonRel > b.pgonLast - b.pgonFirst) return false;
  const int32_t i = u.pgonOffset + b.pgonFirst + pgonRel;
  if (i < 1 || i > m3d::GetUPgonNum()) return false;
  m3d::UPgonRec* p = nullptr;
  m3d::GetUPgon(&p, i);
  // view[2] within 0.00001 of 1 is taken as facing the eye; a section polygon seen at a slant
  // keeps its edges.
  return (p->status & kUPgonSectionBit) != 0 && 1.0 - p->view[2] < kEdgeNullLen;
}

bool SectionSkips(const ModelBody& b, const m3d::UBodyRec& u, const ModelEdge& e) {
  // The edge's own bit is tested first, so that the polygons are read only for section edges. One
  // matching neighbour of the two is enough.
  if ((e.status & kEdgeSectionBit) == 0) return false;
  return SectionFaceOf(b, u, e.pgon1) || SectionFaceOf(b, u, e.pgon2);
}

bool CurvedWallType(int16_t type) {
  // The division drops the last two digits: 3412 gives 34 and counts as curved, 3500 gives 35 and
  // does not.
  const int16_t k = static_cast<int16_t>(type / 100);
  return k == 33 || k == 34 || k == 36;
}

// Clips, skips null segments and hands the line on; false when the callback asked to stop.
bool OutputSeg(double x1, double y1, double x2, double y2, const Box* clipBox, double xOff, double yOff,
               View3DLineProc lineProc, void* ctx) {
  // Both differences must be small: a vertical line has no width but still passes. A skipped line
  // returns true, because only the callback may end the pass.
  if (std::fabs(x2 - x1) <= kEdgeNullLen && std::fabs(y2 - y1) <= kEdgeNullLen) return true;
  // Clipping comes before the offset, so clipBox is in the unshifted coordinates of the
  // projection. A true result means that nothing of the line is left.
  if (clipBox != nullptr && ClipSegToBox(clipBox, &x1, &y1, &x2, &y2)) return true;
  if (lineProc == nullptr) return true;
  // A negative answer from the callback is its request to stop.
  return lineProc(ctx, OutLineRec(), x1 + xOff, y1 + yOff, x2 + xOff, y2 + yOff) >= 0;
}

// The openings of a wall body for the pass drawers: loaded when asked for and the body is a wall.
struct WallOpenings {
  Coord3D origin{}, dir{};
  std::vector<OpeningRange> ranges;
  bool curved = false;
  void Load(int16_t type) {
    ranges.clear();
    // Reads the current body's attributes, so these must belong to the wall in question. An error
    // leaves the ranges empty, and empty ranges switch the tagging off for the whole body.
    if (LoadOpeningRanges(CurBodyAttrs().elemIndex, &origin, &dir, &ranges) != 0) ranges.clear();
    curved = CurvedWallType(type);
  }
};

}  // namespace

bool SectionRuleSkipsEdge(int32_t body, int32_t edge) {
  ModelBody* pb = nullptr;
  GetCurBody(&pb, body);
  const ModelBody b = *pb;
  // An index outside the body is answered with false, so the edge is not skipped.
  if (edge < b.edgeFirst || edge > b.edgeLast) return false;
  m3d::UBodyRec* pu = nullptr;
  m3d::GetUBody(&pu, body);
  const m3d::UBodyRec u = *pu;
  ModelEdge* pe = nullptr;
  GetCurEdge(&pe, edge);
  return SectionSkips(b, u, *pe);
}

namespace {
// The wall openings of the body whose edges came along last (0: none yet in this pass).
int32_t gOpeningsBody = 0;
// Kept between calls of EdgeOpeningId, so that the openings are loaded once per run of edges from
// the same body and not for each edge.
WallOpeningSet gOpenings;
}  // namespace

// Needed before a new pass: if it began with the body that came last, EdgeOpeningId would
// otherwise go on using the ranges loaded earlier.
void ResetEdgeOpenings() {
  gOpeningsBody = 0;
  gOpenings.ranges.clear();
}

int32_t EdgeOpeningId(int32_t body, int32_t edge, int16_t type) {
  // The number is noted before the load, so a body whose attributes cannot be loaded is not tried
  // again for its next edge; its set stays empty and its edges give 0.
  if (body != gOpeningsBody) {
    gOpeningsBody = body;
    gOpenings.ranges.clear();
    if (LoadBodyAttrs(body)) LoadWallOpeningSet(type, &gOpenings);
  }
  if (gOpenings.ranges.empty()) return 0;
  ModelBody* pb = nullptr;
  GetCurBody(&pb, body);
  const ModelBody b = *pb;
  if (edge < b.edgeFirst || edge > b.edgeLast) return 0;
  ModelEdge* pe = nullptr;
  GetCurEdge(&pe, edge);
  const ModelEdge e = *pe;
  int32_t v1 = 0, v2 = 0;
  if (!EdgeVert(b, e.v1, &v1) || !EdgeVert(b, e.v2, &v2)) return 0;
  ModelVert* pv = nullptr;
  GetCurVert(&pv, v1);
  // The first point is copied out because pv is pointed at the second vertex next.
  const Coord3D p1{pv->x, pv->y, pv->z};
  GetCurVert(&pv, v2);
  const Coord3D p2{pv->x, pv->y, pv->z};
  return OpeningIdOfPoints(p1, p2, gOpenings);
}

// ---- Window drawers ----

void DrawBodyWire(int32_t body, bool shadow) {
  // This method draws the body through DrawTexFrame in a single pen, so the edge loop and its
  // hidden and soft edge tests do not apply.
  if (GetView3DMethod() == 4) {
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    const int16_t pen = Pen1Flag() ? 1 : b.color;
    UseOutPen(pen);
    SetOutPen(pen);
    LineProcOut3D target{DrawLine3DProc, nullptr};
    DrawTexFrame(body, b.vertFirst, b.vertLast, nullptr, 0, 0, Line3DOut{LineProcOutProc3D, &target});
    return;
  }
  ModelBody* pb = nullptr;
  GetCurBody(&pb, body);
  const ModelBody b = *pb;
  m3d::UBodyRec* pu = nullptr;
  m3d::GetUBody(&pu, body);
  const m3d::UBodyRec u = *pu;
  if ((u.status & m3d::kUBodyNoView) != 0) return;
  // The ranges must cover what the loop reads: edges by model index, the projected arrays by the
  // same index plus the body's offset.
  m3d::SetCurEdgeRange(b.edgeFirst, b.edgeLast, 1);
  m3d::SetUEdgeRange(u.edgeOffset + b.edgeFirst, u.edgeOffset + b.edgeLast, 1);
  m3d::SetUVertRange(u.vertOffset + b.vertFirst, u.vertOffset + b.vertLast, 1);
  const bool pen1 = Pen1Flag();
  if (pen1) SetOutPen(1);
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
    // Asks for a user break only at edge numbers divisible by 256, to keep the check out of most
    // rounds of the loop.
    if ((e & 0xff) == 0 && CheckInterrupt(false)) return;
    if (UEdgeWord(u, e) == m3d::kUEdgeSoftHidden && !SoftEdgesShown()) continue;
    ModelEdge* pe = nullptr;
    GetCurEdge(&pe, e);
    const ModelEdge edge = *pe;
    if ((edge.status & kEdgeHiddenBit) != 0) continue;
    int32_t v1 = 0, v2 = 0;
    if (!EdgeVert(b, edge.v1, &v1) || !EdgeVert(b, edge.v2, &v2)) continue;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ProjectedVert(u, v1, &x1, &y1) || !ProjectedVert(u, v2, &x2, &y2)) continue;
    // With one pen for everything it was set before the loop. Otherwise shadow edges get pen 1
    // only while shadows are asked for, and the rest their own colour, where WireBodyToProc takes
    // the body's.
    if (!pen1) SetOutPen(shadow && (edge.status & kEdgeShadowBit) != 0 ? 1 : edge.color);
    DrawLine3D(x1, y1, x2, y2);
  }
}

void DrawBodyHEdges(int32_t body, bool shadow) {
  m3d::UBodyRec* pu = nullptr;
  m3d::GetUBody(&pu, body);
  const m3d::UBodyRec u = *pu;
  // An empty result is stored as a last index below the first.
  if ((u.status & m3d::kUBodyNoView) != 0 || u.hEdgeLast < u.hEdgeFirst) return;
  m3d::SetHEdgeRange(u.hEdgeFirst, u.hEdgeLast, 1);
  m3d::SetHVertRange(u.hVertFirst, u.hVertLast, 1);
  const bool pen1 = Pen1Flag();
  if (pen1) SetOutPen(1);
  const int32_t verts = m3d::GetHVertNum();
  // The stored range is cut to the array's real bounds, 1 to GetHEdgeNum, before any record is
  // fetched.
  for (int32_t e = std::max<int32_t>(1, u.hEdgeFirst); e <= std::min(u.hEdgeLast, m3d::GetHEdgeNum()); ++e) {
    if ((e & 0xff) == 0 && CheckInterrupt(false)) return;
    m3d::HEdge* ph = nullptr;
    m3d::GetHEdge(&ph, e);
    const m3d::HEdge h = *ph;
    if ((h.status & kEdgeHiddenBit) != 0) continue;
    // Unlike model edges, these hold absolute vertex indices counting from 1, so they are checked
    // against the whole vertex array.
    if (h.v1 < 1 || h.v1 > verts || h.v2 < 1 || h.v2 > verts) continue;
    if (!pen1) SetOutPen(shadow && (h.status & kEdgeShadowBit) != 0 ? 1 : (h.pen & ~kHPenShadowBit));
    m3d::HVert* pv = nullptr;
    m3d::GetHVert(&pv, h.v1);
    const double x1 = pv->x, y1 = pv->y;
    m3d::GetHVert(&pv, h.v2);
    DrawLine3D(x1, y1, pv->x, pv->y);
  }
}

void DrawHLineResult(bool shadow) {
  SetOutPen(255);
  SetHiddenAccess3D(false);
  const View3DPassHooks& hooks = GetView3DPassHooks();
  {
    // The block ends the scope before the copy below: the image is unlocked and the old port is
    // back when CopyImageToWindow runs. If the lock fails, nothing is copied.
    EdgeImageScope image;
    if (!image.Lock()) return;
    // The hidden stretches first, so that the visible edges are drawn over them.
    if ((GetEnvDispFlags() & 0x2000) != 0 && hooks.hiddenEdgePass != nullptr) {
      hooks.hiddenEdgePass(nullptr, false, 0, 0, 1, 0, DrawLine3DProc, nullptr);
    }
    const int32_t n = GetCurBodyNum();
    for (int32_t body = 1; body <= n; ++body) {
      // A break leaves the loop but not the function, so the bodies drawn so far still reach the
      // window.
      if ((body & 0x3f) == 0 && CheckInterrupt(false)) break;
      if (!BodyPassesFilters(body, false, shadow, false)) continue;
      m3d::SetCurBodyRange(body, body, 1);
      m3d::SetUBodyRange(body, body, 1);
      DrawBodyHEdges(body, shadow);
    }
  }
  CopyImageToWindow(false);
}

void DrawEdgeThreeViews(double x1, double y1, double z1, double x2, double y2, double z2) {
  // Pane 1 shows (y, z), pane 2 (x, z), pane 3 (x, y), each through its own view transform.
  UseOutPen(OutLinePen(OutLineRec()));
  // The point (1, 2, 3) goes to (2, 3) in pane 1, (1, 3) in pane 2 and (1, 2) in pane 3.
  DrawSegToPane(1, y1, z1, y2, z2);
  DrawSegToPane(2, x1, z1, x2, z2);
  DrawSegToPane(3, x1, y1, x2, y2);
}

void DrawBodyThreeViews(int32_t body) {
  ModelBody* pb = nullptr;
  GetBody(&pb, body);
  const ModelBody b = *pb;
  // Works on the primary model arrays, not on the current ones that the other window drawers read,
  // so it needs the access set by SetPrimAccess3D.
  m3d::SetEdgeAccess(b.edgeFirst, b.edgeLast, 1);
  m3d::SetVertAccess(b.vertFirst, b.vertLast, 1);
  SetOutPen(255);
  EdgeImageScope image;
  if (!image.Lock()) return;
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
    ModelEdge* pe = nullptr;
    GetEdge(&pe, e);
    const ModelEdge edge = *pe;
    if ((edge.status & kEdgeHiddenBit) != 0) continue;
    int32_t v1 = 0, v2 = 0;
    if (!EdgeVert(b, edge.v1, &v1) || !EdgeVert(b, edge.v2, &v2)) continue;
    UseOutPen(edge.color);
    ModelVert* pv = nullptr;
    GetVert(&pv, v1);
    // A copy, since pv moves on to the second vertex while both are still needed.
    const ModelVert a = *pv;
    GetVert(&pv, v2);
    DrawEdgeThreeViews(a.x, a.y, a.z, pv->x, pv->y, pv->z);
  }
}

void DrawThreeViews3D() {
  BeginInterruptible(true);
  ChooseLineOutput3D();
  SetPrimAccess3D();
  const int32_t n = GetBodyNum();
  for (int32_t body = 1; body <= n; ++body) {
    // Checked once per body. Breaking out still runs the closing calls below, which pair with the
    // ones that opened the pass.
    if (CheckInterrupt(false)) break;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    if ((pb->status & (0x8000 | 0x4000)) != 0 || pb->edgeLast < pb->edgeFirst) continue;
    m3d::SetBodyAccess(body, body, 1);
    DrawBodyThreeViews(body);
    // Copied after each body, so the picture grows in the window during a long pass. The drawer's
    // image scope has already ended here.
    CopyImageToWindow(false);
  }
  CloseModelAccess(false);
  EndInterruptible(false);
  ClearInterrupted();
}

// ---- Pass drawers ----

void WireBodyToProc(int32_t body, int16_t type, bool elevation, bool shadow, const Box* clipBox, double xOff,
                    double yOff, int16_t penFilter, View3DLineProc lineProc, void* ctx, bool section, bool openings) {
  if (GetView3DMethod() == 4) {
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    // A shadow body is known by its type (the store's status bit 0x2000 marks shared ranges).
    const int16_t pen = Pen1Flag() ? 1 : (shadow && BodyDrawType(body, true) == m3d::kTypeShadowLines ? 1 : b.color);
    UseOutPen(pen);
    SetOutPen(pen);
    // One pen serves the whole frame in this method, so the filter takes or drops the body as a
    // whole.
    if (penFilter != 0 && penFilter != pen) return;
    LineProcOut3D target{lineProc, ctx};
    DrawTexFrame(body, b.vertFirst, b.vertLast, clipBox, xOff, yOff, Line3DOut{LineProcOutProc3D, &target});
    return;
  }
  WallOpenings walls;
  // This function does not load the attributes itself: the caller must have made those of this
  // body current, as the layer, the section rule and the element id depend on them.
  if (openings && CurBodyAttrs().elemKind == 1) {
    OutLineRec()->head.layer = CurBodyAttrs().layer;
    walls.Load(type);
  }
  ModelBody* pb = nullptr;
  GetCurBody(&pb, body);
  const ModelBody b = *pb;
  m3d::UBodyRec* pu = nullptr;
  m3d::GetUBody(&pu, body);
  const m3d::UBodyRec u = *pu;
  if ((u.status & m3d::kUBodyNoView) != 0) return;
  m3d::SetUEdgeRange(u.edgeOffset + b.edgeFirst, u.edgeOffset + b.edgeLast, 1);
  m3d::SetCurEdgeRange(b.edgeFirst, b.edgeLast, 1);
  if (section) m3d::SetUPgonRange(u.pgonOffset + b.pgonFirst, u.pgonOffset + b.pgonLast, 1);
  if (elevation || !walls.ranges.empty()) m3d::SetCurVertRange(b.vertFirst, b.vertLast, 1);
  else m3d::SetUVertRange(u.vertOffset + b.vertFirst, u.vertOffset + b.vertLast, 1);
  const bool pen1 = Pen1Flag();
  if (pen1) {
    // With a single pen the filter can be settled for the body at once: a filter of 3 sends
    // nothing, 0 or 1 sends every line that passes the other tests.
    if (penFilter > 0 && penFilter != 1) return;
    SetOutPen(1);
  }
  const int16_t kind = CurBodyAttrs().elemKind;
  const bool sectionRule = section && (kind == 1 || kind == 6 || kind == 8);
  // Kept because TagEdgeOpening overwrites the current element id for each edge.
  const int32_t bodyId = CurBodyElemId();
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
    if (CheckInterrupt(false)) return;
    // The soft edge word belongs to the projection, so elevations leave it out.
    if (!elevation && UEdgeWord(u, e) == m3d::kUEdgeSoftHidden && !SoftEdgesShown()) continue;
    ModelEdge* pe = nullptr;
    GetCurEdge(&pe, e);
    const ModelEdge edge = *pe;
    if ((edge.status & kEdgeHiddenBit) != 0) continue;
    if (sectionRule && SectionSkips(b, u, edge)) continue;
    int32_t v1 = 0, v2 = 0;
    if (!EdgeVert(b, edge.v1, &v1) || !EdgeVert(b, edge.v2, &v2)) continue;
    if (!pen1) {
      const int16_t pen = shadow && (edge.status & kEdgeShadowBit) != 0 ? 1 : b.color;
      if (penFilter > 0 && pen != penFilter) continue;
      SetOutPen(pen);
    }
    bool tagged = false;
    if (!walls.ranges.empty()) {
      // Sets the element id to the opening's, or to 0 when the edge lies in none. A 0 is replaced
      // by the body's id at once; an opening's id stays until the line has been handed on, so that
      // it is current during the callback.
      TagEdgeOpening(v1, v2, &walls.origin, &walls.dir, &walls.ranges, walls.curved);
      if (CurBodyElemId() == 0) CurBodyElemId() = bodyId;
      else tagged = true;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool ok = true;
    if (elevation) {
      ModelVert* pv = nullptr;
      GetCurVert(&pv, v1);
      // An elevation drops y and negates z: the vertex (2, 5, 3) becomes (2, -3).
      x1 = pv->x, y1 = -pv->z;
      GetCurVert(&pv, v2);
      x2 = pv->x, y2 = -pv->z;
    } else {
      ok = ProjectedVert(u, v1, &x1, &y1) && ProjectedVert(u, v2, &x2, &y2);
    }
    // An edge without projected ends is passed over and the loop goes on; only OutputSeg can end
    // it. The element id is put back before that return.
    const bool go = !ok || OutputSeg(x1, y1, x2, y2, clipBox, xOff, yOff, lineProc, ctx);
    if (tagged) CurBodyElemId() = bodyId;
    if (!go) return;
  }
}

void HLineBodyToProc(int32_t body, int16_t type, bool perBodyLayer, bool shadow, const Box* clipBox, double xOff,
                     double yOff, int16_t penFilter, View3DLineProc lineProc, void* ctx, bool section, bool openings) {
  WallOpenings walls;
  if (perBodyLayer && type != m3d::kTypeNoBox) {
    if (LoadBodyAttrs(body)) OutLineRec()->head.layer = CurBodyAttrs().layer;
    if (openings && CurBodyAttrs().elemKind == 1) walls.Load(type);
  }
  ModelBody* pb = nullptr;
  GetCurBody(&pb, body);
  const ModelBody b = *pb;
  m3d::UBodyRec* pu = nullptr;
  m3d::GetUBody(&pu, body);
  const m3d::UBodyRec u = *pu;
  if ((u.status & m3d::kUBodyNoView) != 0 || u.hEdgeLast < u.hEdgeFirst) return;
  m3d::SetHEdgeRange(u.hEdgeFirst, u.hEdgeLast, 1);
  m3d::SetHVertRange(u.hVertFirst, u.hVertLast, 1);
  const bool pen1 = Pen1Flag();
  if (pen1) {
    if (penFilter > 0 && penFilter != 1) return;
    SetOutPen(1);
  }
  const int16_t kind = CurBodyAttrs().elemKind;
  const bool sectionRule = section && (kind == 1 || kind == 6 || kind == 8);
  // In a junction body the tag of a line is a negated attribute record, elsewhere it is the index
  // of the model edge the line came from. The two readings must not be mixed, hence the tests on
  // junction below.
  const bool junction = type == m3d::kTypeNoBox;
  const int32_t bodyId = CurBodyElemId();
  const int32_t verts = m3d::GetHVertNum();
  for (int32_t e = std::max<int32_t>(1, u.hEdgeFirst); e <= std::min(u.hEdgeLast, m3d::GetHEdgeNum()); ++e) {
    if (CheckInterrupt(false)) return;
    m3d::HEdge* ph = nullptr;
    m3d::GetHEdge(&ph, e);
    const m3d::HEdge h = *ph;
    if ((h.status & kEdgeHiddenBit) != 0) continue;
    if (h.v1 < 1 || h.v1 > verts || h.v2 < 1 || h.v2 > verts) continue;
    // A junction body's lines name the attribute record of their element (F = -record).
    if (junction && perBodyLayer && h.tag < 0 && LoadBodyAttrs(-h.tag)) {
      OutLineRec()->head.layer = CurBodyAttrs().layer;
    }
    // The source edge, for the section rule and the openings (within the body's edges only).
    const bool hasSource = !junction && h.tag >= b.edgeFirst && h.tag <= b.edgeLast;
    // Stays empty without a source edge; the code below reads it only when hasSource is true.
    ModelEdge source{};
    if (hasSource) {
      ModelEdge* pe = nullptr;
      GetCurEdge(&pe, h.tag);
      source = *pe;
    }
    if (sectionRule && (h.status & kEdgeSectionBit) != 0 && hasSource) {
      if (SectionFaceOf(b, u, source.pgon1) || SectionFaceOf(b, u, source.pgon2)) continue;
    }
    if (!pen1) {
      // The shadow bit travels in the pen word: 0x2005 gives pen 1 when shadows are asked for and
      // pen 5 otherwise. The filter compares the pen that results.
      const int16_t pen = shadow && (h.pen & kHPenShadowBit) != 0 ? 1 : static_cast<int16_t>(h.pen & ~kHPenShadowBit);
      if (penFilter > 0 && pen != penFilter) continue;
      SetOutPen(pen);
    }
    bool tagged = false;
    int32_t v1 = 0, v2 = 0;
    if (!walls.ranges.empty() && hasSource && EdgeVert(b, source.v1, &v1) && EdgeVert(b, source.v2, &v2)) {
      // The opening is found from the ends of the whole source edge, not from the visible piece,
      // so all pieces of one edge get the same id.
      TagEdgeOpening(v1, v2, &walls.origin, &walls.dir, &walls.ranges, walls.curved);
      if (CurBodyElemId() == 0) CurBodyElemId() = bodyId;
      else tagged = true;
    }
    m3d::HVert* pv = nullptr;
    m3d::GetHVert(&pv, h.v1);
    const double x1 = pv->x, y1 = pv->y;
    m3d::GetHVert(&pv, h.v2);
    const bool go = OutputSeg(x1, y1, pv->x, pv->y, clipBox, xOff, yOff, lineProc, ctx);
    if (tagged) CurBodyElemId() = bodyId;
    if (!go) return;
  }
}

// ---- Opening ranges ----

namespace {
// While no routine is set, LoadOpeningRanges reports success with no ranges, and walls are drawn
// without opening ids.
WallOpeningRangesProc gWallOpeningRanges = nullptr;
}  // namespace

void SetWallOpeningRangesProc(WallOpeningRangesProc proc) { gWallOpeningRanges = proc; }

int16_t LoadOpeningRanges(int32_t elemIndex, Coord3D* origin, Coord3D* dir, std::vector<OpeningRange>* ranges) {
  if (gWallOpeningRanges != nullptr) return gWallOpeningRanges(elemIndex, origin, dir, ranges);
  if (origin != nullptr) *origin = Coord3D{0, 0, 0};
  if (dir != nullptr) *dir = Coord3D{1, 0, 0};
  if (ranges != nullptr) ranges->clear();
  return 0;
}

namespace {

// Gives the place along the wall in x and the height in z. The distance across the wall is dropped
// (y = 0), so both faces of a wall match the same opening. For a curved wall the origin is the
// point the angle is measured about, and x is that angle in radians.
Coord3D WallCoordOfPoint(Coord3D p, const Coord3D* origin, const Coord3D* dir, bool curved) {
  const double x = p.x - origin->x, y = p.y - origin->y, z = p.z - origin->z;
  if (curved) return Coord3D{SafeArcTan2(y, x), 0, z};
  // With origin (2, 0, 0) and dir (1, 0, 0) the point (5, 1, 2) becomes (3, 0, 2).
  return Coord3D{dir->x * x + dir->y * y, 0, z};
}

Coord3D WallCoordOf(int32_t vert, const Coord3D* origin, const Coord3D* dir, bool curved) {
  ModelVert* pv = nullptr;
  GetCurVert(&pv, vert);
  return WallCoordOfPoint(Coord3D{pv->x, pv->y, pv->z}, origin, dir, curved);
}

bool InRange(const OpeningRange& r, Coord3D p) {
  // Brings a negative angle into the positive turn before the comparison: -1.5708 becomes 4.7124.
  // p is a copy, so the next range starts again from the original angle.
  if (r.angular > 0 && p.x < 0) p.x += kFullTurn;
  // The limits belong to the range, so edges lying exactly on the border of an opening count as
  // part of it.
  return r.low <= p.x && p.x <= r.high && r.lowZ <= p.z && p.z <= r.highZ;
}

}  // namespace

void TagEdgeOpening(int32_t vert1, int32_t vert2, const Coord3D* origin, const Coord3D* dir,
                    const std::vector<OpeningRange>* ranges, bool curved) {
  const Coord3D p1 = WallCoordOf(vert1, origin, dir, curved);
  const Coord3D p2 = WallCoordOf(vert2, origin, dir, curved);
  // Writes 0 as well when no opening fits; a caller that needs the body's own id has to save it
  // first.
  CurBodyElemId() = FindOpeningRange(&p1, &p2, ranges);
}

int32_t FindOpeningRange(const Coord3D* p1, const Coord3D* p2, const std::vector<OpeningRange>* ranges) {
  if (ranges == nullptr) return 0;
  for (const OpeningRange& r : *ranges) {
    // Both ends must lie in the same range, so an edge running from the wall into an opening
    // belongs to none. Where ranges overlap, the first in the list wins.
    if (InRange(r, *p1) && InRange(r, *p2)) return r.elemId;
  }
  return 0;
}

void LoadWallOpeningSet(int16_t type, WallOpeningSet* set) {
  set->ranges.clear();
  // For other elements only the ranges are reset; origin, dir and curved keep their old values,
  // which is why users of the set must test ranges first.
  if (CurBodyAttrs().elemKind != 1) return;
  if (LoadOpeningRanges(CurBodyAttrs().elemIndex, &set->origin, &set->dir, &set->ranges) != 0) set->ranges.clear();
  set->curved = CurvedWallType(type);
}

// Takes the points directly and leaves the current element id alone, unlike TagEdgeOpening.
int32_t OpeningIdOfPoints(Coord3D p1, Coord3D p2, const WallOpeningSet& set) {
  if (set.ranges.empty()) return 0;
  const Coord3D w1 = WallCoordOfPoint(p1, &set.origin, &set.dir, set.curved);
  const Coord3D w2 = WallCoordOfPoint(p2, &set.origin, &set.dir, set.curved);
  return FindOpeningRange(&w1, &w2, &set.ranges);
}
