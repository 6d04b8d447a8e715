#include "shell/app/commands/menu_commands.h"

#include "base/standin_calls.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/app/splash_window.h"
#include "views3d/sections/sect_rebuild.h"
#include "windows/loop_windows.h"
#include "shell/main_loop.h"
#include "windows/window_menu.h"
#include "windows/zoom_history.h"
#include "dimensions/area_calc_win.h"
#include "platform/toolbox/menus.h"
#include "shell/editor_hooks.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {
constexpr int16_t kListedSectionKind = 22;
constexpr int16_t kHelpMenuId = 155;
constexpr int16_t kLastGuideItem = 5;
constexpr int16_t kNoViewerStr = 32105;
}  // namespace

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
        // A rebuild works in the plan window: the 3D window comes back to the front.
        if (CurWin() != window && GetWinListIndex(window) >= 0) ActivateWin(window, true);
        break;
      case 37:
      case 38:
        ChooseWinMenuItem(menuId, item);
        GetEditorHooks().updListing(kind == 37 ? 1 : 2);
        break;
      // A section comes to the front and is rebuilt when its plan or marker changed.
      case kListedSectionKind: OpenSectWin(window, ref, owner); break;
      default: ChooseWinMenuItem(menuId, item); break;
    }
  } else {
    switch (kind) {
      case 23: ShowAreaCalcWin(); break;
      case 37:
      case 38: GetEditorHooks().updListing(kind == 37 ? 1 : 2); break;
      case kPart3DKind: Show3DResult(Open3DWindow(kPart3DKind, owner, -1), true); break;
      // The plan's closed 3D window is opened by the window menu's own item handler; then its
      // model is built (or brought up to date) and drawn.
      case kPlan3DKind:
        ChooseWinMenuItem(menuId, item);
        if (tb::WindowPtr opened = FindWin(kPlan3DKind); opened != nullptr) {
          Update3DWin(opened);
          if (CurWin() != opened) ActivateWin(opened, true);
        }
        break;
      // The section of a listed marker: its window opened with its drawing read or rebuilt.
      case kListedSectionKind: OpenSectWin(nullptr, ref, owner); break;
      // Library part windows and the shared project's windows are made by their own modules, not
      // built yet.
      default: RecordStandInCall("OpenListedWin", kind); break;
    }
  }
  tb::HiliteMenu(0);
}
void HelpMenuItem(int16_t item) {
  (void)item;
  // No help viewer runs on this platform: every help item ends as an item whose file cannot be
  // opened does, with the note that no program was found for it.
  NoteAlertStr(kNoViewerStr, 0, false);
}

void DoHelpMenu(int16_t item) {
  tb::MenuHandle menu = tb::GetMenuHandle(kHelpMenuId);
  // The about box is the last item; it is looked at first, so that a short menu still reaches it.
  if (menu != nullptr && item == tb::CountMItems(menu)) {
    tb::WindowPtr about = nullptr;
    OpenSplashWindow(&about, true);
    CloseSplashWindow(about);
    tb::FlushEvents(0xFFFF, 0);
    if (tb::WindowPtr current = CurWin()) tb::SetPort(current);
    return;
  }
  if (item >= 1 && item <= kLastGuideItem && PictureGuidesOpen() && FindPictureGuide(item) >= 0) {
    ShowPictureGuide(item);
    return;
  }
  HelpMenuItem(item);
}
