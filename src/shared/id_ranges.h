// The element unique ids each sign-in slot of a shared project may hand out: a current and a next
// range per slot in the range table (kSlotCount UnIdRangeRec), renewed at sign-in and at each send.
// A new range starts above every id known: the plan's unique-id counter and the ends of the next
// ranges of every slot in use. Ids are never handed out twice: a range is never moved backwards.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr uint32_t kIdRangeSize = 100000;

// 1 above every id known to the plan and the slots in use; 0 for a table that is not whole.
uint32_t NextRangeStart(tb::Handle ranges);
// A slot without a range (slot number 0) gets one: current and next ranges of kIdRangeSize ids from
// the next range start. The first id of the slot's next range; 0 for a bad slot or table.
uint32_t SetUpRange(tb::Handle ranges, int16_t slot);
// While ids of the current range are left nothing changes. Otherwise the next range becomes the
// current one and a new next range of the size follows every known id; a slot whose last id went
// beyond both ranges gets a fresh current range above that id. The first id of the new next range;
// 0 for a bad slot, table or size, or ids that would run past the largest.
uint32_t RenewRange(tb::Handle ranges, int16_t slot, uint32_t size);

// Every live element of the plan whose unique id lies above the boundary gets the shift added, and
// so does every reference to such an id: a dimension point's element, a level dimension's slab, a
// radial dimension's element, the four elements of an angular dimension, the walls of the rooms'
// boundary data, the id a label shows and the cameras of a network set's links; in the section
// windows whose markers the current member holds (open, or read from their files and written back),
// the plan elements their generated lines and fills show and their virtual symbols stand for. With a
// plan window the plan is marked changed; without one only the database in use is the plan's. The
// number of elements moved.
int32_t MoveUnIds(uint32_t boundary, uint32_t shift);
