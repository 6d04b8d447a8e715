// Live element records made straight in the element tables for the benchmarks' plans: a record of a
// type on a story (layer 1, its unique id its index) and a node at a place.
#pragma once

#include <cstdint>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_layouts.h"

namespace benchrecs {

// A live record of the type on the story; its index, 0 when the table cannot grow.
inline int32_t NewLiveRec(ElemTypeCode type, int16_t story) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  const int32_t ind = NewElemIndOfType(type);
  if (info == nullptr || ind == 0) return 0;
  ElemHead head{};
  head.state = 1;
  head.tag = info->tag;
  head.recSize = info->recSize;
  head.index = ind;
  head.layer = 1;
  head.story = story;
  head.unId = ind;
  std::memcpy(GetElemRec(type, ind), &head, sizeof head);
  return ind;
}

inline int32_t NewNodeAt(Coord p) {
  const int32_t i = NewLiveRec(kNodeType, 0);
  if (i != 0) reinterpret_cast<Node*>(GetElemRec(kNodeType, i))->pos = p;
  return i;
}

}  // namespace benchrecs
