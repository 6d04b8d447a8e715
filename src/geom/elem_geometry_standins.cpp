#include "geom/elem_geometry_standins.h"

#include "database/element_tables.h"
#include "database/record_layouts.h"

namespace {

CamRangeState gCamRange{};

// Follows the owner links of an opening table. A chain longer than the table has records runs in a
// circle, which a damaged plan may hold.
int32_t OpeningWall(ElemTypeCode type, int32_t ind) {
  int32_t count = GetElemCount(type, nullptr, false);
  int32_t walls = GetElemCount(kWallType, nullptr, false);
  for (int32_t steps = 0; steps <= count; ++steps) {
    if (ind < 1 || ind > count) return 0;
    int32_t link = reinterpret_cast<const Wind*>(GetElemRec(type, ind))->ownerLink;
    if (link <= 0) {
      if (link == INT32_MIN) return 0;
      return -link <= walls ? -link : 0;
    }
    ind = link;
  }
  return 0;
}

}  // namespace

int32_t GetWindWall(int32_t windInd) { return OpeningWall(kWindType, windInd); }
int32_t GetDoorWall(int32_t doorInd) { return OpeningWall(kDoorType, doorInd); }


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
