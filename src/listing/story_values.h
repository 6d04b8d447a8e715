// The collection of one story's elements for the element listing: the marked, live elements of every
// listed kind on visible layers, each grouped with an identical element already collected (or given
// a record of its own), its quantities added to its group's record, its properties stored in the
// run's scratch file, and its property components summed by name into the component summary.
//
// Also here: the same-element tests and the merge passes of the grouping (which elements count as
// identical is the user's choice in the listing settings), and the component sums.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "listing/list_run.h"
#include "platform/toolbox/types.h"
#include "windows/crit_text.h"

// ---- Collection ----

// One story's pass; *userBreak carries the user-break state in and out. Always true.
bool CollectStoryValues(int16_t story, uint8_t* userBreak);
void CollectWalls(int16_t key, int16_t story);
bool CollectWall(int32_t wallInd, const Wall* wall, int16_t key);
void CollectOpenings(int16_t key, int32_t first, int16_t wallLayer, double wallThick, int16_t story, bool wallListed,
                     int16_t kindCode);
void CollectColumns(int16_t key, int16_t story);
void CollectObjects(int16_t key, int16_t story, int16_t kind);  // 3 objects, 4 lamps
void CollectFills(int16_t key, int16_t story);
void CollectSlabs(int16_t key, int16_t story);
void CollectNewRoofs(int16_t key, int16_t story);
void CollectOldRoofs(int16_t key, int16_t story);

// New records at the array's end (the value index out; false and -1 when the array cannot grow).
bool NewWallVals(int32_t* valueIndex, int32_t elemInd, const Wall* wall);
bool NewColuVals(int32_t* valueIndex, int32_t elemInd, const Colu* colu);
bool NewSlabVals(int32_t* valueIndex, int32_t elemInd, const Ceil* slab);
bool NewNewRoofVals(int32_t* valueIndex, int32_t elemInd, const NewRoof* roof);
bool NewOldRoofVals(int32_t* valueIndex, int32_t elemInd, const OldRoof* roof);
bool NewFillVals(int32_t* valueIndex, int32_t elemInd, const Hatch* fill, int16_t story);
bool NewOpeningVals(int32_t* valueIndex, int32_t elemInd, const Wind* opening, int16_t wallLayer, double wallThick,
                    int16_t story, int16_t kindCode);
bool NewObjectVals(int32_t* valueIndex, int32_t elemInd, const Symb* elem, double width, double depth, int16_t kind);

// Makes room for more records: a new handle of (capacity + more) x recordSize bytes takes the old
// contents. True when it failed (the first failure of a pass shows alert 708/21); the old handle stays.
bool GrowValArray(tb::Handle* handle, int32_t recordSize, int32_t capacity, int32_t more);
// The element ID, upper-cased, into the run's sorted list of IDs (without duplicates).
void AddElemIdToList(const char* id);
// Stores the pair with record valueIndex of the kind unless the record has its pair already; the
// pair is disposed in every case.
void StoreElemItems(int32_t valueIndex, int16_t kindCode, ListItem* a, ListItem* b);
// The quantities of a polygon element into the run's current quantities (all others 0).
void CalcPolyElemQty(const PolySubRec* poly, const NewRoof* roof, double thickness, int16_t layoutEntry);
void CalcOldRoofQty(const OldRoof* roof, int32_t roofInd);
// The plan size of a placed object or lamp: its part's 2D box (0 without one; a box of no finite
// size is passed on as it is).
void GetObjectListSize(int32_t elemInd, const Symb* elem, int16_t kind, double* width, double* depth);

// Record valueIndex of array arr as a pointer into its handle (nil when it does not hold it).
void* ValRecAt(int32_t arr, int32_t valueIndex, int32_t recSize);

// ---- Grouping ----

// 0 when the label's text equals text (both empty counts as equal), else 1.
int16_t LabelTextDiffers(int32_t labelInd, const char* text);
bool SameListItem(const ListItem* a, const ListItem* b);
bool SameItemPair(int32_t pairPos, const ListItem* a, const ListItem* b);
// Two ADDP memo blocks (record-heap indexes), from parameter first on: names without case, numbers
// within 0.0001, strings byte for byte.
bool SameParValues(int32_t memoA, int32_t memoB, int16_t first);

bool SameWallVals(int32_t* valueIndex, const Wall* wall, int32_t start, const ListItem* a, const ListItem* b);
bool SameColuVals(int32_t* valueIndex, const Colu* colu, int32_t start, const ListItem* a, const ListItem* b);
bool SameSlabVals(int32_t* valueIndex, int16_t story, const Ceil* slab, int32_t start, const ListItem* a,
                  const ListItem* b);
bool SameNewRoofVals(int32_t* valueIndex, const NewRoof* roof, int32_t start, const ListItem* a, const ListItem* b);
bool SameOldRoofVals(int32_t* valueIndex, const OldRoof* roof, int32_t start, const ListItem* a, const ListItem* b);
bool SameFillVals(int32_t* valueIndex, const Hatch* fill, int32_t start, const ListItem* a, const ListItem* b);
bool SameOpeningVals(int32_t* valueIndex, const Wind* opening, int16_t wallLayer, double wallThick, int16_t kindCode,
                     const ListItem* a, const ListItem* b);
bool SameObjectVals(int32_t* valueIndex, const Symb* elem, double width, double depth, int16_t kind, const ListItem* a,
                    const ListItem* b);

void MergeWallVals();
void MergeColuVals();
void MergeSlabVals(int16_t story);
void MergeNewRoofVals();
void MergeOldRoofVals();
void MergeFillVals();

// ---- Component sums ----

// The components of a (with the group as their listing code) and of b (with their own codes).
void AddCompSums(int16_t key, int16_t group, const ListItem* a, const ListItem* b);
void AddCompSumList(int16_t key, int16_t group, int32_t count, tb::Handle components);
double CompQuantity(int16_t unitKind, double number);
void LibPartSurfVol(int32_t libInd, const void* elem);
bool FindCompSum(int32_t* index, const char* name);
void AppendCompSum(int16_t key, const char* name, double quantity, const char* unit, int16_t code);
