// POLY blocks for the tools' tests: closed contours written into a new block of the record heap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"

// A polygon sub-record naming a new POLY block of the contours (each given without its closing
// point, which is added) and arcs (1-based begin indexes into the block).
inline PolySubRec NewPolySub(const std::vector<std::vector<Coord>>& contours, const std::vector<PolyArc>& arcs = {}) {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  for (const std::vector<Coord>& c : contours) {
    coords.insert(coords.end(), c.begin(), c.end());
    coords.push_back(c.front());
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
  PolySubRec sub{};
  sub.poly = NewPolyMemoInd();
  sub.pointCount = static_cast<int32_t>(coords.size()) - 1;
  sub.contourCount = static_cast<int32_t>(ends.size()) - 1;
  sub.arcCount = static_cast<int32_t>(arcs.size());
  EXPECT_TRUE(WritePolyMemoFromPtrs(sub.poly, coords.data(), ends.data(), arcs.empty() ? nullptr : arcs.data(),
                                    sub.pointCount, sub.contourCount, sub.arcCount));
  return sub;
}
