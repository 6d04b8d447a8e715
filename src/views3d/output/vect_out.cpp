/*
 * Sends the lines and polygons of the 3D view's drawing pass to one of several outputs: layout
 * drawing, current port, picture, section window, plotter, printer, line plan file or library
 * symbol. An entry point fills a RunArgs and calls RunVectPass, which runs DrawView3D with guarded
 * forms of that output's callbacks; a pieces callback cuts an edge into stretches and gives them
 * to the matching line callback. Pictures depend on the shared scale and height being set before
 * the pass. The section outputs flush the collected cut polygons after a pass that succeeded.
 * Cut-face fills arrive through a separate sink and join the running pass by way of gRunningPoly
 * and gRunningCtx.
 */
#include "views3d/output/vect_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "M/cut_face_hatch.h"
#include "M/store/body_build.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "database/plan_db.h"
#include "library/out2d_collector.h"
#include "plandraw/draw_procs.h"
#include "plandraw/line_types.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/poly_clip.h"
#include "plandraw/view3d_vect_hooks.h"
#include "planfile/clip_commands.h"
#include "planfile/line_plan_file.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/output/sect_polys.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"
#include "windows/progress_win.h"
#include "windows/view3d_state.h"

namespace {

// Callbacks report failure by a negative result; this value serves where there is no code from a
// called routine to pass on.
constexpr int16_t kVectFail = -1111;
constexpr uint16_t kViewMarkerBodies = 0x0020;
constexpr int16_t kSymbolTitle = 36;
// Requested from the plotter before a polygon is filled; when activePen refuses it, the polygon is
// left out and the pass goes on.
constexpr int16_t kPlotFillPen = 124;

// Picture points per model unit, and the box height in model units. SetPictScale writes both
// before a picture pass and they keep their values afterwards, which CopyView3DToPict relies on to
// report them.
double gPictScale = 0.0;
double gPictHeight = 0.0;

// The three defaults let the callbacks call a receiver without testing for nil, even when none has
// been set.
int16_t NoDrawViewPolygon(int32_t, const int32_t*, const Coord*, int16_t, const tb::RGBColor*, int16_t) {
  return kVectFail;
}
int16_t NoViewPolyToLayoutFill(int32_t, const int32_t*, int32_t, const Coord*, int16_t, int16_t, int16_t, int16_t,
                               double, double, const tb::RGBColor*) {
  return kVectFail;
}
void NoResetViewFillCache() {}

ViewFillReceivers gReceivers{NoDrawViewPolygon, NoViewPolyToLayoutFill, NoResetViewFillCache};

// The polygon callback of the target whose pass is running (the cut-face fills of the hidden-line
// output go there), and its context.
View3DPolyProc gRunningPoly = nullptr;
void* gRunningCtx = nullptr;

// The stretch i of the edge P(t) = P1 + t (P2 - P1) into the output line, then handed to line.
int16_t EachStretch(View3DLineProc line, void* ctx, Line* rec, const int16_t* count, double x1, double y1, double x2,
                    double y2, const double* tBeg, const double* tEnd, bool stopOnFailure) {
  // An edge with no visible stretch is a normal case: nothing is drawn and the result is success.
  if (count == nullptr || *count <= 0 || tBeg == nullptr || tEnd == nullptr) return 0;
  const double dx = x2 - x1, dy = y2 - y1;
  for (int16_t i = 0; i < *count; ++i) {
    // tBeg and tEnd are fractions of the edge. From (2, 0) to (6, 0), a stretch 0.25 to 0.5 runs
    // from x = 2 + 0.25 * 4 = 3 to x = 2 + 0.5 * 4 = 4.
    const double ax = x1 + tBeg[i] * dx, ay = y1 + tBeg[i] * dy;
    const double bx = x1 + tEnd[i] * dx, by = y1 + tEnd[i] * dy;
    // One record serves all stretches, so its end points are overwritten on each turn and
    // afterwards hold the last stretch.
    rec->beg = Coord{ax, ay};
    rec->end = Coord{bx, by};
    const int16_t r = line(ctx, rec, ax, ay, bx, by);
    // Without stopOnFailure a refused stretch does not hold back the ones after it, and the edge
    // as a whole reports 0.
    if (r < 0 && stopOnFailure) return r;
  }
  return 0;
}

// DrwLineRec and Out2DLineRec are given the record without separate coordinates, so the end points
// must be in it before they are called.
void StoreLine(Line* rec, double x1, double y1, double x2, double y2) {
  rec->beg = Coord{x1, y1};
  rec->end = Coord{x2, y2};
}

// The width argument for DrwLineRec, read again for each line from the current view flags.
int16_t ThickWidth() { return (GetView3DFlags() & kViewThickLines) != 0 ? 2 : 0; }

// The run every adapter shares: a progress window when none is shown, the pass with the target's
// callbacks, the progress stopped when this run started it. The pass's result.
struct RunArgs {
  int16_t titleIndex = 0;
  // Asks for a progress window, which RunVectPass opens only when none is running yet.
  bool progress = true;
  const Box* clipBox = nullptr;
  double xOff = 0, yOff = 0;
  bool perBodyLayer = false;
  int16_t layer = 1;
  // A callback left nil goes to DrawView3D as nil, not as a guard, because the guards call through
  // these pointers without a test.
  View3DLineProc lineProc = nullptr;
  View3DPiecesProc piecesProc = nullptr;
  View3DPolyProc polyProc = nullptr;
  bool pieces = false;
  bool polyAll = false;
  bool sectionMode = false;
  bool fromBodyStart = false;
  bool wallParts = false;
};

// The target's callbacks behind guards: the drawing pass ends only the body whose line was refused,
// so the first negative result is kept here, nothing more reaches the target after it, and the
// adapter fails.
struct GuardedRun {
  const RunArgs* args;
  // 0 while all is well, then the first negative result, which is not overwritten during the run.
  int16_t failure;
};
// The pass's ctx is the GuardedRun; the target's own callback gets nil as its ctx, so the target
// callbacks here must not depend on it. After a failure the stored code is returned at once
// without calling the target.
int16_t GuardLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2) {
  auto* g = static_cast<GuardedRun*>(ctx);
  if (g->failure < 0) return g->failure;
  const int16_t r = g->args->lineProc(nullptr, rec, x1, y1, x2, y2);
  if (r < 0) g->failure = r;
  return r;
}
int16_t GuardPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2,
                      double* tBeg, double* tEnd) {
  auto* g = static_cast<GuardedRun*>(ctx);
  if (g->failure < 0) return g->failure;
  const int16_t r = g->args->piecesProc(nullptr, rec, count, x1, y1, x2, y2, tBeg, tEnd);
  if (r < 0) g->failure = r;
  return r;
}
// Polygons come here both from DrawView3D and from ForwardFillPgon3D, so a refused cut-face fill
// also stops the lines that follow it.
int16_t GuardPoly3D(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                    int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                    const tb::RGBColor* colour, int16_t shade) {
  auto* g = static_cast<GuardedRun*>(ctx);
  if (g->failure < 0) return g->failure;
  const int16_t r = g->args->polyProc(nullptr, nContours, ends, nPoints, coords, pen, fillPen, fillInd, layer,
                                      originX, originY, colour, shade);
  if (r < 0) g->failure = r;
  return r;
}

