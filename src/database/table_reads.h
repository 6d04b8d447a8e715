// Bound-checked reads of the current element tables that many modules share: the record count of a
// table and a copy of a wall node (the only way the node table is read).
#pragma once

#include <cstdint>

#include "database/element_tables.h"

struct ElemHead;
struct Node;

// The count of a type's current table (GetElemCount with the current counts); 0 for an unknown code.
int32_t CountOf(ElemTypeCode typeCode);
// A copy of node record `node` of the current tables; false, leaving *out as it was, for an index
// outside 1..count. A copy, not the address: the caller's next allocation may move the table.
bool ReadNodeRec(int32_t node, Node* out);
// The first material of a construction element, door, window, object or lamp record of type
// typeCode (its only one where it has one); 0 for the other types. rec must hold a whole record of
// the type.
int16_t ElemFirstMaterial(const ElemHead* rec, ElemTypeCode typeCode);
