#include "platform/toolbox/menus.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"

namespace tb {

namespace {

constexpr int32_t kHeader = sizeof(MenuInfo);
constexpr int32_t kItemTail = 4;  // icon, key equivalent, mark, style

std::vector<MenuHandle> gMenuList;
int16_t gHilited = 0;
int32_t gBarDraws = 0;

unsigned char* Bytes(MenuHandle menu) { return reinterpret_cast<unsigned char*>(*menu); }

// Offset of the item's record (item 1 .. count), or of the end of the list for count + 1; -1 for
// any other item. The walk stops at the block's end, so a damaged block cannot run it past.
int32_t ItemOffset(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 1 || item > (*menu)->itemCount + 1) return -1;
  const int32_t size = GetHandleSize(reinterpret_cast<Handle>(menu));
  const unsigned char* p = Bytes(menu);
  if (size <= kHeader) return -1;
  int32_t off = kHeader + 1 + p[kHeader];  // past the title
  for (int16_t i = 1; i < item; ++i) {
    if (off >= size) return -1;
    off += 1 + p[off] + kItemTail;
  }
  return off <= size ? off : -1;
}

bool ItemExists(MenuHandle menu, int16_t item, int32_t* off) {
  *off = ItemOffset(menu, item);
  return *off >= 0 && item <= (*menu)->itemCount;
}

// Moves the enable bits of the items after pos one place up (insert) or down (delete).
void ShiftEnableFlags(MenuHandle menu, int16_t pos, bool insert) {
  uint32_t flags = static_cast<uint32_t>((*menu)->enableFlags);
  if (pos >= 31) return;
  const uint32_t keep = (pos + 1 >= 32) ? 0xFFFFFFFFu : ((1u << (pos + 1)) - 1);  // bits 0 .. pos
  uint32_t above = flags & ~keep;
  if (insert) {
    above = (above << 1) | (1u << (pos + 1));  // the new item (pos + 1) enabled
  } else {
    above = (above >> 1) & ~keep;
    above |= 0x80000000u;  // items moving in from beyond 31 were enabled
  }
  (*menu)->enableFlags = static_cast<int32_t>((flags & keep) | above);
}

// One item parsed from metacharacter text.
struct ParsedItem {
  std::vector<unsigned char> text;
  unsigned char icon = 0, cmd = 0, mark = 0, style = 0;
  bool disabled = false;
};

std::vector<ParsedItem> ParseItems(ConstStringPtr data) {
  std::vector<ParsedItem> items;
  if (data == nullptr) return items;
  ParsedItem cur;
  const int n = data[0];
  for (int i = 1; i <= n; ++i) {
    const unsigned char c = data[i];
    auto next = [&](unsigned char* out) {
      if (i < n) *out = data[++i];
    };
    switch (c) {
      case ';':
      case '\r':
        items.push_back(cur);
        cur = ParsedItem{};
        break;
      case '^': next(&cur.icon); if (cur.icon >= '0') cur.icon = static_cast<unsigned char>(cur.icon - '0'); break;
      case '!': next(&cur.mark); break;
      case '/': next(&cur.cmd); break;
      case '(': cur.disabled = true; break;
      case '<': {
        unsigned char s = 0;
        next(&s);
        const char* styles = "BIUOS";
        const char* hit = std::strchr(styles, s);
        if (s != 0 && hit != nullptr) cur.style = static_cast<unsigned char>(cur.style | (1 << (hit - styles)));
        break;
      }
      default:
        if (cur.text.size() < 255) cur.text.push_back(c);
        break;
    }
  }
  items.push_back(cur);
  return items;
}

// Inserts one item record at byte offset off; false when the block cannot grow.
bool InsertItemBytes(MenuHandle menu, int32_t off, const ParsedItem& item) {
  if ((*menu)->itemCount == INT16_MAX) return false;
  const Handle h = reinterpret_cast<Handle>(menu);
  const int32_t size = GetHandleSize(h);
  const int32_t len = 1 + static_cast<int32_t>(item.text.size()) + kItemTail;
  SetHandleSize(h, size + len);
  if (MemError() != noErr) return false;
  unsigned char* p = Bytes(menu);
  std::memmove(p + off + len, p + off, static_cast<size_t>(size - off));
  p[off] = static_cast<unsigned char>(item.text.size());
  if (!item.text.empty()) std::memcpy(p + off + 1, item.text.data(), item.text.size());
  unsigned char* tail = p + off + 1 + item.text.size();
  tail[0] = item.icon;
  tail[1] = item.cmd;
  tail[2] = item.mark;
  tail[3] = item.style;
  ++(*menu)->itemCount;
  return true;
}

void InsertParsed(MenuHandle menu, ConstStringPtr data, int16_t afterItem) {
  const int16_t count = CountMItems(menu);
  int16_t pos = std::clamp<int16_t>(afterItem, 0, count);
  for (const ParsedItem& item : ParseItems(data)) {
    const int32_t off = ItemOffset(menu, static_cast<int16_t>(pos + 1));
    if (off < 0 || !InsertItemBytes(menu, off, item)) return;
    ShiftEnableFlags(menu, pos, true);
    ++pos;
    if (item.disabled) DisableItem(menu, pos);
  }
}

unsigned char* ItemTail(MenuHandle menu, int16_t item) {
  int32_t off;
  if (!ItemExists(menu, item, &off)) return nullptr;
  unsigned char* p = Bytes(menu);
  return p + off + 1 + p[off];
}

}  // namespace

