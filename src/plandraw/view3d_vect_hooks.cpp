/*
 * Holds one table of two function pointers in which no entry is ever null, so calls go through it
 * unchecked and, without hooks, end in stubs reporting failure.
 */
#include "plandraw/view3d_vect_hooks.h"

#include "M/store/vect_out_opts.h"

namespace {

int16_t NoVectPlot(bool) { return -1111; }

int16_t NoVectPict(const tb::Rect*, double, Box* box, double* scale, double* height) {
  if (box != nullptr) *box = Box{};
  if (scale != nullptr) *scale = 0.0;
  if (height != nullptr) *height = 0.0;
  return -1111;
}

View3DVectHooks gVectHooks{NoVectPlot, NoVectPict};

}  // namespace

void SetView3DVectHooks(const View3DVectHooks* hooks) {
  // Starting from the defaults means a partly filled table also drops an entry installed earlier.
  gVectHooks = View3DVectHooks{NoVectPlot, NoVectPict};
  if (hooks == nullptr) return;
  if (hooks->plotView != nullptr) gVectHooks.plotView = hooks->plotView;
  if (hooks->viewToPict != nullptr) gVectHooks.viewToPict = hooks->viewToPict;
}

const View3DVectHooks& GetView3DVectHooks() { return gVectHooks; }

int16_t Draw3DVectOut() { return gVectHooks.plotView(GetVectOutFlag()); }
