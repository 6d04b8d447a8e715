// The input state that cursor snapping reads: the snap gravity, whether the cursor's model point is
// already known, the dimension and further-point inputs, the Caps Lock key of the last event, the
// front window, and the points of a running input.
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
  bool capsLock = false;         // Caps Lock (modifier 0x0400) of the last event
  bool furtherPoint = false;     // a further point of an input is being entered
  int16_t pointInputKind = 0;    // PointInputKind of the running point input
  int16_t frontKind = 0;         // the front window's kind
  bool option3D = false;         // the 3D input option (snapping in the 3D window)
  bool controlKey = false;       // the control key of the last event
  int16_t gridSnapMode = 0;      // the window's grid snap (1 and 2 show the cursor mark anyway)
  tb::Point cursorPix{};         // the cursor in window pixels, where the lock mark is shown
  Coord tempSnapCoord{};         // TempSnapCoord: the point being entered (kind 34, sub 0 and 1)
  std::vector<Coord> inputPts;   // InputPtsHdl: the points entered so far (kind 34, sub 2..)
};

SnapInputState& SnapInputs();
void ResetSnapInputs();
