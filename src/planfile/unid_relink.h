// Re-linking references by unique id after a plan was rebuilt from two sources (a shared-project
// member's own elements and everybody else's, joined with their unique ids kept): a dimension of one
// member may measure another member's wall, a room's boundary data may name walls of other owners, a
// label may hang on another member's element. Their indexes are lost on the way (0 or less); the
// unique ids of the targets are not.
//
// CopyDims keeps copies of the dimension-point, level, radial and angular dimension and room tables
// (and the rooms' boundary data) before the elements are taken apart, in two slots: slot 1 for the
// records the current member owns (header ownerId), slot 0 for the others. RelinkByUnId then walks
// the live records of the database in use and gives each lost reference its index back: the lost
// details (the reference's part and its target's unique id) come from the saved record with the same
// unique id, the index from the element that now has the target's unique id. A reference whose target
// is gone ends with index 0 and target id 0 (a level dimension's slab: -1); a label whose element is
// gone is deleted.
//
// The copies are module state, never stored; DisposeDimCopies frees them. Everything in them came
// from the records: counts are cut to what the copies hold and boundary data is read within its block.
#pragma once

#include <cstdint>

#include "database/elem_head.h"

// Saves the five tables and the room-data blocks of the database in use into slot 0 or 1 (whatever
// the slot held is freed first); false when memory ran short (the slot is then empty).
bool CopyDims(int16_t slot);
// Copies the saved record of type 21 (DimElem), 22 (LevDim), 39 (AngDim), 40 (Room) or 41 (RadDim)
// whose unique id is unId from slot 1 (ownedByMember) or 0 into out (the type's record size); false
// when there is none, for another type or an id of 0.
bool GetOldDim(ElemTypeCode type, int32_t unId, bool ownedByMember, void* out);
// The entries of a saved room-data block (entry 0 empty, then one 32-byte entry per vertex) by the
// private number a saved Room holds in its roomData field; null for a number outside the slot's
// blocks. *bytes (may be null) takes the block's size.
const char* GetOldRoomData(int32_t heapIndex, bool ownedByMember, int32_t* bytes);
// The re-link pass over the database in use.
void RelinkByUnId();
// Frees both slots.
void DisposeDimCopies();
