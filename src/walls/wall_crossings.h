// The wall-geometry service the database calls when a wall changes: recomputing its crossings.
//
// Wall geometry is not built yet: the call is recorded so that tests can check which walls were
// handed over.
#pragma once

#include <cstdint>
#include <vector>

// Recomputes and records the crossings of a wall with every other wall whose vertical range
// overlaps it.
void FindWallCrossings(int32_t wallInd, int16_t mode);

struct WallCrossingCall {
  int32_t wallInd;
  int16_t mode;
};
const std::vector<WallCrossingCall>& GetWallCrossingCalls();
void ClearWallCrossingCalls();
