/*
 * Turns a 3D model built in the scratch model into 2D lines of a symbol. Project2Begin,
 * Project2Run and Project2End go in that order and pass their state through file-level variables,
 * so one such run can be open at a time. gSavedModel holds the model to return to and also tells
 * whether the scratch model is selected; Run and End fail without it. End hands the stored
 * settings to the projection hook, or else to ProjectTopView, and either one sends its lines
 * through AddProjectedLine.
 */
#include "scripthost/projection_2d.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "scripthost/part_receivers.h"
#include "scripthost/run_drivers.h"

namespace {

constexpr int16_t kTopView = 3;
constexpr int16_t kNoModel = -1;

ModelEnvHooks gProjEnvHooks{};
// The model that was current when the scratch model was selected (kNoModel: not selected).
int16_t gSavedModel = kNoModel;
int16_t gCode = kTopView, gMethod = 0;
double gValue = 0.0;

// What Project2Begin keeps for Project2End.
Transf gProjTransf{};
bool gHaveTransf = false;

struct Vec {
  double x, y, z;
};
Vec VertAt(int32_t v) {
  ModelVert* p = nullptr;
  GetVert(&p, v);
  return {p->x, p->y, p->z};
}

struct EndContext {
  int16_t pen;
};

int16_t AddProjectedLine(void* context, int16_t pen, double x1, double y1, double x2, double y2) {
  const EndContext* c = static_cast<const EndContext*>(context);
  double z = 0.0;
  if (gHaveTransf) {
    TransfCoord3D(&gProjTransf, &x1, &y1, &z);
    // The first call may have changed z through its pointer, so the second end starts again from
    // the plan.
    z = 0.0;
    TransfCoord3D(&gProjTransf, &x2, &y2, &z);
  }
  const PartReceivers& r = GetPartReceivers();
  if (r.AddLine2D == nullptr) return 0;
  return r.AddLine2D(pen == 1 || pen <= 0 ? c->pen : pen, 0, 0, Coord{x1, y1}, Coord{x2, y2}) != 0 ? kFail : 0;
}

// A projected line as a key that is the same for both directions, on a grid of 0.000001.
using LineKey = std::tuple<int64_t, int64_t, int64_t, int64_t>;
// Example: (0, 0) to (1, 0) and the reverse line both give {0, 0, 1000000, 0}, because the smaller
// end is put first.
LineKey KeyOf(double x1, double y1, double x2, double y2) {
  auto q = [](double v) { return static_cast<int64_t>(std::llround(v * 1e6)); };
  std::pair<int64_t, int64_t> a{q(x1), q(y1)}, b{q(x2), q(y2)};
  if (b < a) std::swap(a, b);
  return {a.first, a.second, b.first, b.second};
}

// Without the views' projection pass: a top view draws every edge of the model but the smooth ones
// and those seen end on, each projected line once; other views are left to that pass.
int16_t ProjectTopView(ProjectedLineSink sink, void* context) {
  if (gCode != kTopView) return 0;
  std::set<LineKey> drawn;
  const int32_t bodies = GetBodyNum();
  for (int32_t i = 1; i <= bodies; ++i) {
    ModelBody* bp = nullptr;
    GetBody(&bp, i);
    const ModelBody b = *bp;
    if ((b.status & kBodyDeleted) != 0) continue;
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      ModelEdge* ep = nullptr;
      GetEdge(&ep, e);
      const ModelEdge edge = *ep;
      if ((edge.status & kEdgeSmooth) != 0) continue;
      // Edge ends count from the body's first vertex: with vertFirst 11, an end of 0 is vertex 11.
      // The range is checked before VertAt, which reads without a test.
      const int32_t v1 = b.vertFirst + edge.v1, v2 = b.vertFirst + edge.v2;
      if (edge.v1 < 0 || edge.v2 < 0 || v1 > b.vertLast || v2 > b.vertLast) continue;
      const Vec a = VertAt(v1), c = VertAt(v2);
      // An edge seen end on is no line.
      if (std::fabs(a.x - c.x) + std::fabs(a.y - c.y) < 0.00001) continue;
      // The limit of 1e9 keeps the scaled key near 1e15, well within int64_t. A NaN passes the
      // length test above and is stopped here.
      if (!std::isfinite(a.x + a.y + c.x + c.y) || std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(c.x), std::fabs(c.y)}) > 1e9) {
        continue;
      }
      // The upper and lower edges of an upright body fall on one line; the first one met is drawn
      // and gives the pen.
      if (!drawn.insert(KeyOf(a.x, a.y, c.x, c.y)).second) continue;
      if (sink(context, edge.color, a.x, a.y, c.x, c.y) != 0) return kFail;
    }
  }
  return 0;
}

}  // namespace

