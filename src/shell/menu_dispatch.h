// The menu-command dispatcher: every menu choice, command key, context-menu choice and window
// control that stands for a command ends in DoMenuCommand, which remembers the command for Repeat,
// brackets it with a sleep-queue entry and calls the handler of its menu.
#pragma once

#include <cstdint>

// The chosen command (written by the event loop, and by RepeatLastCommand).
int16_t& MenuChoiceId();
int16_t& MenuChoiceItem();
// The last repeatable command (Edit menu, element fitting and line transforms).
int16_t LastCmdMenu();
int16_t LastCmdItem();
// Menu pulled down with Option / Shift held; item 1 of a submenu taken for its title item.
uint8_t& OptionVariant();
uint8_t& ShiftVariant();
uint8_t& ViaSubmenuTitle();
// The Gestalt 'powr' answer noted at start-up (bit 0: a power manager is present).
int32_t& PowerMgrAttr();

void DoMenuCommand();
void RepeatLastCommand();
// True when (menu, item) may be remembered for Repeat.
bool IsRepeatableCmd(int16_t menu, int16_t item);
// The quit request of the File menu's last item: the windows are closed with their questions, and
// when all closed the loop is left.
void QuitRequest();
// Sleep-queue installs and removals (counted; the platform has no power manager calls).
int32_t CountSleepQInstalls();
void ResetMenuDispatch();
