#include "shell/command_state.h"

#include "database/stories.h"

namespace {
uint8_t gFindAll = 0;
uint8_t gUndoRan = 0;
}  // namespace

uint8_t& FindAllStoriesPref() { return gFindAll; }
uint8_t& UndoRanFlag() { return gUndoRan; }

void SelectStory(int16_t story, bool) {
  CurStoryInfo().current = story;
}

void ResetCommandState() {
  gFindAll = 0;
  gUndoRan = 0;
}