void SetModelEnvHooks(const ModelEnvHooks* hooks) { gProjEnvHooks = hooks != nullptr ? *hooks : ModelEnvHooks{}; }

int16_t SetProjection2D(int16_t code, int16_t method, double value) {
  const int16_t current = m3d::GetCurModelIndex();
  // A second call while the scratch model is selected must not replace the model to return to.
  if (gSavedModel == kNoModel) gSavedModel = current;
  if (m3d::SelectModel(kScratchModel, true) != 0) {
    m3d::SelectModel(gSavedModel, false);
    gSavedModel = kNoModel;
    return kFail;
  }
  m3d::ClearModel(false);
  gCode = code;
  gMethod = method;
  gValue = value;
  return 0;
}

void CloseScratchModel() {
  if (gSavedModel == kNoModel) return;
  // If the scratch model was already current when it was selected, it is about to be dropped, so
  // model 0 is selected instead.
  const int16_t back = gSavedModel == kScratchModel ? 0 : gSavedModel;
  gSavedModel = kNoModel;
  m3d::SelectModel(back, false);
  m3d::DropModel(kScratchModel);
}

void ReselectEnvModel3D() {
  if (gProjEnvHooks.ReselectEnvModel != nullptr) gProjEnvHooks.ReselectEnvModel();
}

int16_t MapProject2Code(int16_t code) {
  if (code < -9 || code > 9) return kTopView;
  if (code < -5) return static_cast<int16_t>(6 - code);
  // This test has to stand before the one for negative codes. Examples: -6 gives 12, -9 gives 15,
  // -4 gives 3.
  if (code == -3) return 11;
  if (code < 0) return kTopView;
  return code;
}

int16_t Project2Begin(int16_t code, int16_t method, double value, const Transf* tr) {
  gHaveTransf = tr != nullptr;
  if (tr != nullptr) gProjTransf = *tr;
  return SetProjection2D(MapProject2Code(code), method, value);
}

int16_t Project2Run(const QZLSource* source, void*, void*, int16_t pen, int32_t elemUnId, const char* mainId) {
  const DriverRun* run = GetDriverRun();
  if (gSavedModel == kNoModel || run == nullptr || source == nullptr) return kFail;
  // The part's own 3D script, read from its file (no text given), with the symbol run's values.
  const int16_t r = RunQZLPreview(source, nullptr, run->fileType, run->letterVars, run->paramList, run->paramLen,
                                  nullptr, pen, 0, nullptr, false, false, elemUnId, mainId);
  // A failed run leaves the scratch model selected; Project2End or CloseScratchModel still has to
  // release it.
  if (r < 0) return kFail;
  if (gProjEnvHooks.EndModelBuild != nullptr) gProjEnvHooks.EndModelBuild(1, 1);
  if (gProjEnvHooks.FinishModelBuild3D != nullptr && gProjEnvHooks.FinishModelBuild3D(false) != 0) return kFail;
  return 0;
}

int16_t Project2End(int16_t, int16_t pen, int16_t) {
  if (gSavedModel == kNoModel) return kFail;
  EndContext context{pen};
  const int16_t r = gProjEnvHooks.ProjectModelLines != nullptr
                        ? gProjEnvHooks.ProjectModelLines(gCode, gMethod, gValue, AddProjectedLine, &context)
                        : ProjectTopView(AddProjectedLine, &context);
  // The release comes before the result is looked at, so a failed projection also gives the model
  // back. The environment hook selects last and has the final say.
  CloseScratchModel();
  ReselectEnvModel3D();
  gHaveTransf = false;
  return r != 0 ? kFail : 0;
}
