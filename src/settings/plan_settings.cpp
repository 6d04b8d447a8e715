/*
 * Holds the single plan settings record and hands the database functions that work on it directly,
 * so later changes are seen at once. PlanFonts returns the live array, not a copy.
 */
#include "settings/plan_settings.h"

#include "database/settings_values.h"
#include "settings/default_settings.h"

namespace {

// In field order: tolerance 0.01, fonts, note scale 0.1, switch off.
constexpr PlanSettingsRec kDefaults = {0.01, {0, 0, 0}, 0.1, 0};
PlanSettingsRec gPlanSettings = kDefaults;

double NoteScale() { return gPlanSettings.noteScale; }
double ArcFitTol() { return gPlanSettings.ArcFitTol; }
void SetArcFitTol(double tolerance) { gPlanSettings.ArcFitTol = tolerance; }
int16_t* PlanFonts() { return gPlanSettings.fonts; }

}  // namespace

PlanSettingsRec& PlanSettings() { return gPlanSettings; }
void ResetPlanSettings() { gPlanSettings = kDefaults; }

void InstallDbSettingsHooks() {
  SetDbSettingsHooks(DbSettingsHooks{DefaultStoryHeight, NoteScale, ArcFitTol, SetArcFitTol, PlanFonts});
}
