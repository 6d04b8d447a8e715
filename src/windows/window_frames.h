// The window services that repainting a window calls: its frame parts (grow icon, controls), its
// stored picture and background colour, its database context, its drawing rectangle, its pending
// update, the Info box, the grid indicator and the control box's state.
//
// The Window and Control Managers are not built yet: windows are the ports registered with their kind
// in windows/screen_services.h, the per-window values are kept here, and every service that would draw
// records its call, so that tests can check what a repaint asked for and in which order.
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
// Adds a region (nil: none) to the pending update region of the window's view.
void AddWinUpdateRgn(tb::GrafPtr window, tb::RgnHandle rgn, int16_t reserved);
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
// The drawing rectangle of a window (empty until set).
tb::Rect GetWinDrawRect(tb::GrafPtr window, int16_t kind);
void SetWinDrawRect(tb::GrafPtr window, const tb::Rect& rect);

// A window's pending-update flag.
bool IsWinUpdatePending(tb::GrafPtr window);
void SetWinUpdatePending(tb::GrafPtr window, bool on);
// The control box is in its drawing state (an input of the drawing tools runs).
uint8_t& CtlBoxDrawing();

// The window whose database context is current; making another's current stores the previous one.
tb::GrafPtr CurContextWin();
void LoadWinContextOf(tb::GrafPtr window);

// The calls in order ("growIcon", "winControls", "controls", "valid", "updateRgn", "infoBox 1",
// "gridIndicator", "context").
const std::vector<std::string>& GetWindowFrameLog();
void ClearWindowFrameLog();
void ResetWindowFrames();
