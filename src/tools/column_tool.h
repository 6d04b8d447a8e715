// The column tool (tool 4): a click in the floor plan places one Colu there, made from the column
// settings, on the current story. With the rotated input method (2) a second point turns the column
// towards it; otherwise it keeps the standard direction (1, 0). The new column is labelled when
// columns are labelled automatically, logged as an undo step of its own, drawn with its snap points
// unless its layer is hidden, and the settings' ID text is counted up for the next column.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The column tool's routine: click is the column's centre.
void InputColu(Coord click);

// The column input method that asks for the direction point.
constexpr int16_t kColuRotatedMethod = 2;

// While the direction of a new column is asked: set, with the column's four corners in the shared
// coordinate buffer, so that the rubber feedback can show the column turning with the cursor.
uint8_t& ColuTurnFeedback();

// The column record the tool stores for a click, before its index is reserved: the settings' fields
// (with the ID text), the current story, the centre, a new unique id and the standard direction (1, 0).
void MakeNewColuRec(Colu* rec, Coord centre);
// Turns the column towards dirPt: its direction becomes the unit vector from its centre to dirPt,
// unless dirPt lies within 0.0001 of the centre in both x and y (the direction is then kept).
void TurnColuTowards(Colu* rec, Coord dirPt);

// Hands the column tool's routine to the tool dispatcher.
void InstallColuTool();
