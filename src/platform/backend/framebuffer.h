// The screen: one 32-bit framebuffer that is the main graphics device, and further screens beside it.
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

// Further screens beside the main one, for tests of window placement on several screens: a device
// at a global place with its own pixels (depth 1, 2, 4, 8, 16 or 32; white or colour 0), chained
// behind the main device in the order they are added. Windows are drawn into the main screen only.
// False when the place is empty, the depth unknown or memory short. StopScreen removes them too.
bool AddScreen(const Rect& place, int16_t depth);
void RemoveExtraScreens();

}  // namespace tb
