/*
 * Passes drawing requests by element type on to the shared drawers and holds the view settings and
 * marks as single program-wide records, handed out by reference so that callers change them in
 * place.
 */
#include "plandraw/plan_draw_services.h"

#include "base/standin_calls.h"
#include "database/element_tables.h"

namespace {

PlanViewSettingsRec gView{1, 0, 0};
FoundViewsRec gFound{};

}  // namespace

uint8_t& EraseMode() { return gRemoving(); }
uint8_t& ImmediateMode() { return gRecording(); }

void DrwElem(ElemTypeCode type, int32_t ind) {
  int16_t arg = 0;
  switch (type) {
    case kSymbType: arg = kSymbKindObject; break;
    case kLightType: arg = kSymbKindLamp; break;
    case kVirtSyType: arg = kSymbKindVirtual; break;
    case kHatchType: arg = kHatchAreaText; break;
    // Both flags go in one call, so fill and stamp are drawn together.
    case kRoomType: arg = kRoomFillPass | kRoomStampPass; break;
    default: break;
  }
  DrawElem(type, ind, arg);
}

void DrwCamSet(int32_t camSet) { DrawElem(kCamSetType, camSet); }
void DrwCamPath() { DrawPass(kCamPathDrawer); }
void DrwRoofEdgeLine(int32_t roof, int16_t, int16_t) { RecordStandInCall("DrwRoofEdgeLine", roof); }


PlanViewSettingsRec& PlanViewSettings() { return gView; }
FoundViewsRec& FoundViews() { return gFound; }

// The view settings return to their starting values, not to all zeros: doorWindowDisplay goes back
// to 1, so labels show.
void ResetPlanDrawServices() {
  gRemoving() = 0;
  gRecording() = 0;
  gView = PlanViewSettingsRec{1, 0, 0};
  gFound = FoundViewsRec{};
}
