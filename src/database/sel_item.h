// One entry of the selection list: an item kind (which says both the element type and the role in
// which the element was picked), a hole flag, the picked part and the record index. Dimensions store
// element references in the same 8-byte form (StoredElemRef).
#pragma once

#include <cstddef>
#include <cstdint>

struct SelItem {
  uint8_t kind;    // item kind 1..56; 0 marks an empty entry
  uint8_t inHole;  // kinds 12, 16, 18, 23: the picked part lies in a hole
  int16_t part;    // vertex or edge number; 1 for the whole element
  int32_t index;   // 1-based record index in the table of the kind's type
};
static_assert(sizeof(SelItem) == 8 && offsetof(SelItem, part) == 2 && offsetof(SelItem, index) == 4);
