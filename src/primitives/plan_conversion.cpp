/*
 * Records each conversion request in a log and then passes it to the installed procedure, if any;
 * a reset empties the log and removes the procedure.
 */
#include "primitives/plan_conversion.h"

namespace {

std::vector<PlanConversionCall> gLog;
PlanConversionProc gProc = nullptr;

}  // namespace

void ConvertPlanToModel(void* window, int16_t option) {
  gLog.push_back({window, option});
  if (gProc != nullptr) gProc(window, option);
}

const std::vector<PlanConversionCall>& GetPlanConversionLog() { return gLog; }
void SetPlanConversionProc(PlanConversionProc proc) { gProc = proc; }

void ResetPlanConversion() {
  gLog.clear();
  gProc = nullptr;
}
