/*
 * Keeps each menu as one relocatable block and holds two lists, bar and hierarchical, that decide
 * which menus take part in lookups and command keys. A block starts out empty from NewMenu or
 * comes from a 'MENU' resource that GetMenu rewrites into the same form; the item calls then walk
 * from the title to a record and edit its bytes in place. Metacharacter text is parsed first, then
 * inserted record by record, with the enable bits shifted to match. A menu must be in a list,
 * through InsertMenu or SetMenuBar, before FindMenu, MenuKey or TopMenuOf can see it.
 */
#include "platform/toolbox/menus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menu_internal.h"
#include "platform/toolbox/resources.h"

namespace tb {

namespace {

// A block is a MenuInfo, the title as a length byte and its characters, then one record per item:
// length byte, text and the fixed tail. An item "Open" takes 1 + 4 + 5 = 10 bytes. Records have no
// index, so an item is found by walking over those before it.
constexpr int32_t kHeader = sizeof(MenuInfo);
constexpr int32_t kItemTail = 5;  // icon, key equivalent, mark (16 bits), style

// Both lists hold handles only: taking a menu out of a list does not free it, and DisposeMenu
// takes it out of both before freeing it.
std::vector<MenuHandle> gMenuList;  // the bar, left to right
std::vector<MenuHandle> gHierList;  // hierarchical menus
int32_t gToolBtnStates = 0;

// The pointer holds only until the block is resized, since SetHandleSize may move it; callers
// fetch it again after growing a block.
unsigned char* Bytes(MenuHandle menu) { return reinterpret_cast<unsigned char*>(*menu); }

// Offset of the item's record (item 1 .. count), or of the end of the list for count + 1; -1 for
// any other item. The walk stops at the block's end, so a damaged block cannot run it past.
int32_t ItemOffset(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 1 || item > (*menu)->itemCount + 1) return -1;
  const int32_t size = GetHandleSize(reinterpret_cast<Handle>(menu));
  const unsigned char* p = Bytes(menu);
  if (size <= kHeader) return -1;
  // With the title "File" the first record starts at kHeader + 1 + 4; if its text is "Open", the
  // second starts 10 bytes further on.
  int32_t off = kHeader + 1 + p[kHeader];  // past the title
  for (int16_t i = 1; i < item; ++i) {
    if (off >= size) return -1;
    off += 1 + p[off] + kItemTail;
  }
  return off <= size ? off : -1;
}

// ItemOffset also accepts count + 1, the place for appending, so the item is checked against the
// count again here. The offset test comes first because it also rules out a null menu before the
// count is read.
bool ItemExists(MenuHandle menu, int16_t item, int32_t* off) {
  *off = ItemOffset(menu, item);
  return *off >= 0 && item <= (*menu)->itemCount;
}

// Moves the enable bits of the items after pos one place up (insert) or down (delete).
void ShiftEnableFlags(MenuHandle menu, int16_t pos, bool insert) {
  uint32_t flags = static_cast<uint32_t>((*menu)->enableFlags);
  // Bit 0 stands for the whole menu and bits 1 to 31 for the items of those numbers. Later items
  // have no bit, so a change after item 31 or beyond has nothing to move.
  if (pos >= 31) return;
  const uint32_t keep = (pos + 1 >= 32) ? 0xFFFFFFFFu : ((1u << (pos + 1)) - 1);  // bits 0 .. pos
  uint32_t above = flags & ~keep;
  if (insert) {
    // With item 2 disabled the low bits are 1011; inserting after item 1 (pos 1) gives 10111, so
    // the disabled item is now item 3 and the new item 2 is enabled. The bit of the old item 31
    // falls off the top.
    above = (above << 1) | (1u << (pos + 1));  // the new item (pos + 1) enabled
  } else {
    // The deleted item's bit, pos + 1, lands on bit pos and is masked away, so the bit kept for
    // item pos is not disturbed.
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

// Splits a Pascal string at ';' or return into items, and takes the icon, mark, key, style and
// disabled state out of the text. "Open/O;(-" gives "Open" with key 'O' and a disabled "-". A null
// pointer gives no items, but an empty string gives one item with empty text.
std::vector<ParsedItem> ParseItems(ConstStringPtr data) {
  std::vector<ParsedItem> items;
  if (data == nullptr) return items;
  ParsedItem cur;
  const int n = data[0];
  for (int i = 1; i <= n; ++i) {
    const unsigned char c = data[i];
    // Takes the character after a metacharacter as it stands, so in "/;" the semicolon becomes the
    // key and does not end the item. At the end of the string nothing is read and the field keeps
    // its value.
    auto next = [&](unsigned char* out) {
      if (i < n) *out = data[++i];
    };
    switch (c) {
      case ';':
      case '\r':
        items.push_back(cur);
        cur = ParsedItem{};
        break;
      // A digit is stored as its number, so "^3" gives icon 3; a character below '0' is kept as
      // its raw code.
      case '^': next(&cur.icon); if (cur.icon >= '0') cur.icon = static_cast<unsigned char>(cur.icon - '0'); break;
      case '!': next(&cur.mark); break;
      case '/': next(&cur.cmd); break;
      case '(': cur.disabled = true; break;
      case '<': {
        unsigned char s = 0;
        next(&s);
        const char* styles = "BIUOS";
        const char* hit = std::strchr(styles, s);
        // The letter's place in the list is its bit, so "<B" sets 1 and "<U" sets 4, and "<B<U"
        // adds up to 5. The zero test is needed because strchr would match the string's own
        // terminator and set a sixth bit.
        if (s != 0 && hit != nullptr) cur.style = static_cast<unsigned char>(cur.style | (1 << (hit - styles)));
        break;
      }
      default:
        if (cur.text.size() < 255) cur.text.push_back(c);
        break;
    }
  }
  // The last item has no separator after it, so it is added here. For the same reason a trailing
  // ';' produces one more, empty, item.
  items.push_back(cur);
  return items;
}

// Inserts one item record at byte offset off; false when the block cannot grow.
bool InsertItemBytes(MenuHandle menu, int32_t off, const ParsedItem& item) {
  if ((*menu)->itemCount == INT16_MAX) return false;
  const Handle h = reinterpret_cast<Handle>(menu);
  const int32_t size = GetHandleSize(h);
  const int32_t len = 1 + static_cast<int32_t>(item.text.size()) + kItemTail;
  // The block is grown before any byte moves, so a failure leaves the menu as it was.
  SetHandleSize(h, size + len);
  if (MemError() != noErr) return false;
  unsigned char* p = Bytes(menu);
  // Opens a gap of len bytes by moving the following records up; for an append, size equals off
  // and nothing moves. The ranges can overlap, hence memmove.
  std::memmove(p + off + len, p + off, static_cast<size_t>(size - off));
  p[off] = static_cast<unsigned char>(item.text.size());
  if (!item.text.empty()) std::memcpy(p + off + 1, item.text.data(), item.text.size());
  unsigned char* tail = p + off + 1 + item.text.size();
  tail[0] = item.icon;
  tail[1] = item.cmd;
  // The mark is widened to 16 bits in the record and copied bytewise, because the tail may lie at
  // an odd address.
  const int16_t mark = item.mark;
  std::memcpy(tail + 2, &mark, 2);
  tail[4] = item.style;
  ++(*menu)->itemCount;
  return true;
}

// Inserts the parsed items one after another, in text order, behind afterItem. The position is
// clamped, so a negative value inserts before the first item and one past the count appends. If an
// insertion fails, the items already inserted stay.
void InsertParsed(MenuHandle menu, ConstStringPtr data, int16_t afterItem) {
  const int16_t count = CountMItems(menu);
  int16_t pos = std::clamp<int16_t>(afterItem, 0, count);
  for (const ParsedItem& item : ParseItems(data)) {
    const int32_t off = ItemOffset(menu, static_cast<int16_t>(pos + 1));
    if (off < 0 || !InsertItemBytes(menu, off, item)) return;
    // The bits are shifted before DisableItem runs; the other way round, the new item's disabled
    // bit would be moved on to its neighbour.
    ShiftEnableFlags(menu, pos, true);
    ++pos;
    if (item.disabled) DisableItem(menu, pos);
  }
}

// Points at the five bytes after the text: icon at 0, key at 1, mark at 2 and 3, style at 4. It
// gives null for an item that does not exist, which the setters take as nothing to do and the
// getters as zero or noMark.
unsigned char* ItemTail(MenuHandle menu, int16_t item) {
  int32_t off;
  if (!ItemExists(menu, item, &off)) return nullptr;
  unsigned char* p = Bytes(menu);
  return p + off + 1 + p[off];
}

}  // namespace

MenuHandle NewMenu(int16_t menuID, ConstStringPtr menuTitle) {
  const int titleLen = menuTitle != nullptr ? menuTitle[0] : 0;
  // The cleared block already has an item count of 0, so only the id, form, flags and title are
  // filled in. Flags of -1 enable the menu and its items.
  Handle h = NewHandleClear(kHeader + 1 + titleLen);
  if (h == nullptr) return nullptr;
  MenuHandle menu = reinterpret_cast<MenuHandle>(h);
  (*menu)->menuID = menuID;
  (*menu)->menuForm = kMenuForm;
  (*menu)->enableFlags = -1;
  unsigned char* p = Bytes(menu);
  p[kHeader] = static_cast<unsigned char>(titleLen);
  if (titleLen > 0) std::memcpy(p + kHeader + 1, menuTitle + 1, static_cast<size_t>(titleLen));
  return menu;
}

void DisposeMenu(MenuHandle menu) {
  if (menu == nullptr) return;
  gMenuList.erase(std::remove(gMenuList.begin(), gMenuList.end(), menu), gMenuList.end());
  gHierList.erase(std::remove(gHierList.begin(), gHierList.end(), menu), gHierList.end());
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

// Closes the gap over the record, shrinks the block, then lowers the count and shifts the enable
// bits. Deleting an item that does not exist does nothing.
void DeleteMenuItem(MenuHandle menu, int16_t item) {
  int32_t off;
  if (!ItemExists(menu, item, &off)) return;
  const Handle h = reinterpret_cast<Handle>(menu);
  const int32_t size = GetHandleSize(h);
  unsigned char* p = Bytes(menu);
  const int32_t len = 1 + p[off] + kItemTail;
  // The bytes must move down before the block shrinks, or the last records would be cut off.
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

// The buffer must have room for 256 bytes, the longest text and its length byte. It is set to the
// empty string first, so a missing item gives an empty result.
void GetMenuItemText(MenuHandle menu, int16_t item, StringPtr itemString) {
  if (itemString == nullptr) return;
  itemString[0] = 0;
  int32_t off;
  if (!ItemExists(menu, item, &off)) return;
  const unsigned char* p = Bytes(menu);
  std::memcpy(itemString, p + off, static_cast<size_t>(p[off]) + 1);
}

// Replaces the text literally, without reading metacharacters, and keeps the item's icon, key,
// mark and style. A null string empties the text.
void SetMenuItemText(MenuHandle menu, int16_t item, ConstStringPtr itemString) {
  int32_t off;
  if (!ItemExists(menu, item, &off)) return;
  const Handle h = reinterpret_cast<Handle>(menu);
  const int32_t size = GetHandleSize(h);
  const int oldLen = Bytes(menu)[off];
  const int newLen = itemString != nullptr ? itemString[0] : 0;
  const int32_t delta = newLen - oldLen;
  // Growing comes before the move and shrinking after it, so the block is large enough while the
  // bytes travel. Changing "Cut" to "Paste" gives a delta of 2: the block grows by 2 and the tail
  // and later records move up by 2.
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
  if (unsigned char* t = ItemTail(menu, item)) std::memcpy(t + 2, &markChar, 2);
}

void GetItemMark(MenuHandle menu, int16_t item, int16_t* markChar) {
  const unsigned char* t = ItemTail(menu, item);
  int16_t mark = noMark;
  if (t != nullptr) std::memcpy(&mark, t + 2, 2);
  if (markChar != nullptr) *markChar = mark;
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
  if (unsigned char* t = ItemTail(menu, item)) t[4] = static_cast<unsigned char>(chStyle);
}

void GetItemStyle(MenuHandle menu, int16_t item, int16_t* chStyle) {
  const unsigned char* t = ItemTail(menu, item);
  if (chStyle != nullptr) *chStyle = t != nullptr ? t[4] : 0;
}

// Item 0 sets the bit of the whole menu and leaves the items' own bits alone. Items past 31 have
// no bit, so the call does nothing for them.
void EnableItem(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 0 || item > 31) return;
  (*menu)->enableFlags = static_cast<int32_t>(static_cast<uint32_t>((*menu)->enableFlags) | (1u << item));
}

void DisableItem(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 0 || item > 31) return;
  (*menu)->enableFlags = static_cast<int32_t>(static_cast<uint32_t>((*menu)->enableFlags) & ~(1u << item));
}

// An item counts as enabled only while the whole menu, bit 0, is enabled too. Past item 31 that
// bit alone decides.
bool IsMenuItemEnabled(MenuHandle menu, int16_t item) {
  if (menu == nullptr || *menu == nullptr || item < 0) return false;
  const uint32_t flags = static_cast<uint32_t>((*menu)->enableFlags);
  if ((flags & 1u) == 0) return false;
  return item > 31 || (flags & (1u << item)) != 0;
}

namespace {

bool InList(const std::vector<MenuHandle>& list, MenuHandle menu) {
  return std::find(list.begin(), list.end(), menu) != list.end();
}

MenuHandle FindIn(const std::vector<MenuHandle>& list, int16_t menuID) {
  for (MenuHandle m : list) {
    if (m != nullptr && *m != nullptr && (*m)->menuID == menuID) return m;
  }
  return nullptr;
}

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const unsigned char* p) { return (uint32_t{Be16(p)} << 16) | Be16(p + 2); }

// A menu that GetMenu (or NewMenu) has put into this layer's form. A resource handle that was
// purged and read again holds the resource's bytes once more and is converted again.
bool IsConverted(Handle h) {
  // The size test comes first, since a raw resource can be shorter than MenuInfo and menuForm must
  // not be read beyond its end.
  return GetHandleSize(h) >= static_cast<Size>(kHeader + 1) &&
         reinterpret_cast<const MenuInfo*>(*h)->menuForm == kMenuForm;
}

// 'MENU': id, width, height (words), definition id, enable flags (longs), title, then items (text,
// icon, key, mark, style) up to a zero length byte. Every length is checked against the handle.
bool ConvertMenuResource(Handle h) {
  // The new block is built in a separate buffer and copied in last, so a malformed resource is
  // refused with the handle's bytes unchanged.
  const Size size = GetHandleSize(h);
  constexpr Size kResHeader = 14;
  if (size < kResHeader + 1) return false;
  const auto* d = reinterpret_cast<const unsigned char*>(*h);
  Size off = kResHeader;
  const Size titleLen = d[off];
  // With the title "File" the first item starts at 14 + 1 + 4 = 19.
  if (off + 1 + titleLen > size) return false;
  std::vector<unsigned char> out(static_cast<size_t>(kHeader), 0);
  out.insert(out.end(), d + off, d + off + 1 + titleLen);
  off += 1 + titleLen;
  int32_t count = 0;
  while (true) {
    if (off >= size) return false;  // no end mark
    const Size len = d[off];
    if (len == 0) break;
    // The resource tail has 4 bytes, one less than the block's, because its mark is a single byte.
    // "Open" takes 9 bytes here and 10 in the block.
    if (off + 1 + len + 4 > size || count == INT16_MAX) return false;
    out.insert(out.end(), d + off, d + off + 1 + len);
    const unsigned char* tail = d + off + 1 + len;
    out.push_back(tail[0]);
    out.push_back(tail[1]);
    const int16_t mark = tail[2];
    // The low byte goes first, which the getters' memcpy reads back as the same number on a
    // little-endian machine.
    out.push_back(static_cast<unsigned char>(mark & 0xFF));
    out.push_back(static_cast<unsigned char>(mark >> 8));
    out.push_back(tail[3]);
    off += 1 + len + 4;
    ++count;
  }
  MenuInfo info{};
  info.menuID = static_cast<int16_t>(Be16(d));
  info.menuWidth = static_cast<int16_t>(Be16(d + 2));
  info.menuHeight = static_cast<int16_t>(Be16(d + 4));
  info.menuForm = kMenuForm;
  info.menuProc = nullptr;
  info.enableFlags = static_cast<int32_t>(Be32(d + 10));
  info.itemCount = static_cast<int16_t>(count);
  std::memcpy(out.data(), &info, sizeof info);
  // The resource bytes behind d are no longer needed at this point: the fields and records have
  // been copied out, so the block may move.
  SetHandleSize(h, static_cast<Size>(out.size()));
  if (MemError() != noErr) return false;
  std::memcpy(*h, out.data(), out.size());
  return true;
}

// A menu list handle: the bar count, the hierarchical count, then the menu handles.
struct MenuListHead {
  int32_t barCount;
  int32_t hierCount;
};

// Packs the bar menus, then the hierarchical ones, into a new handle that the caller owns. It
// stores the menu handles and not copies of the menus, so the list is usable only as long as those
// menus exist.
Handle MakeMenuList(const std::vector<MenuHandle>& bar, const std::vector<MenuHandle>& hier) {
  const size_t n = bar.size() + hier.size();
  Handle h = NewHandleClear(static_cast<Size>(sizeof(MenuListHead) + n * sizeof(MenuHandle)));
  if (h == nullptr) return nullptr;
  MenuListHead head{static_cast<int32_t>(bar.size()), static_cast<int32_t>(hier.size())};
  std::memcpy(*h, &head, sizeof head);
  char* p = *h + sizeof head;
  for (MenuHandle m : bar) {
    std::memcpy(p, &m, sizeof m);
    p += sizeof m;
  }
  for (MenuHandle m : hier) {
    std::memcpy(p, &m, sizeof m);
    p += sizeof m;
  }
  return h;
}

// Both counts are checked against the handle's size before any entry is read, in 64 bits so that
// large counts cannot wrap. On failure nothing has been added to the two vectors.
bool ReadMenuList(Handle h, std::vector<MenuHandle>* bar, std::vector<MenuHandle>* hier) {
  if (h == nullptr || *h == nullptr) return false;
  const Size size = GetHandleSize(h);
  MenuListHead head{};
  if (size < static_cast<Size>(sizeof head)) return false;
  std::memcpy(&head, *h, sizeof head);
  if (head.barCount < 0 || head.hierCount < 0 ||
      static_cast<int64_t>(sizeof head) + (int64_t{head.barCount} + head.hierCount) * int64_t{sizeof(MenuHandle)} > size) {
    return false;
  }
  const char* p = *h + sizeof head;
  for (int32_t i = 0; i < head.barCount + head.hierCount; ++i) {
    MenuHandle m;
    std::memcpy(&m, p, sizeof m);
    p += sizeof m;
    (i < head.barCount ? bar : hier)->push_back(m);
  }
  return true;
}

std::string ToString(ConstStringPtr s) { return s != nullptr ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string(); }

// Text past 255 characters is cut off, the most a length byte can hold; a null pointer gives an
// empty string. The output needs room for 256 bytes.
void ToPascal(const char* c, unsigned char* out) {
  const size_t n = c != nullptr ? std::min<size_t>(std::strlen(c), 255) : 0;
  out[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(out + 1, c, n);
}

// Case-insensitive order of Windows-1252 names (ASCII letters folded).
bool NameLess(const std::string& a, const std::string& b) {
  // Bytes are compared unsigned, so accented letters (above 127) sort after the ASCII ones.
  auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y)); });
}

}  // namespace

