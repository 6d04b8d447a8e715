#include "shell/commands/menu_commands.h"

#include "base/standin_calls.h"
#include "dimensions/area_calc_seams.h"
#include "listing/listing_seams.h"

void DoFileMenu(int16_t item) { RecordStandInCall("DoFileMenu", item); }
void DoEditMenu(int16_t item, bool) { RecordStandInCall("DoEditMenu", item); }
void DoOptionsMenu(int16_t item) { RecordStandInCall("DoOptionsMenu", item); }
void Do3DMenu(int16_t item) { RecordStandInCall("Do3DMenu", item); }
void DoViewMenu(int16_t item) { RecordStandInCall("DoViewMenu", item); }
void DoWindowListMenu(int16_t menuId, int16_t item) { RecordStandInCall("DoWindowListMenu", menuId * 1000 + item); }
void DoPaletteMenu(int16_t item) { RecordStandInCall("DoPaletteMenu", item); }
void DoElemDataMenu(int16_t item) { RecordStandInCall("DoElemDataMenu", item); }
void DoPreferencesMenu(int16_t item) { RecordStandInCall("PreferencesDlg", item); }
void DoStoryMenu(int16_t item) { RecordStandInCall("DoStoryMenu", item); }
void DoSharedProjectMenu(int16_t item) { RecordStandInCall("DoSharedProjectMenu", item); }
void DoLayerCombMenu(int16_t item) { RecordStandInCall("DoLayerCombMenu", item); }
void DoRenderingMenu(int16_t item) { RecordStandInCall("RenderingSettingsDlg", item); }
void DoSpecialMenu(int16_t item) { RecordStandInCall("DoSpecialMenu", item); }
void RunMenuAddOn(int16_t item) { RecordStandInCall("RunMenuAddOn", item); }
void DoPolyEditMenu(int16_t item) { RecordStandInCall("DoPolyEditMenu", item); }
void DoElemFitMenu(int16_t item) { RecordStandInCall("DoElemFitMenu", item); }
void DoLineTransformMenu(int16_t item) { RecordStandInCall("DoLineTransformMenu", item); }
void DoCalcMenu(int16_t item) {
  switch (item) {
    case 2: DoListing1(); break;
    case 5: DoListing2(); break;
    case 8: DoAreaCalc(); break;
    default: RecordStandInCall("CalcSetupDlg", item); break;
  }
}
void DoSaveSpecialMenu(int16_t item) { RecordStandInCall("DoSaveSpecialMenu", item); }
void DoMembersMenu(int16_t item) { RecordStandInCall("DoMembersMenu", item); }
void DoArrangeMenu(int16_t item) { RecordStandInCall("DoArrangeMenu", item); }
void DoHelpMenu(int16_t item) { RecordStandInCall("DoHelpMenu", item); }
void TextWinMenuCmd(int16_t item) { RecordStandInCall("TextWinMenuCmd", item); }
void DoRecentFileItem(int16_t item) { RecordStandInCall("DoRecentFileItem", item); }
void DoPictureGuideItem(int16_t item) { RecordStandInCall("DoPictureGuideItem", item); }
bool PeriodicSaveDue() { return false; }
