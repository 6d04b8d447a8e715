// Element geometry that the selection code asks for: the wall that holds an opening, and whether a
// camera lies in the range of the current camera set.
//
// The camera subsystem is not built yet: the current camera set, its range-only flag and its two
// limits are kept here, set by tests and later by the camera code.
#pragma once

#include <cstdint>

// The wall of a window or door: the owner links are followed until one is 0 or less (minus the
// wall's index). 0 when an index lies outside its table, and when the links run in a circle.
int32_t GetWindWall(int32_t windInd);
int32_t GetDoorWall(int32_t doorInd);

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
