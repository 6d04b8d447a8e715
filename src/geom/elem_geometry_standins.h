// Whether a camera lies in the range of the current camera set (the wall of an opening comes from
// wall_geometry, included here for the selection code).
//
// The camera subsystem is not built yet: the current camera set, its range-only flag and its two
// limits are kept here, set by tests and later by the camera code.
#pragma once

#include <cstdint>

#include "geom/wall_geometry.h"

struct CamRangeState {
  int32_t curCamSet;  // the current camera set, 0 none
  uint8_t rangeOnly;  // only the cameras between the limits count
  int32_t first;      // position of the first and last camera of the range in the set's chain;
  int32_t last;       // 0 does not restrict
};
CamRangeState& CamRange();

// True for a current set of kind 10 or 11; otherwise only with the range-only flag, when the
// camera's position in the current set's chain lies within the limits.
bool IsCamInRange(int32_t camInd);
