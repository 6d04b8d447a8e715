// What the plan redraw calls of services that other subsystems build later, under those services'
// names: the input feedback of the tools and the library-part data. (The stored views, the zoom display, the scroll bars and the stacked inputs are the
// windows' own: windows/view_lists.h, windows/zoom_display.h, windows/scroll_bars.h,
// windows/input_stack.h.)
//
// Each does the least that keeps the redraw sound and notes its call in the stand-in log
// (base/standin_calls.h); the answers tests need are settable below.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "windows/input_stack.h"
#include "windows/scroll_bars.h"
#include "windows/zoom_display.h"
#include "tools/input_feedback.h"  // ShowInputPoly, HideInputPoly

// Input tools: the feedback of the running input (ShowInputPoly and HideInputPoly are the input
// feedback's, tools/input_feedback.h).
void HideTextCaret();
void ShowTextCaret();
void RedrawTempLine();
void RedrawPolyInput();     // the input of input state 4
void RedrawGuideFeedback();
void RedrawOpeningFeedback();

// Input tools: the user origin of the coordinate input, in plan coordinates.
Coord gUserOrigin();

// Library parts.
bool IsLibPartUsed(int32_t partIndex);
void SetLibPartUsed(int32_t partIndex);  // tests: the part IsLibPartUsed answers true for (0: none)

// Defaults: nothing used.
void ResetRedrawSeams();
