#include "views3d/model_sketch.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/editor_hooks.h"
#include "windows/model_windows.h"
#include "windows/view3d_state.h"
#include "windows/window_records.h"

namespace {

struct Seg3 {
  double ax, ay, az, bx, by, bz;
};

int32_t gLines = 0;
// The 3D model slot made current by the 3D windows (0 the plan's, 1 the library part's).
int16_t gSlot = 0;

constexpr double kAzimuth = -0.5235987755982988;  // 30 degrees clockwise: the view from the south-west
constexpr double kElevation = 0.6154797086703874;  // the isometric elevation, asin(1 / sqrt(3))
constexpr int16_t kMargin = 8;

double StoryLevel(int16_t story) {
  StoryEntry e{};
  return GetStoryEntry(CurStoryInfo(), story, &e) ? e.level : 0.0;
}

// The walls' outlines as boxes: the four outline corners at the bottom and at the top.
void AddWallSegments(std::vector<Seg3>* segs) {
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    int32_t recSize = 0;
    const ElemHead* h = GetElemRecSized(kWallType, i, &recSize);
    if (h == nullptr || h->state <= 0 || recSize < static_cast<int32_t>(sizeof(Wall))) continue;
    Wall w{};
    std::memcpy(&w, h, sizeof w);
    if (!std::isfinite(w.height) || !std::isfinite(w.bottom)) continue;
    const double z0 = StoryLevel(w.head.story) + w.bottom;
    const double z1 = z0 + w.height;
    for (int k = 0; k < 4; ++k) {
      const Coord& a = w.polyCorners[k];
      const Coord& b = w.polyCorners[(k + 1) % 4];
      segs->push_back({a.x, a.y, z0, b.x, b.y, z0});
      segs->push_back({a.x, a.y, z1, b.x, b.y, z1});
      segs->push_back({a.x, a.y, z0, a.x, a.y, z1});
    }
  }
}

// Every edge of the live bodies of the current 3D model.
void AddModelSegments(std::vector<Seg3>* segs) {
  const int32_t bodies = GetBodyNum();
  for (int32_t b = 1; b <= bodies; ++b) {
    ModelBody* body = nullptr;
    GetBody(&body, b);
    if ((body->status & kBodyDeleted) != 0 || body->edgeFirst <= 0) continue;
    const ModelBody copy = *body;
    for (int32_t e = copy.edgeFirst; e <= copy.edgeLast; ++e) {
      ModelEdge* edge = nullptr;
      GetEdge(&edge, e);
      const int32_t v1 = copy.vertFirst + edge->v1;
      const int32_t v2 = copy.vertFirst + edge->v2;
      if (edge->v1 < 0 || edge->v2 < 0 || v1 > copy.vertLast || v2 > copy.vertLast) continue;
      ModelVert* p = nullptr;
      GetVert(&p, v1);
      const ModelVert a = *p;
      GetVert(&p, v2);
      segs->push_back({a.x, a.y, a.z, p->x, p->y, p->z});
    }
  }
}

bool ModelHasBody(int16_t slot) {
  const int16_t saved = m3d::GetCurModelIndex();
  if (m3d::SelectModel(slot, false) != 0) return false;
  const bool has = GetBodyNum() > 0;
  m3d::SelectModel(saved, false);
  return has;
}

void SelectSlot(int16_t slot) {
  if (slot < 0) return;
  gSlot = slot;
  m3d::SelectModel(slot, false);
}

void ResetCurModel() {
  if (m3d::CurModel() != nullptr) m3d::ClearModel(false);
}

void NoteWinOpened() {}

}  // namespace

void ProjectSketchPoint(double x, double y, double z, double* u, double* v) {
  const double ca = std::cos(kAzimuth), sa = std::sin(kAzimuth);
  const double rx = x * ca - y * sa;  // across the view
  const double ry = x * sa + y * ca;  // into the view
  *u = rx;
  *v = z * std::cos(kElevation) + ry * std::sin(kElevation);
}

int16_t DrawModelSketch(int16_t, int16_t, int32_t) {
  gLines = 0;
  std::vector<Seg3> segs;
  AddWallSegments(&segs);
  const int16_t saved = m3d::GetCurModelIndex();
  if (m3d::SelectModel(gSlot, false) == 0) AddModelSegments(&segs);
  m3d::SelectModel(saved, false);
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  tb::Rect area = GetWinDrawRect(port, 0);
  if (tb::EmptyRect(&area)) area = port->portRect;
  tb::RGBBackColor(&Cur3DView().background);
  tb::EraseRect(&area);
  if (segs.empty()) return 0;
  std::vector<double> uv;
  uv.reserve(segs.size() * 4);
  double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
  for (const Seg3& s : segs) {
    double u1, v1, u2, v2;
    ProjectSketchPoint(s.ax, s.ay, s.az, &u1, &v1);
    ProjectSketchPoint(s.bx, s.by, s.bz, &u2, &v2);
    if (!std::isfinite(u1) || !std::isfinite(v1) || !std::isfinite(u2) || !std::isfinite(v2)) continue;
    uv.insert(uv.end(), {u1, v1, u2, v2});
    umin = std::min({umin, u1, u2});
    umax = std::max({umax, u1, u2});
    vmin = std::min({vmin, v1, v2});
    vmax = std::max({vmax, v1, v2});
  }
  if (uv.empty()) return 0;
  const double aw = std::max(1, area.right - area.left - 2 * kMargin);
  const double ah = std::max(1, area.bottom - area.top - 2 * kMargin);
  const double du = std::max(umax - umin, 1e-6), dv = std::max(vmax - vmin, 1e-6);
  const double scale = std::min(aw / du, ah / dv);
  // Centred in the area, v upwards on the screen.
  const double cu = (umin + umax) / 2, cv = (vmin + vmax) / 2;
  const double cx = (area.left + area.right) / 2.0, cy = (area.top + area.bottom) / 2.0;
  auto px = [&](double u) { return static_cast<int16_t>(std::lround(cx + (u - cu) * scale)); };
  auto py = [&](double v) { return static_cast<int16_t>(std::lround(cy - (v - cv) * scale)); };
  tb::PenNormal();
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  for (size_t i = 0; i + 3 < uv.size(); i += 4) {
    tb::MoveTo(px(uv[i]), py(uv[i + 1]));
    tb::LineTo(px(uv[i + 2]), py(uv[i + 3]));
    ++gLines;
  }
  return 0;
}

int32_t GetSketchLineCount() { return gLines; }

void InstallModelSketch() {
  const ModelWinHooks hooks{ModelHasBody, SelectSlot, ResetCurModel, NoteWinOpened};
  SetModelWinHooks(&hooks);
  EditorHooks editor = GetEditorHooks();
  editor.draw3DPass = DrawModelSketch;
  SetEditorHooks(editor);
}