MenuHandle NewMenu(int16_t menuID, ConstStringPtr menuTitle) {
  const int titleLen = menuTitle != nullptr ? menuTitle[0] : 0;
  Handle h = NewHandleClear(kHeader + 1 + titleLen);
  if (h == nullptr) return nullptr;
  MenuHandle menu = reinterpret_cast<MenuHandle>(h);
  (*menu)->menuID = menuID;
  (*menu)->enableFlags = -1;
  unsigned char* p = Bytes(menu);
  p[kHeader] = static_cast<unsigned char>(titleLen);
  if (titleLen > 0) std::memcpy(p + kHeader + 1, menuTitle + 1, static_cast<size_t>(titleLen));
  return menu;
}

void DisposeMenu(MenuHandle menu) {
  if (menu == nullptr) return;
  gMenuList.erase(std::remove(gMenuList.begin(), gMenuList.end(), menu), gMenuList.end());
  DisposeHandle(reinterpret_cast<Handle>(menu));
}

void AppendMenu(MenuHandle menu, ConstStringPtr data) {
  if (menu == nullptr) return;
  InsertParsed(menu, data, CountMItems(menu));
}

void InsertMenuItem(MenuHandle menu, ConstStringPtr itemString, int16_t afterItem) {
  if (menu == nullptr) return;
  InsertParsed(menu, itemString, afterItem);
}

void DeleteMenuItem(MenuHandle menu, int16_t item) {
  int32_t off;
  if (!ItemExists(menu, item, &off)) return;
  const Handle h = reinterpret_cast<Handle>(menu);
  const int32_t size = GetHandleSize(h);
  unsigned char* p = Bytes(menu);
  const int32_t len = 1 + p[off] + kItemTail;
  std::memmove(p + off, p + off + len, static_cast<size_t>(size - off - len));
  SetHandleSize(h, size - len);
  --(*menu)->itemCount;
  ShiftEnableFlags(menu, static_cast<int16_t>(item - 1), false);
}

int16_t CountMItems(MenuHandle menu) {
  if (menu == nullptr || *menu == nullptr) return 0;
  return (*menu)->itemCount;
}

int16_t CountMenuItems(MenuHandle menu) { return CountMItems(menu); }

void GetMenuItemText(MenuHandle menu, int16_t item, StringPtr itemString) {
  if (itemString == nullptr) return;
  itemString[0] = 0;
  int32_t off;
  if (!ItemExists(menu, item, &off)) return;
  const unsigned char* p = Bytes(menu);
  std::memcpy(itemString, p + off, static_cast<size_t>(p[off]) + 1);
}

void SetMenuItemText(MenuHandle menu, int16_t item, ConstStringPtr itemString) {
  int32_t off;
  if (!ItemExists(menu, item, &off)) return;
  const Handle h = reinterpret_cast<Handle>(menu);
  const int32_t size = GetHandleSize(h);
  const int oldLen = Bytes(menu)[off];
  const int newLen = itemString != nullptr ? itemString[0] : 0;
  const int32_t delta = newLen - oldLen;
  if (delta > 0) {
    SetHandleSize(h, size + delta);
    if (MemError() != noErr) return;
  }
  unsigned char* p = Bytes(menu);
  const int32_t restFrom = off + 1 + oldLen;
  std::memmove(p + restFrom + delta, p + restFrom, static_cast<size_t>(size - restFrom));
  p[off] = static_cast<unsigned char>(newLen);
  if (newLen > 0) std::memcpy(p + off + 1, itemString + 1, static_cast<size_t>(newLen));
  if (delta < 0) SetHandleSize(h, size + delta);
}

