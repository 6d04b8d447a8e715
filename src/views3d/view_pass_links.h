// The 3D views' links to the view passes: the drawing pass and the 3D window reach the view-pass
// driver and the hidden-edge pass through View3DPassHooks (view3d_draw.h); InstallView3DPasses
// fills those entries at start-up.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "views3d/view3d_draw.h"

// The hidden stretches of the edges through a line callback, each line in the hidden line type and
// its edge's pen (the port's colour set too when the lines go to the window's DrawLine3DProc).
// perBodyLayer gives each line its body's layer, else layer; penFilter above 0 passes that pen only.
// Lines go as line records for the run (they carry their line type). 0, or the first negative
// result of lineProc, or -1111 on a user break.
int16_t DrawHiddenEdges3D(const Box* clipBox, bool perBodyLayer, double xOff, double yOff, int16_t layer,
                          int16_t penFilter, View3DLineProc lineProc, void* ctx);

// Fills the view-pass driver and the hidden-edge pass into View3DPassHooks (the other entries kept).
void InstallView3DPasses();
