// The walk along a chain of records linked by their next links in the current tables: a wall's chain
// of openings (its windows, or its doors), the gables of a wall or column, the points of a dimension.
// A chain read from a file may be damaged, so the walk is bounded: it stops at an index outside the
// table and at a link back to a record it has visited (a record linked to itself, or a loop further
// back), so that each record of the chain is visited once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"

// Calls fn(index, record) for each record of type's chain from first, with a copy of the record (a
// Rec with a nextLink field) taken before the call (fn may change or store the record; the walk goes
// on by the link it had). An fn that returns bool stops the walk by returning false. plan: the
// floor plan's tables, also while another window's tables are current (a section's or an
// elevation's drawing pass reading the plan elements its model was built from).
template <typename Rec, typename Fn>
void ForEachChainRecord(ElemTypeCode type, int32_t first, Fn fn, bool plan = false) {
  const int32_t count = plan ? std::max<int32_t>(GetElemCount(type, nullptr, true), 0) : CountOf(type);
  // The records visited, made at the second one: most chains hold one record.
  std::vector<bool> seen;
  int32_t at = first;
  for (int32_t steps = 0; steps < count && at >= 1 && at <= count; ++steps) {
    if (steps == 1) {
      seen.assign(static_cast<size_t>(count) + 1, false);
      seen[static_cast<size_t>(first)] = true;
    }
    if (steps >= 1) {
      if (seen[static_cast<size_t>(at)]) return;
      seen[static_cast<size_t>(at)] = true;
    }
    const ElemHead* head = plan ? GetPlanElemRec(type, at, true) : GetElemRec(type, at);
    if (head == nullptr) return;
    Rec rec;
    std::memcpy(&rec, head, sizeof rec);
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, int32_t, const Rec&>, bool>) {
      if (!fn(at, static_cast<const Rec&>(rec))) return;
    } else {
      fn(at, static_cast<const Rec&>(rec));
    }
    at = rec.nextLink;
  }
}

// The openings of a wall's chain of type (windows or doors) from first (plan: in the floor plan's
// tables, see ForEachChainRecord).
template <typename Fn>
void ForEachChainOpening(ElemTypeCode type, int32_t first, Fn fn, bool plan = false) {
  ForEachChainRecord<Wind>(type, first, fn, plan);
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

// The live points of a dimension's chain from first, in chain order and each once: the chain ends at
// an index outside the table, at a point that is not live and at a link back to a point listed. Every
// walk that copies, splits or renews a dimension's chain takes its points from here, so that a copy
// holds the points the original shows, in the same places.
inline std::vector<int32_t> DimChainPointList(int32_t first) {
  std::vector<int32_t> points;
  ForEachChainDimElem(first, [&points](int32_t e, const DimElem& p) -> bool {
    if (p.head.state <= 0) return false;
    points.push_back(e);
    return true;
  });
  return points;
}
