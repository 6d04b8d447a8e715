#include "views3d/view3d_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "M/cut_face_hatch.h"
#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/draw_modes.h"
#include "base/pen_colours.h"
#include "base/report_lines.h"
#include "base/sounds.h"
#include "base/user_break.h"
#include "geom/poly_line_clip.h"
#include "geom/view_clipping.h"
#include "geom/view_projections.h"
#include "plandraw/draw_procs.h"
#include "plandraw/line_types.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/editor_hooks.h"
#include "views3d/body_edges.h"
#include "views3d/edge_pieces.h"
#include "views3d/surface_hatch.h"
#include "views3d/view_methods.h"
#include "views3d/view_xforms.h"
#include "windows/image_worlds.h"
#include "windows/view3d_state.h"
#include "windows/view_contexts.h"
#include "windows/window_records.h"

namespace {

Line gOutLine{};
bool gRecordLines = false;
uint8_t gOutPen = 0;
bool gShadeLines = true, gShadeFills = true;
bool gBWDepth = false;
int16_t gShadeSteps = 14;
BodyAttrs3D gBodyAttrs{};
int32_t gBodyElemId = 0;
View3DPassHooks gPassHooks{};

constexpr int16_t kFail3D = -1111;
constexpr int16_t kProgressLinesText = 0x42, kProgressPiecesText = 0x43;
// Bodies the drawing leaves out: deleted, temporary and hidden.
constexpr uint16_t kBodyHiddenBits = 0x8000 | 0x4000 | 0x0800;

// The view state's whole flag word (the accessor GetView3DFlags leaves out the low option bits).
uint16_t ViewFlagWord3D() {
  const View3DState* v = CurView3DState();
  return v != nullptr ? v->flags : 0;
}

bool ModelNotReady(int16_t method) {
  return (m3d::TestModelFlags(m3d::kModelProjFailed) || m3d::GetModelSlot(3) == 0) && method != 4;
}

// The four sides of the perspective's view frame, through the line output or a callback.
void FrameSides(double fx, double fy, double side[4][4]) {
  const double s[4][4] = {{-fx, -fy, fx, -fy}, {fx, -fy, fx, fy}, {fx, fy, -fx, fy}, {-fx, fy, -fx, -fy}};
  std::memcpy(side, s, sizeof s);
}

void ViewFrameHalfSizes(double* fx, double* fy) {
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  CalcViewFrameSize(&CurView3DState()->proj, w, h, fx, fy);
}

bool FrameWanted() {
  return (ViewFlagWord3D() & kViewFrameOpt) != 0 && CurView3DState()->proj.kind == kProjPersp;
}

// The view-pass driver or its stand-in (see View3DPassHooks).
int16_t RunViewPasses3D(int16_t method, int16_t bands, bool optA, bool optB, const Box* clipBox, bool report) {
  if (gPassHooks.runViewPasses != nullptr) return gPassHooks.runViewPasses(method, bands, optA, optB, clipBox, report);
  if (method == 4) return 4;
  return 10;
}

// Whether the 3D environment's report level (one lower while the report window is closed or a batch
// report is open) asks for the passes' times: level 2 and above, where the elapsed-time lines give
// the clock times too.
bool ViewPassesTimed() {
  int16_t level = GetEnvOption();
  if (FramesReportOpen() || ReportWinClosed()) --level;
  return level >= 2;
}

// The current port made the offscreen image's while the window drawers draw; the port is put back.
struct ImageWorldScope {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  bool locked = false;
  bool Lock() {
    if (LockImageWorld() != 0) return false;
    locked = true;
    tb::GetGWorld(&port, &device);
    SetImageWorldPort();
    return true;
  }
  ~ImageWorldScope() {
    if (!locked) return;
    UnlockImageWorld();
    tb::SetGWorld(port, device);
  }
};

// What the vector-output options ask of the drawing pass.
struct PassWants {
  bool fillLines, contourLines, lines, polyFills, hatches, polys;
};
PassWants GetPassWants() {
  PassWants w{};
  w.fillLines = VectOutFillLines();
  w.contourLines = VectOutContourLines();
  w.lines = w.fillLines || w.contourLines;
  w.polyFills = VectOutShadeFills() || VectOutFillPolys() || VectOutContourPolys();
  w.hatches = VectOutShades();
  w.polys = w.polyFills || w.hatches;
  return w;
}

}  // namespace

// ---- The output line ----

Line* OutLineRec() { return &gOutLine; }

uint8_t OutLinePen(const Line* rec) {
  uint8_t pen = 0;
  std::memcpy(&pen, rec, 1);
  return pen;
}

void InitOutLineRec(Line* rec, int16_t layer) {
  std::memset(rec, 0, sizeof *rec);
  rec->head.layer = layer;
  rec->head.recSize = static_cast<int16_t>(sizeof *rec);
  rec->lineType = 1;
}

