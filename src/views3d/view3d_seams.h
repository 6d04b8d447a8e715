// The 3D view engine's entries that the 3D window update calls.
#pragma once

#include <cstdint>

// The 3D view engine's entries the 3D window update calls. The engine is not built yet. The method
// itself is the 3D environment's (M/store/view3d_access.h), the shaded passes' line and fill choice
// the drawing pass's (views3d/view3d_draw.h's SetShadeOutFlags), the projection views3d/
// view3d_projection.h's.
// The 3D environment's two tests of whether its change needs the picture drawn again, and the step
// count of that redraw.
bool EnvChangeNeedsRedrawA();
bool EnvChangeNeedsRedrawB();
int32_t EnvRedrawSteps();
// The 3D view reports a change of its own since it was last drawn.
bool View3DChangedItself();
// The 3D display scales of the two 3D window kinds (27 and 28).
double Get3DDisplayScale(int16_t kind);

