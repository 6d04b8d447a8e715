// The splash window: the start-up picture in a borderless window in the middle of the screen while
// the program starts, and the same window with the version text and the scrolling credits as the
// about box of the Help menu.
#pragma once

#include <cstdint>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"

// Opens the window (nil and a beep when its picture or the window cannot be had). With credits it
// also shows the edition picture and the version text and, unless the mouse is pressed within 80
// ticks, runs the credits until the user stops them; the caller closes the window.
void OpenSplashWindow(tb::WindowPtr* splash, bool credits);
// Draws the edition picture into the current port; with extendTitle also appends the edition's text
// to the frame window's title.
void DrawSplashEdition(bool extendTitle);
// The version text centred on h, on the base line v; nothing when there is none.
void DrawVersionText(int16_t h, int16_t v);
// Shows the credits inside the rectangle and scrolls them until the mouse or one of the stop keys is
// pressed.
void RunCredits(const tb::Rect* rect);
// Disposes of the window and its picture; nothing for nil.
void CloseSplashWindow(tb::WindowPtr window);
// Replaces each of the first length bytes b of the handle's data by 255 - b.
void InvertBytes(tb::Handle data, tb::Size length);

// One tick of the credits: the text scrolls up a pixel (scroll -1); once its whole height has passed
// it is moved down below the rectangle, so that its first line comes in again from below.
struct CreditsStep {
  int32_t offset;
  int32_t scroll;
};
CreditsStep NextCreditsStep(int32_t offset, int32_t textHeight, int16_t rectHeight);
