// The Window menu: a table of entries, one per listed window or view, from which the Window menu
// (id 134) and its hierarchical submenus are built; and the titles windows take from their documents.
#pragma once

#include <cstdint>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kWindowMenuId = 134;

// One entry of the table.
struct WinMenuEntry {
  tb::WindowPtr window = nullptr;  // nil: free template slot, or a plan view whose window is closed
  int16_t kind = 0;
  int16_t group = 0;           // 0, 20 (belongs to the plan window) or 50 (to a library part window)
  int16_t textIndex = 0;       // item of list 501 used when the entry has no name
  int16_t groupTextIndex = 0;  // item of list 501 that titles the entry's submenu (0: textIndex)
  int16_t menuId = kWindowMenuId;
  int16_t item = 0;        // item in menuId; 0 when not shown
  int16_t parentItem = 0;  // submenu entries: the Window menu item that carries the submenu
  int16_t suffix = 0;      // number shown after the name
  int32_t ref = 0;         // section windows: their marker's unique id
  tb::WindowPtr owner = nullptr;
  tb::MenuHandle submenu = nullptr;
  char name[32] = {};
};

// Builds the initial table of template slots (again, forgetting every entry, when called again).
void InitWinMenu();
void DisposeWinMenu();  // tests and quit: the table and its submenus go
int32_t CountWinMenuEntries();
const WinMenuEntry* GetWinMenuEntry(int32_t index);  // nil outside 0..count-1

void RegisterWinInMenu(tb::WindowPtr window, int16_t kind, int16_t suffix, int32_t ref, tb::WindowPtr owner,
                       const char* name);
void UnregisterWin(tb::WindowPtr window, tb::WindowPtr owner, int16_t kind, int32_t ref, bool keepSlot,
                   bool updateMenus);
void RebuildWinMenu();
// The marks of the current window's item (check mark, its submenu's item underlined) and of the
// others (none when visible, the closed-window mark when closed or hidden).
void MarkWinMenu(tb::WindowPtr current);
// The mark of one window's item from its visibility.
void SetWinMenuMark(tb::WindowPtr window);
void EnableWinMenuKind(int16_t kind, tb::WindowPtr owner, bool enable);
void EnableWinMenuItem(tb::WindowPtr window, bool enable);
void SetWinMenuName(tb::WindowPtr window, const char* name);
// The entry behind a chosen item: false when none.
bool FindWinMenuEntry(int16_t menuId, int16_t item, tb::WindowPtr* window, int16_t* kind, int32_t* ref,
                      tb::WindowPtr* owner);
bool IsWinMenuId(int16_t menuId);
// The name of the window's entry (the last matching one); empty when none. 32 bytes.
void GetKindWinName(tb::WindowPtr window, char* out);
// The item of the Window menu shown underlined (0 none).
int16_t WinMenuUnderlinedItem();

// The window title of a kind: base name, the kind's suffix text, then the number when above 0.
void MakeWinTitle(int16_t kind, int16_t number, const char* baseName, char* out, int32_t room);

// The Window menu's choice: the chosen window made current and brought to the front.
void ChooseWinMenuItem(int16_t menuId, int16_t item);
