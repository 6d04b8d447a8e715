// The object tool (7), the lamp tool (8) and the toolbox's library-part tools whose base tool is one
// of them: a click places one library-part element, a Symb (element kind 3) or a Light (kind 4),
// made from the tool's library default (its part, its parameter values and its settings record).
// The Info box's object method says what follows the click:
//   1 the element is placed at the click in the settings' orientation;
//   3 the element is placed at the click, then the opposite corner of its 2D box is asked;
//   0, 2 a direction point turns the element about the click;
//   4 the direction, then the opposite corner (as 2 for a part without a 2D box).
// The click is the element's anchor: the element's position is the click less the settings' anchor
// offset, turned with the element. While further points are asked the record is reserved with its
// state byte 0 (neither drawn nor picked); a cancel frees it and leaves no undo step behind.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "settings/default_settings.h"

// The angle passed on when the method asks no direction.
constexpr double kNoSymbAngle = 1e25;

// The tool's routine: tool is 7, 8 or a user tool based on them.
void InputSymbLight(Coord click, int16_t tool);

// Frees a reserved object (kind 3) or lamp (4): state 0, its evaluated data and its parameter block
// dropped.
void FreeSymbLight(int32_t ind, int16_t kind);

// The record for a click: cleared, the settings' fields with the ID text, the current story, the
// library part and its parameter values (a new ADDP block; none for a part whose only parameters
// are its sizes A and B), the lamp kind for lamps, the position click - anchor offset and a new
// unique id. False (nothing allocated) when the tool has neither a default part nor parameters.
bool MakeSymbFromDefault(Symb* rec, Coord click, int16_t kind, int16_t toolId);

// The direction step about the click: the record (stored at ind while the point is asked, so that
// its outline can follow) is turned towards the direction point, unless that point lies within
// 0.0001 of the click in x and y. turned tells whether it was; method is the input method (4 becomes
// 2 for a part without a 2D box). False when the input was cancelled.
bool InputSymbDirection(Symb* rec, Coord click, bool* turned, int32_t ind, int16_t* method, const SymbSettings& set,
                        int16_t kind);

// The settings record of the library default of a tool id (3 object, 4 lamp, or the id of an add-on's
// part kind of either base); null for other ids.
SymbSettings* SymbToolSettings(int16_t toolId);
// The library default's tool id of a tool (7 -> 3, 8 -> 4, a user tool: its entry's part kind).
int16_t SymbToolId(int16_t tool);

// Hands the tool's routine to the tool dispatcher.
void InstallObjectTool();
