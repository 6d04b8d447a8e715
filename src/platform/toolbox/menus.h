// Menu Manager: menus as relocatable blocks of items, the menu bar and its hierarchical menus, and
// the choice of an item with the mouse or a command key.
//
// A menu handle holds the MenuInfo header with the item count, the title as a length-prefixed
// string, then one record per item: the item text (length-prefixed, possibly empty), and five bytes
// icon number, key equivalent, mark (16 bits, so that it can name any submenu) and style. Item
// numbers count from 1. The enable flags keep bit 0 for the whole menu and bit n for item n (items
// above 31 are always enabled); inserting or deleting an item moves the bits of the items behind it.
// An item whose key equivalent is hMenuCmd (0x1B) opens the hierarchical menu whose id is its mark.
//
// AppendMenu and InsertMenuItem read the classic metacharacters: ';' or a return separates items,
// '^' icon, '!' mark, '<' style, '/' key equivalent, '(' disabled. SetMenuItemText stores the text as
// it stands, so names that may hold such characters are appended as a placeholder and then named.
//
// GetMenu converts the 'MENU' resource in place into this form (the resource handle is the menu; a
// second call gives the same handle, ReleaseResource frees it). A damaged resource (a title or an
// item running past the handle, no end mark) gives nil and ResError mapReadErr.
//
// The menu bar lies in a strip of kMenuBarHeight pixels above the main screen (global v from
// -kMenuBarHeight to 0), as the frame window's menu line does; the screen itself starts at v 0, so
// GetMBarHeight answers 0. Pull-down menus are drawn over the screen and restore what they covered.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

namespace tb {

struct MenuInfo {
  int16_t menuID;
  int16_t menuWidth;
  int16_t menuHeight;
  uint16_t menuForm;  // kMenuForm once the menu is in this layer's form
  Handle menuProc;
  int32_t enableFlags;
  int16_t itemCount;
  // The title (length byte first) and the items follow.
};
using MenuPtr = MenuInfo*;
using MenuHandle = MenuInfo**;

constexpr uint16_t kMenuForm = 0x4D4E;
constexpr int16_t noMark = 0;
constexpr int16_t checkMark = 0x12;
constexpr int16_t hMenuCmd = 0x1B;
constexpr int16_t hierMenu = -1;  // InsertMenu's beforeID for a hierarchical menu

MenuHandle NewMenu(int16_t menuID, ConstStringPtr menuTitle);
// The 'MENU' resource converted in place; nil (ResError set) when missing or damaged.
MenuHandle GetMenu(int16_t resourceID);
void DisposeMenu(MenuHandle menu);
void AppendMenu(MenuHandle menu, ConstStringPtr data);
// Inserts the items of itemString after item afterItem (0: before the first; past the end: last).
void InsertMenuItem(MenuHandle menu, ConstStringPtr itemString, int16_t afterItem);
void DeleteMenuItem(MenuHandle menu, int16_t item);
// Appends (or inserts after afterItem) the names of the resources of a type, sorted; 'FOND' lists
// the font families of the font registry.
void AppendResMenu(MenuHandle menu, ResType theType);
void InsertResMenu(MenuHandle menu, ResType theType, int16_t afterItem);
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

// The C-string forms of the item calls (texts of at most 255 bytes).
void appendmenu(MenuHandle menu, const char* data);
void insertmenuitem(MenuHandle menu, const char* itemString, int16_t afterItem);
void getmenuitemtext(MenuHandle menu, int16_t item, char* itemString);  // 256 bytes
void setmenuitemtext(MenuHandle menu, int16_t item, const char* itemString);

// The menu list. beforeID 0 (or an id not in the bar) appends to the bar, hierMenu (-1) adds a
// hierarchical menu; a menu already in the list is not added again.
void InitMenus();
void InsertMenu(MenuHandle menu, int16_t beforeID);
void DeleteMenu(int16_t menuID);
MenuHandle GetMenuHandle(int16_t menuID);
MenuHandle GetMHandle(int16_t menuID);
void ClearMenuBar();
// Menu lists: a handle of this layer's own form holding the bar and the hierarchical menus.
Handle GetNewMBar(int16_t menuBarID);  // from 'MBAR'; the current list is left as it was
Handle GetMenuBar();
void SetMenuBar(Handle menuList);
void DrawMenuBar();
void InvalMenuBar();
void HiliteMenu(int16_t menuID);  // 0: no title highlighted
void FlashMenuBar(int16_t menuID);  // inverts the title (0: the whole bar); a second call undoes it
int16_t GetMBarHeight();           // 0: the bar lies above the screen

// Choices: (menu id << 16) | item, 0 for none. MenuSelect and MenuKey leave the chosen menu's title
// highlighted. MenuChoice gives the item under the mouse at the last release even when it was
// disabled or opened a submenu (0 outside every menu).
int32_t MenuSelect(Point startPt);
int32_t MenuKey(int16_t ch);
int32_t MenuChoice();
// The menu pops up with item popUpItem at (top, left) (global); with the button up it stays open
// until the next click.
int32_t PopUpMenuSelect(MenuHandle menu, int16_t top, int16_t left, int16_t popUpItem);

// The layer's own controls.
constexpr int16_t kMenuBarHeight = 20;
constexpr int16_t kMenuItemHeight = 18;
constexpr int16_t kMenuSeparatorHeight = 8;
int16_t GetHilitedMenu();
int32_t GetMenuBarDrawCount();
// The bar strip as a 32-bit pixel map (bounds top -kMenuBarHeight .. 0), nil before the first draw.
PixMapHandle GetMenuBarPixMap();
// Global rectangles: a title in the bar, and the pane with item `item` of a menu popped up as
// PopUpMenuSelect places it (false when the menu or item does not exist).
bool GetMenuTitleRect(int16_t menuID, Rect* r);
bool GetPopUpItemRect(MenuHandle menu, int16_t top, int16_t left, int16_t popUpItem, int16_t item, Rect* r);
// The menu PopUpMenuSelect shows now (nil when none is up), and the global pane of one of its items.
MenuHandle GetOpenPopUpMenu();
bool GetOpenPopUpItemRect(int16_t item, Rect* r);
// Empties the menu list (the menus are not disposed) and the state above.
void ResetMenuManager();

}  // namespace tb

namespace emu {

// The emulation's forms of the menu calls the start-up uses.
tb::MenuHandle MGetMenu(int16_t resourceID);
void MInsertMenu(tb::MenuHandle menu, int16_t beforeID);
void MDrawMenuBar();
// Brings the toolbar buttons into line with the menus; this layer has no toolbar, it counts calls.
void SetToolBtnState();
int32_t GetToolBtnStateCount();

}  // namespace emu
