// Menu enabling, item texts and marks: after every change of window, tool, selection or mode the
// menus are brought in line with the front window (UpdMenusForWindow); the menu bar is redrawn only
// when a menu title's enabled state changed.
#pragma once

#include <cstdint>
#include <string>

void UpdMenusForWindow(bool reduced);
void SetMenuItemEnabled(int16_t item, int16_t slot, bool on);
void SetMenuItemsEnabled(int16_t slot, uint32_t mask, bool on);
void SetAllMenusEnabled(bool on);
uint32_t GetMenuEnableMask();
void DrawMenuBarPlain();
void MarkMenuItem(int16_t menuId, int16_t item, bool on);
void SetModifierItemTexts(bool option, bool shift);
// Puts menu 230 into the Edit menu's slot while a text or list window is in front, 130 otherwise.
void SwapEditMenu();
// The Undo / Redo item text (at most 255 characters): which 0 none, 1 undo, 2 redo.
std::string BuildUndoItemText(int16_t cmdId, int16_t storyKey, bool multi, int16_t which);
// The Repeat item text (at most 255 characters); disabled tells whether the item is to be disabled.
std::string BuildRepeatItemText(bool* disabled);
int16_t QuitItem();

// The story names that the undo texts show (the database's stories; tests may set a lookup).
using StoryNameProc = bool (*)(int16_t key, char* name);
void SetStoryNameProc(StoryNameProc proc);
