// The window services that repainting a window calls: its frame parts (clip to the content, grow box,
// controls, the grow area), its stored picture and background colour, the grid indicator and the
// control box's state. (Drawing rectangles, pending update regions and contexts are
// windows/window_records.h's and windows/view_contexts.h's.)
//
// The grow box and the controls are drawn; each frame service also notes its call in the frame log,
// so that tests can check what a repaint asked for and in which order. The grid indicator only notes
// its call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// Clips the window's port to its content by class (0: the class of its kind): classes 2 and 3 to the
// port rectangle, 1 and 4 to the drawing rectangle; other classes keep their clip. The previous port
// is made current again (the clip stays on the window's port).
void ClipToContent(tb::GrafPtr window, int16_t winClass = 0);
// Whether the port is a window of the Window Manager (a port the drawing code entered in the window
// list is not one, and has no frame, update or highlight).
bool IsManagerWindow(tb::GrafPtr window);
// Draws the window's grow box (classes 1, 3 and 4 only) in black on white, clipped to the port.
// Without active, the current window's look decides (the current window while in the foreground).
void DrawWinGrowIcon(tb::GrafPtr window, bool active);
void DrawWinGrowIcon(tb::GrafPtr window);
// Draws the window's controls with the clip opened to the port rectangle (nothing for class 0 and 9).
void DrawWinControls(tb::GrafPtr window);
// Invalidates the 15 x 15 grow area at the bottom-right corner of the port rectangle.
void InvalGrowArea(tb::GrafPtr window);
tb::Rect GetGrowArea(tb::GrafPtr window);
// Stands for the Control Manager's DrawControls of the window.
void DrawControlsOf(tb::GrafPtr window);
// Stands for the Window Manager's ValidRect in the window.
void ValidWinRect(tb::GrafPtr window, const tb::Rect* rect);
// Inverts the grid indicator of the plan window in the current port.
void InvertGridIndicator();

// Whether picture windows (kind 27) show their pictures (their stored images are
// windows/window_images.h's), and a window's background colour (white until set).
uint8_t& PictWinsShown();
tb::RGBColor GetWinBackColor(tb::GrafPtr window);
void SetWinBackColor(tb::GrafPtr window, const tb::RGBColor& color);

// The control box is in its drawing state (an input of the drawing tools runs).
uint8_t& CtlBoxDrawing();

// The calls in order ("growIcon", "winControls", "controls", "valid", "gridIndicator",
// "invalGrow").
const std::vector<std::string>& GetWindowFrameLog();
void ClearWindowFrameLog();
void ResetWindowFrames();