// Returns the resource's own handle, converted in place, so a menu already converted comes back
// with its changes. The outcome is left in ResError: a lookup error if one was set, resNotFound if
// not, or mapReadErr when the conversion fails.
MenuHandle GetMenu(int16_t resourceID) {
  Handle h = GetResource(FourCC("MENU"), resourceID);
  if (h == nullptr || *h == nullptr) {
    if (ResError() == noErr) SetResError(resNotFound);
    return nullptr;
  }
  if (!IsConverted(h)) {
    if (!ConvertMenuResource(h)) {
      SetResError(mapReadErr);
      return nullptr;
    }
  }
  // A purge would throw away the converted block and any changes to its items, so the handle is
  // made unpurgeable.
  HNoPurge(h);
  SetResError(noErr);
  return reinterpret_cast<MenuHandle>(h);
}

// Collects the names first, sorts them and inserts them behind afterItem, clamped as in
// InsertParsed. 'FOND' takes its names from the font families, other types from the resources, and
// only the latter are filtered by first character.
void InsertResMenu(MenuHandle menu, ResType theType, int16_t afterItem) {
  if (menu == nullptr || *menu == nullptr) return;
  std::vector<std::string> names;
  if (theType == FourCC("FOND")) {
    for (int16_t i = 1; i <= CountFontFamilies(); ++i) {
      Str255 name;
      if (GetIndFontFamily(i, nullptr, name)) names.push_back(ToString(name));
    }
  } else {
    for (int16_t i = 1; i <= CountResources(theType); ++i) {
      Handle h = GetIndResource(theType, i);
      if (h == nullptr) continue;
      int16_t id;
      ResType type;
      Str255 name;
      GetResInfo(h, &id, &type, name);
      // Names beginning with a period or a percent sign are hidden, as documented.
      if (name[0] > 0 && name[1] != '.' && name[1] != '%') names.push_back(ToString(name));
    }
  }
  std::sort(names.begin(), names.end(), NameLess);
  int16_t pos = std::clamp<int16_t>(afterItem, 0, CountMItems(menu));
  for (const std::string& n : names) {
    // A placeholder first, then the name as it stands (names may hold metacharacters).
    const unsigned char placeholder[] = {1, 'x'};
    // A name such as "A/B" passed as item text would become "A" with key 'B'. The placeholder
    // makes a plain item and SetMenuItemText then stores the name unparsed.
    InsertMenuItem(menu, placeholder, pos);
    unsigned char text[256];
    ToPascal(n.c_str(), text);
    SetMenuItemText(menu, static_cast<int16_t>(pos + 1), text);
    ++pos;
  }
}

