// The stack of saved input states: a view command (zoom, pan, angle pick) that runs its own point
// input while an element input is in progress pushes the whole input state, resets it for its own
// input and pops it afterwards, so that the interrupted input goes on as it was. A redraw of the plan
// window draws the feedback of every stacked input.
//
// Also here: the input point list (the points an input has collected, drawn as a polyline), the busy
// words of the view commands and the angle-pick command.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// An entry of the input point list whose x is this or more ends a contour.
constexpr double kInputBreakX = 1e25;

// The input point list: 16-byte Coord entries, 1-based.
int32_t InputPointListCount();
bool AddInputListPoint(const Coord& point);  // false when memory is short
Coord InputListPoint(int32_t index);         // (0, 0) outside 1..count
void ClearInputPointList();
// The polygon under input (handle of Coord entries and its point count) and whether an open input
// (a polyline rather than a closed polygon) is entered.
struct PolyUnderInput {
  tb::Handle poly = nullptr;
  int32_t count = 0;
  bool open = false;
  bool hidden = false;  // the input's feedback is hidden
};
PolyUnderInput& InputPolygon();

void InitInputStateStack();
// Saves the current input state on the stack (hiding the polygon feedback and the marquee unless
// keepFeedback); false (stack unchanged) when memory is short.
bool PushInputState(bool keepFeedback);
// Copies the input globals into the record of a level (0 the bottom).
void StoreInputState(int16_t level);
// Restores the top record and drops it; unless keepHidden the polygon feedback and the marquee are
// shown again. Then, for an interrupted input in state 8 with sub-kind 5 in a plan-type front window,
// the input method goes back to 0 and the guide lines are cleared.
void PopInputState(bool keepHidden);
// Copies a level's record back; the input's sub-kind only with full (without full the indicators and
// the tool's cursor are refreshed from the record).
void RestoreInputState(int16_t level, bool full);
// Clears the input globals for a fresh input (the marquee-shown flag is kept aside in the record).
void ResetInputState();
int16_t InputStackLevel();
// Draws the feedback of every stacked input, top down, and comes back to the current state.
void RedrawStackedInputs();
// Draws (or erases: drawn in XOR, the same drawing) the input point list as a polyline; drawn points
// are registered as snap points unless erasing.
void DrawInputPolyFeedback(tb::GrafPtr window, bool erase);

// Draws the rubber band of the running input by its feedback kind (kinds 0, 2, 8, 9, 11 the rubber
// shape, 7 the rubber line); drawn in XOR, the same call erases it.
void ToggleRubberBand();

// View commands: 0 none, 1 a zoom rectangle or angle pick, 2 a pan.
int16_t& ViewCmdBusy();
bool& AnglePickRuns();
// True when no view command runs; otherwise, while an element input asks for a point, the command
// is handed to the outer loop (the running input leaves) and false is answered; else a beep.
bool IsViewCmdAllowed();
// A snap direction from the direction of a line (its perpendicular unless ortho).
void AddSnapDirFromLine(const Coord& beg, const Coord& end, int16_t kind, uint8_t flags, bool ortho);
// The angle-pick command: which set picks the direction itself, else its perpendicular.
void DoPickAngleCommand(bool which);

// The pixel rectangle of a shown rectangle input computed anew from its model box (after the plan
// window's transform changed).
void RemapInputRect();

// Empty stack, empty list, no busy word (tests).
void ResetInputStack();
