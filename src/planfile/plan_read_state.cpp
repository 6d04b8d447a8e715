/*
 * Plain global state shared by whoever reads or checks a plan: two switches stored as given and a
 * counter that CheckPlacedLibParts raises, all zeroed together by ResetPlanReadState.
 */
#include "planfile/plan_read_state.h"

#include <initializer_list>

#include "database/element_tables.h"
#include "shell/shell_services.h"

namespace {
uint8_t gSkipPlanCheck = 0;
uint8_t gPlanReadSwapped = 0;
int32_t gLibPartChecks = 0;
}  // namespace

uint8_t SkipPlanCheck() { return gSkipPlanCheck; }
void SetSkipPlanCheck(uint8_t on) { gSkipPlanCheck = on; }
uint8_t PlanReadSwapped() { return gPlanReadSwapped; }
void SetPlanReadSwapped(uint8_t on) { gPlanReadSwapped = on; }

void CheckPlacedLibParts(uint8_t* breakFlag) {
  int32_t placed = 0;
  for (ElemTypeCode type : {kWindType, kDoorType, kSymbType, kLightType, kRoomType}) {
    placed += GetElemCount(type, nullptr, false);
  }
  // With nothing placed, *breakFlag is left untouched, so the caller must initialise it.
  if (placed == 0) return;
  const bool brk = TestUserBreak();
  if (breakFlag != nullptr) *breakFlag = brk ? 1 : 0;
  // A break leaves before the counter, so only uninterrupted passes count.
  if (brk) return;
  ++gLibPartChecks;
}

int32_t PlacedLibPartChecks() { return gLibPartChecks; }

void ResetPlanReadState() {
  gSkipPlanCheck = 0;
  gPlanReadSwapped = 0;
  gLibPartChecks = 0;
}