void AppendResMenu(MenuHandle menu, ResType theType) { InsertResMenu(menu, theType, CountMItems(menu)); }

void appendmenu(MenuHandle menu, const char* data) {
  unsigned char p[256];
  ToPascal(data, p);
  AppendMenu(menu, p);
}

void insertmenuitem(MenuHandle menu, const char* itemString, int16_t afterItem) {
  unsigned char p[256];
  ToPascal(itemString, p);
  InsertMenuItem(menu, p, afterItem);
}

// The buffer must hold the text and a terminating zero, up to 256 bytes. A missing item gives an
// empty string.
void getmenuitemtext(MenuHandle menu, int16_t item, char* itemString) {
  if (itemString == nullptr) return;
  unsigned char p[256];
  GetMenuItemText(menu, item, p);
  std::memcpy(itemString, p + 1, p[0]);
  itemString[p[0]] = '\0';
}

void setmenuitemtext(MenuHandle menu, int16_t item, const char* itemString) {
  unsigned char p[256];
  ToPascal(itemString, p);
  SetMenuItemText(menu, item, p);
}

void InitMenus() { menu::RedrawBar(); }

// A menu can be in the lists only once; inserting it again does nothing and does not move it.
// hierMenu puts it in the hierarchical list, which has no order by id.
void InsertMenu(MenuHandle menu, int16_t beforeID) {
  if (menu == nullptr || *menu == nullptr || InList(gMenuList, menu) || InList(gHierList, menu)) return;
  if (beforeID == hierMenu) {
    gHierList.push_back(menu);
    return;
  }
  auto at = gMenuList.end();
  if (beforeID != 0) {
    // An id that is not in the bar makes find_if return the end, so the menu is appended just as
    // with 0.
    at = std::find_if(gMenuList.begin(), gMenuList.end(), [&](MenuHandle m) { return (*m)->menuID == beforeID; });
  }
  gMenuList.insert(at, menu);
}

