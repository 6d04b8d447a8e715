// The walk along a wall's chain of openings (its windows, or its doors): from the first opening along
// the next links of the current tables. A chain read from a file may be damaged, so the walk is
// bounded: it stops at an index outside the table, at a link back to the same opening, and after as
// many steps as the table has records.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"

// Calls fn(index, record) for each opening of the chain, with a copy of its record taken before the
// call (fn may change or store the record; the walk goes on by the link it had). An fn that returns
// bool stops the walk by returning false.
template <typename Fn>
void ForEachChainOpening(ElemTypeCode type, int32_t first, Fn fn) {
  const int32_t count = CountOf(type);
  int32_t op = first;
  for (int32_t steps = 0; steps < count && op >= 1 && op <= count; ++steps) {
    const ElemHead* head = GetElemRec(type, op);
    if (head == nullptr) return;
    Wind rec;
    std::memcpy(&rec, head, sizeof rec);
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, int32_t, const Wind&>, bool>) {
      if (!fn(op, static_cast<const Wind&>(rec))) return;
    } else {
      fn(op, static_cast<const Wind&>(rec));
    }
    if (rec.nextLink == op) return;
    op = rec.nextLink;
  }
}
