// The screen: one 32-bit framebuffer that is the main graphics device.
//
// The backend owns the framebuffer's memory (outside the Memory Manager, as screen memory is); the
// device record and its pixel map are ordinary handles. The screen is made at start with its size,
// or on first use of the main device with the default size. Stopping it forgets the main device;
// ports still pointing at the screen must not draw afterwards.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

constexpr int16_t kDefaultScreenWidth = 1280;
constexpr int16_t kDefaultScreenHeight = 1024;

// Makes (or remakes) the screen, white, width x height pixels; false when it cannot be had.
bool StartScreen(int16_t width, int16_t height);
void StopScreen();
PixMapHandle GetScreenPixMap();

}  // namespace tb
