// The line tool (tool 21): straight drafting lines in any plan-type window, by the same four methods
// as the wall tool: a single line, a chain, an axis-parallel rectangle and a rotated rectangle of four
// lines. The line settings' arrows go on the ends of the input: in a chain only the first line can
// carry the begin arrow and only the last the end arrow; rectangle lines carry none. With the
// tracing key the lines follow the outline of the clicked element instead. One undo step per input.
#pragma once

#include "geom/geom_types.h"

// Line input methods (the Info box's word of the tool).
constexpr int16_t kLineSingle = 0;
constexpr int16_t kLineChain = 1;
constexpr int16_t kLineRect = 2;
constexpr int16_t kLineRotRect = 3;

// The line tool's routine: click is the first point.
void InputLine(Coord click);

// Hands the line tool's routine to the tool dispatcher.
void InstallLineTool();
