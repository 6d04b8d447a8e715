// What the Menu Manager's modules share: the menu lists and the items read out of a menu block.
// Used by the Menu Manager modules only.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/menus.h"

namespace tb::menu {

struct ItemInfo {
  std::string text;
  int16_t icon = 0;
  int16_t cmd = 0;
  int16_t mark = 0;
  int16_t style = 0;
  bool enabled = false;
  bool separator = false;  // a text of one '-' draws as a line and is never chosen
  int16_t submenu = 0;     // the hierarchical menu's id when cmd is hMenuCmd
};

const std::vector<MenuHandle>& BarMenus();
// A menu of the bar or the hierarchical list by id.
MenuHandle FindMenu(int16_t menuID);
bool GetItem(MenuHandle menu, int16_t item, ItemInfo* out);
std::string TitleOf(MenuHandle menu);
// The bar menu whose items lead (through submenus) to menuID, or 0.
int16_t TopMenuOf(int16_t menuID);

// The bar strip's drawing (menu_bar.cpp).
void RedrawBar();
void ForgetBar();

}  // namespace tb::menu