// Takes the menu out of both lists but does not free it, so the caller can still use or dispose of
// it. The highlight is cleared if it was on this menu.
void DeleteMenu(int16_t menuID) {
  auto same = [&](MenuHandle m) { return (*m)->menuID == menuID; };
  gMenuList.erase(std::remove_if(gMenuList.begin(), gMenuList.end(), same), gMenuList.end());
  gHierList.erase(std::remove_if(gHierList.begin(), gHierList.end(), same), gHierList.end());
  if (GetHilitedMenu() == menuID) HiliteMenu(0);
}

MenuHandle GetMenuHandle(int16_t menuID) { return menu::FindMenu(menuID); }
MenuHandle GetMHandle(int16_t menuID) { return GetMenuHandle(menuID); }

void ClearMenuBar() {
  gMenuList.clear();
  gHierList.clear();
  HiliteMenu(0);
}

Handle GetMenuBar() { return MakeMenuList(gMenuList, gHierList); }

// Reads into local lists first, so a malformed handle leaves the current bar in place.
void SetMenuBar(Handle menuList) {
  std::vector<MenuHandle> bar, hier;
  if (!ReadMenuList(menuList, &bar, &hier)) return;
  gMenuList = bar;
  gHierList = hier;
  HiliteMenu(0);
}

