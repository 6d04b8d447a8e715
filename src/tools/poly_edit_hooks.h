// What the polygon edits of the element tools reach of the element editing above them: the corner
// of two edges moved sideways. Filled at start-up; an empty entry makes the edit fail soundly (no
// corner: the offset is rejected).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

struct PolyEditHooks {
  // The new vertex B when the edges A-B and B-C (straight for arc index -1, else an arc about its
  // centre sweeping its angle) move to their left by m, as movePrev and moveNext say; with sideFlag
  // a positive m moves into the corner. False when the moved edges do not meet.
  bool (*offsetPolyVertex)(Coord a, Coord b, Coord c, int32_t prevArc, Coord prevCentre, double prevAng,
                           int32_t nextArc, Coord nextCentre, double nextAng, bool movePrev, bool moveNext,
                           double m, bool sideFlag, Coord* out) = nullptr;
};
PolyEditHooks& PolyEditRoutines();
