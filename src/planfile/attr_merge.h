// Merging a second plan's attributes into the plan's: the second plan's layers, line types, fills,
// composites, materials and room categories are matched with the plan's by name, the ones the plan
// lacks are added, and for every merged kind a map (second plan's index -> the plan's index) is made.
// RemapElemAttrs then rewrites the attribute fields of the second plan's elements through the maps
// before they are appended. Pens, cities, layer combinations and dimension standards take no part.
//
// The second plan's attributes arrive through the plan reader, which replaces the plan's blocks
// with the ones it reads; PrepMergeAttrs has pushed copies of the plan's blocks first, and
// MergeAttributes exchanges them back, so that the saved stack holds the second plan's attributes
// while they are matched.
#pragma once

#include <cstdint>

#include "attributes/attr_store.h"

// The merge mask: a set bit leaves the kind out (pens, cities, layer combinations, dimension standards).
constexpr uint16_t kMergeAttrMask = 0x390;

// Failure codes of MergeAttributes (also AbandonMergeAttrs's argument).
constexpr int16_t kAttrMergeNoSource = 100;
constexpr int16_t kAttrMergeNoMap = 300;
constexpr int16_t kAttrMergeSwap = 400;  // + kind
constexpr int16_t kAttrMergeReadErr = 500;
constexpr int16_t kAttrMergeCopyErr = 505;
constexpr int16_t kAttrMergeAddErr = 506;
constexpr int16_t kAttrMergeFindErr = 508;
constexpr int16_t kAttrMergeCancel = 599;
constexpr int16_t kAttrMergeConflict = 600;

// How the elements of pasted data without attribute data take their attributes: the window's merge
// mode (0 floor plan, 2 section, 3 drafting) and the pasted data's source kind (plan header).
void SetAttrMergeContext(int16_t mergeMode, int16_t sourceKind);
// The keep-attributes flag: nothing is matched by name and RemapElemAttrs keeps or defaults indexes.
bool KeepAttrsFlag();
void SetKeepAttrsFlag(bool on);
// Set when a conflicting layer was made visible (the plan must be redrawn whole).
bool LayersChangedFlag();
void SetLayersChangedFlag(bool on);

// savedIdx: 11 entries (kinds 1 to 10 at their kind), -1 while the kind is not saved.
int16_t PrepMergeAttrs(bool fromClipboard, int16_t* savedIdx, uint16_t mask);
int16_t MergeAttributes(bool fromClipboard, bool readAttrs, int16_t* savedIdx, uint16_t mask);
int16_t AbandonMergeAttrs(int16_t code, int16_t* savedIdx);
// The attributes of a shared project's receive: the project's attributes are in use, the member's
// lie in the saved blocks of savedIdx (PrepMergeAttrs). A member attribute keeps its index where the
// project has one of that index and name (with updateNewer the member's newer copy replaces the
// project's); one made or renamed after lastSync is added under a unique name (at its own index when
// the project has none there); an older one gives way to the project's of its index. The maps are
// set for RemapElemAttrs; an index that found no attribute takes the kind's first. changedComposites
// (may be null) receives FindChangedComposites's flags, made before the saved blocks are dropped (a
// failed allocation gives kAttrMergeCopyErr). 0, or an error code of MergeAttributes.
int16_t ReceiveMemberAttrs(int16_t* savedIdx, uint32_t lastSync, bool updateNewer,
                           tb::Handle* changedComposites = nullptr);
// One byte per composite index from 0 to the plan's largest, set where the composite exists both in
// the plan and in the saved attribute block entry and their total thicknesses differ by more than
// 0.0001 (the elements using it must take the plan's). Null when memory ran short.
tb::Handle FindChangedComposites(int16_t savedEntry);
// Rewrites the attribute fields of the elements of the database in use through the maps.
void RemapElemAttrs();
// Makes name (a 32-byte buffer) unique within the kind by appending a number; true when a free name
// was found.
bool MakeUniqueAttrName(AttrKind kind, char* name);
void DisposeAttrMaps();
void ClearAttrMaps();
// The plan's index of the second plan's index of a kind, as RemapElemAttrs applies it.
int16_t MapAttrIndex(AttrKind kind, int16_t index);