void SetOutPen(int16_t pen) {
  const uint8_t p = static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255));
  std::memcpy(&gOutLine, &p, 1);
  if (pen > 100) gOutPen = 0;
}

void UseOutPen(int16_t pen) {
  SetOutPen(pen);
  if (pen == gOutPen) return;
  // A pen without a colour record (or outside 1..99) draws black, never the record's white stand-in.
  tb::RGBColor colour{0, 0, 0};
  if (pen < 1 || pen > 99 || GetPenColor(pen, &colour) != 0) colour = tb::RGBColor{0, 0, 0};
  if (GetDrawProcs().foreColor != nullptr) GetDrawProcs().foreColor(&colour);
  gOutPen = static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255));
}

void ChooseLineOutput3D() {
  const DrawModes modes = CurDrawModes();
  gRecordLines = (ViewFlagWord3D() & kViewThickLines) != 0 || !modes.Screen() || modes.plotting != 0 ||
                 modes.printing != 0;
  if (gRecordLines) {
    tb::RGBColor colour{0, 0, 0};
    GetPenColor(255, &colour);
    SetForeRGB3D(&colour);
  } else {
    gOutPen = 0;
  }
}

bool RecordsLines3D() { return gRecordLines; }
void SetRecordsLines3D(bool on) { gRecordLines = on; }

void DrawLine3D(double x1, double y1, double x2, double y2) {
  if (gRecordLines) {
    gOutLine.beg = Coord{x1, y1};
    gOutLine.end = Coord{x2, y2};
    DrwLineRec(&gOutLine, 0, false, (ViewFlagWord3D() & kViewThickLines) != 0 ? 2 : 0);
    return;
  }
  UseOutPen(OutLinePen(&gOutLine));
  DrawSegToPix(x1, y1, x2, y2);
}

int16_t DrawLine3DProc(void*, Line*, double x1, double y1, double x2, double y2) {
  DrawLine3D(x1, y1, x2, y2);
  return 0;
}

int16_t LineProcOutProc3D(void* out, int16_t pen, double x1, double y1, double x2, double y2) {
  const auto* o = static_cast<const LineProcOut3D*>(out);
  if (pen != 0) SetOutPen(pen);
  if (o->lineProc == nullptr) return 0;
  return o->lineProc(o->ctx, &gOutLine, x1, y1, x2, y2);
}

int16_t CallLineProc3D(View3DLineProc lineProc, void* ctx, double x1, double y1, double x2, double y2) {
  if (lineProc == nullptr) return 0;
  return lineProc(ctx, &gOutLine, x1, y1, x2, y2);
}

void SetForeRGB3D(const tb::RGBColor* colour) {
  if (GetDrawProcs().foreColor != nullptr) GetDrawProcs().foreColor(colour);
  gOutPen = 0;
}

void SetPenWidth3D(bool thick) {
  if (GetDrawProcs().penWidth != nullptr) GetDrawProcs().penWidth(thick ? 1 : 0);
}

// ---- Output state ----

void SetShadeOutFlags(bool lines, bool fills) {
  gShadeLines = lines;
  gShadeFills = fills;
}
bool ShadeOutLines() { return gShadeLines; }
bool ShadeOutFills() { return gShadeFills; }

void SetDepthShade(int16_t depth) {
  gBWDepth = depth <= 1;
  gShadeSteps = gBWDepth ? 36 : 14;
}
bool BWDepth3D() { return gBWDepth; }
int16_t ShadeSteps3D() { return gShadeSteps; }

BodyAttrs3D& CurBodyAttrs() { return gBodyAttrs; }
int32_t& CurBodyElemId() { return gBodyElemId; }

bool LoadBodyAttrs(int32_t body) {
  int16_t attrWord = 0, elemType = 0, story = 0, source = 0;
  int32_t valueA = 0, valueB = 0, key = 0;
  bool changed = false;
  if (m3d::ReadBodyAttrs(body, &attrWord, &elemType, &story, &source, &valueA, &valueB, &key, &changed) < 0) {
    return false;
  }
  // The model builder keeps the element's layer in the attribute word, its index and sub-index in the
  // two values and its unique id as the key.
  gBodyAttrs = BodyAttrs3D{source, attrWord, elemType, static_cast<int16_t>(valueB), key, valueA, 0};
  gBodyElemId = key;
  return true;
}

bool UseMergedPgons3D() {
  if (m3d::GetModelSlot(kMergePgonSlot) != 12) return false;
  m3d::UseCHPgons();
  return true;
}

// ---- Access hints ----

void SetPrimAccess3D() {
  m3d::SetBodyAccessToMark(1, 1, false);
  m3d::SetEdgeAccessToEnd(1, 1);
  m3d::SetVertAccessToEnd(1, 1);
}

