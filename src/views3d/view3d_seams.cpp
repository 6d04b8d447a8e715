#include "views3d/view3d_seams.h"

// Without the engine an environment change is always drawn again: the first test says it cannot
// be shown without a redraw, the second that the redraw is due.
bool EnvChangeNeedsRedrawA() { return false; }
bool EnvChangeNeedsRedrawB() { return true; }
int32_t EnvRedrawSteps() { return 0; }
bool View3DChangedItself() { return false; }

double Get3DDisplayScale(int16_t kind) { return kind == 28 ? 1.0 : 100.0; }
