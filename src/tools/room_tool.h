// The room tool (19): a click makes a Room, a polygon with a room stamp (a library part whose
// parameter values hold the room's name, number and other values). The polygon is drawn by the user
// from the click (input method 0) or found from the walls around the click (any other method). The
// room keeps a wall reference per polygon vertex (its RMDT block) and its wall surfaces; it is
// stored, drawn, logged as one undo step, and the settings' ID text and room number count up so that
// the next room gets the next number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "settings/default_settings.h"
#include "tools/line_services.h"

// The room number's room in the settings, terminator included.
constexpr int32_t kRoomNumberLen = 32;
// A room parameter list must be longer than this to be used.
constexpr int32_t kMinRoomParListSize = 48;

// The tool's settings (its record among the tools' defaults, settings/default_settings.h) and its
// room parameter list (the stamp's parameter values; the module owns the handle). The input method
// is the Info box's room method (GetToolMethods().roomMethod).
RoomSettings& RoomToolSettings();
tb::Handle& RoomParList();
// The factory settings back, the parameter list disposed.
void ResetRoomTool();

// The tool's routine.
void InputRoom(Coord click);

// Counts up the number at the end of a zero-terminated text in place: 12 to 13, 19 to 20, 99 to 100,
// B9 to B10. A text that would need more than maxLen bytes (terminator included) keeps its length
// (the nines become zeros); a text that does not end in a digit is left alone.
void IncRoomNumber(char* text, int32_t maxLen);

// True to go on: no visible room of the current story holds the click (inside or on its outline),
// or the user answers yes to the caution that it does.
bool CheckClickInRoom(Coord click);
// True when the click lies inside (or on) the polygon found; else the caution's answer.
bool CheckClickInNewRoom(Coord click, const PolySubRec* poly);

// The drawn polygon from the click into *poly (a new POLY block), and the wall references of its
// vertices into *refs (one entry per point and entry 0). False when the input was cancelled or the
// references cannot be made; no POLY block is left behind then.
bool InputRoomPoly(Coord click, PolySubRec* poly, std::vector<RoomDataEntry>* refs);

// Hands the tool's routine to the tool dispatcher.
void InstallRoomTool();
