// The menu commands whose handlers are still stand-ins that only record their call (the handlers of
// shell/app/commands/ and the seams of the subsystems they forward to): the menus show them dimmed,
// so that a command that does nothing does not look as if it worked. Items firstItem to lastItem of
// the menu; kToLastItem runs to the menu's last item, kBeforeLastItem stops before it (the File
// menu's Quit). Entries marked as submenu titles name items that open a submenu whose commands are
// all such stand-ins. The entry of a command goes (or shrinks) in the change that builds its
// handler, and the item is enabled again.
#pragma once

#include <cstdint>

constexpr int16_t kToLastItem = 32767;
constexpr int16_t kBeforeLastItem = -1;
struct StandInCommand {
  int16_t menuId;
  int16_t firstItem;
  int16_t lastItem;
  bool submenuTitles;
};
const StandInCommand* StandInCommands(int* count);
// True when the item (of a menu with itemCount items) is one of those commands.
bool IsStandInCommand(int16_t menuId, int16_t item, int16_t itemCount);
