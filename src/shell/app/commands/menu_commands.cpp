#include "shell/app/commands/menu_commands.h"

#include "base/standin_calls.h"
#include "shell/main_loop.h"
#include "windows/window_menu.h"
#include "windows/zoom_history.h"

void Do3DMenu(int16_t item) { RecordStandInCall("Do3DMenu", item); }
void DoViewMenu(int16_t item) {
  if (item == 11) FitInWindow();
  else if (item == 6 || item == 7) DoZoomCommand(item);
  else RecordStandInCall("DoViewMenu", item);
}
void FitInWindow() { RecordStandInCall("FitInWindow", LoopState().state); }
void DoWindowListMenu(int16_t menuId, int16_t item) {
  RecordStandInCall("DoWindowListMenu", menuId * 1000 + item);
  ChooseWinMenuItem(menuId, item);
}
void DoSpecialMenu(int16_t item) { RecordStandInCall("DoSpecialMenu", item); }
void DoHelpMenu(int16_t item) { RecordStandInCall("DoHelpMenu", item); }
bool PeriodicSaveDue() { return false; }
