// The settings values the database reads but does not keep: the height of a story inserted by the
// story settings (from the wall and slab tools' defaults) and the plan settings that the database
// check brings up to date for plans of older versions (the arc segmentation tolerance, the plan's
// three fonts) or reads (the factor that turns a note's text width into a model length). They live
// with the settings, which are built above the database: the program fills this table at start-up.
// Until then the database works with built-in values of its own.
#pragma once

#include <cstdint>

struct DbSettingsHooks {
  double (*defaultStoryHeight)();
  double (*noteScale)();
  double (*arcFitTol)();
  void (*setArcFitTol)(double tolerance);
  // The plan's three font settings, for the check to renumber them.
  int16_t* (*planFonts)();
};
const DbSettingsHooks& GetDbSettingsHooks();
// A null entry takes its default.
void SetDbSettingsHooks(const DbSettingsHooks& hooks);
void ResetDbSettingsHooks();