// 'MBAR': a count and that many menu ids. The menus are read (GetMenu) and inserted into a new
// list while the current list is kept aside; the current list is then put back.
Handle GetNewMBar(int16_t menuBarID) {
  Handle h = GetResource(FourCC("MBAR"), menuBarID);
  if (h == nullptr || *h == nullptr) {
    if (ResError() == noErr) SetResError(resNotFound);
    return nullptr;
  }
  const Size size = GetHandleSize(h);
  const auto* d = reinterpret_cast<const unsigned char*>(*h);
  if (size < 2) {
    SetResError(mapReadErr);
    return nullptr;
  }
  const int32_t count = static_cast<int16_t>(Be16(d));
  // A count of 3 needs 2 + 2 * 3 = 8 bytes.
  if (count < 0 || 2 + 2 * static_cast<Size>(count) > size) {
    SetResError(mapReadErr);
    return nullptr;
  }
  std::vector<int16_t> ids;
  // The ids are copied out before GetMenu runs, since loading resources can move or purge the
  // block d points into.
  for (int32_t i = 0; i < count; ++i) ids.push_back(static_cast<int16_t>(Be16(d + 2 + 2 * i)));
  // InsertMenu works on the shared lists, so they are emptied for the build and must be restored
  // before returning.
  std::vector<MenuHandle> savedBar = gMenuList, savedHier = gHierList;
  gMenuList.clear();
  gHierList.clear();
  OSErr err = noErr;
  for (int16_t id : ids) {
    MenuHandle m = GetMenu(id);
    if (m == nullptr) {
      // A menu that cannot be read is skipped and the rest still go in. The error is kept aside
      // because the next successful GetMenu resets ResError; the caller can thus get a list
      // together with an error.
      err = ResError();
      continue;
    }
    InsertMenu(m, 0);
  }
  Handle list = MakeMenuList(gMenuList, gHierList);
  gMenuList = savedBar;
  gHierList = savedHier;
  SetResError(list == nullptr ? memFullErr : err);
  return list;
}