// All outputs pass through here. The result is negative when either the drawing pass or one of the
// target's callbacks failed.
int16_t RunVectPass(const RunArgs& a) {
  bool started = false;
  if (a.progress && !IsProgressRunning()) {
    // PrepVectOutPgons decides the number of progress phases: three when it reports true,
    // otherwise two.
    const bool merge = PrepVectOutPgons(nullptr);
    StartProgress(a.titleIndex, merge ? 3 : 2, 600);
    started = true;
  }
  GuardedRun guard{&a, 0};
  // Saved and put back rather than cleared, so a pass started while another is running leaves the
  // outer one its own receiver.
  const View3DPolyProc savedPoly = gRunningPoly;
  void* const savedCtx = gRunningCtx;
  gRunningPoly = a.polyProc != nullptr ? GuardPoly3D : nullptr;
  // guard lives in this call's stack frame; the pointer must be replaced again before returning,
  // or a later fill would reach a dead object.
  gRunningCtx = &guard;
  int16_t result = DrawView3D(a.clipBox, false, a.xOff, a.yOff, a.perBodyLayer, a.layer, 0,
                              a.lineProc != nullptr ? GuardLine3D : nullptr,
                              a.piecesProc != nullptr ? GuardPieces3D : nullptr,
                              a.polyProc != nullptr ? GuardPoly3D : nullptr, a.pieces, a.polyAll, a.sectionMode,
                              a.fromBodyStart, a.wallParts, &guard);
  gRunningPoly = savedPoly;
  gRunningCtx = savedCtx;
  // DrawView3D can end well although a body's line was refused, so the kept failure is brought in
  // here. A negative result of the pass itself takes precedence.
  if (result >= 0 && guard.failure < 0) result = guard.failure;
  // A progress window that was already running belongs to the caller and stays open.
  if (started) StopProgress();
  return result;
}

// A cut-face fill of the hidden-line output, handed to the polygon callback of the running target
// (outside a run, nowhere).
int16_t ForwardFillPgon3D(const FillPgon& pgon) {
  // No run, or a target without a polygon callback: the fill is dropped and counts as success, so
  // the hatching goes on.
  if (gRunningPoly == nullptr) return 0;
  // The layer is that of the current body. Since the colour is nil, PortPoly3D and PrintPoly3D
  // pass over these fills, while the layout, picture, section and plotter callbacks do not ask for
  // a colour.
  return gRunningPoly(gRunningCtx, pgon.contours, pgon.contourEnds, pgon.pointCount, pgon.points, pgon.pens.linePen,
                      pgon.pens.fillPen, pgon.fill, CurBodyAttrs().layer, pgon.origin[0], pgon.origin[1], nullptr, 0);
}

// A section polygon flushed from the collection, as a fill of the section window.
int16_t SectFillOut3D(void*, const SectFillOut* fill) {
  // dirCode is unsigned, so its 255 becomes -1 here; 1 stays 1 and any other value gives 0.
  const int16_t angleCode = fill->dirCode == 1 ? 1 : (fill->dirCode == 255 ? -1 : 0);
  // Clamped before narrowing: pen 300 becomes 255, where a bare cast to 8 bits would wrap it to
  // 44.
  const uint8_t pen = static_cast<uint8_t>(std::clamp<int16_t>(fill->pen, 0, 255));
  const int16_t r = Out2DViewFillEx(pen, pen, fill->layer, fill->elemId, fill->fillInd, fill->nContours, fill->ends,
                                    fill->nPoints, fill->coords, fill->plainFill != 0, angleCode, fill->origin);
  // A SectFillProc answers 0 or a negative code, so positive results of the collector are folded
  // to 0.
  return r < 0 ? r : 0;
}