void GetMenuTitle(MenuHandle menu, StringPtr title) {
  if (title == nullptr) return;
  title[0] = 0;
  if (menu == nullptr || *menu == nullptr) return;
  const unsigned char* p = Bytes(menu);
  std::memcpy(title, p + kHeader, static_cast<size_t>(p[kHeader]) + 1);
}

void CheckItem(MenuHandle menu, int16_t item, Boolean checked) {
  SetItemMark(menu, item, checked ? checkMark : noMark);
}

void SetItemMark(MenuHandle menu, int16_t item, int16_t markChar) {
  if (unsigned char* t = ItemTail(menu, item)) t[2] = static_cast<unsigned char>(markChar);
}

void GetItemMark(MenuHandle menu, int16_t item, int16_t* markChar) {
  const unsigned char* t = ItemTail(menu, item);
  if (markChar != nullptr) *markChar = t != nullptr ? t[2] : noMark;
}

void SetItemCmd(MenuHandle menu, int16_t item, int16_t cmdChar) {
  if (unsigned char* t = ItemTail(menu, item)) t[1] = static_cast<unsigned char>(cmdChar);
}

void GetItemCmd(MenuHandle menu, int16_t item, int16_t* cmdChar) {
  const unsigned char* t = ItemTail(menu, item);
  if (cmdChar != nullptr) *cmdChar = t != nullptr ? t[1] : 0;
}

void SetItemIcon(MenuHandle menu, int16_t item, int16_t iconIndex) {
  if (unsigned char* t = ItemTail(menu, item)) t[0] = static_cast<unsigned char>(iconIndex);
}

void GetItemIcon(MenuHandle menu, int16_t item, int16_t* iconIndex) {
  const unsigned char* t = ItemTail(menu, item);
  if (iconIndex != nullptr) *iconIndex = t != nullptr ? t[0] : 0;
}

void SetItemStyle(MenuHandle menu, int16_t item, int16_t chStyle) {
  if (unsigned char* t = ItemTail(menu, item)) t[3] = static_cast<unsigned char>(chStyle);
}

void GetItemStyle(MenuHandle menu, int16_t item, int16_t* chStyle) {
  const unsigned char* t = ItemTail(menu, item);
  if (chStyle != nullptr) *chStyle = t != nullptr ? t[3] : 0;
}

void EnableItem(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 0 || item > 31) return;
  (*menu)->enableFlags = static_cast<int32_t>(static_cast<uint32_t>((*menu)->enableFlags) | (1u << item));
}

void DisableItem(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 0 || item > 31) return;
  (*menu)->enableFlags = static_cast<int32_t>(static_cast<uint32_t>((*menu)->enableFlags) & ~(1u << item));
}

bool IsMenuItemEnabled(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 0) return false;
  const uint32_t flags = static_cast<uint32_t>((*menu)->enableFlags);
  if ((flags & 1u) == 0) return false;
  return item > 31 || (flags & (1u << item)) != 0;
}

void InsertMenu(MenuHandle menu, int16_t beforeID) {
  if (menu == nullptr || std::find(gMenuList.begin(), gMenuList.end(), menu) != gMenuList.end()) return;
  auto at = gMenuList.end();
  if (beforeID != 0) {
    at = std::find_if(gMenuList.begin(), gMenuList.end(),
                      [&](MenuHandle m) { return (*m)->menuID == beforeID; });
  }
  gMenuList.insert(at, menu);
}

void DeleteMenu(int16_t menuID) {
  gMenuList.erase(std::remove_if(gMenuList.begin(), gMenuList.end(),
                                 [&](MenuHandle m) { return (*m)->menuID == menuID; }),
                  gMenuList.end());
  if (gHilited == menuID) gHilited = 0;
}

MenuHandle GetMenuHandle(int16_t menuID) {
  for (MenuHandle m : gMenuList) {
    if ((*m)->menuID == menuID) return m;
  }
  return nullptr;
}

MenuHandle GetMHandle(int16_t menuID) { return GetMenuHandle(menuID); }

void ClearMenuBar() {
  gMenuList.clear();
  gHilited = 0;
}

void DrawMenuBar() { ++gBarDraws; }

void HiliteMenu(int16_t menuID) { gHilited = menuID; }

int16_t GetHilitedMenu() { return gHilited; }
int32_t GetMenuBarDrawCount() { return gBarDraws; }

void ResetMenuManager() {
  gMenuList.clear();
  gHilited = 0;
  gBarDraws = 0;
}

}  // namespace tb
