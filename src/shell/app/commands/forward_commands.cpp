// The dispatcher's forwarding handlers: each item calls the operation of the subsystem that owns it.
#include "attributes/dialogs/composites_dlg.h"
#include "attributes/dialogs/fills_dlg.h"
#include "attributes/dialogs/layers_dlg.h"
#include "attributes/dialogs/line_types_dlg.h"
#include "attributes/dialogs/materials_dlg.h"
#include "attributes/dialogs/pens_dlg.h"
#include "base/layer_states.h"
#include "base/tools_typesets.h"
#include "plandraw/window_redraw.h"
#include "database/groups.h"
#include "database/selection.h"
#include "dialogs/settings/palette_options_dlg.h"
#include "dialogs/settings/grid_background_dlg.h"
#include "listing/calc_setup_dlg.h"
#include "listing/element_listing.h"
#include "listing/list_setup_dlgs.h"
#include "dialogs/settings/value_dialogs.h"
#include "dimensions/area_calc_win.h"
#include "edit/label_selection.h"
#include "edit/line_join.h"
#include "edit/edit_seams.h"
#include "edit/explode_lib_parts.h"
#include "edit/split_at_point.h"
#include "library/room_cat_dlg.h"
#include "listing/room_listing.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_redraw.h"
#include "settings/dialogs/apply/pen_layer_change.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "windows/palettes.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "shared/lock_elems.h"
#include "shared/share_services.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/menu_state.h"
#include "tools/loop_tools.h"
#include "windows/loop_windows.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

// Turns a chosen menu item number into a call on the subsystem that does the work, with one
// handler for each menu. The handlers keep no state of their own: they test the front window's
// class or kind, the share mode or the item range, then pass on fixed arguments or a table entry
// picked by the item. An item that fails its test, or has no branch, does nothing. The options
// handler does the most itself, since it flips display flags and must then bring menu marks and
// windows into line with them.
constexpr int16_t kVirtSyToolCode = 406;
constexpr int16_t kObjectToolCode = 7;
constexpr int16_t kLineTransformCmdNames[] = {1026, 1027, 1028};
// Indexed by item number minus one, so the order here must follow the menu: item 4 gives tool 20.
constexpr int16_t kElemDataTools[] = {3, 9, 11, 20, 4};

bool PlanTypeInFront() { return FrontClass() == 1; }
void RedrawCurrent() { RedrawWindow(6, CurWin()); }

// Options item 22: the settings of the selected elements of the last selected element's kind, or,
// with nothing selected, of the current tool's (a library-part tool restricts them to its parts).
void OpenLastSelSettings() {
  // Starts from the current tool; the code is replaced below when a selected element can be read.
  int16_t code = ToolCode();
  int16_t libTool = 0;
  SelItem last{};
  // The index is tested first, so the list is read only when there is a last entry; an entry that
  // can't be read falls back to the tool as well.
  if (GetLastSelInd() == 0 || !GetSelItem(GetLastSelInd(), &last)) {
    // A code above the built-in range is a library-part tool: it is kept in libTool as the
    // restriction, while code becomes the part kind whose settings open. Built-in tools leave
    // libTool at 0.
    if (code > kBuiltInTools && code <= ToolCount()) {
      libTool = code;
      code = ToolLibPartKind(code);
    }
  } else {
    int32_t index = 0;
    code = GetSelElem(last, 0, &index);
    // This code does not itself name the tool, so the tool is looked up from the element index
    // that GetSelElem filled in.
    if (code == kVirtSyToolCode) code = GetVirtSyTool(index);
  }
  // Tested after both branches, because the arrow, the marquee or a negative code can't be passed
  // on for settings.
  if (code == kArrowTool || code == kMarqueeTool || code < 0) return;
  DoSelSettings(false, code, libTool);
}

}  // namespace

void DoOptionsMenu(int16_t item) {
  switch (item) {
    case 1:
      // The flag, the membership of type 3 in the display set and the menu mark state the same
      // thing, so all three change together.
      DisplayFlag1() = DisplayFlag1() != 0 ? 0 : 1;
      if (DisplayFlag1() != 0) AddToTypeSet(&DisplayTypeSet(), 3);
      else DelFromTypeSet(&DisplayTypeSet(), 3);
      MarkMenuItem(131, 1, DisplayFlag1() != 0);
      // Windows are marked for rebuilding whatever is in front; the immediate redraw is only for a
      // current window of kind 20.
      MarkWinsRebuild(true, 0, true);
      if (CurWinKind() == 20) RedrawCurrent();
      break;
    case 2:
      DoDisplayOptionsDlg();
      // The mark is set from the flag after the dialog returns, so it agrees with whatever value
      // the flag then holds.
      MarkMenuItem(131, 1, DisplayFlag1() != 0);
      break;
    case 4:
      if (PlanTypeInFront()) ToggleGridMode(-1, true);
      break;
    case 5:
      if (!PlanTypeInFront()) break;
      DisplayOption5() = DisplayOption5() != 0 ? 0 : 1;
      MarkDisplayOption();
      RedrawCurrent();
      break;
    case 6: DoGridBackgroundDlg(); break;
    case 8: DoLayersDlg(); break;
    case 9: DoPensDlg(); break;
    case 10: DoLineTypesDlg(); break;
    case 11: DoFillsDlg(); break;
    case 12: DoMaterialsDlg(); break;
    case 13: DoCompositesDlg(); break;
    case 14: DoLibToolSettings(kObjectToolCode); break;  // the object tool's default settings
    case 15: RoomCategoriesDlg(); break;
    case 21:
      if (PlanTypeInFront()) DoPenLayerChange();
      break;
    case 22:
      // Accepts front class 2 as well as 1, unlike the other guarded items of this menu.
      if (PlanTypeInFront() || FrontClass() == 2) OpenLastSelSettings();
      break;
    default:
      break;
  }
}