// True when the current body belongs to another element than the one asked for; a filter of 0 lets
// every element through. It depends on CurBodyElemId being right for the line or polygon in hand,
// during the flush as well as during the pass.
bool ElemFiltered() {
  const int32_t filter = SectElemFilter();
  return filter != 0 && filter != CurBodyElemId();
}

}  // namespace

double& PictScale3D() { return gPictScale; }
double& PictHeight3D() { return gPictHeight; }

void GetShadeColor(const DynArr* table, int16_t material, int16_t level, tb::RGBColor* rgb) {
  if (rgb == nullptr) return;
  *rgb = tb::RGBColor{0, 0, 0};
  // An entry must hold at least three 16-bit words, that is 6 bytes. With no usable table the
  // colour stays black.
  if (table == nullptr || table->hdl == nullptr || table->count < 1 || table->elemSize < 6) return;
  // Each material has 15 consecutive entries and counting starts at 1: material 1, level 0 gives
  // entry 1, and material 3, level 4 gives 15 * 2 + 4 + 1 = 35.
  int64_t index = 15 * (static_cast<int64_t>(material) - 1) + level + 1;
  if (index < 0) return;
  // Past the end the last entry is taken, so a material beyond the table still gets a colour.
  if (index > table->count) index = table->count;
  // Entry 0 is not used as a colour, and because entries are addressed from 1 the index must also
  // stay below the capacity.
  if (index < 1 || index >= table->capacity) return;
  uint16_t words[3];
  // Copied as bytes, so the entry's address need not be aligned for 16-bit words.
  std::memcpy(words, *table->hdl + index * table->elemSize, sizeof words);
  *rgb = tb::RGBColor{words[0], words[1], words[2]};
}

// Limits the value before the cast, since converting a double outside the int16_t range is
// undefined. Fractions are cut toward zero: 12.9 gives 12 and -12.9 gives -12. NaN gives 0, and
// -32768 is never returned.
int16_t PictCoord3D(double points) {
  if (std::isnan(points)) return 0;
  if (points >= 32767.0) return 32767;
  if (points <= -32767.0) return -32767;
  return static_cast<int16_t>(std::trunc(points));
}

void SetViewFillReceivers(const ViewFillReceivers* receivers) {
  // Starts from the defaults each time: a nil argument removes all receivers, and a nil member
  // falls back to its default instead of keeping the receiver set earlier.
  gReceivers = ViewFillReceivers{NoDrawViewPolygon, NoViewPolyToLayoutFill, NoResetViewFillCache};
  if (receivers == nullptr) return;
  if (receivers->drawViewPolygon != nullptr) gReceivers.drawViewPolygon = receivers->drawViewPolygon;
  if (receivers->viewPolyToLayoutFill != nullptr) gReceivers.viewPolyToLayoutFill = receivers->viewPolyToLayoutFill;
  if (receivers->resetViewFillCache != nullptr) gReceivers.resetViewFillCache = receivers->resetViewFillCache;
}
const ViewFillReceivers& GetViewFillReceivers() { return gReceivers; }

// ---- The layout drawing ----

int16_t PQLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  StoreLine(rec, x1, y1, x2, y2);
  DrwLineRec(rec, 0, false, ThickWidth());
  return 0;
}
int16_t PQPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                   double* tEnd) {
  return EachStretch(PQLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, false);
}
int16_t PQPoly3D(void*, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t pen,
                 int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                 const tb::RGBColor* colour, int16_t) {
  // The receiver's result is not looked at, so the default one, which reports failure, merely
  // leaves out the fill and the lines are still drawn.
  gReceivers.viewPolyToLayoutFill(nContours, ends, nPoints, coords, pen, fillPen, fillInd, layer, originX, originY,
                                  colour);
  return 0;
}

bool PutView3DToPQ(int16_t titleIndex, int16_t layer, const Box* clipBox, bool pieces) {
  // Done before the pass, so the receiver starts this drawing without what it kept from an earlier
  // one.
  gReceivers.resetViewFillCache();
  RunArgs a;
  a.titleIndex = titleIndex;
  a.clipBox = clipBox;
  a.layer = layer;
  a.lineProc = PQLine3D;
  a.piecesProc = PQPieces3D;
  a.polyProc = PQPoly3D;
  a.pieces = pieces;
  // True means failure, as for the other entry points here that return bool.
  return RunVectPass(a) < 0;
}

// ---- The current port ----

