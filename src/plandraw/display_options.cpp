#include "plandraw/display_options.h"

namespace {
DisplayOptions gOptions{0, 0, 0, 1, 0};
}  // namespace

DisplayOptions& GetDisplayOptions() { return gOptions; }

void ResetDisplayOptions() {
  gOptions = DisplayOptions{0, 0, 0, 1, 0};
}
