// Menu Manager: menus as relocatable blocks of items, and the menu list of the menu bar.
//
// A menu handle holds the MenuInfo header with the item count, the title as a length-prefixed
// string, then one record per item: the item text (length-prefixed, possibly empty), and four bytes
// icon number, key equivalent, mark character and style. Item numbers count from 1. The enable flags keep bit 0 for the
// whole menu and bit n for item n (items above 31 are always enabled); inserting or deleting an item
// moves the bits of the items behind it.
//
// AppendMenu and InsertMenuItem read the classic metacharacters: ';' or a return separates items,
// '^' icon, '!' mark, '<' style, '/' key equivalent, '(' disabled. SetMenuItemText stores the text as
// it stands, so names that may hold such characters are appended as a placeholder and then named.
// Drawing and tracking come with the menu bar of the screen; DrawMenuBar and HiliteMenu only keep
// their state.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

namespace tb {

struct MenuInfo {
  int16_t menuID;
  int16_t menuWidth;
  int16_t menuHeight;
  Handle menuProc;
  int32_t enableFlags;
  int16_t itemCount;
  // The title (length byte first) and the items follow.
};
using MenuPtr = MenuInfo*;
using MenuHandle = MenuInfo**;

constexpr int16_t noMark = 0;
constexpr int16_t checkMark = 0x12;

MenuHandle NewMenu(int16_t menuID, ConstStringPtr menuTitle);
void DisposeMenu(MenuHandle menu);
void AppendMenu(MenuHandle menu, ConstStringPtr data);
// Inserts the items of itemString after item afterItem (0: before the first; past the end: last).
void InsertMenuItem(MenuHandle menu, ConstStringPtr itemString, int16_t afterItem);
void DeleteMenuItem(MenuHandle menu, int16_t item);
int16_t CountMItems(MenuHandle menu);
int16_t CountMenuItems(MenuHandle menu);
void GetMenuItemText(MenuHandle menu, int16_t item, StringPtr itemString);  // 256 bytes
void SetMenuItemText(MenuHandle menu, int16_t item, ConstStringPtr itemString);
void GetMenuTitle(MenuHandle menu, StringPtr title);
void CheckItem(MenuHandle menu, int16_t item, Boolean checked);
void SetItemMark(MenuHandle menu, int16_t item, int16_t markChar);
void GetItemMark(MenuHandle menu, int16_t item, int16_t* markChar);
void SetItemCmd(MenuHandle menu, int16_t item, int16_t cmdChar);
void GetItemCmd(MenuHandle menu, int16_t item, int16_t* cmdChar);
void SetItemIcon(MenuHandle menu, int16_t item, int16_t iconIndex);
void GetItemIcon(MenuHandle menu, int16_t item, int16_t* iconIndex);
void SetItemStyle(MenuHandle menu, int16_t item, int16_t chStyle);
void GetItemStyle(MenuHandle menu, int16_t item, int16_t* chStyle);
void EnableItem(MenuHandle menu, int16_t item);  // item 0: the whole menu
void DisableItem(MenuHandle menu, int16_t item);
bool IsMenuItemEnabled(MenuHandle menu, int16_t item);

// The menu list of the menu bar. beforeID 0 appends; a menu already in the list is not added again.
void InsertMenu(MenuHandle menu, int16_t beforeID);
void DeleteMenu(int16_t menuID);
MenuHandle GetMenuHandle(int16_t menuID);
MenuHandle GetMHandle(int16_t menuID);
void ClearMenuBar();
void DrawMenuBar();
void HiliteMenu(int16_t menuID);

// The layer's own controls: the highlighted menu (0 none) and the number of menu bar draws.
int16_t GetHilitedMenu();
int32_t GetMenuBarDrawCount();
// Empties the menu list (the menus are not disposed) and the state above.
void ResetMenuManager();

}  // namespace tb
