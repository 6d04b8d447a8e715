#include "shell/commands/menu_commands.h"

#include "base/standin_calls.h"
#include "shell/main_loop.h"
#include "windows/window_menu.h"
#include "windows/zoom_history.h"

namespace {

// Menu ids as the dispatcher knows them.
constexpr StandInCommand kStandIns[] = {
    {129, 1, kBeforeLastItem},  // File: every command but Quit (DoFileMenu)
    {130, 1, 2},                // Edit: Undo, Redo (DoEditMenu)
    {130, 4, kToLastItem},      // Edit: the clipboard, selection and editing commands, their submenus
    {131, 2, 2},                // Options: Display Options (DisplayOptionsDlg)
    {131, 6, 6},                // Grid and Background (GridBackgroundDlg)
    {131, 8, 14},               // the attribute dialogs and Object Settings
    {131, 17, 18},              // the Element Data Windows and Preferences submenus
    {131, 21, 22},              // Pick Up Settings, the settings of the selection
    {132, 1, kToLastItem},      // 3D (Do3DMenu)
    {133, 1, 5},                // View: Redraw, Rebuild, Stories, Regenerate Section (DoViewMenu)
    {133, 8, kToLastItem},      // the zoom history, Fit in Window, Actual Size, Full Screen, scale
    {135, 1, 1},                // Palettes: Palette Options (InfoBoxOptionsDlg)
    {136, 1, kToLastItem},      // Element Data Windows (OpenElemDataWin)
    {137, 1, kToLastItem},      // Preferences (PreferencesDlg)
    {138, 1, kToLastItem},      // Stories (DoStoryMenu)
    {139, 1, kToLastItem},      // Sharing (DoSharedProjectMenu)
    {140, 1, 1},                // Layer Combinations: Layers (LayersDlg)
    {140, 3, kToLastItem},      // the layer combinations (ApplyLayerCombItem)
    {141, 1, kToLastItem},      // Rendering Settings (RenderingSettingsDlg)
    {144, 1, kToLastItem},      // Special (DoSpecialMenu)
    {145, 1, kToLastItem},      // Add-On Commands (RunMenuAddOn)
    {146, 1, kToLastItem},      // Polygon Editing (PolyEditOptionsDlg, PolyEditCmd)
    {147, 1, kToLastItem},      // Element Fitting (FitElemCmd, FitWallsToRoofs, PointEditCmd)
    {148, 1, kToLastItem},      // Line Transforms (LineTransformCmd)
    {149, 1, kToLastItem},      // Calculate (the listings and the area calculation)
    {150, 1, kToLastItem},      // Save Special (DoSaveSpecialMenu)
    {153, 1, kToLastItem},      // Members (MemberAccessCmd)
    {154, 6, 7},                // Arrange: Reserve and Release Selection (SetSelOwnerCmd)
    {154, 10, 10},              // Arrange Selection (ArrangeSelCmd)
    {155, 1, kToLastItem},      // Help (DoHelpMenu, ShowPictureGuide)
    {4099, 1, kToLastItem},     // the recent files (DoRecentFileItem)
};

}  // namespace

const StandInCommand* StandInCommands(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kStandIns / sizeof kStandIns[0]);
  return kStandIns;
}

bool IsStandInCommand(int16_t menuId, int16_t item, int16_t itemCount) {
  if (item < 1) return false;
  for (const StandInCommand& c : kStandIns) {
    if (c.menuId != menuId) continue;
    const int16_t last = c.lastItem == kBeforeLastItem ? static_cast<int16_t>(itemCount - 1) : c.lastItem;
    if (item >= c.firstItem && item <= last) return true;
  }
  return false;
}

void DoFileMenu(int16_t item) { RecordStandInCall("DoFileMenu", item); }
void DoEditMenu(int16_t item, bool) { RecordStandInCall("DoEditMenu", item); }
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
void DoStoryMenu(int16_t item) { RecordStandInCall("DoStoryMenu", item); }
void DoSharedProjectMenu(int16_t item) { RecordStandInCall("DoSharedProjectMenu", item); }
void ApplyLayerCombItem(int16_t item) { RecordStandInCall("ApplyLayerCombItem", item); }
void DoSpecialMenu(int16_t item) { RecordStandInCall("DoSpecialMenu", item); }
void DoSaveSpecialMenu(int16_t item) { RecordStandInCall("DoSaveSpecialMenu", item); }
void DoHelpMenu(int16_t item) { RecordStandInCall("DoHelpMenu", item); }
void DoRecentFileItem(int16_t item) { RecordStandInCall("DoRecentFileItem", item); }
void FitWallsToRoofs(bool flag) { RecordStandInCall("FitWallsToRoofs", flag ? 1 : 0); }
bool PeriodicSaveDue() { return false; }
