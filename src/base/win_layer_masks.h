// The layer masks of the library-part symbol windows: each symbol window shows or hides its own
// layers 1 .. 16, independent of the plan's layer settings.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// In a symbol window (kind 21) shows (on) or hides one of the layers 1 .. 16 (bit layer - 1 of the
// window's own mask) or, with all set, all of them. Other layers change nothing.
void SetWinLayerMask(tb::GrafPtr window, int16_t layer, bool all, bool on);
// The window's mask; all 16 layers shown for a window never set.
uint16_t GetWinLayerMask(tb::GrafPtr window);
// Forgets every window's mask.
void ResetWinLayerMasks();
