// An index of the Wall table of the database in use, so that joining or removing one wall looks at
// the walls and nodes around it instead of walking every record:
//   - for each node, the walls whose begin or end node it is;
//   - for each wall, the walls whose begin or end rests on it (their conWall1/conWall2 fields);
//   - a grid of the nodes' places and of the walls' extents (reference line or arc, widened).
//
// The index is derived state: it is never stored in a plan, an undo step or a whole-database image.
// It is built at its first use and again whenever the tables in use were replaced (another database
// made current, an image swapped in, a plan read, the tables compacted), which it finds itself by the
// table handles and counts and is also told by InvalidateWallIndex. Records added at the end of the
// tables are taken in at the next use. Record changes reach it from the record store (whole records,
// single fields and in-place changes that renew the checksum).
//
// The answers about nodes and links are exact: every entry is checked against the record before it
// is handed out, so an entry left stale by a change the index was not told of is never returned.
// The grid answers give candidates (a superset, in ascending order) that the caller tests.
// Deleted walls are indexed as live ones: removing and restoring a wall flips only its state byte.
//
// When the index cannot be built (memory short) or is switched off, every answer comes from a
// walk over the table, so callers have one path either way.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

// The tables in use were replaced or rewritten wholesale: the index is rebuilt at its next use.
void InvalidateWallIndex();
// Wall (node) record ind of the tables in use was stored or changed.
void NoteWallRecChanged(int32_t ind);
void NoteNodeRecChanged(int32_t ind);
// A record of the tables in use was changed in place (found by its address; any other record,
// or a copy outside the tables, is ignored).
void NoteRecChangedInPlace(const void* rec);

// The walls (any state) whose begNode or endNode is node, ascending.
void GetWallsAtNode(int32_t node, std::vector<int32_t>* out);
// The walls (any state) other than wall whose conWall1 or conWall2 names wall, ascending.
void GetWallsRestingOn(int32_t wall, std::vector<int32_t>* out);
// Candidates for the nodes whose place lies in box, ascending (every node of the table when the
// index cannot narrow them down).
void GetNodesInBox(const Box& box, std::vector<int32_t>* out);
// Candidates for the walls whose reference line or arc, widened by slack (at most kWallIndexSlack),
// holds pt, ascending.
void GetWallsNearPoint(Coord pt, double slack, std::vector<int32_t>* out);

constexpr double kWallIndexSlack = 0.001;  // how far the filed wall extents are widened

// Switches the index off (every answer then walks the tables) or on again; on by default.
void SetWallIndexUse(bool on);
bool IsWallIndexUsable();
// Compares the index with a walk over the tables: true when every node and link answer agrees and
// every wall and node lies in the grid cells it must. Builds or catches up the index first.
bool CheckWallIndex();
