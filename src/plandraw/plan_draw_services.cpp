#include "plandraw/plan_draw_services.h"

#include "database/element_tables.h"

#include "platform/toolbox/quickdraw.h"

namespace {

uint8_t gErase = 0;
uint8_t gImmediate = 0;
PlanViewSettingsRec gView{1, 0, 0};
FoundViewsRec gFound{};
PlanDrawCalls gCalls;

void Record(ElemTypeCode type, int32_t ind) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  gCalls.draws.push_back({type, ind, gErase != 0, gImmediate != 0, port, port != nullptr && port->pnVis < 0});
}

}  // namespace

uint8_t& EraseMode() { return gErase; }
uint8_t& ImmediateMode() { return gImmediate; }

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
  gErase = 0;
  gImmediate = 0;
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
