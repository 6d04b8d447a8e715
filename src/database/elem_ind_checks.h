// Checks of a record index against the current database's element tables, before the index drives a
// record access: indexes come from links in other records and from plan files, so every one is
// checked where it is used. The current tables are the ones read (the floor plan's, or another
// window's database while that one is current), as GetElemRec reads them.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/element_tables.h"

// Whether ind names a record of the type's current table (1..count); false for an unknown type code.
inline bool IsInElemTable(ElemTypeCode type, int32_t ind) {
  return ind >= 1 && ind <= GetElemCount(type, nullptr, false);
}

// Whether ind names a record of the type's current table that is live (state above 0): not deleted,
// not a free slot.
inline bool IsLiveElem(ElemTypeCode type, int32_t ind) {
  return IsInElemTable(type, ind) && GetElemRec(type, ind)->state > 0;
}
