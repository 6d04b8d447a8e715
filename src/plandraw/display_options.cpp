#include "plandraw/display_options.h"

#include "shell/menu_state.h"

namespace {
DisplayOptions gOptions{0, 0, 1, 0};
}  // namespace

DisplayOptions& GetDisplayOptions() { return gOptions; }

void ResetDisplayOptions() {
  gOptions = DisplayOptions{0, 0, 1, 0};
  // The construction grid's switch is the Options menu's display option.
  DisplayOption5() = 0;
}
