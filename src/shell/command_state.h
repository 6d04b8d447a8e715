// The application shell's state that deleting and undoing read and set: the find-and-select
// preference that lets a deletion reach all stories, the flag that an undo or redo ran in this round
// of the event loop, the current story (with its redraw); the tool menu items are the menu state's
// (shell/menu_state.h).
//
// The values are plain globals. Selecting a story goes through the story change the application
// installs (the Story menu's: its marks, the plan window's title, the palettes, the redraw); without
// one it only makes the story the current story of the database in use.
#pragma once

#include <cstdint>

#include "shell/menu_state.h"

uint8_t& FindAllStoriesPref();
uint8_t& UndoRanFlag();
// Makes story current in the database in use; with redraw the current window is redrawn.
void SelectStory(int16_t story, bool redraw);
// The application's story change (from the current story to newStory); nil: none.
using StorySelectProc = void (*)(int16_t oldStory, int16_t newStory, bool redraw);
void SetStorySelectProc(StorySelectProc proc);

void ResetCommandState();
