// The plan settings that the database check reads and brings up to date for plans of older
// versions: the arc segmentation tolerance, the plan's three font settings, the factor that turns a
// note's text width into a model length, and the fractional-font-widths switch.
//
// The settings subsystem is not built yet: this keeps those values, with plain built-in defaults,
// for the settings code (and tests) to change.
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
