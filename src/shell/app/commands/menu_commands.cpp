#include "shell/app/commands/menu_commands.h"

#include "base/standin_calls.h"
#include "shell/main_loop.h"
#include "windows/window_menu.h"
#include "windows/zoom_history.h"

void Do3DMenu(int16_t item) { RecordStandInCall("Do3DMenu", item); }
void DoWindowListMenu(int16_t menuId, int16_t item) {
  RecordStandInCall("DoWindowListMenu", menuId * 1000 + item);
  ChooseWinMenuItem(menuId, item);
}
void DoHelpMenu(int16_t item) { RecordStandInCall("DoHelpMenu", item); }
