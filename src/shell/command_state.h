// The application shell's state that deleting and undoing read and set: the find-and-select
// preference that lets a deletion reach all stories, the flag that an undo or redo ran in this round
// of the event loop, the current story (with its redraw); the tool menu items are the menu state's
// (shell/menu_state.h).
//
// A small stand-in for the shell: the values are plain globals; selecting a
// story makes it the current story of the database in use.
#pragma once

#include <cstdint>

#include "shell/menu_state.h"

uint8_t& FindAllStoriesPref();
uint8_t& UndoRanFlag();
// Makes story current in the database in use; with redraw the current window is redrawn.
void SelectStory(int16_t story, bool redraw);

void ResetCommandState();
