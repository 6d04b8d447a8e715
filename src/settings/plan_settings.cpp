#include "settings/plan_settings.h"

namespace {

constexpr PlanSettingsRec kDefaults = {0.01, {0, 0, 0}, 0.1, 0};
PlanSettingsRec gPlanSettings = kDefaults;

}  // namespace

PlanSettingsRec& PlanSettings() { return gPlanSettings; }
void ResetPlanSettings() { gPlanSettings = kDefaults; }
