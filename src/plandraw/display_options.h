// The display settings of the plan that no one module owns (set in the display-options dialog and
// kept with the preferences and the plan), in one record, and the drawing-mode flags that the plan
// drawers read.
#pragma once

#include <cstdint>

struct DisplayOptions {
  uint8_t trueLineWidths;  // draw pens at their real width
  uint8_t showGrid;        // the construction grid is shown
  int16_t greekLimit;      // texts smaller than this many pixels are drawn as bars
  int16_t textMode;        // the transfer mode of plan texts
};
DisplayOptions& GetDisplayOptions();

// Drawing modes (set by the redraw and output passes around their work).
struct DrawModeFlags {
  uint8_t recording;   // drawers record display-list records and register snap points
  uint8_t plotPass;    // a plot is produced
  uint8_t miniature;   // the whole plan is drawn into a miniature: thin lines
};
DrawModeFlags& DrawModes();

void ResetDisplayOptions();  // options off, greek limit 0, text mode srcOr; no drawing mode