void DoPaletteMenu(int16_t item) {
  switch (item) {
    case 1: DoPaletteOptionsDlg(); break;
    case 2: ToggleAllPalettes(); break;
    case 3: ShowHidePalette(kPaletteWinKind, kToolboxPalette, true, false, true); break;
    case 4: ShowHidePalette(kPaletteWinKind, kCoordBoxPalette, true, false, true); break;
    case 5: ShowHidePalette(kPaletteWinKind, kInfoBoxPalette, true, false, true); break;
    case 6: ShowHidePalette(kPaletteWinKind, kControlBoxPalette, true, false, true); break;
    case 7: ShowHidePalette(kQuickViewsKind, 0, true, false, true); break;
    default: break;
  }
}

void DoElemDataMenu(int16_t item) {
  // The range test keeps the index inside the five-entry table.
  if (item >= 1 && item <= 5) OpenElemDataWin(kElemDataTools[item - 1], 32767, 0, 0);
}

void DoLayerCombMenu(int16_t item) {
  // Items from 3 up go on with their menu number unchanged, so ApplyLayerCombItem receives 3, not
  // 0, for the first combination.
  if (item == 1) DoLayersDlg();
  else if (item == 2) UnlockAllLayers();
  else if (item >= 3) ApplyLayerCombItem(item);
}

void DoPolyEditMenu(int16_t item) {
  if (item == 1) DoPolyEditOptionsDlg();
  else if (item == 3) DoLabelSelCmd(item, true);
  else if (item == 4) DoLabelSelCmd(item, false);
}

void DoElemFitMenu(int16_t item) {
  switch (item) {
    case 1: FitElemCmd(0); break;
    // Items 2 and 3 run the same fitting and differ only in the flag, which FitToRoofsCmd hands to
    // each FitElemToRoofs call.
    case 2: FitToRoofsCmd(true); break;
    case 3: FitToRoofsCmd(false); break;
    case 4: DoSplitWallCmd(); break;
    default: break;
  }
}

void DoLineTransformMenu(int16_t item) {
  // Item 2 picks entry 1, command name 1027; other numbers must not reach the table.
  if (item >= 1 && item <= 3) DoLineJoinCmd(kLineTransformCmdNames[item - 1]);
}

void DoCalcMenu(int16_t item) {
  switch (item) {
    case 1:
      // The setup dialog runs first whatever window is current; the listing is shown again only if
      // the dialog returns true and a listing window (37) is current. Items 4 and 7 follow the
      // same pattern with kinds 38 and 23.
      if (DoListing1SetupDlg() && CurWinKind() == 37) ShowListWindow();
      break;
    case 2: RunListWindow(); break;
    case 4:
      if (DoListing2SetupDlg() && CurWinKind() == 38) ShowRoomListWindow();
      break;
    case 5: RunRoomListWindow(); break;
    case 7:
      if (DoAreaCalcSetupDlg() && CurWinKind() == 23) ShowAreaCalcWin();
      break;
    case 8: OpenAreaCalcWin(); break;
    default: break;
  }
}

void DoMembersMenu(int16_t item) {
  // Outside member mode only item 1 works, and it unlocks for member 1 instead of the current
  // member.
  const bool connected = ShareMode() == kShareModeMember;
  if (item == 1) UnlockMembers(connected ? CurMemberId() : 1);
  else if (item == 2 && connected) UnlockChosenMembers();
  else if (item == 3 && connected) UnlockMembers(kLockSetAll);
}

void DoArrangeMenu(int16_t item) {
  switch (item) {
    case 1: GroupSelection(); break;
    case 2: UngroupSelection(); break;
    case 3: ToggleGroupSuspend(true); break;
    case 4: ToggleGroupOption(true); break;
    // Locking and unlocking are one operation: the own lock value sets the lock, 0 clears it.
    case 6: LockSelection(OwnLockValue()); break;
    case 7: LockSelection(0); break;
    case 10: ExplodeSelLibParts(); break;
    default: break;
  }
}

void DoPictureGuideItem(int16_t item) {
  // Item 0 is dropped before the lookup; a negative lookup result means there is no such guide,
  // and nothing is shown.
  if (!PictureGuidesOpen() || item == 0) return;
  if (FindPictureGuide(item) >= 0) ShowPictureGuide(item);
}