void SetCurAccess3D() {
  m3d::SetCurBodyAccess(1, 1, false);
  m3d::SetCurEdgeAccessToEnd(1, 1);
  m3d::SetCurVertAccessToEnd(1, 1);
  m3d::SetUBodyAccess(1, 1, false);
  m3d::SetUEdgeRangeToEnd(1, 1);
  m3d::SetUVertRangeToEnd(1, 1);
}

void SetHiddenAccess3D(bool withEdges) {
  m3d::SetCurBodyAccess(1, 1, false);
  m3d::SetUBodyAccess(1, 1, false);
  m3d::SetHEdgeRangeToEnd(1, 1);
  m3d::SetHVertRangeToEnd(1, 1);
  if (withEdges) {
    m3d::SetCurEdgeAccessToEnd(1, 1);
    m3d::SetCurVertAccessToEnd(1, 1);
    m3d::SetCurPgonAccessToEnd(1, 1);
  }
}

void CloseModelAccess(bool closeHidden) {
  m3d::ResetBodyAccess();
  m3d::ResetCurBodyAccess();
  m3d::ResetEdgeAccess();
  m3d::ResetCurEdgeAccess();
  m3d::ResetVertAccess();
  m3d::ResetCurPgonAccess();
  m3d::ResetUBodyAccess();
  m3d::ResetUEdgeAccess();
  m3d::ResetUVertAccess();
  m3d::ResetUPgonAccess();
  m3d::SetHEdgeRange(-1, -2, 0);
  m3d::SetHVertRange(-1, -2, 0);
  if (closeHidden) m3d::CloseHPgonFile();
}

// ---- Body filters ----

int16_t BodyDrawType(int32_t body, bool primary) {
  ModelBody* b = nullptr;
  if (primary) GetBody(&b, body);
  else GetCurBody(&b, body);
  int16_t type = b->type;
  if (type == m3d::kTypeInBext) {
    ModelBext* ext = nullptr;
    if (primary) GetBext(&ext, body);
    else m3d::GetCurBext(&ext, body);
    type = ext->realType;
  }
  return type;
}

bool BodyPassesFilters(int32_t body, bool primary, bool shadows, bool edgeRange) {
  ModelBody* b = nullptr;
  if (primary) GetBody(&b, body);
  else GetCurBody(&b, body);
  if ((b->status & kBodyHiddenBits) != 0) return false;
  if (edgeRange && b->edgeLast < b->edgeFirst) return false;
  const int16_t type = BodyDrawType(body, primary);
  if (type == m3d::kTypeShadowLines && !shadows) return false;
  if (type == m3d::kTypeLines && (ViewFlagWord3D() & kViewGenStep) == 0) return false;
  return true;
}

// ---- Hooks ----

void SetView3DPassHooks(const View3DPassHooks* hooks) { gPassHooks = hooks != nullptr ? *hooks : View3DPassHooks{}; }
const View3DPassHooks& GetView3DPassHooks() { return gPassHooks; }

// ---- The drawing pass ----

