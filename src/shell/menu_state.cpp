#include "shell/menu_state.h"

#include <cstring>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/resources.h"
#include "shell/command_state.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/menu_dispatch.h"
#include "tools/loop_tools.h"
#include "windows/loop_windows.h"

namespace {

constexpr size_t kMaxItemText = 255;
int16_t gQuitItem = 23;
StoryNameProc gStoryName = nullptr;

int16_t SlotOf(int16_t menuId) { return static_cast<int16_t>(menuId - kFirstMenuId); }
tb::MenuHandle MenuOf(int16_t menuId) {
  if (menuId == kTextEditMenuId) return GetSlotMenu(1);
  const int16_t slot = SlotOf(menuId);
  return slot >= 0 && slot < kMenuSlotCount ? GetSlotMenu(slot) : nullptr;
}
void Enable(int16_t menuId, std::initializer_list<int16_t> items, bool on = true) {
  for (int16_t item : items) SetMenuItemEnabled(item, SlotOf(menuId == kTextEditMenuId ? 130 : menuId), on);
}
void EnableAll(int16_t menuId, bool on) { SetMenuItemsEnabled(SlotOf(menuId), 0xFFFFFFFFu, on); }

std::string ListText(int16_t list, int16_t index) {
  char buf[256];
  buf[0] = '\0';
  tb::getindstring(buf, list, index);
  return buf;
}

void Bounded(std::string& s) {
  if (s.size() > kMaxItemText) s.resize(kMaxItemText);
}

void SetItemText(int16_t menuId, int16_t item, const std::string& text) {
  tb::MenuHandle m = MenuOf(menuId);
  if (m != nullptr && item <= tb::CountMItems(m)) tb::setmenuitemtext(m, item, text.c_str());
}

void NoDocumentSet(int16_t frontKind, int16_t rawKind) {
  SetAllMenusEnabled(false);
  if (LoopWin().infoBoxEditing || rawKind == 2) {
    Enable(130, {0, 5, 6, 7});
    return;
  }
  if (frontKind == 0 || rawKind == 0) {
    Enable(129, {0, 1, 2, 10, 11, 12, gQuitItem});
    Enable(136, {0, 1, 2, 3, 4, 5});
    Enable(139, {0, 1});
    tb::MenuHandle window = MenuOf(134);
    if (window != nullptr && tb::CountMItems(window) > 2) {
      EnableAll(134, true);
      Enable(134, {1, 2}, false);
    }
  }
}

void InputSet() {
  SetAllMenusEnabled(false);
  if (LoopFrontClass() == 2) return;
  if (LoopTools().inputMode == 3) {
    Enable(130, {0, 5, 6, 7, 8});
    Enable(131, {0, 19, 22});
  }
  Enable(131, {0, 1, 4, 5, 9, 10, 11, 12, 13, 14});
  EnableAll(137, true);
  EnableAll(141, true);
  Enable(133, {0, 1, 2, 6, 7, 8, 9, 10, 11, 15});
  Enable(134, {0, 1});
  Enable(135, {0, 1, 3, 4, 5});
  const int16_t kind = LoopFrontKind();
  if (kind == 20 || kind == 22) Enable(135, {2, 6, 7});
}

void PlanTypeUpdater() {
  const MainLoopState& loop = LoopState();
  if (loop.firstPointInput || loop.furtherPointInput || LoopTools().inputMode == 3) {
    InputSet();
    return;
  }
  SetAllMenusEnabled(true);
  SetItemText(130, 1, BuildUndoItemText(0, 0, false, 1));
  Enable(130, {1, 2}, false);
  Enable(133, {4}, false);
}

void OtherClassUpdater(int16_t cls) {
  SetAllMenusEnabled(false);
  Enable(129, {0, 4, 10, 11, 12, gQuitItem});
  Enable(136, {0, 1, 2, 3, 4, 5});
  Enable(133, {0, 1});
  if (cls == 3) {
    Enable(129, {1, 2, 6, 7, 20, 21});
    Enable(130, {0, 5, 6, 7, 8, 9});
    SetItemText(kTextEditMenuId, 1, BuildUndoItemText(0, 0, false, 1));
    SetItemText(kTextEditMenuId, 2, "-");
    Enable(kTextEditMenuId, {11, 13, 14, 16, 17, 19});
  } else if (cls == 2 || cls == 4) {
    Enable(129, {1, 2, 7, 20, 21});
    Enable(130, {0, 9});
    Enable(133, {2, 6, 7, 8, 9, 10, 11, 12});
  }
  if (cls != 5) {
    EnableAll(134, true);
    Enable(134, {1, 2}, false);
  }
}

void CommonPass(uint32_t maskBefore) {
  EnableAll(155, true);
  Enable(149, {7, 8});
  if (GetSlotMenu(1) == MenuOf(130) && MenuOf(130) != nullptr && (*MenuOf(130))->menuID == 130) {
    bool disabled = false;
    SetItemText(130, 3, BuildRepeatItemText(&disabled));
    if (disabled) Enable(130, {3}, false);
  }
  LoopState().dispatchedFlag = 0;
  if (GetMenuEnableMask() != maskBefore) DrawMenuBarPlain();
}

}  // namespace

int16_t QuitItem() { return gQuitItem; }
void SetStoryNameProc(StoryNameProc proc) { gStoryName = proc; }

