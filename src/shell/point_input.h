// Point input: a tool that needs a point from the user runs a nested copy of the event loop until the
// point is given (state "done") or the input is cancelled. While it runs, every other input keeps
// working; the cursor tracking draws the rubber band from the start point. The routines give back
// the point in model coordinates, its snap information and whether the input was done (1) or not (0).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "tools/loop_tools.h"

// The element under the cursor that the option clicks remembered.
struct PickedElem {
  int32_t kind;   // selection-item kind, 0 for none
  int32_t index;
};

// The first point of an input.
uint8_t GetInputPoint(Coord* point, SnapInfo* snap);
// A further point from a start point, with the rubber band from it.
uint8_t GetPointFrom(const Coord& start, Coord* point, const SnapInfo* startSnap, SnapInfo* snap, PickedElem* pick);
// GetPointFrom with the Info box's reference point at the start point and the guide lines around it.
uint8_t InputPointFrom(const Coord& start, Coord* point, const SnapInfo& startSnap, SnapInfo* snap, PickedElem* pick);
// Typing into the text field of the current text input. A click outside the field ends the input;
// clicked is then set and point holds that click's place (local), so the caller treats it anew.
uint8_t InputTextField(tb::Point* point, bool* clicked);
// The marquee drawn from the start point; true when a marquee was drawn.
bool InputMarquee(const Coord& start);
// The marquee dragged from the start point (feedback mode 1); the result of the input.
uint8_t MoveMarquee(const Coord& start);
// The corners of a box dragged one after the other; false without a coordinate buffer.
bool EditBoxCorners(tb::Rect* rect);
// The selection's box stretched by its corners; the result of the last first-point input.
bool StretchSelBox();

// The feedback modes that draw their rubber band around a further point.
bool IsRubberFeedbackMode(int16_t mode);
