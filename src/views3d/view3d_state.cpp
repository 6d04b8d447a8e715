#include "views3d/view3d_state.h"

#include <cmath>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/view3d_access.h"

namespace {

View3DWinState gState;

struct WinView {
  tb::WindowPtr window;
  Proj3DSettings view;
};
std::vector<WinView> gWinViews;

}  // namespace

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