int16_t PortLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  // Lines of type 1 are drawn straight from the coordinates unless the line mode is 3. This short
  // way neither stores the end points in the record nor applies ThickWidth.
  if (GetVectOutLineMode() != 3 && rec->lineType == 1) {
    UseOutPen(OutLinePen(rec));
    DrawSegToPix(x1, y1, x2, y2);
    return 0;
  }
  StoreLine(rec, x1, y1, x2, y2);
  DrwLineRec(rec, 0, false, ThickWidth());
  return 0;
}
int16_t PortPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd) {
  return EachStretch(PortLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, false);
}
int16_t PortPoly3D(void*, int32_t nContours, const int32_t* ends, int32_t, const Coord* coords, int16_t, int16_t,
                   int16_t fillInd, int16_t, double, double, const tb::RGBColor* colour, int16_t shade) {
  // Takes plain coloured polygons only; one with a fill number or without a colour is skipped as
  // success.
  if (fillInd != 0 || colour == nullptr) return 0;
  gReceivers.drawViewPolygon(nContours, ends, coords, 0, colour, shade);
  return 0;
}

bool DrawView3DToPort(int16_t titleIndex, int16_t layer, const Box* clipBox, bool pieces) {
  // Paired with the call after the pass, which must be reached on failure too, or the setting
  // would stay on for later drawing.
  SetPenWidth3D(true);
  RunArgs a;
  a.titleIndex = titleIndex;
  a.clipBox = clipBox;
  a.layer = layer;
  a.lineProc = PortLine3D;
  a.piecesProc = PortPieces3D;
  a.polyProc = PortPoly3D;
  a.pieces = pieces;
  const int16_t result = RunVectPass(a);
  SetPenWidth3D(false);
  return result < 0;
}

// ---- The pictures ----

int16_t PictLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  UseOutPen(OutLinePen(rec));
  StoreLine(rec, x1, y1, x2, y2);
  // The picture counts downward from the top of the box, so y is taken from the height: with
  // height 5 and scale 100, y = 1 lands at (5 - 1) * 100 = 400.
  const double s = gPictScale, h = gPictHeight;
  return PictLineOut(rec, PictCoord3D(x1 * s), PictCoord3D((h - y1) * s), PictCoord3D(x2 * s),
                     PictCoord3D((h - y2) * s));
}
int16_t PictPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd) {
  return EachStretch(PictLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, false);
}
int16_t PictPoly3D(void*, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t pen,
                   int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                   const tb::RGBColor* colour, int16_t shade) {
  // The points go out in model units; height and scale travel along so that PictPolyOut can place
  // them like the lines.
  return PictPolyOut(nContours, ends, nPoints, coords, pen, fillPen, fillInd, layer, originX, originY, gPictHeight,
                     gPictScale, colour, shade);
}

namespace {

// Expects SetPictScale to have been called for the same box, since the callbacks read the shared
// scale and height for every line and polygon.
bool RunPict(int16_t titleIndex, const Box* box, bool pieces) {
  SetPenWidth3D(true);
  RunArgs a;
  a.titleIndex = titleIndex;
  a.clipBox = box;
  a.layer = 1;
  a.lineProc = PictLine3D;
  a.piecesProc = PictPieces3D;
  a.polyProc = PictPoly3D;
  a.pieces = pieces;
  const int16_t result = RunVectPass(a);
  SetPenWidth3D(false);
  return result < 0;
}

void SetPictScale(double scaleDen, const Box* box) {
  // A denominator that is zero, negative or NaN counts as 1. At 1:100 the scale is
  // kPictPointsPerMetre / 100. Without a box the height is 0.
  gPictScale = kPictPointsPerMetre / (scaleDen > 0.0 ? scaleDen : 1.0);
  gPictHeight = box != nullptr ? box->yMax - box->yMin : 0.0;
}

}  // namespace

bool PutView3DToPict(int16_t titleIndex, double scaleDen, const Box* box, bool pieces) {
  SetPictScale(scaleDen, box);
  return RunPict(titleIndex, box, pieces);
}

bool PutView3DToPictFile(int16_t titleIndex, const Box* box, bool pieces) {
  // Its own scale and height, so that a picture file written before any copy is not squeezed to a
  // point.
  SetPictScale(CurDrawScale().denom, box);
  return RunPict(titleIndex, box, pieces);
}

// ---- The section window ----

int16_t SectLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  StoreLine(rec, x1, y1, x2, y2);
  // The line carries the id of the element it was cut or drawn from, and must have it before the
  // collector gets the record.
  rec->word104 = static_cast<uint32_t>(CurBodyElemId());
  const int16_t r = Out2DLineRec(rec);
  return r < 0 ? r : 0;
}
int16_t SectPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd) {
  // Stops at the first refused stretch, so the guard sees the failure and the rest of the pass is
  // silenced.
  return EachStretch(SectLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, true);
}
int16_t SectPoly3D(void*, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t pen,
                   int16_t, int16_t fillInd, int16_t layer, double, double, const tb::RGBColor*, int16_t) {
  // Polygons of other elements count as done; a negative result here would end the whole output
  // through the guard.
  if (ElemFiltered()) return 0;
  const uint8_t p = static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255));
  // One pen serves as both line and fill pen. The origin is not passed on here, unlike in
  // SectFillOut3D.
  const int16_t r = Out2DViewFill(p, p, layer, CurBodyElemId(), fillInd, nContours, ends, nPoints, coords);
  return r < 0 ? r : 0;
}
int16_t SectElemLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  // Tested for each line because the pass still visits all bodies; the callback does the
  // selecting.
  if (ElemFiltered()) return 0;
  StoreLine(rec, x1, y1, x2, y2);
  rec->word104 = static_cast<uint32_t>(CurBodyElemId());
  // The collector gets plain values here, with the layer taken from the record's head, where
  // SectLine3D hands over the whole record.
  const int16_t r = Out2DLine(OutLinePen(rec), rec->lineType, rec->head.layer, x1, y1, x2, y2);
  return r < 0 ? r : 0;
}
int16_t SectElemPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2,
                         double* tBeg, double* tEnd) {
  return EachStretch(SectElemLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, true);
}

