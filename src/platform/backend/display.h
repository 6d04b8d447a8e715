// Choosing and running the screen's backend: an SDL2 window showing the framebuffer when a display is
// there (DISPLAY or WAYLAND_DISPLAY set and SDL starts), the headless backend otherwise.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

enum class DisplayKind : uint8_t { none, headless, sdl };

// Starts the screen at width x height with the backend the environment allows.
DisplayKind StartDisplay(int16_t width, int16_t height);
void StopDisplay();
DisplayKind GetDisplayKind();

// The SDL backend alone; false (and nothing started) when SDL cannot open a window.
bool StartSDLDisplay(int16_t width, int16_t height);
void StopSDLDisplay();
// Shows the framebuffer now (the pump also does it every few ticks).
void PresentDisplay();

}  // namespace tb
