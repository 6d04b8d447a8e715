// Repainting windows in the fixed order the window system expects: the frame (grow icon, controls,
// overlays, grid indicator), the stored picture, the content; the grid display mode and the dark
// background flag of the plan.
//
// Every routine works in the window's database context and port and puts back the previous ones.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The grid display mode: 1 and 2 grid shown (two variants), 3 and 4 hidden remembering variant 1 or
// 2; 0 before first use.
uint8_t& GridMode();
// Request 1 toggles the grid (1 <-> 3, 2 <-> 4, any other value becomes 1), 2 selects variant 2,
// 3 variant 1. After a change the plan window's grid indicator is inverted (in its standard display,
// unless the control box is drawing), and the Info box is rebuilt (fromInfoBox) or item 4 of menu
// 131 is checked while the grid is shown.
void ToggleGridMode(int16_t request, bool fromInfoBox);

// Set when the plan background colour is dark (its value below 15000).
uint8_t& DarkBackground();
void CheckDarkBackColor();

void DrawWindowFrame(int16_t kind, tb::GrafPtr window);
void DrawWindowControls(tb::GrafPtr window);
// Draws the window's stored picture at its own size from the content's top-left corner; windows of
// kind 27 only while picture windows show pictures. True when something was drawn.
bool DrawWindowPicture(tb::GrafPtr window, int16_t kind);
// Repaints a window's content (from its stored picture when withPicture is set and it has one).
// False when the content was drawn completely; true when it was only erased or the drawing failed.
bool DrawWindowContents(tb::GrafPtr window, bool withPicture);
// Clears the pending update, adds the window's whole view to its update and repaints the content.
void RedrawWinContents(tb::GrafPtr window);

// The update drawing of a plan-type window (kinds 20 to 24) from its display lists, in the window's
// context and port: grow icon and controls, the erase, the replay, the reservation areas (floor plan),
// the user origin, the input-method mark, the selection marks, the marquee and the input feedback.
// False (nothing drawn) for no window or a window whose rebuild is pending.
bool DrawPlanWinUpdate(int16_t kind, tb::GrafPtr window);
// RedrawWindow (code) of a plan-type window in the window's own context: another window's database
// and display lists may be the ones in use (a section's, while a report window is in front), and
// drawing with those would put that window's elements into this one and record them over its lists.
bool RedrawWindowInContext(int16_t code, tb::GrafPtr window);
// Redraws the plan window (RedrawWindow code 0); false when there is none or the drawing broke off.
bool UpdPlanWindow();

void ResetWindowRedraw();  // GridMode 0, not dark