namespace {

// Settings common to both section outputs: layers taken per body, section mode and wall parts on,
// no clip box.
int16_t RunSection(int16_t titleIndex, bool pieces, bool polyAll, bool fromBodyStart, View3DLineProc line,
                   View3DPiecesProc piecesProc) {
  RunArgs a;
  a.titleIndex = titleIndex;
  a.perBodyLayer = true;
  a.layer = 1;
  a.lineProc = line;
  a.piecesProc = piecesProc;
  a.polyProc = SectPoly3D;
  a.pieces = pieces;
  a.polyAll = polyAll;
  a.sectionMode = true;
  a.fromBodyStart = fromBodyStart;
  a.wallParts = true;
  return RunVectPass(a);
}

}  // namespace

bool PutView3DToSection(int16_t titleIndex, bool pieces, bool polyAll, bool fromBodyStart, bool markerFlag) {
  const uint16_t saved = GetView3DFlags();
  // The marker-body bit follows the argument for the pass alone; the other flags are kept, and all
  // of them are restored before the flush.
  SetView3DFlags(markerFlag ? static_cast<uint16_t>(saved | kViewMarkerBodies)
                            : static_cast<uint16_t>(saved & ~kViewMarkerBodies));
  int16_t result = RunSection(titleIndex, pieces, polyAll, fromBodyStart, SectLine3D, SectPieces3D);
  SetView3DFlags(saved);
  if (result >= 0) {
    // With the filter at 0 the flush is not restricted to one element.
    SectElemFilter() = 0;
    // The cut polygons come after the pass's own lines and through the same line callback. After a
    // failed pass nothing is flushed.
    result = FlushSectPolys(titleIndex, SectFillOut3D, SectLine3D, nullptr);
  }
  return result < 0;
}

bool PutView3DToSectionElem(int16_t titleIndex, int32_t elemId, bool pieces, bool, bool fromBodyStart) {
  // Set before the pass and cleared only after the flush, because SectElemLine3D tests it in both.
  // Clearing it on failure too keeps it from restricting later output.
  SectElemFilter() = elemId;
  int16_t result = RunSection(titleIndex, pieces, false, fromBodyStart, SectElemLine3D, SectElemPieces3D);
  if (result >= 0) result = FlushSectPolys(titleIndex, SectFillOut3D, SectElemLine3D, nullptr);
  SectElemFilter() = 0;
  return result < 0;
}

// ---- The plotter ----

int16_t PlotLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  const PlotSinks& plot = GetPlotSinks();
  // A pen the plotter does not accept leaves the line out without ending the plot.
  if (!plot.activePen(OutLinePen(rec), 0.0)) return 0;
  // Model metres become millimetres, so 0.25 is sent as 250. A non-zero result of plotLine means
  // failure.
  return plot.plotLine(x1 * 1000.0, y1 * 1000.0, x2 * 1000.0, y2 * 1000.0) != 0 ? kVectFail : 0;
}
int16_t PlotPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd) {
  return EachStretch(PlotLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, true);
}
int16_t PlotPoly3D(void*, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t,
                   int16_t, int16_t, int16_t, double, double, const tb::RGBColor*, int16_t) {
  if (!GetPlotSinks().activePen(kPlotFillPen, 0.0)) return 0;
  // A polygon whose last contour end lies beyond its points would be read past the copy below;
  // such a polygon is skipped, not treated as a failure.
  if (nContours < 1 || nPoints < 1 || ends == nullptr || coords == nullptr || ends[nContours] > nPoints) return 0;
  // In millimetres, on a copy: the caller's polygon stays as it was.
  std::vector<Coord> mm;
  try {
    // One more than nPoints, because the points are counted from 1 and entry 0 is only a
    // placeholder.
    mm.assign(coords, coords + nPoints + 1);
  } catch (const std::bad_alloc&) {
    // Turned into a result code here so that no exception travels up through the drawing pass.
    return kVectFail;
  }
  for (Coord& c : mm) c = Coord{c.x * 1000.0, c.y * 1000.0};
  return PlotFilledPoly(nContours, mm.data(), ends) ? 0 : kVectFail;
}

int16_t PlotView3D(bool pieces) {
  double limits[6] = {};
  m3d::GetModelLimits(limits);
  RunArgs a;
  a.progress = false;
  // The first two model limits, negated, are the offsets of the pass: a limit of -3 gives an
  // offset of 3.
  a.xOff = -limits[0];
  a.yOff = -limits[1];
  a.layer = 1;
  a.lineProc = PlotLine3D;
  a.piecesProc = PlotPieces3D;
  a.polyProc = PlotPoly3D;
  a.pieces = pieces;
  return RunVectPass(a);
}

// ---- The printer ----

int16_t PrintLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  StoreLine(rec, x1, y1, x2, y2);
  if (rec->lineType == 1) {
    UseOutPen(OutLinePen(rec));
    DrawSegToPix(x1, y1, x2, y2);
  } else {
    // Width 0 whatever the view's thick-line flag says, unlike the port and layout callbacks.
    DrwLineRec(rec, 0, false, 0);
  }
  return 0;
}

