#include "views3d/view_pass_links.h"

#include "M/store/env_record.h"
#include "views3d/passes/hidden_edges.h"
#include "views3d/passes/merge_pgons.h"
#include "views3d/passes/view_passes.h"
#include "views3d/passes/vis_pgons.h"
#include "views3d/pgon_output.h"
#include "views3d/shaded_pgons.h"

namespace {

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
  if (o->perBodyLayer && line.body != o->lastBody) {
    if (LoadBodyAttrs(line.body)) rec->head.layer = CurBodyAttrs().layer;
    o->lastBody = line.body;
  }
  if (o->window) UseOutPen(line.pen);
  else SetOutPen(line.pen);
  rec->lineType = line.lineType;
  return o->lineProc(o->ctx, rec, line.x1, line.y1, line.x2, line.y2);
}

// The band-shaded images (12, 13, 15), whose painter the views do not have, are drawn as the shaded
// polygons (16).
int16_t MethodDrawnAs3D(int16_t method) {
  switch (method) {
    case 12:
    case 13:
    case 15: return 16;
    default: return method;
  }
}

int16_t RunViewPassesLink3D(int16_t method, int16_t bands, bool optA, bool optB, const Box*, bool report) {
  const int16_t drawn = MethodDrawnAs3D(method);
  if (drawn == 4 || drawn == 10) return drawn;
  return hline::RunViewPasses(drawn, bands, optA, optB, report);
}

}  // namespace

int16_t DrawHiddenEdges3D(const Box* clipBox, bool perBodyLayer, double xOff, double yOff, int16_t layer,
                          int16_t penFilter, View3DLineProc lineProc, void* ctx) {
  if (lineProc == nullptr) return 0;
  // The stretches go through the plan drawing layer, which draws their line type, and thin.
  const bool recorded = RecordsLines3D();
  View3DState* view = CurView3DState();
  const uint16_t flags = view != nullptr ? view->flags : 0;
  SetRecordsLines3D(true);
  if (view != nullptr) view->flags = static_cast<uint16_t>(flags & ~kViewThickLines);
  InitOutLineRec(OutLineRec(), layer);
  SetOutPen(255);
  HiddenEdgeOut3D out{perBodyLayer, lineProc == DrawLine3DProc, 0, lineProc, ctx};
  double clip[4] = {};
  if (clipBox != nullptr) {
    clip[0] = clipBox->xMin, clip[1] = clipBox->yMin, clip[2] = clipBox->xMax, clip[3] = clipBox->yMax;
  }
  const int16_t result =
      hline::DrawHiddenEdges(clipBox != nullptr ? clip : nullptr, xOff, yOff, penFilter, HiddenLineOut3D, &out);
  OutLineRec()->lineType = 1;
  SetRecordsLines3D(recorded);
  if (view != nullptr) view->flags = flags;
  return result;
}

void InstallView3DPasses() {
  View3DPassHooks hooks = GetView3DPassHooks();
  hooks.runViewPasses = RunViewPassesLink3D;
  hooks.hiddenEdgePass = DrawHiddenEdges3D;
  hooks.fillHPgonsWindow = FillHPgonsWindow;
  hooks.hPgonsToProcs = HPgonsToProcs;
  SetView3DPassHooks(&hooks);
  const hline::PgonPassProcs pgonPasses{hline::RunVisiblePgonPass, hline::RunMergePgonPass};
  hline::SetPgonPassProcs(&pgonPasses);
}
