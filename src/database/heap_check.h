// The record heap half of the plan database check: the heap's blocks are walked and repaired, the
// index rebuilt from them, every element's heap references are claimed against a table of block
// kinds (a block may be claimed once, by a reference of its own kind), and the blocks nobody claimed
// are released.
//
// The memo kind table is a handle of memo count + 1 bytes: entry i is the kind of index i's block
// while no record has claimed it, 0 once claimed (or for a free index), 100 for a block without a
// valid kind.
//
// The heap comes from a file: every block's size is checked before the walk steps over it, and the
// arrays of a POLY or TEXT block before their contents are read. Blocks that belong to a deleted
// element (negative owner) are never released here, since an undo step may still bring the element
// back; compaction drops them once the undo log is cleared.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr uint8_t kMemoKindInvalid = 100;

// Result codes of the heap walk.
constexpr int16_t kHeapCheckWalkFailed = 10;   // heap too short, or no memory for the walk's marks
constexpr int16_t kHeapCheckIndexFailed = 11;  // no memory for the marks of the index rebuild

// Walks and repairs the heap (blocks that cannot be valid lose their owner, a heap whose last block
// runs past its end is cut), then rebuilds the index from the blocks.
int16_t CheckMemoHeap();
// Builds the memo kind table; -108 when it cannot be allocated.
int16_t BuildMemoKindTable(tb::Handle* table);

// The claims, in the order the plan check runs them. emptyFill (0 none) is given to slabs and roofs.
void CheckPolyRefs(tb::Handle table, int16_t emptyFill);
void CheckAddParRefs(tb::Handle table);
void CheckVirtSyRefs(tb::Handle table);
void CheckGroupRefs(tb::Handle table);
void CheckLateMemoRefs(tb::Handle table);
// Releases every block still unclaimed (those of deleted elements aside), then disposes the table.
void ReleaseUnclaimedMemos(tb::Handle table);
