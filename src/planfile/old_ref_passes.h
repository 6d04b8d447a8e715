// The reference passes of plans up to version 4500 (and the memo pass below 4562). Such plans store
// each story's sections in a block of their own, and the references inside a block count from the
// records that block added; the passes turn them into indexes of the whole tables as each block ends
// and, after the last section, turn the drafting references (counted within their record's story)
// and the memo references of the old lists into whole-table ones.
//
// Every sum is taken in 64 bits: a reference that would leave the int32 range becomes 0 (no
// reference), which the database check then meets as a missing one.
#pragma once

#include <cstdint>

// The element counts at the start of the block being read; nothing when the copy cannot be had.
void SnapElemCounts();
void RefreshElemCounts();
void DropElemCounts();
bool HasElemCountSnap();
// The snapshot's count of a type (0 without a snapshot).
int32_t SnapCount(int16_t typeCode);

// At each story-end section: unless this is the first block, passes A (below 4176), B (below 4480)
// and C (up to 4500) over the block's records; then the snapshot takes the current counts.
// storyRead is the story of the block that ends.
void FixOldStoryRefs(int32_t version, bool firstBlock, int16_t storyRead);

// After the last section: the drafting references counted within each record's story become
// whole-table ones. bottom and top are the plan's story range (the tables are sized from it; a
// record of a story outside it is left as read). False when a table could not be had.
bool FixOldDraftRefs(int16_t bottom, int16_t top);
// The wall a gable chain ends at, or 0 (a chain that loops or leaves its table reaches none).
int32_t GetGableWall(int32_t gable);

// The memo bases of the old lists: picture, parameter, polygon, text, net.
enum OldMemoBase : int16_t { kPictBase, kParamBase, kPolyBase, kTextBase, kNetBase, kOldMemoBases };
constexpr int32_t kFailedMemoBase = -1000000000;
void SetOldMemoBase(OldMemoBase which, int32_t base);
int32_t OldMemoBaseOf(OldMemoBase which);
void ResetOldMemoBases();
// Adds the bases to the memo references of the records.
void FixOldMemoRefs();
