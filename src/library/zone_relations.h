// The rooms around the library part being evaluated, for a script's "ZONE_RELATIONS" request: the
// room an object or lamp stands in, or the one or two rooms a door or window opens into, each with
// its room category's name and code and its ROOM_NAME and ROOM_NUMBER.
//
// The walk goes through the rooms in table order and skips deleted rooms and rooms on hidden
// layers. A plan redraw evaluates many parts against the same rooms, so while a drawing pass is
// open the rooms' opening and object lists are made once and kept until the pass ends; outside a
// pass every question walks the plan afresh.
#pragma once

#include <cstdint>

// Fills the eight 256-byte texts, in this order: first room's category name, category code, room
// number, room name; the second room's four likewise. All texts are cleared first; those of a room
// not found stay empty. The instance is the one recorded as evaluated (library/part_eval.h): a door
// or window (kinds 1, 2) finds the rooms whose walls hold it, an object or lamp (3, 4) the first
// room it stands in; other kinds find nothing. 0; -1111 when a text is missing.
int16_t GetZoneRelations(char* const* texts);

// A drawing pass: between begin and end (they nest) the rooms' lists are kept.
void BeginZoneRelationsPass();
void EndZoneRelationsPass();
// The two above as one hook (begin true, end false), for the plan drawing's services table.
void ZoneRelationsDrawPass(bool begin);
