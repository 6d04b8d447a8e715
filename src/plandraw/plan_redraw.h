// Redrawing a window: the plain redraw that replays the display lists, the full redraw that erases the
// drawing area and draws every element type in a fixed order through the drawer table (recording the
// display lists anew), the drawing of marked elements only, the erase before and the feedback after a
// full redraw, and the rebuild commands.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// Redraws a window's contents. Code 0 replays the display lists of a plan-type window (kinds 20 to
// 24) unless its last drawing was broken off or it is marked for rebuild; any other code (callers pass 6) rebuilds the view
// transform and the snap grid and draws every element anew. 3D windows (27, 28) are drawn whole;
// other kinds only get the busy cursor. False when the drawing was broken off or aborted.
bool RedrawWindow(int16_t code, tb::GrafPtr window);

// Whether an update may replay a window's display lists: false when a whole drawing recorded them
// before the plan last changed, or a broken-off drawing recorded them (the update then draws the
// window anew, and so does the event loop once a command changed the plan). RedrawWindow's code 0
// replays them all the same: a command that keeps them up to date piece by piece asks for it.
bool DispListsCurrent(tb::GrafPtr window);

// Draws every element of the current database context into the current port in the fixed type order;
// loops stop at gOpAborted or a user break.
void DrwPlanElems(tb::GrafPtr window);
// Draws only the elements whose bytes are set in the current selection flags (no recording); loops
// stop at gOpAborted.
void DrwMarkedElems();
// The text pass: free-standing labels, then the area texts of fills.
void DrwLabelsAndAreaTexts();
// The elements of one plot pen pass, in the redraw's order without hotspots, cameras and the user
// origin (picture objects plot their frames first, beneath the rest); circles and texts only in a
// pen ActivePen accepts.
void DrwPlotPassElems();

// Hides the feedback of the front window and fills the window's drawing rectangle white; the lock
// mark shown there counts as erased (plandraw/lock_mark.h).
void EraseDrawArea(tb::GrafPtr window);
// After a full redraw: the stacked inputs, the input feedback, the input polygon and the marquee.
void RestoreFeedback(tb::GrafPtr window, bool flag);
// Redraws the running input's feedback in the front window by its rubber-band kind, and the lock
// mark that the erase before took away.
void RedrawInputFeedback(tb::GrafPtr window, bool flag);

// The rubber-band kind of the running input (the tools' own word, not the event loop's input state):
// 0, 2, 8, 9, 11 a rubber shape; 7 a rubber line; 0, 2, 5, 8, 9 show the input point list.
int16_t InputFeedbackKind();

// Rebuild commands. ReloadLibPartData (0) empties the loaded library-part data and drops every
// element's cached part reference; a part index marks the windows using that part for rebuild.
// False for an index outside the loaded parts.
bool ReloadLibPartData(int16_t partIndex);
void RebuildPlan();