int16_t PrintPoly3D(void*, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t pen,
                    int16_t, int16_t fillInd, int16_t, double, double, const tb::RGBColor* colour, int16_t shade) {
  if (fillInd != 0 || colour == nullptr) return 0;
  if (nContours < 1 || nPoints < 1 || ends == nullptr || coords == nullptr || ends[0] != 0) return 0;
  // Contour ends must not fall and must stay within the points, since the loops below index coords
  // by them. Equal neighbours, an empty contour, are accepted.
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] < ends[k - 1] || ends[k] > nPoints) return 0;
  }
  const DrawProcs& procs = GetDrawProcs();
  // All procedures are checked before the first is called, so a polygon is never opened that could
  // not be closed and painted.
  if (procs.foreColor == nullptr || procs.openPoly == nullptr || procs.line == nullptr || procs.closePoly == nullptr ||
      procs.paintCurPoly == nullptr || procs.blackCurPoly == nullptr) {
    return 0;
  }
  procs.foreColor(colour);
  procs.openPoly();
  int16_t h0 = 0, v0 = 0;
  // The first point of the first contour is the anchor to which the later contours are tied.
  ModelToPix(&h0, &v0, coords[1].x, coords[1].y);
  int16_t h = h0, v = v0;
  // All contours become one closed path. With ends 0, 4, 8 it follows points 1 to 4, crosses to
  // point 5, follows 5 to 8 and returns to point 1. The crossing is walked once each way when the
  // contours are closed, so it adds no area of its own.
  for (int32_t k = 1; k <= nContours; ++k) {
    for (int32_t j = ends[k - 1] + 1; j <= ends[k]; ++j) {
      int16_t nh = 0, nv = 0;
      ModelToPix(&nh, &nv, coords[j].x, coords[j].y);
      procs.line(h, v, nh, nv);
      h = nh;
      v = nv;
    }
    if (k > 1) {
      procs.line(h, v, h0, v0);
      h = h0;
      v = v0;
    }
  }
  procs.closePoly();
  // A positive shade is the number of a standard pattern; 0 or less means painting without one.
  if (shade > 0) {
    tb::Pattern pat{};
    GetStdPattern(&pat, shade);
    procs.paintCurPoly(&pat);
  } else {
    procs.blackCurPoly();
  }
  // The polygon's colour has replaced the foreground colour, so the pen is selected again before
  // further lines are drawn.
  SetOutPen(255);
  UseOutPen(pen);
  return 0;
}

bool PrintView3D(int16_t titleIndex, const Box* clipBox) {
  SetPenWidth3D(true);
  ChooseLineOutput3D();
  RunArgs a;
  a.titleIndex = titleIndex;
  a.clipBox = clipBox;
  a.layer = 1;
  a.lineProc = PrintLine3D;
  a.polyProc = PrintPoly3D;
  const int16_t result = RunVectPass(a);
  SetPenWidth3D(false);
  return result < 0;
}

// Prints one tile of the view plane by borrowing the view's own image rectangle, panes and
// transformation, then putting them back. Page and tile are checked first, so a refusal (true)
// leaves the view untouched.
bool PrintView3DPage(int16_t titleIndex, const tb::Rect& page, const Box& tile) {
  const double tileW = tile.xMax - tile.xMin, tileH = tile.yMax - tile.yMin;
  // Written as !(x > 0) so that a NaN size is refused too.
  if (page.right <= page.left || page.bottom <= page.top || page.left < 0 || page.top < 0 || !(tileW > 0) ||
      !(tileH > 0) || !std::isfinite(tileW) || !std::isfinite(tileH)) {
    return true;
  }
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  GetView3DImageRect(&top, &left, &bottom, &right);
  tb::Rect pane0{}, whole{};
  GetImagePane(0, &pane0);
  GetImagePane(4, &whole);
  // Pane 0 covering the same rectangle as pane 4 means a single-pane window; this decides which
  // layout is rebuilt after printing.
  const bool single = pane0.top == whole.top && pane0.left == whole.left && pane0.bottom == whole.bottom &&
                      pane0.right == whole.right;
  const ViewXform saved = TopViewXform();

  // The image reaches the page's far edges, so the drawing's clip to the image keeps the whole page.
  SetView3DImageRect(0, 0, page.bottom, page.right);
  SetSingleImagePane(page.right, page.bottom);
  // With the page from 0 to 600 and the tile from x = 10 to 20, sx is 60 and the offset -600, so x
  // = 10 falls on 0 and x = 20 on 600. The two directions are scaled separately, so a tile of
  // other proportions than the page is stretched.
  const double sx = (page.right - page.left) / tileW, sy = (page.bottom - page.top) / tileH;
  // h = x sx + ox puts tile.xMin on the page's left edge; v = -(y sy + oy) puts tile.yMax on its top.
  SetTopViewXform(ViewXform{static_cast<float>(sx), static_cast<float>(sy),
                            static_cast<float>(page.left - tile.xMin * sx),
                            static_cast<float>(-page.top - tile.yMax * sy)});
  const bool failed = PrintView3D(titleIndex, nullptr);

  // Everything borrowed is put back whether or not printing failed; the pane sizes follow from the
  // saved image rectangle.
  SetView3DImageRect(top, left, bottom, right);
  if (single) {
    SetSingleImagePane(static_cast<int16_t>(right - left), static_cast<int16_t>(bottom - top));
  } else {
    SetQuadImagePanes(static_cast<int16_t>(right - left), static_cast<int16_t>(bottom - top));
  }
  SetTopViewXform(saved);
  return failed;
}

