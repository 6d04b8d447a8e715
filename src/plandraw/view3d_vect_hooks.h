// The 3D window's drawing as vectors, as the plot pass and the clipboard copy call it. The 3D views
// that draw it sit above both, so they fill this table at start-up; until then a plot of the 3D
// window plots nothing and a copy of it records nothing, and both answer -1111.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

struct View3DVectHooks {
  // Plots the 3D window in front through the open plot's pen pass (pieces: the visible pieces of
  // edges): 0, or negative when the plotter or the drawing failed.
  int16_t (*plotView)(bool pieces);
  // Draws the 3D window in front into the clipboard's picture recording (planfile/clip_commands.h):
  // the window's pixel rectangle area (nil or empty: the whole image) at 1:scaleDen (0: the window's
  // own pixel size). box receives the part of the drawing plane drawn; scale (points per model unit)
  // and height (of box) give a point's picture place: h = x scale, v = (height - y) scale. 0 or -1111.
  int16_t (*viewToPict)(const tb::Rect* area, double scaleDen, Box* box, double* scale, double* height);
};
void SetView3DVectHooks(const View3DVectHooks* hooks);  // nil or a nil entry: the default
const View3DVectHooks& GetView3DVectHooks();

// The plot of the 3D window in front, with the pieces option of the vector output.
int16_t Draw3DVectOut();
