// The program's menu bar: the table of menu handles by slot (menu id - 129), the installation of the
// menus at start-up in their fixed order, the numbered menu built from a string list, and the
// add-on commands' menu.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/types.h"

constexpr int16_t kMenuSlotCount = 28;
constexpr int16_t kFirstMenuId = 129;
constexpr int16_t kFileMenuId = 129;
constexpr int16_t kEditMenuId = 130;
constexpr int16_t kOptionsMenuId = 131;
constexpr int16_t kSpecialMenuId = 144;
constexpr int16_t kAddOnMenuId = 145;
constexpr int16_t kHelpMenuId = 155;
constexpr int16_t kTextEditMenuId = 230;
constexpr int16_t kNumberedMenuList = 305;

// The menu table: kMenuSlotCount handles, nil where a slot holds no menu. AllocMenuTable makes it
// empty (false when memory is short); DisposeMenuTable forgets it (the menus stay the Menu Manager's).
bool AllocMenuTable();
void DisposeMenuTable();
int16_t MenuTableCount();
tb::MenuHandle GetSlotMenu(int16_t slot);
int16_t MenuSlotOf(int16_t menuId);  // menu id - 129
// Menu 230, kept aside for text windows.
tb::MenuHandle GetTextEditMenu();
// Menu 130 (kept aside while menu 230 sits in its slot), and a slot's handle set directly.
tb::MenuHandle EditMenuHandle();
void SetSlotMenu(int16_t slot, tb::MenuHandle menu);

// Stores handle (or, without one, menu menuId of the resources for a positive id; else none) in the
// slot and inserts a stored menu before beforeId (0 appends to the bar, -1 makes it hierarchical).
// Slots outside 0..27 are ignored.
void InstallMenu(int16_t slot, int16_t menuId, int16_t beforeId, tb::MenuHandle handle);
// The whole bar in its fixed order; the special menu only when one is handed in.
void InstallMenuBar(tb::MenuHandle specialMenu);

// An entry of the numbered menu table: a sequence number from 1, the item's number and its name at
// byte 12.
struct NumberedMenuEntry {
  int16_t sequence;
  int16_t number;
  uint8_t reserved[8];
  char name[32];
};
static_assert(sizeof(NumberedMenuEntry) == 44 && offsetof(NumberedMenuEntry, name) == 12);

// Reads list 305 into the numbered menu table ("number name" items; numbers 1..31999 with a name)
// and fills the menu from it.
void BuildNumberedMenu(tb::MenuHandle menu, bool withNumbers);
// The table (count + 1 entries, the last zero) and its entry count; nil before it was built.
tb::Handle NumberedMenuTable();
int16_t CountNumberedMenuEntries();

// Appends an add-on command to the add-on commands' menu (nothing when it is missing).
void AppendAddOnMenuItem(const char* itemText);
// Hangs the add-on commands' menu under a last item of the Options menu (after a separator), once
// the add-on menu has items; nothing when it has none or is hung there already.
void AttachAddOnMenu();
