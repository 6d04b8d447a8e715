/*
 * Decides whether a camera counts for the current set by following the chain from the set's first
 * camera and comparing its 1-based position with two limits; set, flag and limits come from the
 * shared state behind CamRange().
 */
#include "geom/elem_geometry_standins.h"

#include "database/element_tables.h"
#include "database/record_layouts.h"

namespace {

CamRangeState gCamRange{};

}  // namespace

CamRangeState& CamRange() { return gCamRange; }

bool IsCamInRange(int32_t camInd) {
  int32_t sets = GetElemCount(kCamSetType, nullptr, false);
  int32_t cams = GetElemCount(kCameraType, nullptr, false);
  int32_t setInd = gCamRange.curCamSet;
  if (setInd < 1 || setInd > sets) return false;
  const CamSet* set = reinterpret_cast<const CamSet*>(GetCamSetRec(setInd));
  if (set->kind == 10 || set->kind == 11) return true;
  if (gCamRange.rangeOnly == 0) return false;
  int32_t pos = 0;
  int32_t cam = set->firstCam;
  // The step limit ends the walk even when the chain loops back on itself.
  for (int32_t steps = 0; steps < cams && cam >= 1 && cam <= cams; ++steps) {
    ++pos;
    if (cam == camInd) {
      if (gCamRange.first != 0 && pos < gCamRange.first) return false;
      if (gCamRange.last != 0 && pos > gCamRange.last) return false;
      return true;
    }
    cam = reinterpret_cast<const Camera*>(GetCameraRec(cam))->nextCam;
  }
  return false;
}
