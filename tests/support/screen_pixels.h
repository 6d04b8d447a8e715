// The screen's colour under a local point of a window (the Window Manager's windows draw straight
// into the screen framebuffer).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

tb::RGBColor ScreenColorAt(tb::GrafPtr window, int16_t h, int16_t v);
