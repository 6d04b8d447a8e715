#include "plandraw/plan_draw_services.h"

#include "database/element_tables.h"
#include "plandraw/draw_target.h"

#include "platform/toolbox/quickdraw.h"

namespace {

PlanViewSettingsRec gView{1, 0, 0};
FoundViewsRec gFound{};
PlanDrawCalls gCalls;

void Record(ElemTypeCode type, int32_t ind) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  gCalls.draws.push_back({type, ind, gRemoving() != 0, gRecording() != 0, port, port != nullptr && port->pnVis < 0});
}

}  // namespace

uint8_t& EraseMode() { return gRemoving(); }
uint8_t& ImmediateMode() { return gRecording(); }

void DrwElem(ElemTypeCode type, int32_t ind) { Record(type, ind); }
void DrwRoom(int32_t room, int16_t, int16_t) { Record(kRoomType, room); }
void DrwDimNote(int32_t note) { Record(kNoteType, note); }
void DrwCamSet(int32_t camSet) { Record(kCamSetType, camSet); }
void DrwCamPath() { Record(kDrawCamPath, 0); }
void DrwRoofEdgeLine(int32_t roof, int16_t, int16_t) { Record(kDrawRoofEdge, roof); }

void DrwLastSelMarks() { ++gCalls.lastSelMarks; }
void ClearSelGWorld() { ++gCalls.clearSelGWorld; }
bool RedrawWindow(int16_t, void*) {
  ++gCalls.redrawWindow;
  return true;
}
void UpdPlanWindow() { ++gCalls.updPlanWindow; }

PlanViewSettingsRec& PlanViewSettings() { return gView; }
FoundViewsRec& FoundViews() { return gFound; }

const PlanDrawCalls& GetPlanDrawCalls() { return gCalls; }

void ResetPlanDrawServices() {
  gRemoving() = 0;
  gRecording() = 0;
  gView = PlanViewSettingsRec{1, 0, 0};
  gFound = FoundViewsRec{};
  gCalls = PlanDrawCalls{};
}

int32_t CountDraws(ElemTypeCode type, int32_t index, bool erase) {
  int32_t n = 0;
  for (const DrawCall& c : gCalls.draws) {
    if (c.type == type && c.index == index && c.erase == erase) ++n;
  }
  return n;
}
