#include "views3d/view3d_seams.h"

#include "base/standin_calls.h"
#include "plandraw/redraw_seams.h"

namespace {
struct EngineSeams {
  View3DProjection projection{};
  int32_t projections = 0;
};
EngineSeams gEngine;
}  // namespace

void SetView3DProjection(const View3DProjection& projection) {
  gEngine.projection = projection;
  ++gEngine.projections;
  RecordStandInCall("SetView3DProjection", projection.code);
}
const View3DProjection& LastView3DProjection() { return gEngine.projection; }
int32_t CountView3DProjections() { return gEngine.projections; }
// Without the engine an environment change is always drawn again: the first test says it cannot
// be shown without a redraw, the second that the redraw is due.
bool EnvChangeNeedsRedrawA() { return false; }
bool EnvChangeNeedsRedrawB() { return true; }
int32_t EnvRedrawSteps() { return 0; }
bool View3DChangedItself() { return false; }
void ResetView3DEngineSeams() { gEngine = EngineSeams{}; }

double Get3DDisplayScale(int16_t kind) { return kind == 28 ? 1.0 : 100.0; }