// Finds the first enabled item with this key, bar menus before hierarchical ones, and highlights
// the bar menu that leads to it. Letter case is ignored for ASCII, so 'q' finds 'Q'. No match
// gives 0 and leaves the highlight alone.
int32_t MenuKey(int16_t ch) {
  auto fold = [](int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
  const int key = fold(ch & 0xFF);
  if (key < 0x20) return 0;
  std::vector<MenuHandle> all = gMenuList;
  all.insert(all.end(), gHierList.begin(), gHierList.end());
  for (MenuHandle m : all) {
    for (int16_t i = 1; i <= CountMItems(m); ++i) {
      int16_t cmd;
      GetItemCmd(m, i, &cmd);
      // Values below 0x20 in the key byte are not typed keys; hMenuCmd, for one, marks a submenu.
      if (cmd < 0x20 || fold(cmd) != key || !IsMenuItemEnabled(m, i)) continue;
      const int16_t id = (*m)->menuID;
      const int16_t top = menu::TopMenuOf(id);
      HiliteMenu(top != 0 ? top : id);
      // The menu id is in the high word and the item in the low word: item 3 of menu 129 gives
      // 0x00810003.
      return (int32_t{id} << 16) | static_cast<uint16_t>(i);
    }
  }
  return 0;
}

int16_t GetMBarHeight() { return 0; }

// Forgets the menus without disposing of them.
void ResetMenuManager() {
  gMenuList.clear();
  gHierList.clear();
  gToolBtnStates = 0;
  menu::ForgetBar();
}

namespace menu {

const std::vector<MenuHandle>& BarMenus() { return gMenuList; }

// The bar is searched first, so a bar menu wins over a hierarchical one with the same id.
MenuHandle FindMenu(int16_t menuID) {
  MenuHandle m = FindIn(gMenuList, menuID);
  return m != nullptr ? m : FindIn(gHierList, menuID);
}

bool GetItem(MenuHandle m, int16_t item, ItemInfo* out) {
  int32_t off;
  if (!ItemExists(m, item, &off)) return false;
  const unsigned char* p = Bytes(m);
  out->text.assign(reinterpret_cast<const char*>(p + off + 1), p[off]);
  const unsigned char* t = p + off + 1 + p[off];
  out->icon = t[0];
  out->cmd = t[1];
  std::memcpy(&out->mark, t + 2, 2);
  out->style = t[4];
  out->enabled = IsMenuItemEnabled(m, item);
  out->separator = !out->text.empty() && out->text[0] == '-';
  // For a submenu item the mark field carries the submenu's id and not a check mark.
  out->submenu = out->cmd == hMenuCmd ? out->mark : 0;
  return true;
}

std::string TitleOf(MenuHandle m) {
  Str255 t;
  GetMenuTitle(m, t);
  return ToString(t);
}

// A bar menu's own id returns itself. When several bar menus lead to the same submenu the leftmost
// one is returned.
int16_t TopMenuOf(int16_t menuID) {
  // Breadth-first from every bar menu through its submenus, each menu visited once, so that a
  // looping chain of submenus ends.
  for (MenuHandle top : gMenuList) {
    std::vector<int16_t> seen{(*top)->menuID};
    // The list grows during the loop, so it is walked by index; push_back would invalidate an
    // iterator.
    for (size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] == menuID) return (*top)->menuID;
      // A submenu id with no menu in the lists gives null and is passed over without items.
      MenuHandle m = FindMenu(seen[i]);
      ItemInfo info;
      for (int16_t k = 1; m != nullptr && k <= CountMItems(m); ++k) {
        if (GetItem(m, k, &info) && info.submenu != 0 &&
            std::find(seen.begin(), seen.end(), info.submenu) == seen.end()) {
          seen.push_back(info.submenu);
        }
      }
    }
  }
  return 0;
}

}  // namespace menu

}  // namespace tb

namespace emu {

tb::MenuHandle MGetMenu(int16_t resourceID) { return tb::GetMenu(resourceID); }
void MInsertMenu(tb::MenuHandle menu, int16_t beforeID) { tb::InsertMenu(menu, beforeID); }
void MDrawMenuBar() { tb::DrawMenuBar(); }
// Only counts the calls; ResetMenuManager sets the count back to zero.
void SetToolBtnState() { ++tb::gToolBtnStates; }
int32_t GetToolBtnStateCount() { return tb::gToolBtnStates; }

}  // namespace emu
