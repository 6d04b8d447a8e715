/*
 * Reads a stored polygon block into local vectors, checks the caller's counts against what was
 * read, and only then lets the flattening index into them.
 */
#include "walls/poly_points_memo.h"

#include <new>
#include <vector>

#include "database/heap_blocks.h"

bool PolyToPrimPoints(int32_t contourCount, int32_t arcCount, int32_t polyMemo, int32_t pointCount, bool withMap,
                      PrimPoints* out, int16_t* result) {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  int16_t r = kPolyPointsBad;
  *out = PrimPoints{};
  try {
    // Negative counts are refused before the casts: -1 as size_t plus 1 wraps to 0 and would pass
    // the size tests.
    if (ReadPolyMemo(polyMemo, &coords, &ends, &arcs) && pointCount >= 0 && contourCount >= 0 && arcCount >= 0 &&
        static_cast<size_t>(pointCount) + 1 <= coords.size() && static_cast<size_t>(contourCount) + 1 <= ends.size() &&
        static_cast<size_t>(arcCount) <= arcs.size()) {
      r = FlattenPolyPoints(coords.data(), pointCount, ends.data(), contourCount, arcs.data(), arcCount, withMap, out);
    }
  } catch (const std::bad_alloc&) {
    r = kPolyPointsNoMem;
  }
  if (result != nullptr) *result = r;
  return r == kPolyPointsOk;
}
