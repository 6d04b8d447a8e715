/*
 * Keeps the menu handles in a table indexed by menu id minus 129 and fills the menu bar from it at
 * start-up. InstallMenuBar allocates the table if needed, inserts the bar menus and then the
 * submenus, and last fills the numbered and recent-file menus, which need their slots filled.
 * Lookups through GetSlotMenu give null while there is no table, so the add-on functions do
 * nothing before installation. Add-on items have to be appended before AttachAddOnMenu is called,
 * because it does not hang an empty menu.
 */
#include "shell/menu_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "base/platform_helpers.h"
#include "base/startup_services.h"
#include "base/string_lists.h"
#include "platform/toolbox/memory.h"
#include "windows/window_startup.h"

namespace {

tb::Handle gMenuTable = nullptr;  // kMenuSlotCount MenuHandles
int16_t gMenuCount = 0;
int16_t gMenuWord = 0;  // cleared by InstallMenuBar, kept for the menu updates
tb::MenuHandle gTextEditMenu = nullptr;
tb::MenuHandle gEditMenu = nullptr;  // menu 130, kept while menu 230 takes its slot
tb::Handle gNumberedTable = nullptr;
int16_t gNumberedCount = 0;

// Dereferences the table handle afresh at each call. The pointer must not be kept across calls
// that can move memory, which is why InstallMenu asks again after loading a menu.
tb::MenuHandle* Slots() {
  return gMenuTable != nullptr ? reinterpret_cast<tb::MenuHandle*>(*gMenuTable) : nullptr;
}

// Reads one list item as "%ld" followed by white space and a name; true for numbers 1..31999.
bool ParseNumberedItem(const char* text, int16_t* number, const char** name) {
  long value = 0;
  int used = 0;
  // %n is not counted in sscanf's result, hence the comparison with 1. "12 Walls" gives value 12
  // and used 2, and the name starts after the blanks.
  if (std::sscanf(text, "%ld%n", &value, &used) != 1 || value < 1 || value >= 32000) return false;
  const char* p = text + used;
  // A blank must follow the number, so "12abc" and a bare "12" are both refused.
  if (*p != ' ' && *p != '\t') return false;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  *number = static_cast<int16_t>(value);
  *name = p;
  return true;
}

}  // namespace

bool AllocMenuTable() {
  // Disposing first keeps a repeated call from leaking the old table, but it also drops the
  // numbered table and the kept Edit menus.
  DisposeMenuTable();
  if (NewHandleClearErr(&gMenuTable, static_cast<int32_t>(sizeof(tb::MenuHandle) * kMenuSlotCount)) != 0) {
    gMenuTable = nullptr;
    return false;
  }
  gMenuCount = kMenuSlotCount;
  return true;
}

void DisposeMenuTable() {
  KillHandle(&gMenuTable);
  KillHandle(&gNumberedTable);
  gMenuCount = 0;
  gNumberedCount = 0;
  gTextEditMenu = nullptr;
  gEditMenu = nullptr;
}

int16_t MenuTableCount() { return gMenuCount; }

tb::MenuHandle GetSlotMenu(int16_t slot) {
  tb::MenuHandle* slots = Slots();
  if (slots == nullptr || slot < 0 || slot >= kMenuSlotCount) return nullptr;
  return slots[slot];
}

// Makes no range check: 145 gives slot 16, while 230 gives 101, which GetSlotMenu answers with
// null.
int16_t MenuSlotOf(int16_t menuId) { return static_cast<int16_t>(menuId - kFirstMenuId); }

tb::MenuHandle GetTextEditMenu() { return gTextEditMenu; }

tb::MenuHandle EditMenuHandle() {
  if (gEditMenu == nullptr) gEditMenu = GetSlotMenu(1);
  return gEditMenu;
}

void SetSlotMenu(int16_t slot, tb::MenuHandle menu) {
  // The Edit menu has to be caught before slot 1 is overwritten, or EditMenuHandle would later
  // take the replacement for it.
  if (slot == 1 && gEditMenu == nullptr) gEditMenu = GetSlotMenu(1);
  if (Slots() != nullptr && slot >= 0 && slot < kMenuSlotCount) Slots()[slot] = menu;
}

void InstallMenu(int16_t slot, int16_t menuId, int16_t beforeId, tb::MenuHandle handle) {
  if (slot < 0 || slot >= kMenuSlotCount || Slots() == nullptr) return;
  tb::MenuHandle menu = handle;
  // A handle passed in wins over the id. With neither, the slot is set to null and nothing is
  // inserted.
  if (menu == nullptr && menuId > 0) menu = emu::MGetMenu(menuId);
  Slots()[slot] = menu;
  if (menu != nullptr) emu::MInsertMenu(menu, beforeId);
}

