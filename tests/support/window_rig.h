// The live view and window list in a known state for tests, and offscreen ports entered in the window
// list as windows of a kind (for drawing tests that need a window's kind but no real window).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// One model unit a pixel, scale 1:100, nothing shown or drawn yet, no port listed as a window.
void ResetScreenView();
// Enters a port in the window list with the kind (it has no window record), and takes it out.
void ListPortAsWindow(tb::GrafPtr port, int16_t kind);
void UnlistPort(tb::GrafPtr port);
