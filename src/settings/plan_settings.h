// The plan settings that the database check reads and brings up to date for plans of older
// versions: the arc segmentation tolerance, the plan's three font settings, the factor that turns a
// note's text width into a model length, and the fractional-font-widths switch.
#pragma once

#include <cstdint>

struct PlanSettingsRec {
  double ArcFitTol;     // largest chord height (model length) when arcs are drawn as polygons
  int16_t fonts[3];     // the plan's three global font settings
  double noteScale;     // a note's text width times this is a model length
  uint8_t fractFonts;   // fractional font widths on
};

PlanSettingsRec& PlanSettings();
void ResetPlanSettings();  // the built-in values

// Hands the database the settings values it reads (database/settings_values.h): these plan settings
// and the height of an inserted story from the tools' defaults (DefaultStoryHeight).
void InstallDbSettingsHooks();
