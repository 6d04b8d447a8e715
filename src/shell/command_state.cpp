/*
 * Keeps the shell's flags and hands them out by reference; a story change goes to the installed
 * procedure, which then has to set the current story itself.
 */
#include "shell/command_state.h"

#include "database/stories.h"

namespace {
uint8_t gFindAll = 0;
uint8_t gUndoRan = 0;
StorySelectProc gSelectStory = nullptr;
}  // namespace

uint8_t& FindAllStoriesPref() { return gFindAll; }
uint8_t& UndoRanFlag() { return gUndoRan; }

void SelectStory(int16_t story, bool redraw) {
  if (gSelectStory != nullptr) {
    gSelectStory(CurStoryInfo().current, story, redraw);
    return;
  }
  CurStoryInfo().current = story;
}

void SetStorySelectProc(StorySelectProc proc) { gSelectStory = proc; }

void ResetCommandState() {
  gFindAll = 0;
  gUndoRan = 0;
}