void GetView3DPrintExtent(bool whole, Box* box) {
  if (box == nullptr) return;
  if (whole) {
    GetFitModelBox(box);
  } else {
    GetPaneModelBox(box);
  }
}

// ---- The line output (the plan file of lines) ----

int16_t PlanFileLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  StoreLine(rec, x1, y1, x2, y2);
  DrwLineRec(rec, 0, false, 0);
  // DrwLineRec gives no result here, so the file's error state is asked after each line; the first
  // failed write then ends the output.
  return LinePlanWriteError() ? kVectFail : 0;
}
int16_t PlanFilePieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2,
                         double* tBeg, double* tEnd) {
  return EachStretch(PlanFileLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, true);
}

bool Output3DViewVectors(int16_t code) {
  // The code is both the progress title and the choice of output: 36 asks for pieces, 35 does not.
  // Any other code fails before anything is reset or written.
  if (code != 35 && code != 36) return true;
  gReceivers.resetViewFillCache();
  RunArgs a;
  a.titleIndex = code;
  a.layer = 1;
  // No polygon callback is set, so neither polygons nor cut-face fills reach the file.
  a.lineProc = PlanFileLine3D;
  a.piecesProc = PlanFilePieces3D;
  a.pieces = code == 36;
  return RunVectPass(a) < 0;
}

// ---- The symbol of a library part ----

int16_t SymbLine3D(void*, Line* rec, double x1, double y1, double x2, double y2) {
  StoreLine(rec, x1, y1, x2, y2);
  const int16_t r = Out2DLineRec(rec);
  return r < 0 ? r : 0;
}
int16_t SymbPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd) {
  return EachStretch(SymbLine3D, ctx, rec, count, x1, y1, x2, y2, tBeg, tEnd, true);
}

bool PutView3DToSymbol(int16_t layer) {
  VectOutSettings saved{};
  GetVectOut3D(&saved);
  // The symbol is drawn with fixed settings in place of the user's, which are put back after the
  // pass even when it failed.
  SetVectOut3D(VectOutSettings{2, 1, 1, 2, 2, 3});
  RunArgs a;
  a.titleIndex = kSymbolTitle;
  a.layer = layer;
  a.lineProc = SymbLine3D;
  a.piecesProc = SymbPieces3D;
  a.pieces = true;
  const int16_t result = RunVectPass(a);
  SetVectOut3D(saved);
  return result < 0;
}

// ---- Start-up ----

int16_t CopyView3DToPict(const tb::Rect* area, double scaleDen, Box* box, double* scale, double* height) {
  const ViewXform t = TopViewXform();
  Box drawn{};
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  // An empty area, a missing port or a zero scale, which would be divided by below, falls back to
  // the box of the whole image.
  const bool haveArea = area != nullptr && area->right > area->left && area->bottom > area->top && port != nullptr &&
                        t.hScale != 0 && t.vScale != 0;
  if (haveArea) {
    // The window's pixels back onto the view plane (the image starts at the port's top left).
    const double left = area->left - port->portRect.left, right = area->right - port->portRect.left;
    const double top = area->top - port->portRect.top, bottom = area->bottom - port->portRect.top;
    // Undoes h = x * hScale + hOffset and v = -(y * vScale + vOffset). With scale 50 and hOffset
    // 100, pixel 200 gives x = 2; with vOffset -400, bottom pixel 300 gives y = 2 and top pixel
    // 100 gives y = 6. Pixels count downward, so the bottom supplies the lower y.
    drawn = Box{(left - t.hOffset) / t.hScale, (-bottom - t.vOffset) / t.vScale, (right - t.hOffset) / t.hScale,
                (-top - t.vOffset) / t.vScale};
  } else {
    GetImageModelBox(&drawn);
  }
  // At the window's own size a model unit takes hScale pixels, one point each.
  if (!(scaleDen > 0.0)) scaleDen = t.hScale > 0 ? kPictPointsPerMetre / t.hScale : 1.0;
  // The same flag picks the progress title and whether edges are drawn in pieces. This call also
  // sets the scale and height returned below, which are filled in even when it fails.
  const bool failed = PutView3DToPict(GetVectOutFlag() ? 46 : 45, scaleDen, &drawn, GetVectOutFlag());
  if (box != nullptr) *box = drawn;
  if (scale != nullptr) *scale = gPictScale;
  if (height != nullptr) *height = gPictHeight;
  return failed ? kVectFail : 0;
}

