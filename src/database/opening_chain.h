// The walk along a chain of records linked by their next links in the current tables: a wall's chain
// of openings (its windows, or its doors), the gables of a wall or column, the points of a dimension.
// A chain read from a file may be damaged, so the walk is bounded: it stops at an index outside the
// table, at a link back to the same record, and after as many steps as the table has records.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"

// Calls fn(index, record) for each record of type's chain from first, with a copy of the record (a
// Rec with a nextLink field) taken before the call (fn may change or store the record; the walk goes
// on by the link it had). An fn that returns bool stops the walk by returning false.
template <typename Rec, typename Fn>
void ForEachChainRecord(ElemTypeCode type, int32_t first, Fn fn) {
  const int32_t count = CountOf(type);
  int32_t at = first;
  for (int32_t steps = 0; steps < count && at >= 1 && at <= count; ++steps) {
    const ElemHead* head = GetElemRec(type, at);
    if (head == nullptr) return;
    Rec rec;
    std::memcpy(&rec, head, sizeof rec);
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, int32_t, const Rec&>, bool>) {
      if (!fn(at, static_cast<const Rec&>(rec))) return;
    } else {
      fn(at, static_cast<const Rec&>(rec));
    }
    if (rec.nextLink == at) return;
    at = rec.nextLink;
  }
}

// The openings of a wall's chain of type (windows or doors) from first.
template <typename Fn>
void ForEachChainOpening(ElemTypeCode type, int32_t first, Fn fn) {
  ForEachChainRecord<Wind>(type, first, fn);
}

// The gables of a wall's or column's chain from first.
template <typename Fn>
void ForEachChainGable(int32_t first, Fn fn) {
  ForEachChainRecord<Gable>(kGableType, first, fn);
}

// The points of a dimension's chain from first.
template <typename Fn>
void ForEachChainDimElem(int32_t first, Fn fn) {
  ForEachChainRecord<DimElem>(kDimElemType, first, fn);
}