void SetMenuItemEnabled(int16_t item, int16_t slot, bool on) {
  if (slot < 0 || slot >= kMenuSlotCount) return;
  tb::MenuHandle m = GetSlotMenu(slot);
  if (m == nullptr) return;
  if (on) tb::EnableItem(m, item);
  else tb::DisableItem(m, item);
}

void SetMenuItemsEnabled(int16_t slot, uint32_t mask, bool on) {
  if (slot < 0 || slot >= kMenuSlotCount) return;
  tb::MenuHandle m = GetSlotMenu(slot);
  if (m == nullptr) return;
  // The Special menu keeps its items unless palette 1329 is open.
  if (!on && slot == SlotOf(kSpecialMenuId) && !LoopWin().palette1329Open) return;
  int16_t count = tb::CountMItems(m);
  if (count > 31) count = 31;
  for (int16_t item = count; item >= 0; --item) {
    if ((mask >> item) & 1u) SetMenuItemEnabled(item, slot, on);
  }
}

void SetAllMenusEnabled(bool on) {
  for (int16_t slot = 0; slot < kMenuSlotCount; ++slot) {
    if (GetSlotMenu(slot) != nullptr) SetMenuItemsEnabled(slot, 0xFFFFFFFFu, on);
  }
}

uint32_t GetMenuEnableMask() {
  uint32_t mask = 0;
  for (int16_t slot = 0; slot < kMenuSlotCount && slot < 32; ++slot) {
    tb::MenuHandle m = GetSlotMenu(slot);
    if (m != nullptr && tb::IsMenuItemEnabled(m, 0)) mask |= 1u << slot;
  }
  return mask;
}

void DrawMenuBarPlain() { emu::MDrawMenuBar(); }

void MarkMenuItem(int16_t menuId, int16_t item, bool on) {
  tb::MenuHandle m = MenuOf(menuId);
  if (m == nullptr) return;
  tb::SetItemMark(m, item, on ? 18 : 0);
}

void SetModifierItemTexts(bool option, bool shift) {
  SetItemText(129, 1, ListText(304, option ? 2 : 1));
  SetItemText(139, 3, ListText(304, option ? 15 : 14));
  if (option) OptionVariant() = 1;
  if (shift) ShiftVariant() = 1;
}

void SwapEditMenu() {
  const bool text = LoopFrontClass() == 3;
  tb::MenuHandle want = text ? GetTextEditMenu() : tb::GetMenuHandle(130);
  if (!text) {
    // Menu 130 is out of the bar while 230 sits in the slot; its handle is kept by the menu table.
    want = EditMenuHandle();
  }
  tb::MenuHandle have = GetSlotMenu(1);
  if (want == nullptr || have == want) return;
  if (have != nullptr) tb::DeleteMenu((*have)->menuID);
  SetSlotMenu(1, want);
  tb::InsertMenu(want, 154);
  UpdToolMenuItems();
  tb::DrawMenuBar();
}

std::string BuildUndoItemText(int16_t cmdId, int16_t storyKey, bool multi, int16_t which) {
  std::string text;
  if (which > 0) text = ListText(850, which) + " ";
  if (cmdId <= 0) {
    if (text.empty()) text = " ";
    Bounded(text);
    return text;
  }
  if (cmdId > 1000) text += ListText(854, static_cast<int16_t>(cmdId - 1000));
  else if (cmdId > 900) text += ListText(853, static_cast<int16_t>(cmdId - 900));
  else if (cmdId > 500) text += ListText(851, static_cast<int16_t>(cmdId - 500));
  else if (cmdId > 400) text += ListText(852, static_cast<int16_t>(cmdId - 400));
  else text += ListText(850, cmdId);
  const int16_t kind = LoopFrontKind();
  if (kind == 20 || kind == 22) {
    text += multi ? " /+ " : " / ";
    char name[256] = {0};
    if (gStoryName != nullptr && gStoryName(storyKey, name)) text += name;
    else text += "***";
  }
  if (text.empty()) text = " ";
  Bounded(text);
  return text;
}

std::string BuildRepeatItemText(bool* disabled) {
  std::string text = ListText(855, 1);
  bool off = true;
  const int16_t menuId = LastCmdMenu();
  const int16_t item = LastCmdItem();
  tb::MenuHandle m = IsRepeatableCmd(menuId, item) ? tb::GetMenuHandle(menuId) : nullptr;
  if (m != nullptr) {
    char itemText[256];
    tb::getmenuitemtext(m, item, itemText);
    text = ListText(855, 2) + itemText;
    off = !tb::IsMenuItemEnabled(m, 0) || !tb::IsMenuItemEnabled(m, item);
  }
  if (disabled != nullptr) *disabled = off;
  Bounded(text);
  return text;
}

void UpdMenusForWindow(bool reduced) {
  tb::MenuHandle file = GetSlotMenu(0);
  gQuitItem = file != nullptr ? tb::CountMItems(file) : 23;
  const uint32_t maskBefore = GetMenuEnableMask();
  const int16_t frontKind = LoopFrontKind();
  const int16_t rawKind = LoopCurWin() == nullptr ? 0 : (frontKind == 1 || frontKind == 2 ? frontKind : 3);
  SwapEditMenu();
  if (frontKind == 0 || LoopWin().infoBoxEditing || reduced || rawKind <= 2) {
    NoDocumentSet(frontKind, rawKind);
  } else {
    const int16_t cls = LoopFrontClass();
    if (cls == 1) PlanTypeUpdater();
    else OtherClassUpdater(cls);
  }
  CommonPass(maskBefore);
  emu::SetToolBtnState();
}
