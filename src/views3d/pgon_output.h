// The polygon output of the 3D drawing: the polygons of the current hidden-line polygon list handed
// to a sink's callbacks as areas (the material's fill, or the polygon's shade colour), as the
// material's vector hatch and as outline edges with their pens, as the vector-output options and the
// caller's switches ask.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "views3d/view3d_draw.h"

// clipBox (nil: none) cuts areas and clips lines; xOff, yOff are added to every output point; edges,
// fills and hatch ask for outline edges (lineProc), areas (polyProc) and the hatch (lineProc), each
// cleared when its callback is missing; perBodyLayer gives each polygon its body's layer (else 1);
// penFilter above 0 passes edges of that pen only; byFacing fills the polygons that face the viewer
// squarely with their material's fill and hatches the others; progress drives the progress display;
// bodies below firstBody are left out. Returns 0 (or the polygon count when it is below 1), or the
// first negative result of lineProc.
int16_t HPgonsToProcs(const Box* clipBox, bool edges, double xOff, double yOff, bool fills, bool hatch,
                      bool perBodyLayer, int16_t penFilter, const View3DSink& sink, bool byFacing, bool progress,
                      int32_t firstBody);
