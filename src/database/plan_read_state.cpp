/*
 * Holds three independent process-wide switches as plain globals behind getters and setters; no
 * function here derives one from another, and ResetPlanReadState turns them off together.
 */
#include "database/plan_read_state.h"

namespace {
uint8_t gSkipPlanCheck = 0;
uint8_t gPlanReadSwapped = 0;
bool gRecovery = false;
}  // namespace

uint8_t SkipPlanCheck() { return gSkipPlanCheck; }
void SetSkipPlanCheck(uint8_t on) { gSkipPlanCheck = on; }
uint8_t PlanReadSwapped() { return gPlanReadSwapped; }
void SetPlanReadSwapped(uint8_t on) { gPlanReadSwapped = on; }
bool PlanRecoveryOpen() { return gRecovery; }
void SetPlanRecoveryOpen(bool on) { gRecovery = on; }

void ResetPlanReadState() {
  gSkipPlanCheck = 0;
  gPlanReadSwapped = 0;
  gRecovery = false;
}
