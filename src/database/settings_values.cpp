/*
 * Keeps the table of function pointers through which settings are read. SetDbSettingsHooks swaps
 * in a built-in function for a null entry, so a reader can call through the table without testing
 * it.
 */
#include "database/settings_values.h"

namespace {

double BuiltInStoryHeight() { return 3.0; }
double BuiltInNoteScale() { return 0.1; }
double gArcFitTol = 0.01;
double BuiltInArcFitTol() { return gArcFitTol; }
void SetBuiltInArcFitTol(double tolerance) { gArcFitTol = tolerance; }
int16_t gFonts[3] = {0, 0, 0};
int16_t* BuiltInFonts() { return gFonts; }

constexpr DbSettingsHooks kDefaults{BuiltInStoryHeight, BuiltInNoteScale, BuiltInArcFitTol, SetBuiltInArcFitTol,
                                    BuiltInFonts};
DbSettingsHooks gHooks = kDefaults;

template <typename F>
F Or(F f, F fallback) {
  return f != nullptr ? f : fallback;
}

}  // namespace

const DbSettingsHooks& GetDbSettingsHooks() { return gHooks; }

void SetDbSettingsHooks(const DbSettingsHooks& hooks) {
  gHooks.defaultStoryHeight = Or(hooks.defaultStoryHeight, kDefaults.defaultStoryHeight);
  gHooks.noteScale = Or(hooks.noteScale, kDefaults.noteScale);
  gHooks.arcFitTol = Or(hooks.arcFitTol, kDefaults.arcFitTol);
  gHooks.setArcFitTol = Or(hooks.setArcFitTol, kDefaults.setArcFitTol);
  gHooks.planFonts = Or(hooks.planFonts, kDefaults.planFonts);
}

void ResetDbSettingsHooks() {
  gHooks = kDefaults;
  // The tolerance lives outside the table. Restoring the pointers alone would leave a value set
  // earlier through the built-in setter in force.
  gArcFitTol = 0.01;
  for (int16_t& f : gFonts) f = 0;
}
