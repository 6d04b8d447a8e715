// Window frames: the geometry of each window kind, hit testing of the frame's parts and drawing it.
// Used by the Window Manager modules only.
#pragma once

#include "platform/toolbox/windows.h"

namespace tb::wm {

bool HasTitleBar(const WindowRecord* w);
bool HasGrowBox(const WindowRecord* w);
// The content rectangle in global coordinates, from the port.
Rect GlobalContentRect(const WindowRecord* w);
// Sets strucRgn and contRgn from the port's place and size.
void CalcWindowRegions(WindowRecord* w);
Rect TitleBarRect(const WindowRecord* w);
Rect GoAwayBoxRect(const WindowRecord* w);
Rect ZoomBoxRect(const WindowRecord* w);
Rect GrowBoxRect(const WindowRecord* w);
// The part of the window at a global point inside its structure.
int16_t HitPart(const WindowRecord* w, Point pt);
// Draws the frame on the screen port, whose clip the caller has set.
void DrawFrame(const WindowRecord* w);

// The Window Manager's port on the whole screen (local = global); made on first use.
GrafPtr ScreenPort();
void CloseScreenPort();
// The mouse in global coordinates, polled.
Point GlobalMouse();

}  // namespace tb::wm
