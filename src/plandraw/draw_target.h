// The output target of element drawing and the extent pass, two bytes of the drawing layer that the
// pen and colour routines read.
//
// gDrawTarget: 0 the screen; 2 a wall part's outline for the room listing; 3 model primitive
// conversion; 4 the DXF/DWG collector; 5 the layout capture; 6 and 7 further export and capture
// kinds; 9 the QZL 2D writer; 10 the plan dump. Every pass that changes it saves and restores it.
// The extent flag is set while the drawers only measure the extent of what they would draw.
#pragma once

#include <cstdint>

uint8_t& gDrawTarget();
uint8_t& ExtentPassFlag();
// While a plan window is drawn on screen the drawers register what they draw in the snap grid
// (gRecording); gRemoving makes them take their earlier registration back instead.
uint8_t& gRecording();
uint8_t& gRemoving();
void ResetDrawTarget();  // the screen, no extent pass, no snap registration