namespace {

struct PassArgs {
  const Box* clipBox;
  bool noHidden;
  double xOff, yOff;
  bool perBodyLayer;
  int16_t layer, penFilter;
  View3DLineProc lineProc;
  View3DPiecesProc piecesProc;
  View3DPolyProc polyProc;
  bool pieces, polyAll, sectionMode, fromBodyStart, openings;
  void* ctx;
};

// The collinear pieces' sink over the pass's pieces callback: the line's attributes go into the
// output line, then the line and its stretches to piecesProc.
constexpr double kNullStretch = 0.00001;

struct PiecesCtx3D {
  View3DPiecesProc piecesProc;
  void* ctx;
};

int16_t PiecesToSink3D(void* ctx, const PieceLineAttrs* attrs, int16_t count, double x1, double y1, double x2,
                       double y2, const double* tBeg, const double* tEnd) {
  const auto* p = static_cast<const PiecesCtx3D*>(ctx);
  if (attrs != nullptr) {
    SetOutPen(attrs->pen);
    if (attrs->layer != 0) gOutLine.head.layer = attrs->layer;
    if (attrs->elemId != -1) gBodyElemId = attrs->elemId;
  }
  // A stretch left by the cuts whose ends lie within the null length in x and in y is no line, as the
  // pass drawers draw none (a cut ending a hair's breadth from a stretch's end leaves such a sliver).
  std::vector<double> beg, end;
  const double dx = x2 - x1, dy = y2 - y1;
  for (int16_t i = 0; i < count; ++i) {
    const double dt = tEnd[i] - tBeg[i];
    if (std::fabs(dt * dx) <= kNullStretch && std::fabs(dt * dy) <= kNullStretch) continue;
    beg.push_back(tBeg[i]);
    end.push_back(tEnd[i]);
  }
  if (beg.empty()) return 0;
  int16_t n = static_cast<int16_t>(beg.size());
  return p->piecesProc(p->ctx, &gOutLine, &n, x1, y1, x2, y2, beg.data(), end.data());
}

bool PieceBodyAttrsOf3D(void*, int32_t index, PieceBodyAttrs* out) {
  if (!LoadBodyAttrs(index)) return false;
  *out = PieceBodyAttrs{gBodyAttrs.layer, gBodyAttrs.elemKind, gBodyAttrs.elemId, gBodyAttrs.elemIndex};
  return true;
}

// The section rule, and under the openings flag the id of the opening an edge of a wall lies in.
bool PieceEdgeRule3D(void*, int32_t body, int32_t edge, bool section, bool openings, int32_t* elemId) {
  if (section && SectionRuleSkipsEdge(body, edge)) return false;
  if (openings && elemId != nullptr) {
    const int32_t id = EdgeOpeningId(body, edge, BodyDrawType(body, false));
    if (id != 0) *elemId = id;
  }
  return true;
}

// Whether the pass draws the body's lines: shadow bodies with the contour mode's lines (and shown
// shadows), the others with the fill mode's.
bool PassDrawsBody(int32_t body, bool primary, const PassWants& w, bool edgeRange) {
  const bool shadows = ShadowsShown() && w.contourLines;
  if (!BodyPassesFilters(body, primary, shadows, edgeRange)) return false;
  return BodyDrawType(body, primary) == m3d::kTypeShadowLines ? w.contourLines : w.fillLines;
}

// ---- Cut faces of the hidden-line output ----
//
// A model cut by the cutting planes shows the cut walls', slabs' and roofs' faces filled by their
// elements' layers (each skin of a composite in its own fill) in the vector output of the hidden-line
// methods, under the edges. A cut face turned to the viewer lies on the boundary of the kept part of
// the model, so nothing of the model lies in front of it.

struct CutFaceOut3D {
  const PassArgs* args;
  int16_t result;
};
CutFaceOut3D* gCutFaceOut = nullptr;

// One fill piece of a cut face: clipped to the pass's box, moved by its offsets, to the polygon
// callback with the element's layer.
int16_t CutFaceToPoly3D(const FillPgon& pgon) {
  CutFaceOut3D* o = gCutFaceOut;
  if (o == nullptr || o->result < 0 || pgon.contours < 1 || pgon.pointCount < 3 || pgon.points == nullptr ||
      pgon.contourEnds == nullptr || pgon.contourEnds[pgon.contours] != pgon.pointCount) {
    return 0;
  }
  const PassArgs& a = *o->args;
  PolyList in;
  in.points.assign(pgon.points, pgon.points + pgon.pointCount + 1);
  in.contourEnds.assign(pgon.contourEnds, pgon.contourEnds + pgon.contours + 1);
  in.polyEnds = {0, pgon.contours};
  PolyList set;
  if (a.clipBox != nullptr) {
    if (ClipPolyToBox(*a.clipBox, std::move(in), &set)) return 0;
  } else {
    set = std::move(in);
  }
  if (a.xOff != 0 || a.yOff != 0) {
    for (Coord& q : set.points) q.x += a.xOff, q.y += a.yOff;
  }
  const int16_t layer = LoadBodyAttrs(pgon.body) ? CurBodyAttrs().layer : a.layer;
  for (int32_t q = 1; q <= set.PolyCount(); ++q) {
    const int32_t c0 = set.polyEnds[static_cast<size_t>(q - 1)], c1 = set.polyEnds[static_cast<size_t>(q)];
    const int32_t base = set.contourEnds[static_cast<size_t>(c0)];
    std::vector<int32_t> ends{0};
    for (int32_t k = c0 + 1; k <= c1; ++k) ends.push_back(set.contourEnds[static_cast<size_t>(k)] - base);
    // Element 0 of the run is the point before it (carried along, in no contour).
    const int16_t rc = a.polyProc(a.ctx, c1 - c0, ends.data(), ends.back(), set.points.data() + base,
                                  pgon.pens.linePen, pgon.pens.fillPen, pgon.fill, layer, pgon.origin[0] + a.xOff,
                                  pgon.origin[1] + a.yOff, nullptr, 0);
    if (rc < 0) {
      o->result = rc;
      return rc;
    }
  }
  return 0;
}

// The direction towards the viewer in model space: how the view's depth (growing towards the viewer)
// changes along the model's axes at the middle of the model.
bool ViewerDirection3D(double dir[3]) {
  double box[6];
  m3d::GetModelLimits(box);
  const double c[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
  double x = c[0], y = c[1], z = c[2];
  if (!ProjCoord3DVis(&x, &y, &z)) return false;
  const double z0 = z;
  double len = 0;
  for (int k = 0; k < 3; ++k) {
    double p[3] = {c[0], c[1], c[2]};
    p[k] += 1.0;
    if (!ProjCoord3DVis(&p[0], &p[1], &p[2])) return false;
    dir[k] = p[2] - z0;
    len += dir[k] * dir[k];
  }
  len = std::sqrt(len);
  if (!(len > 1e-12) || !std::isfinite(len)) return false;
  for (int k = 0; k < 3; ++k) dir[k] /= len;
  return true;
}

int16_t HatchCutFaces3D(const PassArgs& a) {
  double dir[3];
  if (!ViewerDirection3D(dir)) return 0;
  // The layers are the plan's elements': their records are read in the plan's context.
  if (EnterPlanWinContext() != 0) return 0;
  CutFaceOut3D out{&a, 0};
  CutFaceOut3D* const savedOut = gCutFaceOut;
  const FillPgonSink savedSink = GetFillPgonSink();
  gCutFaceOut = &out;
  SetFillPgonSink(CutFaceToPoly3D);
  HatchModelPgons(dir, 0, 0);
  SetFillPgonSink(savedSink);
  gCutFaceOut = savedOut;
  LeavePlanWinContext();
  return out.result;
}

int16_t RunDrawPass(const PassArgs& a, int16_t* method) {
  const int32_t first = a.fromBodyStart ? std::max<int32_t>(1, m3d::GetBodyStart()) : 1;
  InitOutLineRec(&gOutLine, a.layer);
  SetOutPen(255);
  // A view whose processing was dropped (a window drawing stopped by the user, say by a menu choice,
  // starts over) is processed again first, as the window's update does: the model projected, then
  // the passes of the view's method, whose results the output draws.
  if (ModelNotReady(*method)) {
    const uint16_t flags = ViewFlagWord3D();
    if (ProjectModel3D(false, 0, false) != 0 ||
        RunViewPasses3D(*method, GetHiddenLineParam(), (flags & kViewMethodOpt) != 0,
                        (flags & kViewShadowsShown) != 0, nullptr, true) < 0) {
      return kFail3D;
    }
  }
  if (ModelNotReady(*method)) return kFail3D;
  const PassWants w = GetPassWants();
  const bool lineMode = (!a.pieces && a.lineProc != nullptr) || *method == 4;
  const bool piecesMode = a.pieces && a.piecesProc != nullptr && *method != 4;
  const View3DSink sink{a.lineProc, a.piecesProc, a.polyProc, a.ctx};
  PiecesCtx3D piecesCtx{a.piecesProc, a.ctx};
  const EdgePiecesSink piecesSink{&piecesCtx, PiecesToSink3D, PieceBodyAttrsOf3D, nullptr, nullptr, PieceEdgeRule3D};
  // The hidden-line preparation of the polygon output.
  if (!a.noHidden && w.polys) {
    uint8_t lineFlag = 0;
    if (PrepVectOutPgons(&lineFlag)) {
      SetDepthShade(8);
      const int16_t code =
          RunViewPasses3D(lineFlag != 0 ? 18 : 16, GetHiddenLineParam(), false, true, a.clipBox, true);
      if (code < 0) return kFail3D;
      *method = (m3d::GetModelSlot(kVectHiddenSlot) & 0xc) != 0 && *method == 14 ? 14 : 16;
      SetView3DMethod(*method);
    }
  }
  const int32_t primaryCount = GetBodyNum();
  const int32_t n = *method == 4 ? primaryCount : GetCurBodyNum();
  InitOutLineRec(&gOutLine, a.layer);
  SetOutPen(255);
  if (ModelNotReady(*method)) return kFail3D;
  SetMappingFromTopXform();
  if (FrameWanted() && (a.penFilter == 0 || a.penFilter == 1) && a.lineProc != nullptr) {
    SetOutPen(1);
    double fx = 0, fy = 0, side[4][4];
    ViewFrameHalfSizes(&fx, &fy);
    FrameSides(fx, fy, side);
    for (auto& s : side) {
      double x1 = s[0], y1 = s[1], x2 = s[2], y2 = s[3];
      if (a.clipBox != nullptr && ClipSegToBox(a.clipBox, &x1, &y1, &x2, &y2)) continue;
      if (a.lineProc(a.ctx, &gOutLine, x1 + a.xOff, y1 + a.yOff, x2 + a.xOff, y2 + a.yOff) < 0) return 0;
    }
  }
  const bool shadowFlag = w.contourLines;
  const bool hiddenPath = *method > 10 && *method != 12 && m3d::GetModelFlag() && !a.noHidden;
  if (hiddenPath) {
    SetHiddenAccess3D(true);
    const bool slot8Edges = (m3d::GetModelSlot(kVectHiddenSlot) & 0x8) != 0;
    bool drawEdges = true;
    if (*method >= 16 && *method <= 19) {
      if (gPassHooks.hPgonsToProcs == nullptr) return kFail3D;
      if (gPassHooks.hPgonsToProcs(a.clipBox, w.lines && !slot8Edges, a.xOff, a.yOff, w.polyFills, w.hatches,
                                   a.perBodyLayer, a.penFilter, sink, false, true, first) < 0) {
        return kFail3D;
      }
      drawEdges = w.lines && slot8Edges;
    }
    // The cut faces' fills, under the edges, whenever the output draws the bodies (as lines or
    // areas) into a target that takes polygons (a section window fills its cut faces itself).
    if ((w.fillLines || w.polyFills) && a.polyProc != nullptr && !a.sectionMode && HatchCutFaces3D(a) < 0) return 0;
    if (drawEdges) {
      if (piecesMode && NewEdgeMask(m3d::GetHEdgeNum()) != 0) return kFail3D;
      if (*method == 14 && m3d::GetHPgonNum() > 0 && gPassHooks.hPgonsToProcs != nullptr) {
        if (a.polyAll) {
          gPassHooks.hPgonsToProcs(a.clipBox, false, a.xOff, a.yOff, true, true, a.perBodyLayer, a.penFilter, sink,
                                   true, true, first);
        } else if (w.hatches) {
          const View3DSink hatchOnly{a.lineProc, nullptr, nullptr, a.ctx};
          gPassHooks.hPgonsToProcs(a.clipBox, false, a.xOff, a.yOff, w.polyFills, true, a.perBodyLayer, a.penFilter,
                                   hatchOnly, false, true, first);
        }
      }
      LongOpNextPhase(piecesMode ? kProgressPiecesText : kProgressLinesText, n);
      if ((GetEnvDispFlags() & 0x2000) != 0 && gPassHooks.hiddenEdgePass != nullptr) {
        gPassHooks.hiddenEdgePass(a.clipBox, a.perBodyLayer, a.xOff, a.yOff, a.layer, a.penFilter, a.lineProc, a.ctx);
      }
      SetOutPen(255);
      for (int32_t body = first; body <= n; ++body) {
        if (CheckInterrupt(false)) break;
        LongOpSetValue(body);
        if (!PassDrawsBody(body, false, w, false)) continue;
        m3d::SetCurBodyRange(body, body, 1);
        m3d::SetUBodyRange(body, body, 1);
        const int16_t type = BodyDrawType(body, false);
        if (lineMode) {
          HLineBodyToProc(body, type, a.perBodyLayer, shadowFlag, a.clipBox, a.xOff, a.yOff, a.penFilter, a.lineProc,
                          a.ctx, a.sectionMode, a.openings);
        } else if (piecesMode) {
          HLinePiecesToProc(body, n, type, a.perBodyLayer, shadowFlag, a.xOff, a.yOff, a.clipBox, a.penFilter,
                            piecesSink, a.sectionMode, a.openings);
        }
      }
      if (piecesMode) FreeEdgeMask();
    }
    return 0;
  }
  // The wireframe path.
  SetCurAccess3D();
  if (piecesMode && NewEdgeMask(a.noHidden ? GetCurEdgeNum() : m3d::GetUEdgeNum()) != 0) return kFail3D;
  LongOpNextPhase(piecesMode ? kProgressPiecesText : kProgressLinesText, n);
  const bool primary = *method == 4;
  for (int32_t body = first; body <= n; ++body) {
    if (CheckInterrupt(false)) break;
    LongOpSetValue(body);
    if (!PassDrawsBody(body, primary, w, true)) continue;
    m3d::SetCurBodyRange(body, body, 1);
    if (a.noHidden) m3d::SetUBodyRange(body, body, 1);
    if (a.perBodyLayer || a.openings || a.sectionMode) {
      if (LoadBodyAttrs(body) && a.perBodyLayer) gOutLine.head.layer = gBodyAttrs.layer;
    }
    const int16_t type = BodyDrawType(body, primary);
    if (lineMode) {
      WireBodyToProc(body, type, a.noHidden, shadowFlag, a.clipBox, a.xOff, a.yOff, a.penFilter, a.lineProc, a.ctx,
                     a.sectionMode, a.openings);
    } else if (piecesMode) {
      WirePiecesToProc(body, n, type, a.perBodyLayer, shadowFlag, a.xOff, a.yOff, a.clipBox, a.penFilter, piecesSink,
                       a.sectionMode, a.openings, a.noHidden);
    }
  }
  if (piecesMode) FreeEdgeMask();
  return 0;
}

}  // namespace

int16_t DrawView3D(const Box* clipBox, bool noHidden, double xOff, double yOff, bool perBodyLayer, int16_t layer,
                   int16_t penFilter, View3DLineProc lineProc, View3DPiecesProc piecesProc, View3DPolyProc polyProc,
                   bool pieces, bool polyAll, bool sectionMode, bool fromBodyStart, bool openings, void* ctx) {
  BeginInterruptible(true);
  const int16_t savedMethod = GetView3DMethod();
  int16_t method = savedMethod;
  const PassArgs args{clipBox, noHidden, xOff,     yOff,   perBodyLayer,  layer,    penFilter, lineProc,
                      piecesProc, polyProc, pieces, polyAll, sectionMode, fromBodyStart, openings, ctx};
  ResetEdgeOpenings();
  int16_t result = RunDrawPass(args, &method);
  CloseModelAccess(true);
  // The pass may have drawn in another method (the polygon output of a hidden-line view); the view's
  // own method stays what it was, so that the window is not drawn otherwise at its next update.
  if (GetView3DMethod() != savedMethod) SetView3DMethod(savedMethod);
  if (result == 0 && IsInterrupted()) result = kFail3D;
  EndInterruptible(false);
  return result;
}

// ---- The window ----

namespace {

void DrawWindowFrame() {
  double fx = 0, fy = 0, side[4][4];
  ViewFrameHalfSizes(&fx, &fy);
  FrameSides(fx, fy, side);
  UseOutPen(1);
  for (auto& s : side) DrawLine3D(s[0], s[1], s[2], s[3]);
}

// The wireframe of every body that passes the filters into the image (codes 4 and 10).
int16_t DrawWireBodies(bool primary) {
  ImageWorldScope image;
  if (!image.Lock()) return kFail3D;
  const bool shadow = (ViewFlagWord3D() & kViewShadowsShown) != 0;
  const int32_t n = primary ? GetBodyNum() : GetCurBodyNum();
  for (int32_t body = 1; body <= n; ++body) {
    if (CheckInterrupt(false)) break;
    if (!BodyPassesFilters(body, primary, shadow, true)) continue;
    m3d::SetCurBodyRange(body, body, 1);
    m3d::SetUBodyRange(body, body, 1);
    DrawBodyWire(body, shadow);
  }
  return 0;
}

}  // namespace

int16_t PreviewWireframe3D() {
  if (GetBodyNum() <= 50 || m3d::GetBodyStart() > 1 || gDrawToPicture() != 0) return 0;
  if (CountViewPassSteps(GetView3DMethod(), false, false, false) <= 1) return 0;
  BeginInterruptible(true);
  ChooseLineOutput3D();
  SetMappingFromTopXform();
  ClipToImagePane(0);
  int16_t result = 0;
  {
    ImageWorldScope image;
    if (!image.Lock()) {
      result = kFail3D;
    } else {
      if (FrameWanted()) DrawWindowFrame();
      SetPenWidth3D(true);
      SetCurAccess3D();
      const bool shadow = (ViewFlagWord3D() & kViewShadowsShown) != 0;
      for (int32_t body = 1; body <= GetCurBodyNum(); ++body) {
        if (!BodyPassesFilters(body, false, shadow, true)) continue;
        DrawBodyWire(body, shadow);
      }
      SetPenWidth3D(false);
    }
  }
  if (result == 0) {
    CopyImageToWindow(true);
    PaintImageBackground();
  }
  EndInterruptible(false);
  return result;
}

int16_t UpdateView3DWindow(int16_t depth, bool marks, bool noPreview) {
  const int16_t method = GetView3DMethod();
  if (ModelNotReady(method)) {
    ProjectModel3D(marks, 0, false);
    if (m3d::TestModelFlags(m3d::kModelProjFailed)) return kFail3D;
  }
  const uint16_t flags = ViewFlagWord3D();
  Box shown{};
  GetImageModelBox(&shown);
  if (!noPreview && method != 4 && method != 10 && PreviewWireframe3D() < 0) return kFail3D;
  if ((flags & kViewGenStep) != 0 && gPassHooks.runModelGenStep != nullptr && gPassHooks.runModelGenStep(true) < 1) {
    return kFail3D;
  }
  if ((flags & kViewShadowsShown) != 0 && gPassHooks.sunShadowPass != nullptr && gPassHooks.sunShadowPass() < 0) {
    return kFail3D;
  }
  BeginInterruptible(true);
  int16_t result = 0;
  ChooseLineOutput3D();
  SetMappingFromTopXform();
  ClipToImagePane(0);
  if (FrameWanted()) {
    ImageWorldScope image;
    if (!image.Lock()) {
      EndInterruptible(false);
      return kFail3D;
    }
    DrawWindowFrame();
  }
  SetPenWidth3D(true);
  SetDepthShade(depth);
  const bool methodOpt = (flags & kViewMethodOpt) != 0, shadows = (flags & kViewShadowsShown) != 0;
  // The hidden-line and shaded methods project the model proper again and run their passes through
  // the model's projecting drawing; with the sun's shadows shown the shadow bodies (past the model's
  // body mark, which that projection leaves out) keep the projection the shadow pass gave them.
  const bool projectAndDraw = method != 4 && method != 10 && !shadows;
  const int16_t code = projectAndDraw ? ProjectAndDrawModel(methodOpt ? 1 : 0, ViewPassesTimed())
                                      : RunViewPasses3D(method, GetHiddenLineParam(), methodOpt, shadows, nullptr, true);
  SetPenWidth3D(false);
  UseOutPen(255);
  if (code < 0) result = kFail3D;
  PlaySnd(4);
  const bool shadowPen1 = (flags & kViewShadowsShown) != 0;
  switch (code) {
    case 16:
    case 17:
    case 18:
    case 19: {
      SetHiddenAccess3D(true);
      const bool slot8Edges = (m3d::GetModelSlot(kVectHiddenSlot) & 0x8) != 0;
      if (gPassHooks.fillHPgonsWindow == nullptr ||
          gPassHooks.fillHPgonsWindow(ShadeOutLines() && !slot8Edges, true, nullptr) < 0) {
        result = kFail3D;
      }
      if (ShadeOutLines() && slot8Edges) {
        uint8_t block[32];
        GetEnvBlock32(block);
        DrawHLineResult(shadowPen1 && block[0] == 0);
      }
      CopyImageToWindow(false);
      break;
    }
    case 14:
    case 11:
    case 13:
    case 15:
      if (code == 14 && (flags & kViewMethodOpt) != 0) {
        if (ModelNotReady(method)) {
          EndInterruptible(false);
          return kFail3D;
        }
        SetHiddenAccess3D(true);
        if (GetViewAuxFlag() && gPassHooks.hPgonsToProcs != nullptr) {
          VectOutSettings kept{};
          GetVectOut3D(&kept);
          SetVectOut3D(1, 1, 2, 2, 2, 3);
          if (!CheckInterrupt(false)) {
            ImageWorldScope image;
            if (image.Lock()) {
              const View3DSink sink{DrawLine3DProc, nullptr, nullptr, nullptr};
              gPassHooks.hPgonsToProcs(nullptr, false, 0, 0, false, true, false, 0, sink, false, false, 1);
            }
          }
          SetVectOut3D(kept);
        } else if (gPassHooks.fillHPgonsWindow != nullptr) {
          const tb::RGBColor back = View3DBackground();
          gPassHooks.fillHPgonsWindow(false, true, &back);
        }
        CopyImageToWindow(false);
      }
      DrawHLineResult(shadowPen1);
      break;
    case 4:
    case 10: {
      SetCurAccess3D();
      if (DrawWireBodies(code == 4) != 0) {
        EndInterruptible(false);
        return kFail3D;
      }
      CopyImageToWindow(false);
      break;
    }
    default: break;
  }
  CloseModelAccess(true);
  if (IsInterrupted()) result = kFail3D;
  EndInterruptible(false);
  m3d::WriteModelSnapshot();
  if (marks) DrawOriginMarks();
  return result;
}

int16_t RunHiddenDriver3D(int16_t method, int16_t, uint8_t flag, int16_t shadows, int16_t, bool) {
  // The window's own band count, and its passes report by the report level (their lines filter
  // themselves), as the window's update always runs them.
  return RunViewPasses3D(method, GetHiddenLineParam(), flag != 0, shadows != 0, nullptr, true);
}

// ---- The editor's 3D pass ----

int16_t Draw3DWindowPass(int16_t depthCode, int16_t flag, int32_t) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return kFail3D;
  // The picture fills the port's drawing rectangle (the window's image).
  tb::Rect area = port->portRect;
  const int16_t w = static_cast<int16_t>(area.right - area.left), h = static_cast<int16_t>(area.bottom - area.top);
  if (w < 1 || h < 1) return kFail3D;
  SetView3DImageRect(0, 0, h, w);
  SetSingleImagePane(w, h);
  // Drawn straight into the window (not into a fresh offscreen image, whose background is painted
  // already), the old picture is erased first.
  tb::CGrafPtr current = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&current, &device);
  if (GetImageWorld() == nullptr || current != GetImageWorld()) {
    const tb::RGBColor back = View3DBackground();
    tb::RGBBackColor(&back);
    tb::EraseRect(&area);
  }
  const int16_t method = GetView3DMethod();
  if (ModelNotReady(method)) {
    ProjectModel3D(false, 0, false);
    if (m3d::TestModelFlags(m3d::kModelProjFailed)) return kFail3D;
  }
  // While no view is pushed the base view follows the window and the model.
  if (ViewStackDepth() == 0) SetUpModelView(w, h, true, false, false);
  const int16_t depth = depthCode > 0 ? depthCode : 32;
  return UpdateView3DWindow(depth, flag != 0, true);
}

void InstallView3DDrawing() {
  EditorHooks editor = GetEditorHooks();
  editor.draw3DPass = Draw3DWindowPass;
  SetEditorHooks(editor);
}
