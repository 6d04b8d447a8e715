/*
 * Routes the command held in two module variables to the handler of its menu. The caller writes
 * the menu id and item, and the variant flags where they apply, through the reference accessors
 * and then calls DoMenuCommand. That function notes a repeatable command before dispatching it and
 * clears the flags afterwards. Repeat goes through the same function again, so DoMenuCommand runs
 * nested inside itself.
 */
#include "shell/menu_dispatch.h"

#include "platform/toolbox/menus.h"
#include "shell/editor_hooks.h"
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
  // Install and removal test the same bit, so without it neither touches the queue entry or the
  // counter.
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
  const EditorHooks& commands = GetEditorHooks();
  switch (menuId) {
    case 129:
      // Quit is recognised by position, as the last item: in a menu of 14 items, item 14 quits.
      // The test for item > 0 keeps item 0 from quitting when the menu is missing and the count is
      // 0.
      if (item > 0 && item == FileMenuItemCount()) QuitRequest();
      else commands.fileMenu(item);
      break;
    case 130:
      if (item == 3) RepeatLastCommand();
      else commands.editMenu(item, fromKey);
      break;
    case 131: commands.optionsMenu(item); break;
    case 132: commands.menu3D(item); break;
    case 133: commands.viewMenu(item); break;
    case 134: commands.windowListMenu(134, item); break;
    case 135: commands.paletteMenu(item); break;
    case 136: commands.elemDataMenu(item); break;
    case 137: commands.preferencesMenu(item); break;
    case 138: commands.storyMenu(item); break;
    case 139:
      // The progress kind holds the item number only while the handler runs and is put back to 0
      // afterwards.
      SetProgressKind(item);
      commands.sharedProjectMenu(item);
      SetProgressKind(0);
      break;
    case 140: commands.layerCombMenu(item); break;
    case 141:
      if (item >= 1 && item <= 4) commands.renderingSettingsMenu(item);
      break;
    case 144: commands.specialMenu(item); break;
    case 145: commands.addOnMenu(item); break;
    case 146: commands.polyEditMenu(item); break;
    case 147: commands.elemFitMenu(item); break;
    case 148: commands.lineTransformMenu(item); break;
    case 149: commands.calcMenu(item); break;
    case 150: commands.saveSpecialMenu(item); break;
    case 153: commands.membersMenu(item); break;
    case 154: commands.arrangeMenu(item); break;
    case 155: commands.helpMenu(item); break;
    case kTextEditMenuId:
      // Items below 10 are treated as editing commands: item 3 repeats, and the others go to the
      // Edit menu's handler when DoTextEditItem declines them. Items from 10 on belong to the text
      // menu.
      if (item < 10) {
        if (item == 3) RepeatLastCommand();
        else if (!DoTextEditItem(item)) commands.editMenu(item, fromKey);
      } else {
        DoTextMenu(item);
      }
      break;
    case 4099: commands.recentFileItem(item); break;
    case -16490: commands.pictureGuideItem(item); break;
    default:
      if (IsWinListMenu(menuId)) commands.windowListMenu(menuId, item);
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
  // Item 3 must stay excluded: if Repeat were remembered, RepeatLastCommand would call itself
  // without end.
  return !(item == 1 || item == 2 || item == 3 || item == 9 || item == 10 || item == 12);
}


void QuitRequest() {
  GetEditorHooks().noteLastPlan();
  // The loop is left only when CloseAllWins reports success. The closing flag is cleared either
  // way, so a refused quit does not leave it set.
  if (CloseAllWins(false)) SetLeaveLoop(true);
  ClearClosingAllFlag();
}

void DoMenuCommand() {
  // Copied to locals because a nested RepeatLastCommand overwrites the module variables.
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
  // Cleared only after the handler has read them, so the next command does not inherit them.
  // During a Repeat, the flags set for that choice still reach the repeated command.
  gOptionVariant = 0;
  gShiftVariant = 0;
  gViaSubmenuTitle = 0;
  // The Menu Manager leaves the chosen menu's title highlighted; 0 turns that off.
  tb::HiliteMenu(0);
}

void RepeatLastCommand() {
  // With nothing remembered the item is 0, which is not repeatable, so the call does nothing.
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
