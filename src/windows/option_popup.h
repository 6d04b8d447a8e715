// The click-and-hold option pop-up of plan windows: a press held in place on an edge or a vertex of
// a polygon offers the edits there (at an edge 3 options, 4 with the new roof tool; at a vertex 3,
// numbered 5 to 7) in a pop-up 10 pixels above and left of the mouse. The last choice of each kind
// is remembered: a click released at once, or a press dragged away, takes it without a pop-up.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// The option chosen: edge options 1..4 (which set), vertex options 5..7 (which clear).
int16_t TrackOptionPopup(tb::WindowPtr window, bool which);
// The remembered option of either set.
int16_t& RememberedOption(bool which);
// Both back to their first option (1 and 5).
void ResetOptionPopup();
