/*
 * Connects the view passes to the 3D drawing code through callbacks that InstallView3DPasses
 * registers. Hidden edges come back one line at a time through HiddenLineOut3D, which puts pen,
 * layer and line type into the shared output line record before calling the caller's line
 * callback. Shaded polygons come back as a begin, a run of rectangles and an end, with
 * gBandPainter holding the pattern and the saved port in between. DrawHiddenEdges3D changes the
 * view's drawing state for its run and puts it back afterwards.
 */
#include "views3d/view_pass_links.h"

#include "M/store/env_record.h"
#include "platform/toolbox/gworld.h"
#include "views3d/passes/hidden_edges.h"
#include "views3d/passes/hline_bands.h"
#include "views3d/passes/merge_pgons.h"
#include "views3d/passes/view_passes.h"
#include "views3d/passes/vis_pgons.h"
#include "views3d/pgon_output.h"
#include "views3d/shaded_pgons.h"
#include "views3d/view_xforms.h"
#include "windows/image_worlds.h"

namespace {

// Travels through the pass as the untyped context pointer and lives on the stack of
// DrawHiddenEdges3D, so it is valid during that one run only.
struct HiddenEdgeOut3D {
  bool perBodyLayer;
  bool window;
  int32_t lastBody;
  View3DLineProc lineProc;
  void* ctx;
};

int16_t HiddenLineOut3D(const hline::HiddenLine2D& line, void* ctx) {
  auto* o = static_cast<HiddenEdgeOut3D*>(ctx);
  Line* rec = OutLineRec();
  // The body's attributes are loaded only when the body changes from one line to the next. If they
  // cannot be loaded, the record keeps the layer it had.
  if (o->perBodyLayer && line.body != o->lastBody) {
    if (LoadBodyAttrs(line.body)) rec->head.layer = CurBodyAttrs().layer;
    o->lastBody = line.body;
  }
  if (o->window) UseOutPen(line.pen);
  else SetOutPen(line.pen);
  rec->lineType = line.lineType;
  // The callback's answer goes back to the pass unchanged, so that a negative one can reach the
  // caller.
  return o->lineProc(o->ctx, rec, line.x1, line.y1, line.x2, line.y2);
}

// The band-shaded image's painter: each polygon's cells go into the 3D window's offscreen image in
// the pattern and colour of its shade; the port in use before a polygon is current again after it.
struct BandPainter3D {
  tb::Pattern pattern{};
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
};
BandPainter3D gBandPainter;

// Locks the image before the port is switched to it, and saves the old port in between so that
// EndBandShade3D can return to it. When the lock fails, false is answered with the port untouched.
// The shade is chosen once here and serves all rectangles of the polygon.
bool BeginBandShade3D(uint16_t normalCode, int16_t material) {
  if (LockImageWorld() != 0) return false;
  tb::GetGWorld(&gBandPainter.port, &gBandPainter.device);
  SetImageWorldPort();
  int16_t index = 0;
  SetShadeOfNormal(normalCode, material, &gBandPainter.pattern, &index);
  return true;
}

void FillBandRect3D(double x1, double y1, double x2, double y2) {
  FillModelRect(&gBandPainter.pattern, x1, y1, x2, y2);
}

// Undoes BeginBandShade3D, so it belongs only after a begin that answered true. Without a saved
// port the image world's own restore is used.
void EndBandShade3D() {
  UnlockImageWorld();
  if (gBandPainter.port != nullptr) tb::SetGWorld(gBandPainter.port, gBandPainter.device);
  else RestoreImageWorldPort();
}

// What is drawn so far reaches the window at most every five seconds while the image builds up.
void ShowBandImage3D() { CopyImageToWindow(false); }

// Methods 4 and 10 are handed back as they came, without running the driver.
int16_t RunViewPassesLink3D(int16_t method, int16_t bands, bool optA, bool optB, const Box*, bool report) {
  if (method == 4 || method == 10) return method;
  return hline::RunViewPasses(method, bands, optA, optB, report);
}

}  // namespace

int16_t DrawHiddenEdges3D(const Box* clipBox, bool perBodyLayer, double xOff, double yOff, int16_t layer,
                          int16_t penFilter, View3DLineProc lineProc, void* ctx) {
  if (lineProc == nullptr) return 0;
  // The stretches go through the plan drawing layer, which draws their line type, and thin.
  const bool recorded = RecordsLines3D();
  View3DState* view = CurView3DState();
  // The whole flags word is kept, so that the restore brings back the thick-line bit just as it
  // was; without a current view there is nothing to change.
  const uint16_t flags = view != nullptr ? view->flags : 0;
  SetRecordsLines3D(true);
  if (view != nullptr) view->flags = static_cast<uint16_t>(flags & ~kViewThickLines);
  // The record is shared, so it is started afresh with the caller's layer, which holds for the
  // lines unless perBodyLayer replaces it.
  InitOutLineRec(OutLineRec(), layer);
  SetOutPen(255);
  HiddenEdgeOut3D out{perBodyLayer, lineProc == DrawLine3DProc, 0, lineProc, ctx};
  double clip[4] = {};
  if (clipBox != nullptr) {
    clip[0] = clipBox->xMin, clip[1] = clipBox->yMin, clip[2] = clipBox->xMax, clip[3] = clipBox->yMax;
  }
  const int16_t result =
      hline::DrawHiddenEdges(clipBox != nullptr ? clip : nullptr, xOff, yOff, penFilter, HiddenLineOut3D, &out);
  // HiddenLineOut3D left the last edge's line type in the shared record. The pass has this single
  // way out, so a break or an error restores the state too.
  OutLineRec()->lineType = 1;
  SetRecordsLines3D(recorded);
  if (view != nullptr) view->flags = flags;
  return result;
}

void InstallView3DPasses() {
  // The hooks in force are read first and written back as a whole, so entries not set here
  // survive.
  View3DPassHooks hooks = GetView3DPassHooks();
  hooks.runViewPasses = RunViewPassesLink3D;
  hooks.hiddenEdgePass = DrawHiddenEdges3D;
  hooks.fillHPgonsWindow = FillHPgonsWindow;
  hooks.hPgonsToProcs = HPgonsToProcs;
  SetView3DPassHooks(&hooks);
  const hline::PgonPassProcs pgonPasses{hline::RunVisiblePgonPass, hline::RunMergePgonPass, hline::MergedListStands};
  hline::SetPgonPassProcs(&pgonPasses);
  const hline::BandShadeSink painter{BeginBandShade3D, FillBandRect3D, EndBandShade3D, ShowBandImage3D};
  hline::SetBandShadeSink(&painter);
}
