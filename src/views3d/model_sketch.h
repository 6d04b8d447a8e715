// The 3D window's drawing until the 3D views' projections are there: a parallel projection, seen from
// the south-west and above, of the plan's walls (their outline raised from the story level by their
// bottom and height) and of every edge of the plan's 3D model, fitted into the window's drawing
// rectangle. It is the 3D drawing pass of the editor's hooks, and the 3D windows reach the models
// through the hooks this module installs (windows/model_windows.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// Draws into the current port's drawing rectangle, erased to the 3D view's background first; 0.
int16_t DrawModelSketch(int16_t depthCode, int16_t flag, int32_t extra);
// Projects a model point (metres) onto the sketch plane: u to the right, v upwards.
void ProjectSketchPoint(double x, double y, double z, double* u, double* v);
// The number of lines the last pass drew.
int32_t GetSketchLineCount();

// Fills the model windows' hooks and the editor's 3D pass with this module.
void InstallModelSketch();
