// The selection list of the front plan window and the per-type selected flags.
//
// The list is the ordered record of what the user picked: 1-based SelItem entries in one handle
// (entry 0 unused), with a count and a capacity. Removing an item only empties its entry (kind 0),
// so every walk skips empty entries. Commands turn the list into selected flags (one byte array per
// element table, byte i set when record i is selected), work on the flags, and turn them back into a
// list when they changed the selection.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "database/elem_head.h"
#include "database/sel_item.h"
#include "platform/toolbox/types.h"

constexpr int32_t kSelGrowEntries = 100;

// Item kinds with a role of their own.
enum : uint8_t {
  kSelKindCutPlane = 37,   // '%'
  kSelKindCamera = 38,     // '&'
  kSelKindSpecial = 43,    // '+': no element type; always editable
  kSelKindVirtSy = 45,     // '-'
  kSelKindDimElem2 = 48,   // '0': DimElem, flagged in the second DimElem array
  kSelKindDimElem = 49,    // '1'
  kSelKindCamSet = 51,     // '3'
};

// The list of the current context (the window code saves and restores it with the context).
struct SelListRec {
  tb::Handle items;
  int32_t count;
  int32_t capacity;
};
SelListRec& CurSelList();
int32_t SelListCount();
// Address of entry pos (1 .. count) in the list handle, null otherwise; valid until the list grows.
SelItem* GetSelItemPtr(int32_t pos);
bool GetSelItem(int32_t pos, SelItem* item);
// Disposes the list handle (count and capacity 0).
void DisposeSelListHdl();

// List queries; positions are 1-based, 0 means none.
int32_t FindSelEntry(bool editableOnly, bool unique, bool skipSpecial);
int32_t GetLastSelInd();
int32_t GetLastEditSelInd();
int32_t GetLastEditPlanSelInd();
int32_t GetSingleSelInd();
int32_t GetSingleEditSelInd();
int32_t NextSelInd(int32_t from, bool editableOnly);
// The used entries (0 without a list); editableCount gets those that pass CheckSelEditRight.
int32_t CountSelEntries(int32_t* editableCount);
bool FindSelEntryOf(const SelItem& item, int32_t* pos);
// True when every used entry is a section-only entry (a virtual symbol, kind '-'); allOpenings tells
// whether each of them stands for a window or a door.
bool IsSelOnlyVirtSy(uint8_t* allOpenings);
// The tool code of an entry's element (401 .. for types without a tool of their own; 0 for an empty
// entry or the special kind '+') and its element index.
int16_t GetSelElem(const SelItem& entry, int16_t flag, int32_t* index);
// Walks the list from its end: anyValid some entry has an element type, anyEditable one of those
// passes the edit-right check, anyGrouped / editableGrouped such an element is grouped (groups in
// force), keptGroup the group test of the first grouped editable one. Returns the position of the
// last entry with a type (0: none).
int32_t GetSelSummary(uint8_t* anyValid, uint8_t* anyEditable, uint8_t* singleValid, uint8_t* anyGrouped,
                      uint8_t* editableGrouped, uint8_t* keptGroup);

// List changes.
int16_t ClearSelList();
int16_t AppendSelEntry(int16_t kind, int32_t index, int16_t part);
int16_t AppendSelElem(ElemTypeCode typeCode, int32_t index, int16_t part);
int16_t AddSelEntry(int16_t kind, int32_t index, int16_t part);
void DeselectEntryGroup(int32_t pos);
void DeselectCameras(bool inRangeOnly);
// Carries the list over to the copies through the index maps; a negative map slot names a record of
// the split log (database/split_log.h) while the log exists.
void RenumberSelList();
// The plan-settings option under which renumbering drops lines, arcs and circles from the list.
void SetSelDropCurvesOption(uint8_t on);

// Selected flags: 33 arrays in this fixed order.
enum SelFlagSlot : int {
  kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight, kSfCeil, kSfOldRoof, kSfNewRoof,
  kSfRoom, kSfLabel, kSfDim, kSfDimElem, kSfDimElem2, kSfLevDim, kSfRadDim, kSfAngDim, kSfElDim,
  kSfWinDim, kSfNote, kSfWord, kSfHatch, kSfLine, kSfArc, kSfCirc, kSfSpline, kSfHot, kSfPictObj,
  kSfCutPlane, kSfCamera, kSfVirtSy, kSfGroup,
};
constexpr int kSelFlagNum = 33;

struct SelFlags {
  tb::Handle flags[kSelFlagNum];
};
// The current arrays (a null handle: not allocated).
SelFlags& CurSelFlags();
// The slot of a type code, -1 for types without flags; the type code of a slot.
int SelFlagSlotOfType(ElemTypeCode typeCode);
ElemTypeCode SelFlagSlotType(int slot);

int16_t NewSelFlags();
void DisposeSelFlags();
int16_t New2DSelFlags(bool withCurves);
void Dispose2DSelFlags(bool withCurves);
int16_t NewLineSelFlags();
void DisposeLineSelFlags();
int16_t NewModelSelFlags(bool roomsOnly);
void DisposeModelSelFlags(bool roomsOnly);
// The mark flags of a listing run, in the selected-flag arrays: which 0 the element kinds a listing
// covers (walls, Wall2s, columns, windows, doors, objects, lamps, slabs, old and new roofs, fills,
// groups), 1 the rooms; each zeroed, one byte per element and one more. On a failure none is left
// (the error returned). DisposeListMarks frees them.
int16_t NewListMarks(int16_t which);
void DisposeListMarks(int16_t which);
int16_t NewConstrSelFlags();
void DisposeConstrSelFlags();

tb::Handle GetSelFlagsOfType(ElemTypeCode typeCode, const SelFlags* set);
void SaveSelFlags(SelFlags* set);
void RestoreSelFlags(const SelFlags& set);
void DupSelFlags(SelFlags* set);
void SplitRemovedSelFlags(tb::Handle groupFlags, SelFlags* set);
void MergeSelFlags(SelFlags* set, int16_t mode);
void GrowSelFlags(const int32_t* oldCounts);
bool AnySelFlag(tb::Handle flags, int32_t count);
// Byte ind of a flag array: false for a null handle or an index outside the handle.
bool IsFlagSet(tb::Handle flags, int32_t ind);
void SetFlag(tb::Handle flags, int32_t ind, bool on);
// The current flag of a record, by type.
bool IsElemSelFlagged(ElemTypeCode typeCode, int32_t ind);
void SetElemSelFlag(ElemTypeCode typeCode, int32_t ind, bool on);

bool SelListToFlags(bool editableOnly, bool currentStoryOnly, bool ungroupedOnly, bool addGroups);
bool SelListToFlagsByKind(const TypeSet& kindSet, bool editableOnly, bool ungroupedOnly, bool addGroups);
void SelFlagsToList();
void ExpandSelToGroups(bool showMarks);

void SelWallOpenings(int32_t wallInd);
void SelOpeningsOfSelWalls(int32_t wallCount);
void SelWall2Openings(int32_t wall2Ind);
void SelOpeningsOfSelWall2s(int32_t wall2Count);
void SelWallsOfSelOpenings();
void DropNotesOfSelOwners();
void DeselDependentLabels();
