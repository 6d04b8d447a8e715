// The handlers of the menus' commands. The commands are not built yet: each handler records its
// call with the item (base/standin_calls.h) and does nothing else.
#pragma once

#include <cstdint>

void DoFileMenu(int16_t item);
void DoEditMenu(int16_t item, bool fromKey);
void DoOptionsMenu(int16_t item);
void Do3DMenu(int16_t item);
void DoViewMenu(int16_t item);
void DoWindowListMenu(int16_t menuId, int16_t item);
void DoPaletteMenu(int16_t item);
void DoElemDataMenu(int16_t item);
void DoPreferencesMenu(int16_t item);
void DoStoryMenu(int16_t item);
void DoSharedProjectMenu(int16_t item);
void DoLayerCombMenu(int16_t item);
void DoRenderingMenu(int16_t item);
void DoSpecialMenu(int16_t item);
void RunMenuAddOn(int16_t item);
void DoPolyEditMenu(int16_t item);
void DoElemFitMenu(int16_t item);
void DoLineTransformMenu(int16_t item);
void DoCalcMenu(int16_t item);
void DoSaveSpecialMenu(int16_t item);
void DoMembersMenu(int16_t item);
void DoArrangeMenu(int16_t item);
void DoHelpMenu(int16_t item);
void TextWinMenuCmd(int16_t item);
void DoRecentFileItem(int16_t item);
void DoPictureGuideItem(int16_t item);
// The periodic save's timer: true when it saved in this pass (input queued meanwhile is dropped).
bool PeriodicSaveDue();
