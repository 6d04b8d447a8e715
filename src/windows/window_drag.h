// The window events that change a window's place or size: a drag in the title bar, a drag in the
// grow box, a click in the zoom box. Resizing a drawing window keeps the model scale: every entry of
// its zoom history is stretched with the window, keeping the top-left model corner.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/windows.h"

// Grow (3), zoom in (40) and zoom out (41): the part codes GrowZoomWin takes.
constexpr int16_t kGrowPart = 3;
constexpr int16_t kZoomInPart = 40;
constexpr int16_t kZoomOutPart = 41;

// A drag in the title bar. Without noActivate and the command key the window is activated and its
// module brings it up to date afterwards; with either, only palettes are activated.
void DragWin(tb::WindowPtr window, int16_t modifiers, tb::Point where, bool noActivate);
// A grow or a zoom of a window within its size limits.
void GrowZoomWin(tb::WindowPtr window, int16_t part, tb::Point where);
// A zoom of the plan window while a tool's point input runs, done in place without activating it;
// true when the click was handled.
bool ZoomPlanInPlace(tb::WindowPtr window, int16_t part, tb::Point where);

// Stretches the entries of a zoom history for a drawing rectangle that changed from oldRect to
// newRect: each keeps its left and top model coordinates and scales its width and height.
void StretchZoomHistory(Box* entries, int32_t count, const tb::Rect& oldRect, const tb::Rect& newRect);
// The drawing rectangle a drawing window had before its last resize.
tb::Rect& LastDrawRect();
// The size of the plan's 3D image (stored after the 3D window was resized).
void Store3DImageSize(const tb::Rect& rect);
void Get3DImageSize(int16_t* width, int16_t* height);
