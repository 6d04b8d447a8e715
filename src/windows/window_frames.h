// The window services that repainting a window calls: its frame parts (grow icon, controls), its
// stored picture and background colour, the Info box, the grid indicator and the control box's state.
// (Drawing rectangles, pending update regions and contexts are windows/window_records.h's and
// windows/view_contexts.h's.)
//
// Window frames, images and the palettes are not built yet: the per-window values are kept here, and
// every service that would draw records its call, so that tests can check what a repaint asked for
// and in which order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

void DrawWinGrowIcon(tb::GrafPtr window);
void DrawWinControls(tb::GrafPtr window);
// Stands for the Control Manager's DrawControls of the window.
void DrawControlsOf(tb::GrafPtr window);
// Stands for the Window Manager's ValidRect in the window.
void ValidWinRect(tb::GrafPtr window, const tb::Rect* rect);
// Rebuilds the Info box (1 for the current tool, 4 after the group toggles).
void UpdInfoBox(int16_t mode);
// Inverts the grid indicator of the plan window in the current port.
void InvertGridIndicator();

// The picture stored with a window (nil none; the window keeps it), whether picture windows (kind 27)
// show their pictures, and a window's background colour (white until set).
tb::Handle GetWinImage(tb::GrafPtr window);
void SetWinImage(tb::GrafPtr window, tb::Handle picture);
uint8_t& PictWinsShown();
tb::RGBColor GetWinBackColor(tb::GrafPtr window);
void SetWinBackColor(tb::GrafPtr window, const tb::RGBColor& color);

// The control box is in its drawing state (an input of the drawing tools runs).
uint8_t& CtlBoxDrawing();

// The calls in order ("growIcon", "winControls", "controls", "valid", "infoBox 1", "gridIndicator").
const std::vector<std::string>& GetWindowFrameLog();
void ClearWindowFrameLog();
void ResetWindowFrames();
