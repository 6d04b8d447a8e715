#include "plandraw/display_options.h"

namespace {
DisplayOptions gOptions{0, 0, 0, 1};
DrawModeFlags gModes{0, 0, 0};
}  // namespace

DisplayOptions& GetDisplayOptions() { return gOptions; }
DrawModeFlags& DrawModes() { return gModes; }

void ResetDisplayOptions() {
  gOptions = DisplayOptions{0, 0, 0, 1};
  gModes = DrawModeFlags{0, 0, 0};
}
