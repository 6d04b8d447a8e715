// Rooms that follow their walls. Every vertex of a room made from walls keeps, in the room's RMDT
// block, the wall corner or wall face it lies on (base/room_edge_ref.h). Before an edit the link
// flags mark the vertices whose walls are affected; after it the update pass replaces each affected
// room by an undoable copy whose references point at the walls' new records and whose marked
// vertices are recomputed from them.
//
// A block that does not hold (points + 1) entries of 32 bytes is not read: its room keeps its
// polygon. A wall index outside the wall table empties the half that holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "base/room_edge_ref.h"
#include "geom/geom_types.h"

// The changed flag of both halves of every vertex: set where the referenced wall is selected or the
// room itself is (elements are moved); under a stretch an empty half only for a selected room whose
// vertex lies in the selection area.
void UpdRoomLinkFlags();
// Elements are copied: every half's changed flag is the room's selected flag.
void SetRoomEdgeFlags();
// The room is live and some half of its vertices is flagged changed.
bool RoomEdgesChanged(int32_t roomInd);
// The update pass over rooms 1..count that RoomEdgesChanged picks: each is replaced (or, with
// makeCopies, copied) by UpdRoomBoundary and recomputed by RecalcRoomPoly. clearRefs drops the
// flagged references instead of re-pointing them (the walls were deleted); followSel forces the
// references of selected rooms onto the mapped walls.
// The pass ends the command's room update: no room keeps a changed flag (ClearRoomLinkFlags), so a
// room that could not be updated, or lies beyond count, is not moved by a later command.
void UpdRooms(bool makeCopies, bool clearRefs, bool followSel, int32_t count);
// Clears the changed flags of every room (the flags are working state of one command, written in
// place: a room whose flags were never cleared would differ from its undo copy and be recomputed by
// the next command's update).
void ClearRoomLinkFlags();
// The undoable copy of room roomInd with re-pointed references; its index, or 0 on failure (while
// undo logging is off the room is changed in place and roomInd comes back).
int32_t UpdRoomBoundary(int32_t roomInd, bool newIds, bool clearRefs, bool force);
// Re-points one reference through the wall index map (and the split list of the cut command).
void UpdRoomEdgeRef(RoomEdgeRef* half, const Coord* vertex, bool force);
// The piece of split wall entry splitInd (0-based) that holds the vertex; 0 when there is none.
int32_t PickSplitWall(int32_t splitInd, const Coord* vertex);
// Recomputes the flagged vertices (all with force), the stamp position and the room's quantities,
// and stores the room. moved: the room is a new copy (a face vertex slides along its face).
void RecalcRoomPoly(int32_t roomInd, bool moved, bool force);
// The angle of the arc that starts at vertex i when it runs along a curved wall face between two
// corners of that wall (entries 0..points, arcs of the polygon).
void RecalcRoomArcAng(const RoomDataEntry* entries, PolyArc* arcs, int32_t arcCount, int32_t i);
// The two references of a vertex still meet: two corners in one place, or a corner and the face of
// the wall that the corner's wall rests on at that end.
bool RoomEdgeRefsMeet(const RoomDataEntry* entry);
// Every live room of the story (kNoStory: every story) recomputed from its walls.
void UpdStoryRooms(int16_t story);

// The references of a room as a copy: entries 0..points; false (and empty) when the block does not
// hold them.
bool ReadRoomRefs(const Room& room, std::vector<RoomDataEntry>* out);
