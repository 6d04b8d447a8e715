// The 3D window's drawing until the 3D views' projections are there: a parallel projection, seen from
// the south-west and above, of the plan's walls (their outline raised from the story level by their
// bottom and height) and of every edge of the plan's 3D model, fitted into the window's drawing
// rectangle. It is the 3D drawing pass of the editor's hooks, and the 3D windows reach the models
// through the hooks this module installs (windows/model_windows.h). A click in the 3D window picks
// the element whose drawn edges lie nearest to it, through the same projection and fitting.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/quickdraw_types.h"

// Draws into the current port's drawing rectangle, erased to the 3D view's background first; 0.
int16_t DrawModelSketch(int16_t depthCode, int16_t flag, int32_t extra);
// Projects a model point (metres) onto the sketch plane: u to the right, v upwards.
void ProjectSketchPoint(double x, double y, double z, double* u, double* v);
// The element whose drawn edges pass within 4 pixels of pt (local coordinates of the current port,
// the 3D window), the nearest one: its item kind, sub-index 1 and its index. Edges of model bodies
// without a recorded element are not picked. False, with an empty item, when none is that near.
bool Pick3DElem(SelItem* item, tb::Point pt);
// Where a model point (metres) is drawn in the 3D window (its local coordinates), as the last pass
// placed the sketch; false when there is nothing to draw.
bool SketchPixelOf(tb::GrafPtr window, double x, double y, double z, tb::Point* pt);
// The number of lines the last pass drew.
int32_t GetSketchLineCount();

// The sketch as vectors (the 3D vector output's drawer, redraw_seams.h): every drawn edge as a Line
// record on the sketch plane (u, v in model units); box: the part of the plane under area (pixels of
// the current port, the 3D window, as its last pass placed the sketch), the sketch's extent without
// one; pixPerUnit: the pixels a unit takes there. 0; -1 when the line sink refused a line.
int16_t SketchVectors(int16_t sinkKind, double scale, const tb::Rect* area, Box* box, double* pixPerUnit,
                      const VectOutSinks& sinks);

// Fills the model windows' hooks, the editor's 3D pass and the input tools' 3D pick with this module.
void InstallModelSketch();
