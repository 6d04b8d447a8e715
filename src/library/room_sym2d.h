// The program's own stamp of a room that has no library part (or whose part is missing): 2D symbol
// data of an origin hotspot and one text record, filled for each room with its name and, for a room
// without a part, its number and area.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

// What the stamp shows.
constexpr int16_t kRoomStampNameOnly = 1;
constexpr int16_t kRoomStampFull = 3;  // name, number and area

// The stamp of the room (or, without one, of the parameter list for the stamp kind given): the shared
// block, made on first use (NewSym2DData with origin and room stamp), its text filled and its box
// computed again. With copy a new handle the caller owns; without it the shared block itself, which
// the caller must not dispose and which the next call fills anew. Nil with neither a room nor a list,
// or when memory is short.
tb::Handle GetRoomSym2D(const Room* room, tb::Handle params, int16_t stampKind, bool copy);

// Fills the first text record of the stamp data: its characters and line starts cleared, then one
// line each (only when not empty, "\n" between them) for ROOM_NAME and, for the full stamp, ROOM_NUMBER
// and ROOM_AREA written in the area unit of the dimension standard. The parameters are the list given,
// else the room's own. The size is ROOM_LSIZE (3.0 when absent or below 0.0001), the width the widest
// line and the height the lines times the line height. A room with a part (libInd not 0) shows its
// name only. -1 when the data hold no stamp text record that can take the lines.
int16_t FillRoomStamp(tb::Handle data, const Room* room, tb::Handle params, int16_t stampKind);

// Frees the shared block (quit, tests).
void DisposeRoomSym2D();
