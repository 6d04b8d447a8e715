#include "shell/menu_dispatch.h"

#include "platform/toolbox/menus.h"
#include "addons/addon_menu_seams.h"
#include "dialogs/settings/command_dialog_seams.h"
#include "shell/commands/menu_commands.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "windows/loop_windows.h"
#include "windows/open_windows.h"
#include "windows/text_win_cmds.h"

namespace {

int16_t gMenuChoiceId = 0;
int16_t gMenuChoiceItem = 0;
int16_t gLastCmdMenu = 0;
int16_t gLastCmdItem = 0;
uint8_t gOptionVariant = 0;
uint8_t gShiftVariant = 0;
uint8_t gViaSubmenuTitle = 0;
int32_t gPowerMgrAttr = 0;
int32_t gSleepInstalls = 0;

// One sleep-queue record: link, type 16, an empty procedure, flags.
struct SleepQRec {
  void* link;
  int16_t type;
  void (*proc)();
  int16_t flags;
};
SleepQRec gSleepQEntry{};
void EmptySleepProc() {}

void SleepQInstallCmd() {
  if ((gPowerMgrAttr & 1) == 0) return;
  gSleepQEntry = SleepQRec{nullptr, 16, EmptySleepProc, 0};
  ++gSleepInstalls;
}

void SleepQRemoveCmd() {
  if ((gPowerMgrAttr & 1) == 0) return;
  gSleepQEntry.link = nullptr;
}

int16_t FileMenuItemCount() {
  tb::MenuHandle file = GetSlotMenu(MenuSlotOf(kFileMenuId));
  return file != nullptr ? tb::CountMItems(file) : 0;
}

void DispatchMenu(int16_t menuId, int16_t item, bool fromKey) {
  switch (menuId) {
    case 129:
      if (item > 0 && item == FileMenuItemCount()) QuitRequest();
      else DoFileMenu(item);
      break;
    case 130:
      if (item == 3) RepeatLastCommand();
      else DoEditMenu(item, fromKey);
      break;
    case 131: DoOptionsMenu(item); break;
    case 132: Do3DMenu(item); break;
    case 133: DoViewMenu(item); break;
    case 134: DoWindowListMenu(134, item); break;
    case 135: DoPaletteMenu(item); break;
    case 136: DoElemDataMenu(item); break;
    case 137: PreferencesDlg(item); break;
    case 138: DoStoryMenu(item); break;
    case 139:
      SetProgressKind(item);
      DoSharedProjectMenu(item);
      SetProgressKind(0);
      break;
    case 140: DoLayerCombMenu(item); break;
    case 141:
      if (item >= 1 && item <= 4) RenderingSettingsDlg(item);
      break;
    case 144: DoSpecialMenu(item); break;
    case 145: RunMenuAddOn(item); break;
    case 146: DoPolyEditMenu(item); break;
    case 147: DoElemFitMenu(item); break;
    case 148: DoLineTransformMenu(item); break;
    case 149: DoCalcMenu(item); break;
    case 150: DoSaveSpecialMenu(item); break;
    case 153: DoMembersMenu(item); break;
    case 154: DoArrangeMenu(item); break;
    case 155: DoHelpMenu(item); break;
    case kTextEditMenuId:
      if (item < 10) {
        if (item == 3) RepeatLastCommand();
        else if (!DoTextEditItem(item)) DoEditMenu(item, fromKey);
      } else {
        TextWinMenuCmd(item);
      }
      break;
    case 4099: DoRecentFileItem(item); break;
    case -16490: DoPictureGuideItem(item); break;
    default:
      if (IsWinListMenu(menuId)) DoWindowListMenu(menuId, item);
      break;
  }
}

}  // namespace

int16_t& MenuChoiceId() { return gMenuChoiceId; }
int16_t& MenuChoiceItem() { return gMenuChoiceItem; }
int16_t LastCmdMenu() { return gLastCmdMenu; }
int16_t LastCmdItem() { return gLastCmdItem; }
uint8_t& OptionVariant() { return gOptionVariant; }
uint8_t& ShiftVariant() { return gShiftVariant; }
uint8_t& ViaSubmenuTitle() { return gViaSubmenuTitle; }
int32_t& PowerMgrAttr() { return gPowerMgrAttr; }
int32_t CountSleepQInstalls() { return gSleepInstalls; }

bool IsRepeatableCmd(int16_t menu, int16_t item) {
  if (item <= 0) return false;
  if (menu == 147 || menu == 148) return true;
  if (menu != 130) return false;
  return !(item == 1 || item == 2 || item == 3 || item == 9 || item == 10 || item == 12);
}


void QuitRequest() {
  if (CloseAllWins(false)) SetLeaveLoop(true);
  ClearClosingAllFlag();
}

void DoMenuCommand() {
  const int16_t menuId = gMenuChoiceId;
  const int16_t item = gMenuChoiceItem;
  if (IsRepeatableCmd(menuId, item)) {
    gLastCmdMenu = menuId;
    gLastCmdItem = item;
  }
  const tb::EventRecord& event = LoopState().event;
  const bool fromKey = event.what == tb::keyDown || event.what == tb::autoKey;
  SleepQInstallCmd();
  DispatchMenu(menuId, item, fromKey);
  SleepQRemoveCmd();
  gOptionVariant = 0;
  gShiftVariant = 0;
  gViaSubmenuTitle = 0;
  tb::HiliteMenu(0);
}

void RepeatLastCommand() {
  if (!IsRepeatableCmd(gLastCmdMenu, gLastCmdItem)) return;
  gMenuChoiceId = gLastCmdMenu;
  gMenuChoiceItem = gLastCmdItem;
  DoMenuCommand();
}

void ResetMenuDispatch() {
  gMenuChoiceId = gMenuChoiceItem = 0;
  gLastCmdMenu = gLastCmdItem = 0;
  gOptionVariant = gShiftVariant = gViaSubmenuTitle = 0;
  gPowerMgrAttr = 0;
  gSleepInstalls = 0;
}
