// Joining a wall to the walls around it after it was made or changed. Walls meet end to end at a
// shared Node, or with one wall's end resting on another wall's body: its begin (end) T-link field
// names the wall underneath. The wall outline finds a wall's neighbours through these fields.
//
// Joining a wall: an end of it whose node no other wall uses takes over another node at the same
// place; the walls whose ends lie on its axis (a node of theirs on its reference line, not at its
// ends) are linked onto it; then its own free ends are linked onto the walls their points lie on.
// Links between walls running along the same line (or the same circle) are never made. Only walls
// of the same story that overlap vertically are joined.
//
// The walls and nodes looked at come from the wall index (database/wall_node_index): the walls at a
// node, the nodes in the wall's box and the walls passing near its ends, so one join costs about the
// same however large the plan is.
//
// Records are changed in place (node references, node use counts, T-link fields, checksums), with no
// undo entry and no time stamp: callers bracket their edits in undo steps. Indexes read from the
// records are checked against their tables; a wall or node outside them takes no part.
#pragma once

#include <cstdint>

// Joins wall wallInd with the walls from firstOther to the end of the Wall table (every node of its
// story is looked at); noOwnEnds leaves its own ends' links alone. Nothing for a wall that is not
// live or either index outside 1..wall count.
void JoinWallNodes(int32_t wallInd, int32_t firstOther, bool noOwnEnds);
