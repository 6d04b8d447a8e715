// The stories of a database: the StoryInfo record with its story entries, the story numbers in the
// element headers, and the structural story operations (inserting, deleting, holding and freeing
// the elements of a story) that the story settings replay.
//
// Every database has one StoryInfo. The floor plan's stories are numbered first .. last (first <= 0
// <= last); a section or elevation database has the one story first = last = current = its section
// window id. Entry k (from 0) of the entries handle describes story first + k; the entry after the
// last story holds the top level of the building. A story key names a story for its whole life,
// whatever its number becomes; keys from 15000 on are section window ids, so story keys stay below.
//
// The entries handle may come from a plan file: every access checks the entry against the handle's
// size, and the operations that renumber stories refuse a list whose size does not match
// (last - first + 2) entries. The story value -32000 marks elements held aside while the story
// settings run; it is never renumbered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/elem_head.h"
#include "platform/toolbox/types.h"

constexpr int16_t kNoStory = -31000;    // no story (also: no story held)
constexpr int16_t kHeldStory = -32000;  // elements held aside during the story settings
constexpr int16_t kFirstSectionKey = 15000;
constexpr int32_t kStoryEntrySize = 48;

// One story entry, as stored.
struct StoryEntry {
  double level;      // elevation of the story's floor in model units
  char name[26];     // zero-terminated; empty: the story is shown by its number
  int16_t key;
  int32_t slab;      // Ceil record linked to the story, 0 none
  uint8_t locked;    // the story is reserved by another member of a shared project
  uint8_t bytes41[7];
};
static_assert(sizeof(StoryEntry) == kStoryEntrySize);
static_assert(offsetof(StoryEntry, name) == 8 && offsetof(StoryEntry, key) == 34 &&
              offsetof(StoryEntry, slab) == 36 && offsetof(StoryEntry, locked) == 40);

// The story record of one database (in memory only; it holds a handle).
struct StoryInfo {
  int16_t first;       // lowest story (0 or below)
  int16_t last;        // highest story (0 or above)
  int16_t current;     // story of new elements
  int16_t lastKey;     // the last story key handed out
  tb::Handle entries;  // last - first + 2 StoryEntry records
  int16_t curCamSet;   // current camera set, 0 none
  int16_t rsv;
  int32_t markSpline;  // Spline marked by the plan drawing, translated by compaction
  int32_t markState[3];
};

// The StoryInfo of the database in use, and the floor plan's copy saved while another window's
// database is in use. PlanStoryInfo is the floor plan's: the one in use while the floor plan (or no
// database) is current, the saved copy otherwise.
StoryInfo& CurStoryInfo();
StoryInfo& SavedPlanStoryInfo();
StoryInfo& PlanStoryInfo();
// Makes set the floor plan's current camera set (0: none; an index past the 16-bit field gives none).
void SetCurCamSet(int32_t set);

// Entries by story number (first .. last + 1); false, and nothing copied, for a story outside the
// list or an entry that the handle does not hold whole.
bool GetStoryEntry(const StoryInfo& info, int16_t story, StoryEntry* entry);
bool PutStoryEntry(const StoryInfo& info, int16_t story, const StoryEntry& entry);
// Whether the entries handle holds exactly the entries of first .. last + 1.
bool IsStoryListSound(const StoryInfo& info);
// Gives the stories of the list fresh keys 1, 2, 3 ... from the bottom story up and makes the last
// key handed out the count, so that a plan whose keys grew through many insertions has room for new
// stories again. oldKeys (when not null) receives the key story first + k had at k. False, and
// nothing changed, when the list is not sound.
bool RenumberStoryKeys(StoryInfo* info, std::vector<int16_t>* oldKeys);

// Installs the story services that the record store, the undo log and the element links call: the
// current story, the current camera set, the current story's key and its linked slab.
void InstallStoryServices();

// The story field tables, indexed by a story table code 1 .. 31 (two handles of 32 int16): the
// offset of the story field in the record (20 for every code), and the offset of the record's
// record-heap index to dispose (0: none, or a type whose several blocks are disposed by record).
constexpr int16_t kStoryTableCodes = 31;
bool NewStoryFieldTables();
void DisposeStoryFieldTables();
tb::Handle StoryFieldOffsets();
tb::Handle StoryMemoOffsets();
// The element type of a story table code; 0 outside 1 .. 31.
ElemTypeCode StoryTableType(int16_t code);

// The module values of one run of story operations.
struct StoryOpState {
  int16_t heldStory;     // kNoStory none, kHeldStory elements held, else the chosen source story
  int16_t savedCurrent;  // the current story at the start; kNoStory once the marks are hidden
  int16_t low;           // the changed story range; low > high means nothing changed
  int16_t high;
};
StoryOpState& StoryOps();
void ResetStoryOps();  // nothing held, no saved story, empty range

// Story operations on the database in use. Failures to grow the entries set the abort flag
// (MemFullFlag) and leave stories and elements consistent.
bool InsertStoryEntry(int16_t at);
bool RemoveStoryEntry(int16_t at);
void InsertStoryAbove(int16_t story);
void InsertStoryBelow(int16_t story);
// Deletes a story with its elements (held instead of freed when it is the held story); the only
// story of a plan is never deleted.
void DeleteStory(int16_t story);
void HoldStoryElems(int16_t story);
void ShiftStoryLevels(int16_t from, int16_t to, double delta);
void ShiftElemStories(int16_t story);
void ShiftStoryVars(int16_t from, int16_t to, int16_t delta);
void ExtendChangedRange(int16_t from, int16_t to);

// Frees for good every element of the table (by story table code) on the story, disposing its
// record-heap blocks.
void FreeStoryElems(int16_t tableCode, int16_t story);
// Drops the evaluated library-part data of every element of a kind (1 door, 2 window, 3 object,
// 4 lamp, 6 room) on the story, and with includeHeld also of the held elements.
void FreeStoryLibData(int16_t kind, int16_t story, bool includeHeld);
// Frees every element on the story: library-part data first, then each table.
void DeleteStoryElems(int16_t story);
// True when no construction or drafting element (any state but free) lies on the story.
bool StoryIsEmpty(int16_t story);
