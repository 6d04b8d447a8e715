// The display settings of the plan that no one module owns (set in the display-options dialog and
// kept with the preferences and the plan), in one record. (The drawing-mode flags are
// plandraw/draw_target.h's.)
#pragma once

#include <cstdint>

struct DisplayOptions {
  uint8_t trueLineWidths;  // draw pens at their real width
  int16_t greekLimit;      // texts smaller than this many pixels are drawn as bars
  int16_t textMode;        // the transfer mode of plan texts
  uint8_t showCutDepth;    // section lines show their depth lines
};
DisplayOptions& GetDisplayOptions();

// Options off (the construction grid too: shell/menu_state.h's DisplayOption5), greek limit 0, text
// mode srcOr.
void ResetDisplayOptions();
