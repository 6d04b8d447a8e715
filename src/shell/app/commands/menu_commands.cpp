#include "shell/app/commands/menu_commands.h"

#include "base/standin_calls.h"
#include "shell/main_loop.h"
#include "windows/window_menu.h"
#include "windows/zoom_history.h"
#include "dimensions/area_calc_win.h"
#include "platform/toolbox/menus.h"
#include "shell/editor_hooks.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

// The Window menu and the window-list menus: the window an item stands for brought to the front
// (with what its kind shows brought up to date), or the window of that kind made when it is closed.
// Choosing the window that is already current does nothing.
void DoWindowListMenu(int16_t menuId, int16_t item) {
  tb::WindowPtr window = nullptr, owner = nullptr;
  int16_t kind = 0;
  int32_t ref = 0;
  if (!FindWinMenuEntry(menuId, item, &window, &kind, &ref, &owner) || kind == 0 ||
      (window != nullptr && window == CurWin())) {
    tb::HiliteMenu(0);
    return;
  }
  if (kind == kPlan3DKind) SyncViewToCurCamera();
  if (window != nullptr && GetWinListIndex(window) >= 0) {
    switch (kind) {
      case 23:
        ChooseWinMenuItem(menuId, item);
        ShowAreaCalcWin();
        break;
      case kPlan3DKind:
      case kPart3DKind:
        ChooseWinMenuItem(menuId, item);
        Update3DWin(window);
        break;
      case 37:
      case 38:
        ChooseWinMenuItem(menuId, item);
        GetEditorHooks().updListing(kind == 37 ? 1 : 2);
        break;
      default: ChooseWinMenuItem(menuId, item); break;
    }
  } else {
    switch (kind) {
      case 23: ShowAreaCalcWin(); break;
      case 37:
      case 38: GetEditorHooks().updListing(kind == 37 ? 1 : 2); break;
      case kPart3DKind: Show3DResult(Open3DWindow(kPart3DKind, owner, -1), true); break;
      // The plan's closed 3D window is opened by the window menu's own item handler.
      case kPlan3DKind: ChooseWinMenuItem(menuId, item); break;
      // Sections, library part windows and the shared project's windows
      // are made by their own modules, not built yet.
      default: RecordStandInCall("OpenListedWin", kind); break;
    }
  }
  tb::HiliteMenu(0);
}
void DoHelpMenu(int16_t item) { RecordStandInCall("DoHelpMenu", item); }
