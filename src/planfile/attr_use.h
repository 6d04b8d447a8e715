// The attributes a copy of the selection uses: while the copied elements are written to the
// clipboard, the attribute kinds that travel with them (layers, line types, fills, composites,
// materials, room categories) are trimmed to the indexes the copied records name, plus layer 1, and
// then given back whole. Indexes are kept: the other attributes are deleted, not renumbered.
#pragma once

#include <cstdint>
#include <vector>

#include "attributes/attr_store.h"

// The kinds left out of a copy's attributes (bit k for kind k): pens, cities, layer combinations and
// dimension standards.
constexpr uint16_t kCopyAttrMask = 0x390;

// One use array per kind (index 0 .. max index), empty for the kinds the mask leaves out.
struct AttrUseFlags {
  std::vector<uint8_t> used[kAttrKindCount + 1];
  int16_t maxIdx[kAttrKindCount + 1] = {};
};

// Sizes the use arrays from the kinds' largest indexes, cleared; false when memory ran short.
bool AllocAttrUseFlags(AttrUseFlags* use, uint16_t mask);
// Releases the use arrays.
void DisposeAttrUseFlags(AttrUseFlags* use);
// Marks every attribute index a record of the database in use names (live or not).
void MarkUsedAttrs(AttrUseFlags* use);
// Pushes a copy of each kind's block on the saved-block stack, in increasing kind order; savedIdx[k]
// becomes the entry of kind k, -1 for kinds not saved. False (nothing left saved) when a push failed.
bool SaveUsedAttrKinds(int32_t* savedIdx, uint16_t mask);
// Deletes every attribute no record uses (layer 1 stays).
void DeleteUnusedAttrs(const AttrUseFlags& use, uint16_t mask);
// Brings back each saved kind's block, with every attribute deleted meanwhile.
void RestoreUsedAttrKinds(const int32_t* savedIdx);
