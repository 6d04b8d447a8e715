#include "views3d/view3d_state.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "geom/proj_axes.h"
#include "planfile/view_keyframes.h"

namespace {

// The parallel kind of a new plan's record: the one whose projection (GetProjKind) is the 3D view
// state's starting one, kind 7 seen from 270 degrees, so that the 3D window of a new plan and its
// projection dialog show the same view.
constexpr int16_t kNewPlanProjKind = 6;

View3DWinState gState;

struct WinView {
  tb::WindowPtr window;
  Proj3DSettings view;
};
std::vector<WinView> gWinViews;

}  // namespace

Proj3DSettings DefaultProjSettings() {
  Proj3DSettings p{};
  p.perspective = 0;
  p.viewAngle = kStdProjViewAngle;
  p.sunAzimuth = 270.0;
  p.sunAltitude = 35.0;
  p.viewPoint = Coord3D{0.0, -10.0, 1.7};
  p.targetPoint = Coord3D{0.0, 0.0, 1.7};
  p.viewCone = 60.0;
  p.rollAngle = 0.0;
  p.projKind = kNewPlanProjKind;
  StdAxonoAxes(p.projKind, &p.xAxisLen, p.viewAngle);
  return p;
}

void PutPlanViewRec(uint8_t* out) { std::memcpy(out, &gState.planViewRec, sizeof(Proj3DSettings)); }

bool TakePlanViewRec(const uint8_t* in) {
  Proj3DSettings p;
  std::memcpy(&p, in, sizeof p);
  if (p.perspective > 1 || p.projKind < 0 || p.projKind > 15) return false;
  const double values[] = {p.viewAngle, p.sunAzimuth, p.sunAltitude, p.viewPoint.x, p.viewPoint.y, p.viewPoint.z,
                           p.targetPoint.x, p.targetPoint.y, p.targetPoint.z, p.viewCone, p.rollAngle};
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  const double* axes = AxisValues(p);
  bool anyLength = false;
  for (int i = 0; i < 6; ++i) {
    if (!std::isfinite(axes[i])) return false;
    if (i % 2 == 0 && axes[i] != 0.0) anyLength = true;
  }
  if (!anyLength) return false;
  gState.planViewRec = p;
  return true;
}

void ResetPlanViewRec() { gState.planViewRec = DefaultProjSettings(); }

View3DWinState& View3DWin() { return gState; }
void ResetView3DWin() {
  gState = View3DWinState{};
  SetView3DMethod(10);
  gWinViews.clear();
}

bool GetWinView3D(tb::WindowPtr window, Proj3DSettings* view) {
  for (const WinView& w : gWinViews) {
    if (w.window != window) continue;
    *view = w.view;
    return true;
  }
  return false;
}

void SetWinView3D(tb::WindowPtr window, const Proj3DSettings& view) {
  if (window == nullptr) return;
  for (WinView& w : gWinViews) {
    if (w.window != window) continue;
    w.view = view;
    return;
  }
  gWinViews.push_back({window, view});
}

void ForgetWinView3D(tb::WindowPtr window) {
  for (size_t i = 0; i < gWinViews.size(); ++i) {
    if (gWinViews[i].window != window) continue;
    gWinViews.erase(gWinViews.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

double ReduceAngle360(double angle) {
  if (!std::isfinite(angle)) return angle;
  // A single subtraction of whole turns: a looping reduction of a huge value would never end.
  if (angle > 360.0) angle -= 360.0 * std::ceil((angle - 360.0) / 360.0);
  return angle;
}
