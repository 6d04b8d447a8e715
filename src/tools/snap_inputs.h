// The input state that cursor snapping reads: the snap gravity, whether the cursor's model point is
// already known, the dimension input, the cursor's pixel and the points of a running input.
//
// What the event loop and the windows keep is read from them where it is used: the front window's
// kind (CurWinKind), the Caps Lock and control keys and the further-point input of the last event
// (shell/main_loop.h LoopState), the running point input's kind (PointInputKind), the 3D input
// option (Is3DInput) and the grid snap (GridMode).
//
// The event loop, cursor tracking and the point inputs set these values as they run.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

struct SnapInputState {
  int16_t gravity = 4;           // SnapGravity: pixels; 0 no snapping; below 0 exact coincidence only
  bool modelPtValid = false;     // ModelPtValid: the model point of the cursor was computed
  bool dimInputOn = false;       // DimInputOn: a dimension input collects points
  tb::Point cursorPix{};         // the cursor in window pixels, where the lock mark is shown
  Coord tempSnapCoord{};         // TempSnapCoord: the input snap point (kind 34, sub 0 and 1), kept by
                                 // ToggleInputSnapPoint (tools/input_services.h)
  std::vector<Coord> inputPts;   // InputPtsHdl: the points entered so far (kind 34, sub 2..)
};

SnapInputState& SnapInputs();
void ResetSnapInputs();
