/*
 * Derives the height of an inserted story from one changeable record of defaults.
 */
#include "settings/tool_defaults.h"

namespace {

constexpr ToolDefaultRecsRec kBuiltIn = {2.7, 2.7, 0.3, 0};
ToolDefaultRecsRec gDefaults = kBuiltIn;

}  // namespace

ToolDefaultRecsRec& ToolDefaultRecs() { return gDefaults; }
void ResetToolDefaultRecs() { gDefaults = kBuiltIn; }

double DefaultStoryHeight() {
  // With the built-in values, 2.7 + 0.3 gives 3.0.
  double base = gDefaults.slabToolCurrent != 0 ? gDefaults.slabHeight : gDefaults.wallHeight;
  return base + gDefaults.storyExtraLength;
}
