#include "scripthost/projection_2d.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "scripthost/part_receivers.h"
#include "scripthost/run_drivers.h"

namespace {

constexpr int16_t kFail = -1111;
constexpr int16_t kTopView = 3;
constexpr int16_t kNoModel = -1;

ModelEnvHooks gHooks{};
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
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The start vertex (absolute) of signed relative edge reference ref of body b; false outside its ranges.
bool EdgeStart(const ModelBody& b, int32_t ref, int32_t* vert) {
  const int32_t edge = b.edgeFirst + std::abs(ref) - 1;
  if (ref == 0 || edge < b.edgeFirst || edge > b.edgeLast) return false;
  ModelEdge* e = nullptr;
  GetEdge(&e, edge);
  const int32_t v = b.vertFirst + (ref > 0 ? e->v1 : e->v2);
  if (v < b.vertFirst || v > b.vertLast) return false;
  *vert = v;
  return true;
}

Vec VertAt(int32_t v) {
  ModelVert* p = nullptr;
  GetVert(&p, v);
  return {p->x, p->y, p->z};
}

// One contour's doubled vector area and its first point.
void CloseContour(const std::vector<Vec>& pts, Vec* area2, Vec* first) {
  if (pts.size() < 3) return;
  Vec s{0, 0, 0};
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec c = Cross(pts[i], pts[(i + 1) % pts.size()]);
    s = {s.x + c.x, s.y + c.y, s.z + c.z};
  }
  *area2 = {area2->x + s.x, area2->y + s.y, area2->z + s.z};
  if (first->x == 0 && first->y == 0 && first->z == 0) *first = pts[0];
}

struct EndContext {
  int16_t pen;
};

int16_t AddProjectedLine(void* context, int16_t pen, double x1, double y1, double x2, double y2) {
  const EndContext* c = static_cast<const EndContext*>(context);
  double z = 0.0;
  if (gHaveTransf) {
    TransfCoord3D(&gProjTransf, &x1, &y1, &z);
    z = 0.0;
    TransfCoord3D(&gProjTransf, &x2, &y2, &z);
  }
  const PartReceivers& r = GetPartReceivers();
  if (r.AddLine2D == nullptr) return 0;
  return r.AddLine2D(pen == 1 || pen <= 0 ? c->pen : pen, 0, 0, Coord{x1, y1}, Coord{x2, y2}) != 0 ? kFail : 0;
}

// A projected line as a key that is the same for both directions, on a grid of 0.000001.
using LineKey = std::tuple<int64_t, int64_t, int64_t, int64_t>;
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
      const int32_t v1 = b.vertFirst + edge.v1, v2 = b.vertFirst + edge.v2;
      if (edge.v1 < 0 || edge.v2 < 0 || v1 > b.vertLast || v2 > b.vertLast) continue;
      const Vec a = VertAt(v1), c = VertAt(v2);
      // An edge seen end on is no line.
      if (std::fabs(a.x - c.x) + std::fabs(a.y - c.y) < 0.00001) continue;
      if (!std::isfinite(a.x + a.y + c.x + c.y) || std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(c.x), std::fabs(c.y)}) > 1e9) {
        continue;
      }
      if (!drawn.insert(KeyOf(a.x, a.y, c.x, c.y)).second) continue;
      if (sink(context, edge.color, a.x, a.y, c.x, c.y) != 0) return kFail;
    }
  }
  return 0;
}

}  // namespace

void SetModelEnvHooks(const ModelEnvHooks* hooks) { gHooks = hooks != nullptr ? *hooks : ModelEnvHooks{}; }

int16_t SetProjection2D(int16_t code, int16_t method, double value) {
  const int16_t current = m3d::GetCurModelIndex();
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
  const int16_t back = gSavedModel == kScratchModel ? 0 : gSavedModel;
  gSavedModel = kNoModel;
  m3d::SelectModel(back, false);
  m3d::DropModel(kScratchModel);
}

void ReselectEnvModel3D() {
  if (gHooks.ReselectEnvModel != nullptr) gHooks.ReselectEnvModel();
}

int16_t CalcBodySurfVol(int32_t body, double* surface, double* volume) {
  *surface = *volume = 0.0;
  if (body < 1 || body > GetBodyNum()) return kFail;
  ModelBody* bp = nullptr;
  GetBody(&bp, body);
  const ModelBody b = *bp;
  if ((b.status & kBodyDeleted) != 0) return 0;
  double area = 0.0, vol6 = 0.0;
  for (int32_t p = b.pgonFirst; p >= 1 && p <= b.pgonLast; ++p) {
    ModelPgon* pp = nullptr;
    GetPgon(&pp, p);
    const ModelPgon pg = *pp;
    if (pg.pedgLast < pg.pedgFirst) continue;
    const int32_t from = b.pedgFirst + pg.pedgFirst, to = b.pedgFirst + pg.pedgLast;
    if (from < b.pedgFirst || to > b.pedgLast) return kFail;
    Vec area2{0, 0, 0}, first{0, 0, 0};
    std::vector<Vec> contour;
    for (int32_t k = from; k <= to; ++k) {
      int32_t* ref = nullptr;
      GetPedg(&ref, k);
      if (*ref == 0) {
        CloseContour(contour, &area2, &first);
        contour.clear();
        continue;
      }
      int32_t v = 0;
      if (!EdgeStart(b, *ref, &v)) return kFail;
      contour.push_back(VertAt(v));
    }
    CloseContour(contour, &area2, &first);
    area += 0.5 * std::sqrt(Dot(area2, area2));
    // Every contour lies in the polygon's plane: the cone from the origin over the polygon.
    vol6 += Dot(first, area2);
  }
  *surface = area;
  if ((b.status & 0x0001) != 0) *volume = std::fabs(vol6) / 6.0;
  return 0;
}

int16_t MapProject2Code(int16_t code) {
  if (code < -9 || code > 9) return kTopView;
  if (code < -5) return static_cast<int16_t>(6 - code);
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
  if (r < 0) return kFail;
  if (gHooks.EndModelBuild != nullptr) gHooks.EndModelBuild(1, 1);
  if (gHooks.FinishModelBuild3D != nullptr && gHooks.FinishModelBuild3D(false) != 0) return kFail;
  return 0;
}

int16_t Project2End(int16_t, int16_t pen, int16_t) {
  if (gSavedModel == kNoModel) return kFail;
  EndContext context{pen};
  const int16_t r = gHooks.ProjectModelLines != nullptr
                        ? gHooks.ProjectModelLines(gCode, gMethod, gValue, AddProjectedLine, &context)
                        : ProjectTopView(AddProjectedLine, &context);
  CloseScratchModel();
  ReselectEnvModel3D();
  gHaveTransf = false;
  return r != 0 ? kFail : 0;
}
