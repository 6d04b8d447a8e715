// The status-line help of menu items and dialog items, which the emulation asks for through the
// application interface: the help text is an item of a string list found from the menu (or help
// list) and the item, where menu items inserted at run time (window lists, recent files, add-on
// commands) share a text of list 10099 by the remap table of list 6001.
#pragma once

#include <cstdint>

constexpr int16_t kMenuRemapList = 6001;
constexpr int16_t kStatusHelpList = 6100;
constexpr int16_t kSharedHelpList = 10099;
constexpr int kMaxMenuRemaps = 10;

// The list and index of the help text of item `item` of menu `menu`.
void MapMenuHelpId(int16_t menu, int16_t item, int16_t* listId, int16_t* index);
// The help text into text (kMenuHelpTextSize bytes, emptied first): type 0 status texts (list
// 6100), 1 menu items (id: the menu), 2 dialog items (id: a help list, or a 'CTMN' resource of
// (menu, item) pairs from 5000 on); any other type leaves it empty.
void MenuHelpStrCallBack(int16_t helpType, int16_t id, int16_t index, char* text);

// The remap table as read from list 6001 (read on the first request and kept).
struct MenuRemap {
  int32_t menu;  // a menu id, or minus one
  int32_t item;
  int32_t value;
};
int GetMenuRemapCount();
const MenuRemap* GetMenuRemaps();
// Forgets the table, so that the next request reads list 6001 again.
void ResetMenuRemaps();
