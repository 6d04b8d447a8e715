// The label tool on a selected label: its pointer's start moves along the pointer, the whole label
// moves, or its bend slides along the line to the text; a bend dragged across the anchor (behind
// the text) flips the label to the other side, a free label by turning half a turn, the others by
// their turned flag. The label is replaced by a copy in a new slot that carries the change.
//
// The label's points as the plan registers them: sub-index 1 the pointer's start, 2 the bend (the
// elbow), 3 the anchor where the text begins (a drag there moves the whole label).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

void EditLabel(int32_t index, int16_t sub);
// The label's outline (4 text-frame corners, then the anchor, the bend and the pointer's start) moved
// with the cursor; with count 5 the cursor is held to the direction of the first edge. True when a
// point was given (start -> *out).
bool InputLabelOutline(int32_t count, const Coord* corners, Coord start, Coord* out);
// The copy of the label in a new slot (the owner names it, the old one goes); 0 when none was free.
int32_t DupLabelForEdit(int32_t label);

// The bend dropped at p (projected onto the line through the anchor): true when it went behind the
// text and the label flipped. The caller runs the label geometry.
bool PlaceLabelBend(Label* label, Coord p);
// The 4 corners of the label's text frame.
void LabelFrameCorners(const Label& label, Coord out[4]);
// Installs the label and dimension edits into the tools' element edit table.
void InstallElemEditDims();
