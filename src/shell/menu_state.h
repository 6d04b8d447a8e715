// Menu enabling, item texts and marks: after every change of window, tool, selection or mode the
// menus are brought in line with the front window (UpdMenusForWindow): the Edit menu is swapped for
// the text windows' one when needed, an updater by the front window's class sets what is enabled,
// a common pass follows, and the menu bar is redrawn only when a menu title's enabled state changed.
// Enabling addresses items 0-31 of a menu (item 0 is the whole menu); later items are not touched.
#pragma once

#include <cstdint>
#include <string>

#include "base/tools_typesets.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"

void UpdMenusForWindow(bool reduced);
// Item 0 is the whole menu. Nothing for a slot without a menu.
void SetMenuItemEnabled(int16_t item, int16_t slot, bool on);
// Each item of the mask from the menu's item count down to 0; disabling items of the Special menu is
// ignored unless palette 1329 is open.
void SetMenuItemsEnabled(int16_t slot, uint32_t mask, bool on);
void SetAllMenusEnabled(bool on);
// Bit i: the title of slot i is enabled (the first 32 slots).
uint32_t GetMenuEnableMask();
void DrawMenuBarPlain();
// The check mark (18) on or off; nothing when the menu does not exist.
void MarkMenuItem(int16_t menuId, int16_t item, bool on);
void MarkDisplayOption();
void SetDigitizerItemText();
// The texts of File item 1 and Shared project item 3 while Option is held, and the variant flags.
void SetModifierItemTexts(bool option, bool shift);
void UpdToolMenuItems();
// The check marks of the 3D menu's drawing method items (8 to 11) from the method in force.
void UpdMenuMarks();
void UpdToolAfterSel(int16_t previousTool, tb::WindowPtr window);
// Tool availability per window kind; true when remember is set and some tool's availability changed.
bool SetToolsForWinKind(int16_t kind, bool remember);
// Puts menu 230 into the Edit menu's slot while a text or list window is in front, 130 otherwise.
void SwapEditMenu();
// The Undo / Redo item text (at most 255 characters): which 0 none, 1 undo, 2 redo.
std::string BuildUndoItemText(int16_t cmdId, int16_t storyKey, bool multi, int16_t which);
// The Repeat item text (at most 255 characters); disabled tells whether the item is to be disabled.
std::string BuildRepeatItemText(bool* disabled);
std::string SetToolItemText(int16_t tool, int16_t index);

// The handle of a menu by id: the menu table's (130 also while 230 holds its slot, 230 also while it
// does not), else the Menu Manager's; null when there is none.
tb::MenuHandle FindMenuById(int16_t menuId);
int16_t QuitItem();
int16_t UndoCmdId();
int16_t RedoCmdId();
// The display switches that the Options menu flips: the display flag of item 1 (member 3 of the
// display type set) and the display option of item 5: the construction grid is shown (read by the
// grid's drawing).
uint8_t& DisplayFlag1();
uint8_t& DisplayOption5();
// The element types the plan shows (member 3 follows the display flag of item 1).
TypeSet& DisplayTypeSet();
// Forgets the cached texts (before a new menu bar).
void ResetMenuState();