void InstallMenuBar(tb::MenuHandle specialMenu) {
  gMenuWord = 0;
  if (Slots() == nullptr && !AllocMenuTable()) return;
  gMenuCount = kMenuSlotCount;
  emu::MGetMenu(kEditMenuId);
  // Menu 230 is loaded but not inserted, and its id has no slot in the table, so this variable is
  // where it is kept.
  gTextEditMenu = emu::MGetMenu(kTextEditMenuId);
  constexpr int16_t kBar = 0;
  constexpr int16_t kSub = tb::hierMenu;
  struct Placement {
    int16_t slot, id, before;
  };
  // Each of these is appended, so the row order is the order on the bar: 154 stands third although
  // its slot is 25.
  static constexpr Placement kBarMenus[] = {
      {0, 129, kBar}, {1, 130, kBar}, {25, 154, kBar}, {2, 131, kBar}, {3, 132, kBar},
      {20, 149, kBar}, {10, 139, kBar}, {4, 133, kBar}, {5, 134, kBar}, {26, 155, kBar},
  };
  static constexpr Placement kSubMenus[] = {
      {16, 145, kSub}, {6, 135, kSub}, {7, 136, kSub}, {21, 150, kSub}, {8, 137, kSub}, {9, 138, kSub},
      {17, 146, kSub}, {11, 140, kSub}, {12, 141, kSub}, {18, 147, kSub}, {19, 148, kSub}, {24, 153, kSub},
  };
  for (const Placement& p : kBarMenus) InstallMenu(p.slot, p.id, p.before, nullptr);
  // Appended after the bar menus, so the special menu comes last, in slot 15.
  if (specialMenu != nullptr) InstallMenu(MenuSlotOf(kSpecialMenuId), 0, kBar, specialMenu);
  for (const Placement& p : kSubMenus) InstallMenu(p.slot, p.id, p.before, nullptr);
  BuildNumberedMenu(GetSlotMenu(MenuSlotOf(kHelpMenuId)), true);
  BuildRecentFilesMenu();
  emu::MDrawMenuBar();
}

// Counts the list's items first to size the table, then parses them. Malformed items are skipped,
// so the table can have more zero entries at its end than the one reserved.
void BuildNumberedMenu(tb::MenuHandle menu, bool withNumbers) {
  char text[256];
  int16_t count = 0;
  while (count < 32767 && GetIndStr(text, kNumberedMenuList, static_cast<int16_t>(count + 1))) ++count;
  // An empty list returns before the old table is released, so an earlier table and its count stay
  // in use.
  if (count == 0) return;
  KillHandle(&gNumberedTable);
  gNumberedCount = 0;
  if (NewHandleClearErr(&gNumberedTable, static_cast<int32_t>((count + 1) * sizeof(NumberedMenuEntry))) != 0) {
    gNumberedTable = nullptr;
    return;
  }
  int16_t made = 0;
  for (int16_t i = 1; i <= count; ++i) {
    if (!GetIndStr(text, kNumberedMenuList, i)) continue;
    int16_t number = 0;
    const char* name = nullptr;
    if (!ParseNumberedItem(text, &number, &name)) continue;
    NumberedMenuEntry entry{};
    // Sequence numbers count accepted items: when the second of three is malformed, the third gets
    // 2.
    entry.sequence = static_cast<int16_t>(made + 1);
    entry.number = number;
    // Copies at most 31 characters. The entry starts zeroed, so the name stays terminated.
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    std::memcpy(*gNumberedTable + made * static_cast<int32_t>(sizeof entry), &entry, sizeof entry);
    ++made;
  }
  gNumberedCount = made;
  FillNumberedMenu(menu, gNumberedTable, made, withNumbers);
}

tb::Handle NumberedMenuTable() { return gNumberedTable; }
int16_t CountNumberedMenuEntries() { return gNumberedCount; }

void AppendAddOnMenuItem(const char* itemText) {
  tb::MenuHandle menu = GetSlotMenu(MenuSlotOf(kAddOnMenuId));
  if (menu == nullptr || itemText == nullptr) return;
  // The text comes from an add-on's file: appended as a placeholder and then named, so that menu
  // metacharacters in it make no further items, keys or marks.
  tb::appendmenu(menu, "x");
  tb::Str255 text;
  // The length byte of a Pascal string holds at most 255, so longer texts are cut.
  const size_t n = std::min<size_t>(std::strlen(itemText), 255);
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, itemText, n);
  tb::SetMenuItemText(menu, tb::CountMItems(menu), text);
}

void AttachAddOnMenu() {
  tb::MenuHandle sub = GetSlotMenu(MenuSlotOf(kAddOnMenuId));
  tb::MenuHandle options = GetSlotMenu(MenuSlotOf(kOptionsMenuId));
  if (sub == nullptr || options == nullptr || tb::CountMItems(sub) == 0) return;
  const int16_t count = tb::CountMItems(options);
  for (int16_t i = 1; i <= count; ++i) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(options, i, &cmd);
    tb::GetItemMark(options, i, &mark);
    // An item with hMenuCmd as its command and the submenu's id as its mark is one that opens that
    // submenu. Finding it makes a second call harmless.
    if (cmd == tb::hMenuCmd && mark == kAddOnMenuId) return;
  }
  tb::appendmenu(options, "(-");
  tb::appendmenu(options, "x");
  // With 12 items before, the separator becomes item 13 and the new entry item 14.
  const int16_t item = static_cast<int16_t>(count + 2);
  // The item is named by the submenu's own title.
  tb::Str255 title;
  tb::GetMenuTitle(sub, title);
  tb::SetMenuItemText(options, item, title);
  tb::SetItemCmd(options, item, tb::hMenuCmd);
  tb::SetItemMark(options, item, kAddOnMenuId);
}