namespace {

// Element kinds whose cut faces keep their outline from the drawing pass, which draws a roof plane's
// cut body's edges: their records carry only the lines between the skins.
constexpr int16_t kCutKindOutlinedByEdges = 9;

// A cut face of the section's model, split by its element's layers, into the section polygon
// collection: its fill and pens, the layer and unique id of the element its body was made from, and
// its outline in the face's contour pen (the element's cut pen). The drawing pass leaves out the edges
// of a wall's or slab's section faces turned to the eye, so a cut wall or slab shows its cut face
// filled and outlined by this record alone, as the plan draws a cut element.
int16_t CollectSectCutFace(const FillPgon& pgon) {
  int16_t attrWord = 0, elemType = 0, story = 0, source = 0;
  int32_t valueA = 0, valueB = 0, key = 0;
  bool changed = false;
  // A face whose body cannot be read is skipped, and the remaining faces are still collected.
  if (m3d::ReadBodyAttrs(pgon.body, &attrWord, &elemType, &story, &source, &valueA, &valueB, &key, &changed) < 0) {
    return 0;
  }
  SectPolyInput in;
  // First pen above 0 wins: with fillPen 0 and linePen 7 the polygon gets 7, and with neither it
  // gets 1.
  in.pen = pgon.pens.fillPen > 0 ? pgon.pens.fillPen : (pgon.pens.linePen > 0 ? pgon.pens.linePen : 1);
  in.layer = attrWord;
  in.elemId = key;
  in.originX = pgon.origin[0];
  in.originY = pgon.origin[1];
  in.fillInd = pgon.fill;
  // A unit direction is required by the collection. The face and end pens stay at 0, so the edges
  // take the default pen or the per-point pens set below.
  in.dirX = 1;
  const bool edgesDrawn = elemType == kCutKindOutlinedByEdges;
  in.defaultEdgePen = edgesDrawn ? int16_t{0}
                      : pgon.pens.contourPen > 0 ? pgon.pens.contourPen
                      : (pgon.pens.linePen > 0 ? pgon.pens.linePen : in.pen);
  // A skin's strip: its edges on the layer boundaries take the boundaries' pens (none where the
  // neighbouring strip draws the line).
  std::vector<int16_t> pens;
  // The layer boundaries are the lines layerA * x + layerB * y = layerC[0] and layerC[1]. With
  // both factors 0 the face is no strip, and edgePens stays nil.
  if ((pgon.layerA != 0.0 || pgon.layerB != 0.0) && pgon.contourEnds != nullptr && pgon.points != nullptr) {
    pens.assign(static_cast<size_t>(pgon.pointCount) + 1, in.defaultEdgePen);
    // The tolerance grows with the distance of the boundaries from the origin: for a larger value
    // of 99 it is 1e-7 * 100 = 1e-5.
    const double tol = 1e-7 * (1.0 + std::max(std::fabs(pgon.layerC[0]), std::fabs(pgon.layerC[1])));
    const auto on = [&](const Coord& p, double c) { return std::fabs(pgon.layerA * p.x + pgon.layerB * p.y - c) <= tol; };
    for (int32_t ci = 1; ci <= pgon.contours; ++ci) {
      const int32_t from = pgon.contourEnds[ci - 1] + 1, to = pgon.contourEnds[ci];
      // Checked before any point is read; a contour that does not fit the points fails the face
      // instead of being skipped.
      if (from < 1 || to > pgon.pointCount || to < from) return kVectFail;
      // Edge k joins points k and k + 1, so the contour's last point starts none.
      for (int32_t k = from; k < to; ++k) {
        for (int side = 0; side < 2; ++side) {
          // Both ends must lie on the same boundary. For boundaries y = 0 and y = 0.1, the edge
          // (0, 0) to (4, 0) takes layerPens[0], while (4, 0) to (4, 0.1) touches each once and
          // keeps the default pen.
          if (on(pgon.points[k], pgon.layerC[side]) && on(pgon.points[k + 1], pgon.layerC[side])) {
            // Bit 1 marks side 0 and bit 2 side 1 as an outer face. For the kind outlined by the
            // drawing pass such an edge gets pen 0, so that it is not drawn twice, while inner
            // boundaries keep their pens.
            const bool outer = (pgon.layerOuter & (side == 0 ? 1 : 2)) != 0;
            pens[static_cast<size_t>(k)] = edgesDrawn && outer ? int16_t{0} : pgon.layerPens[side];
          }
        }
      }
    }
    // Points into the local vector, which therefore has to outlive the AddSectPoly call below.
    in.edgePens = pens.data();
  }
  in.nContours = pgon.contours;
  in.ends = pgon.contourEnds;
  in.nPoints = pgon.pointCount;
  in.coords = pgon.points;
  return AddSectPoly(in);
}

}  // namespace

// Collects the model's cut faces for the section. target must point to the doubles that
// HatchModelPgons reads; nil is a failure.
int16_t EmitSectCutFaces(void* target, int16_t, int16_t) {
  if (target == nullptr) return kVectFail;
  // The fill sink is shared by all outputs, so it is switched for this one run. The call after the
  // hatching sets ForwardFillPgon3D again on success and failure alike; otherwise fills of later
  // passes would land in the section collection.
  SetFillPgonSink(CollectSectCutFace);
  const int16_t result = HatchModelPgons(static_cast<const double*>(target), 0, 0);
  SetFillPgonSink(ForwardFillPgon3D);
  return result;
}

// Connects plotting and picture copying to the view's hooks and sets the sink that applies outside
// section cutting, the same one EmitSectCutFaces goes back to.
void InstallVectOut3D() {
  const View3DVectHooks hooks{PlotView3D, CopyView3DToPict};
  SetView3DVectHooks(&hooks);
  SetFillPgonSink(ForwardFillPgon3D);
}
