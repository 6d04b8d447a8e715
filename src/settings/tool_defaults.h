// The tool default settings that the database reads: the values from which the height of a story
// inserted by the story settings is taken.
//
// The element settings subsystem is not built yet: this keeps the few default values the database
// needs, with plain built-in values, for the settings code (and tests) to change.
#pragma once

#include <cstdint>

struct ToolDefaultRecsRec {
  double wallHeight;       // height of the wall tool's default settings
  double slabHeight;       // the height the slab tool's default settings give a story
  double storyExtraLength; // the further default length added to either
  uint8_t slabToolCurrent; // the slab tool is the current tool: its height counts instead of the wall's
};

ToolDefaultRecsRec& ToolDefaultRecs();
void ResetToolDefaultRecs();  // the built-in values

// The height of a story inserted by the story settings: the wall's (or, with the slab tool current,
// the slab's) default height plus the further default length.
double DefaultStoryHeight();
