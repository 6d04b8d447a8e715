// The connection lists of Wall2s: which Wall2s meet end to end, and which ends lie on another's
// reference line or arc.
//
// Each Wall2 keeps six lists (Wall2::conn, by Wall2ConnList), each a CONN block of the record heap
// holding int32 entries 1..n (the field is 0 for an empty list; an empty block is never kept). The
// join lists hold +j for Wall2 j's begin point and -j for its end point; the other four hold +j.
// Every link is stored on both sides:
//
//   this list   entry   partner |j|'s list that holds this element
//   begJoins    +j      j's begJoins (+this)      begJoins -j   j's endJoins (+this)
//   endJoins    +j      j's begJoins (-this)      endJoins -j   j's endJoins (-this)
//   begOnBody   +j      j's begsOnMe              endOnBody +j  j's endsOnMe
//   begsOnMe    +j      j's begOnBody             endsOnMe  +j  j's endOnBody
//
// The lists are rebuilt from scratch (unlink, then search) whenever a Wall2's geometry changes; the
// same calls bring the partners' sides up to date. Entries are read from the plan file, so every
// partner index is checked against the table before it is used.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"

constexpr double kWall2Eps = 0.0001;  // coinciding points, parameters and arc angles

// Recomputes the links of wall2Ind against every live Wall2 from fromInd on (skipping skipInd):
// unlinks it first when any list is set, then searches. Nothing happens unless both wall2Ind and
// fromInd lie in 1..count and wall2Ind is live. The Wall2 table stays locked during the work.
void UpdWall2Links(int32_t wall2Ind, int32_t fromInd, int32_t skipInd);
// The search: adds the links of wall2Ind (whose record is rec, in the table or a copy that the
// caller stores) to both sides, at most one link per pair, marking the checksums of the records it
// adds to (no time stamp).
void FindWall2Links(int32_t wall2Ind, int32_t fromInd, int32_t skipInd, Wall2* rec);
// Removes the Wall2 from every live partner named in its six lists, disposes its six blocks,
// clears the fields and stores the record; a Wall2 without lists is not touched. Called before a
// Wall2 is deleted and before its links are recomputed.
void UnlinkWall2(int32_t wall2Ind);

// Appends entry to the list of memo index listMemo (0: an empty list, which gets a new block) and
// returns the list's memo index; 0 after a failed store (the block is gone and MemFullFlag is set).
int32_t AddWall2Link(int32_t listMemo, int32_t entry);
// Removes the first entry equal to key or -key; a list left empty is disposed and *listMemo set to
// 0 (also after a failed store, which sets MemFullFlag). True when an entry was found.
bool RemoveWall2Link(int32_t* listMemo, int32_t key);
// Disposes the six blocks of a record copy and zeroes its six fields.
void DisposeWall2Links(Wall2* rec);
// The entries of a list (empty for 0 or a block that is not a sound CONN block).
std::vector<int32_t> GetWall2LinkList(int32_t listMemo);
bool HasWall2Links(const Wall2& rec);

// True when the Wall2 shows on story: its own story, or its cached vertical range reaches into the
// story (above the story's level and, unless the story is the top one, below the next story's).
bool IsWall2OnStory(int32_t wall2Ind, int16_t story);
