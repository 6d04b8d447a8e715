/*
 * Keeps a table with one entry per possible or open window and builds the Window menu and its
 * submenus from it. InitWinMenu fills the table from the fixed slots and has to come first, since
 * registering, unregistering, rebuilding and marking do nothing without it. Registering a window
 * fills a free slot; unregistering empties or erases it; both then rebuild the menu where its own
 * items change. The table's order is the menu's order, and each entry remembers its menu id and
 * item number, which is how a chosen item leads back to its window. Window titles are composed
 * here too, from the same string list that supplies the section endings and the number format.
 */
#include "windows/window_menu.h"

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "base/string_lists.h"
#include "shell/menu_state.h"
#include "windows/doc_titles.h"
#include "windows/model_windows.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_seams.h"

namespace {

constexpr int16_t kItemList = 501;
constexpr int16_t kTitleList = 504;
constexpr int16_t kNationalList = 529;
constexpr int16_t kCheckMark = 18;
// As an item's command character this value says that the item has a submenu, and the item's mark
// then holds the submenu's menu id.
constexpr int16_t kHierCmd = 27;
constexpr int16_t kUnderline = 4;
constexpr size_t kMaxEntries = 32767;  // the table's count is 16-bit
constexpr int32_t kNameMax = 31;

// Inserting, erasing or sorting moves entries, so a reference or index into the table must not be
// relied on across those calls.
std::vector<WinMenuEntry> gTable;
bool gHaveTable = false;
// Item number in the Window menu of the submenu title now underlined, 0 for none; valid only until
// the items are deleted or renumbered.
int16_t gUnderlined = 0;

// group is the kind of the window the slot depends on, 0 for none. textIndex picks the item's text
// in list 501; groupTextIndex, when not 0, picks the text of the submenu's title item instead.
// Kind 30 has two slots: one standing alone, one belonging to a kind 50 window.
struct Slot {
  int16_t kind, group, textIndex, groupTextIndex;
};

// The initial slots, one per window kind, in the menu's order.
constexpr Slot kSlots[] = {
    {20, 0, 1, 0},   {27, 20, 2, 0},  {37, 20, 3, 0},  {38, 20, 4, 0},  {23, 20, 5, 0},  {39, 20, 6, 0},
    {40, 20, 7, 0},  {22, 0, 8, 32},  {36, 0, 9, 33},  {30, 0, 10, 34}, {50, 0, 11, 0},  {21, 50, 12, 0},
    {45, 50, 13, 0}, {24, 50, 14, 0}, {46, 50, 15, 0}, {28, 50, 16, 0}, {47, 50, 17, 0}, {49, 50, 18, 0},
    {31, 50, 19, 0}, {30, 50, 20, 0}, {44, 0, 21, 0},  {52, 0, 22, 0},  {56, 0, 23, 0},  {53, 0, 24, 0},
    {54, 0, 25, 0},  {55, 0, 26, 0},  {42, 0, 27, 0},  {43, 0, 28, 0},  {41, 0, 29, 0},  {35, 0, 31, 0},
};
static_assert(sizeof kSlots / sizeof kSlots[0] == 30);

// dst must hold 32 bytes: longer names are cut to 31 characters and nil gives an empty string.
void CopyCut(char* dst, const char* src) { std::snprintf(dst, kNameMax + 1, "%s", src != nullptr ? src : ""); }

std::string ListText(int16_t list, int16_t index) {
  char buf[256] = {};
  if (index < 1 || !GetIndStr(buf, list, index)) return {};
  return buf;
}

// The number after a name, in the format of list 504 item 1 when it carries one, else " n".
std::string NumberText(int16_t number) {
  const std::string fmt = ListText(kTitleList, 1);
  const size_t at = fmt.find("%d");
  char buf[64];
  if (at != std::string::npos && fmt.find('%', at + 1) == std::string::npos) {
    // The text around the marker goes in as arguments, so a percent sign before it stays plain
    // text. A format of "-%d" with number 3 gives "-3"; without a marker, or with another percent
    // sign behind it, the result is " 3".
    std::snprintf(buf, sizeof buf, "%s%d%s", fmt.substr(0, at).c_str(), number, fmt.substr(at + 2).c_str());
  } else {
    std::snprintf(buf, sizeof buf, " %d", number);
  }
  return buf;
}

// Kinds that can have several windows at once. Registering one leaves an empty copy of its slot
// behind it, so there is a free slot for the next.
bool IsManyKind(int16_t kind) {
  return kind == 50 || kind == 30 || kind == 22 || kind == 36 || kind == 44 || kind == 43;
}
// Items of these kinds are disabled in a new submenu while they have no window, and enabled when
// the window registers.
bool IsEnabledOnOpen(int16_t kind) { return (kind >= 45 && kind <= 48) || kind == 51; }
bool Listable(int16_t kind) { return kind > 15 && kind != 57; }

bool Shown(tb::WindowPtr w) { return w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible; }

tb::MenuHandle WindowMenu() { return tb::GetMenuHandle(kWindowMenuId); }
tb::MenuHandle MenuOf(const WinMenuEntry& e) { return e.submenu != nullptr ? e.submenu : WindowMenu(); }

std::string SectionSuffixed(const WinMenuEntry& e) {
  std::string text = e.name;
  // A section's suffix is not a number to print when negative: -1 picks item 28, any other
  // negative value item 19. The name and its ending together are cut to 31 characters.
  if (e.kind == 22 && e.suffix < 0) text += ListText(kTitleList, e.suffix == -1 ? 28 : 19);
  if (text.size() > static_cast<size_t>(kNameMax)) text.resize(kNameMax);
  return text;
}

// Adds (existing 0) or retexts an item; returns its number.
int16_t SetWinMenuItem(const WinMenuEntry& e, int16_t textIndex, int16_t number, int16_t existing, std::string text,
                       tb::MenuHandle menu) {
  if (menu == nullptr) return 0;
  // A given text wins; an empty one falls back to the kind's text in list 501.
  if (text.empty() && textIndex >= 1) text = ListText(kItemList, textIndex);
  if (number > 0) {
    // The number text brings its own separator, so one trailing blank is dropped: "Name " with
    // number 2 becomes "Name 2" and not "Name  2" in the fallback format.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    text += NumberText(number);
  }
  // A leading '-' would make the item a separator.
  if (!text.empty() && text[0] == '-') text = " " + text;
  if (existing > 0) {
    tb::setmenuitemtext(menu, existing, text.c_str());
    return existing;
  }
  if (e.kind == 20 || e.kind == 27) {
    tb::appendmenu(menu, text.empty() ? " " : text.c_str());
  } else {
    // appendmenu reads characters such as ";" and "(" as commands. Adding a blank item first and
    // setting its text afterwards keeps them literal in names the user typed.
    tb::appendmenu(menu, " ");
    tb::setmenuitemtext(menu, tb::CountMItems(menu), text.c_str());
  }
  return tb::CountMItems(menu);
}

int16_t ClosedMark() {
  const std::string t = ListText(kNationalList, 1);
  // The cast keeps character codes above 127 positive; 0 means no mark.
  return t.empty() ? 0 : static_cast<unsigned char>(t[0]);
}

// The table is searched as well, because a submenu's entries carry its id before InsertMenu makes
// the menu findable by GetMenuHandle.
bool IdInUse(int16_t id) {
  for (const WinMenuEntry& e : gTable)
    if (e.submenu != nullptr && e.menuId == id) return true;
  return tb::GetMenuHandle(id) != nullptr;
}

// The id has to fit in a byte, because the title item stores it as its mark; the values returned
// here stay at 236 or below.
int16_t FreeMenuId() {
  for (int16_t id = 1; id <= 128; ++id)
    if (!IdInUse(id)) return id;
  for (int16_t id = 157; id <= 235; ++id)
    if (!IdInUse(id)) return id;
  return 236;
}

// The item text of a submenu member: its name, or the list text when it has none or is kind 50.
std::string MemberText(const WinMenuEntry& e) {
  std::string text = e.kind == 50 ? std::string() : SectionSuffixed(e);
  return text;
}

void DisableByDocKind(size_t first, size_t end);

// Makes one submenu for the entry, or for kind 50 the entry and the slots its window owns. The
// owners must be set before the call, since they decide how far the block reaches. The title item
// in the Window menu comes only with the next RebuildWinMenu.
void MakeWinSubmenu(size_t slot, int16_t kind) {
  const int16_t id = FreeMenuId();
  unsigned char title[2] = {0, 0};
  tb::MenuHandle menu = tb::NewMenu(id, title);
  if (menu == nullptr) return;
  size_t end = slot + 1;
  // The block stops before kind 30: such an entry gets its item only when a window registers for
  // it, through JoinKindSubmenu.
  if (kind == 50) {
    while (end < gTable.size() && gTable[end].owner == gTable[slot].window && gTable[end].kind != 30) ++end;
  }
  for (size_t i = slot; i < end; ++i) {
    WinMenuEntry& e = gTable[i];
    e.submenu = menu;
    e.menuId = id;
    e.parentItem = 0;
    // Section suffixes are already turned into text by SectionSuffixed, so no number is passed for
    // kind 22.
    e.item = SetWinMenuItem(e, e.textIndex, e.kind == 22 ? 0 : e.suffix, 0, MemberText(e), menu);
  }
  // -1 puts the menu among the submenus, where it does not appear in the menu bar.
  tb::InsertMenu(menu, -1);
  if (kind == 50) DisableByDocKind(slot, end);
  for (size_t i = slot; i < end; ++i) {
    if (gTable[i].window == nullptr && IsEnabledOnOpen(gTable[i].kind)) tb::DisableItem(menu, gTable[i].item);
  }
}

// A library part's views that its document kind has no use for are disabled.
void DisableByDocKind(size_t first, size_t end) {
  // Runs after the items are made, as entries with item number 0 are passed over.
  const int16_t docKind = GetWinDocKind(gTable[first].window);
  auto off = [&](std::initializer_list<int16_t> kinds) {
    for (size_t i = first; i < end; ++i) {
      const WinMenuEntry& e = gTable[i];
      if (e.item > 0 && std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()) tb::DisableItem(e.submenu, e.item);
    }
  };
  if (docKind == 26) off({28, 46});
  else if (docKind >= 70 && docKind <= 74) off({21, 45, 24, 28, 46, 31});
}

// The plan's section entries sorted by name without regard to case; when any moved, their
// submenu items are numbered and texted again in the new order.
void SortSectionEntries() {
  // Sections of a plan stand together in the table and have an owner; the free slot for the next
  // section has none and so ends the run.
  size_t first = 0;
  while (first < gTable.size() && !(gTable[first].kind == 22 && gTable[first].owner != nullptr)) ++first;
  size_t end = first;
  while (end < gTable.size() && gTable[end].kind == 22 && gTable[end].owner != nullptr) ++end;
  bool moved = false;
  for (size_t i = first + 1; i < end; ++i) {
    // Only neighbours that are strictly out of order are swapped, so sections with equal names
    // keep their order.
    for (size_t j = i; j > first && strcasecmp(gTable[j - 1].name, gTable[j].name) > 0; --j) {
      std::swap(gTable[j - 1], gTable[j]);
      moved = true;
    }
  }
  if (!moved) return;
  // Existing items are retexted in place, counting from 1: "b", "A" becomes item 1 "A" and item 2
  // "b". Nothing is added or deleted.
  int16_t n = 1;
  for (size_t i = first; i < end; ++i) {
    WinMenuEntry& e = gTable[i];
    if (e.submenu == nullptr) continue;
    e.item = SetWinMenuItem(e, e.textIndex, 0, n++, SectionSuffixed(e), e.submenu);
  }
}

void RetitleSectionWin(const WinMenuEntry& e) {
  if (e.window == nullptr) return;
  char title[256] = {};
  MakeWinTitle(22, e.suffix, e.name, title, sizeof title);
  unsigned char p[256] = {};
  const size_t n = std::min<size_t>(std::strlen(title), 255);
  // The toolbox wants a Pascal string: a length byte, then at most 255 characters.
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, title, n);
  tb::SetWTitle(e.window, p);
}

// Puts the entry at the end of the submenu of the entry before it, which must already have one.
// The title item stays the same, so the Window menu needs no rebuild.
void JoinKindSubmenu(size_t slot) {
  if (slot == 0) return;
  WinMenuEntry& e = gTable[slot];
  const WinMenuEntry& before = gTable[slot - 1];
  e.submenu = before.submenu;
  e.menuId = before.menuId;
  e.parentItem = before.parentItem;
  e.item = SetWinMenuItem(e, e.textIndex, e.kind == 22 ? 0 : e.suffix, 0, MemberText(e), e.submenu);
}

WinMenuEntry Template(const WinMenuEntry& from) {
  WinMenuEntry t;
  t.kind = from.kind;
  t.group = from.group;
  t.textIndex = from.textIndex;
  t.groupTextIndex = from.groupTextIndex;
  // A kind 50 window's slots keep their owner, so the copy serves the next picture of the same
  // window; for other groups the copy is ownerless and free to all.
  t.owner = from.group == 50 ? from.owner : nullptr;
  return t;
}

void DeleteSubmenu(tb::MenuHandle menu) {
  if (menu == nullptr) return;
  // Every entry lets go of the handle before the menu is disposed, so none is left pointing to a
  // dead menu. Its item number and parent item go back to 0.
  for (WinMenuEntry& e : gTable) {
    if (e.submenu != menu) continue;
    e.submenu = nullptr;
    e.menuId = kWindowMenuId;
    e.item = 0;
    e.parentItem = 0;
  }
  tb::DeleteMenu((*menu)->menuID);
  tb::DisposeMenu(menu);
}

// The entry's item deleted and the items behind it renumbered; a submenu left empty goes whole.
// True when anything was deleted.
bool DeleteEntryItem(size_t index) {
  WinMenuEntry& e = gTable[index];
  if (e.item <= 0) return false;
  tb::MenuHandle menu = MenuOf(e);
  if (menu == nullptr) return false;
  const int16_t item = e.item;
  tb::MenuHandle sub = e.submenu;
  tb::DeleteMenuItem(menu, item);
  e.item = 0;
  for (WinMenuEntry& o : gTable) {
    // Deleting item 4 turns item 5 of the same menu into item 4. If the deleted item was in the
    // Window menu itself, the title items of submenus behind it move up as well.
    if (o.submenu == sub && o.menuId == e.menuId && o.item > item) --o.item;
    if (sub == nullptr && o.submenu != nullptr && o.parentItem > item) --o.parentItem;
  }
  if (sub != nullptr && tb::CountMItems(sub) == 0) DeleteSubmenu(sub);
  return true;
}

int16_t GetEntryOwnerKind(tb::WindowPtr owner) { return owner != nullptr ? GetWinKind(owner) : 0; }

void UpdateMenus() { UpdMenusForWindow(false); }

}  // namespace

void InitWinMenu() {
  // Submenus left from an earlier table are disposed before the entries that hold their handles
  // are dropped.
  DisposeWinMenu();
  gTable.clear();
  for (const Slot& s : kSlots) {
    WinMenuEntry e;
    e.kind = s.kind;
    e.group = s.group;
    e.textIndex = s.textIndex;
    e.groupTextIndex = s.groupTextIndex;
    gTable.push_back(e);
  }
  gHaveTable = true;
  gUnderlined = 0;
}

void DisposeWinMenu() {
  // Many entries can share one submenu, and DeleteSubmenu clears the handles in the table, so each
  // handle is collected once before the first is disposed.
  std::vector<tb::MenuHandle> menus;
  for (const WinMenuEntry& e : gTable)
    if (e.submenu != nullptr && std::find(menus.begin(), menus.end(), e.submenu) == menus.end())
      menus.push_back(e.submenu);
  for (tb::MenuHandle m : menus) DeleteSubmenu(m);
  gTable.clear();
  gHaveTable = false;
  gUnderlined = 0;
}

int32_t CountWinMenuEntries() { return static_cast<int32_t>(gTable.size()); }
const WinMenuEntry* GetWinMenuEntry(int32_t index) {
  return index >= 0 && index < CountWinMenuEntries() ? &gTable[static_cast<size_t>(index)] : nullptr;
}

// Finds a free slot for the window, fills it, and then creates, joins or rebuilds menus as the
// kind needs. A window that depends on another must be registered after its owner, because the
// owner's registration is what gives the dependent slots their owner.
void RegisterWinInMenu(tb::WindowPtr window, int16_t kind, int16_t suffix, int32_t ref, tb::WindowPtr owner,
                       const char* name) {
  if (!Listable(kind) || !gHaveTable) return;
  char cut[32];
  CopyCut(cut, name);
  const int16_t ownerKind = GetEntryOwnerKind(owner);
  // A section of the plan already listed: its window and name are brought up to date.
  if (kind == 22 && ref != 0 && owner != nullptr) {
    for (WinMenuEntry& e : gTable) {
      if (e.kind != 22 || e.ref != ref || e.group != ownerKind || e.owner != owner) continue;
      if (e.window == nullptr && window != nullptr) {
        e.window = window;
        MarkWinMenu(window);
      }
      if (std::strcmp(e.name, cut) != 0 || e.suffix != suffix) {
        CopyCut(e.name, cut);
        e.suffix = suffix;
        // The item is retexted before the sort, which may put another entry in the place that e
        // refers to.
        if (e.item > 0) SetWinMenuItem(e, e.textIndex, 0, e.item, SectionSuffixed(e), MenuOf(e));
        RetitleSectionWin(e);
        SortSectionEntries();
      }
      return;
    }
  }
  size_t slot = gTable.size();
  for (size_t i = 0; i < gTable.size(); ++i) {
    const WinMenuEntry& e = gTable[i];
    if (e.kind != kind || e.window != nullptr) continue;
    // A slot without a group takes any window not owned by a kind 50 window; a grouped slot needs
    // the same owner. So a picture owned by a kind 50 window goes to that window's own kind 30
    // slot, and any other picture to the ungrouped one.
    const bool free0 = e.group == 0 && e.owner == nullptr && ownerKind != 50;
    const bool freeGroup = e.group == ownerKind && e.owner == owner && (kind != 22 || e.ref == ref);
    if (free0 || freeGroup) {
      slot = i;
      break;
    }
  }
  if (slot == gTable.size()) return;  // no free slot: the window has no item
  if (IsManyKind(kind)) {
    size_t n = 1;
    // For kind 50 the whole block is copied: the window's slot and the nine slots of group 50
    // behind it, ten entries in all from the initial table.
    if (kind == 50) {
      while (slot + n < gTable.size() && gTable[slot + n].group == 50) ++n;
    }
    // Checked before anything is inserted or filled, so at the limit the table stays as it was.
    if (gTable.size() + n > kMaxEntries) return;
    std::vector<WinMenuEntry> copies;
    // The copies are taken before the slot is filled and before its block gets an owner, so they
    // come out as free slots.
    for (size_t i = slot; i < slot + n; ++i) copies.push_back(Template(gTable[i]));
    gTable.insert(gTable.begin() + static_cast<std::ptrdiff_t>(slot + n), copies.begin(), copies.end());
  }
  WinMenuEntry& e = gTable[slot];
  e.window = window;
  e.suffix = suffix;
  e.ref = ref;
  // Group and owner turn the free slot into a section of this plan, which sorting, later
  // registrations and the plan's removal recognise by them.
  if (kind == 22 && ownerKind == 20) {
    e.group = 20;
    e.owner = owner;
  }
  if (kind == 50 || kind == 44 || kind == 43 || (kind == 22 && ownerKind == 20)) CopyCut(e.name, cut);

  bool rebuilt = false;
  if (kind == 20) {
    // With an owner set, the plan's dependent items are listed even while their windows are not
    // open. Sections are left out because they set their owner themselves.
    for (size_t i = slot + 1; i < gTable.size(); ++i)
      if (gTable[i].group == 20 && gTable[i].kind != 22) gTable[i].owner = window;
    RebuildWinMenu();
    rebuilt = true;
  } else if (kind == 50) {
    for (size_t i = slot + 1; i < gTable.size() && gTable[i].group == 50; ++i) {
      if (gTable[i].owner != nullptr) break;  // the fresh copy of the block starts here
      gTable[i].owner = window;
    }
    // The submenu must exist before the rebuild, which then adds a single title item for it.
    MakeWinSubmenu(slot, kind);
    RebuildWinMenu();
    rebuilt = true;
  } else if ((kind == 22 || kind == 30 || kind == 36) && (e.group == 0 || kind == 22)) {
    // A second window of the kind joins the submenu of the one before it. The first one needs a
    // new submenu, and with it a rebuild for the title item.
    if (slot > 0 && gTable[slot - 1].kind == kind && gTable[slot - 1].group == e.group &&
        gTable[slot - 1].submenu != nullptr) {
      JoinKindSubmenu(slot);
    } else {
      MakeWinSubmenu(slot, kind);
      RebuildWinMenu();
      rebuilt = true;
    }
  } else if (e.group == 0) {
    RebuildWinMenu();
    rebuilt = true;
  } else if (kind == 30 && e.group == 50 && slot > 0 && gTable[slot - 1].submenu != nullptr) {
    JoinKindSubmenu(slot);
  }
  if (kind == 22) {
    SortSectionEntries();
  }
  // A rebuild sets the marks itself, for the front document window; otherwise they are set here
  // with the new window as the current one.
  if (!rebuilt) MarkWinMenu(window);
  if (IsEnabledOnOpen(kind)) EnableWinMenuItem(window, true);
  UpdateMenus();
}

void UnregisterWin(tb::WindowPtr window, tb::WindowPtr owner, int16_t kind, int32_t ref, bool keepSlot,
                   bool updateMenus) {
  if (!Listable(kind) || !gHaveTable) return;
  size_t at = gTable.size();
  // The section window closes but its section stays in the plan: the entry keeps its item, name
  // and reference and only loses its window, which gives it the closed mark.
  if (kind == 22 && keepSlot) {
    for (WinMenuEntry& e : gTable) {
      if (e.kind == 22 && ((window != nullptr && e.window == window) || (ref != 0 && e.ref == ref))) {
        e.window = nullptr;
        SetWinMenuMark(nullptr);
        break;
      }
    }
    return;
  }
  for (size_t i = 0; i < gTable.size(); ++i) {
    WinMenuEntry& e = gTable[i];
    if (e.kind != kind) continue;
    if (kind == 22) {
      // A section whose window is not open is still found by its reference, provided the owner is
      // the same.
      if (e.owner != owner || !((window != nullptr && e.window == window) || (ref != 0 && e.ref == ref))) continue;
      e.owner = nullptr;
    } else if (e.window != window || window == nullptr) {
      continue;
    }
    at = i;
    break;
  }
  if (at == gTable.size()) return;
  bool changed = false;
  if (kind == 20) {
    tb::WindowPtr plan = gTable[at].window;
    // Without an owner or a window of their own, the plan's dependent slots drop out of the
    // rebuilt menu.
    for (size_t i = at + 1; i < gTable.size(); ++i)
      if (gTable[i].group == 20 && gTable[i].kind != 22) gTable[i].owner = nullptr;
    gTable[at].window = nullptr;
    RebuildWinMenu();
    for (size_t i = 0; i < gTable.size(); ++i) {
      if (gTable[i].kind == 22 && gTable[i].owner == plan && plan != nullptr) {
        // Passing false for updateMenus leaves the menu update to this outer call, which does it
        // once at the end.
        UnregisterWin(gTable[i].window, plan, 22, gTable[i].ref, false, false);
        // The loop's increment wraps this value round to 0.
        i = static_cast<size_t>(-1);  // the table changed: start over
      }
    }
    if (updateMenus) UpdateMenus();
    return;
  }
  if (kind == 22 || kind == 30 || kind == 36 || kind == 43 || kind == 44) {
    // The item is deleted while the index still points to the entry. The entry itself can go,
    // because registering left a free slot of the same kind in the table.
    DeleteEntryItem(at);
    gTable.erase(gTable.begin() + static_cast<std::ptrdiff_t>(at));
    changed = true;
  } else if (kind == 50) {
    tb::WindowPtr editor = gTable[at].window;
    tb::MenuHandle sub = gTable[at].submenu;
    // All slots owned by the window go with it, including the free slot for its next picture; the
    // free block for the next kind 50 window has no owner and stays.
    size_t end = at + 1;
    while (end < gTable.size() && gTable[end].group == 50 && gTable[end].owner == editor) ++end;
    DeleteSubmenu(sub);
    gTable.erase(gTable.begin() + static_cast<std::ptrdiff_t>(at), gTable.begin() + static_cast<std::ptrdiff_t>(end));
    changed = true;
  } else {
    changed = DeleteEntryItem(at);
    WinMenuEntry& e = gTable[at];
    if (e.submenu != nullptr) DeleteSubmenu(e.submenu);
    e.menuId = kWindowMenuId;
    e.item = 0;
    e.parentItem = 0;
    e.submenu = nullptr;
    // The slot itself stays in the table for the next window of the kind.
    e.window = nullptr;
  }
  if (changed) RebuildWinMenu();
  if (updateMenus) UpdateMenus();
}

void RebuildWinMenu() {
  if (!gHaveTable) return;
  tb::MenuHandle menu = WindowMenu();
  if (menu != nullptr) {
    // The first two items are fixed. Deleting from the last one down keeps the numbers of the
    // items still to be deleted valid.
    for (int16_t i = tb::CountMItems(menu); i >= 3; --i) tb::DeleteMenuItem(menu, i);
  }
  for (WinMenuEntry& e : gTable) {
    // Submenus are not rebuilt, so their members keep their item numbers; only their place in the
    // Window menu is worked out anew.
    if (e.submenu == nullptr) e.item = 0;
    else e.parentItem = 0;
  }
  // Each flag says that a group has been listed since the last separator, so separators appear
  // only between groups that have items. A plan followed by kinds 50, 52 and 53 gets a separator
  // before 50 and before 52, and none before 53.
  bool planFlag = false, docFlag = false, dlgFlag = false;
  const bool shared = SharedProject().active;
  std::vector<tb::MenuHandle> shownSubs;
  int16_t lastItem = menu != nullptr ? tb::CountMItems(menu) : 0;
  for (WinMenuEntry& e : gTable) {
    if (e.window == nullptr && e.owner == nullptr) continue;
    // Kinds 39 and 40 stand in for each other: the first is listed without a shared project, the
    // second with one.
    if (e.kind == 39 && shared) continue;
    if (e.kind == 40 && !shared) continue;
    const bool inSub = e.submenu != nullptr;
    // A submenu gets one title item, from its first member. Later members take the number of the
    // item added last, which relies on a submenu's members standing together in the table.
    if (inSub && std::find(shownSubs.begin(), shownSubs.end(), e.submenu) != shownSubs.end()) {
      e.parentItem = lastItem;
      continue;
    }
    if (e.kind == 35 || (e.kind >= 41 && e.kind <= 43)) {
      if ((planFlag || docFlag || dlgFlag) && menu != nullptr) tb::appendmenu(menu, "-");
      planFlag = docFlag = dlgFlag = false;
    } else if (e.kind == 20) {
      planFlag = true;
    } else if (e.kind == 44 || e.kind == 50) {
      if (planFlag && menu != nullptr) tb::appendmenu(menu, "-");
      planFlag = false;
      docFlag = true;
    } else if (e.kind >= 52 && e.kind <= 56) {
      if ((planFlag || docFlag) && menu != nullptr) tb::appendmenu(menu, "-");
      planFlag = docFlag = false;
      dlgFlag = true;
    }
    std::string text;
    if ((e.kind == 22 || e.kind == 30 || e.kind == 36) && !inSub) {
      text = e.name;
    } else if (e.kind == 43 || e.kind == 44 || e.kind == 50) {
      // An empty name is filled from the window's title and kept in the entry, so later rebuilds
      // reuse it.
      if (e.name[0] == '\0' && e.window != nullptr) {
        unsigned char t[256] = {};
        tb::GetWTitle(e.window, t);
        const size_t n = std::min<size_t>(t[0], kNameMax);
        std::memcpy(e.name, t + 1, n);
        e.name[n] = '\0';
      }
      text = e.name;
    }
    // A section submenu's title uses text 32, while text 8 serves its members.
    const int16_t index = inSub && e.groupTextIndex != 0 ? e.groupTextIndex : e.textIndex;
    if (menu == nullptr) continue;
    const int16_t item = SetWinMenuItem(e, index, inSub ? 0 : e.suffix, 0, inSub ? std::string() : text, menu);
    lastItem = item;
    if (inSub) {
      e.parentItem = item;
      shownSubs.push_back(e.submenu);
      // These two calls attach the submenu. They use up the item's mark, so a title item cannot
      // show a check mark and is underlined instead.
      tb::SetItemCmd(menu, item, kHierCmd);
      tb::SetItemMark(menu, item, e.menuId);
    } else {
      e.item = item;
    }
  }
  // The underlined item was deleted above, so its number must not be used to reset a style.
  gUnderlined = 0;
  MarkWinMenu(GetFrontDocWin(false));
}

// Checks the current window's item, gives items with no window or a hidden one the closed mark,
// and clears the others. If the current item is in a submenu, its title item is underlined. With
// nil the marks stay as they are.
void MarkWinMenu(tb::WindowPtr current) {
  if (current == nullptr || !gHaveTable) return;
  tb::MenuHandle menu = WindowMenu();
  if (menu == nullptr) return;
  if (gUnderlined > 0) tb::SetItemStyle(menu, gUnderlined, 0);
  gUnderlined = 0;
  const int16_t closed = ClosedMark();
  for (const WinMenuEntry& e : gTable) {
    if (e.item <= 0) continue;
    tb::MenuHandle m = MenuOf(e);
    int16_t mark = 0;
    if (e.window == current) {
      mark = kCheckMark;
      if (e.submenu != nullptr && e.parentItem > 0) {
        tb::SetItemStyle(menu, e.parentItem, kUnderline);
        gUnderlined = e.parentItem;
      }
    } else if (e.window == nullptr || !Shown(e.window)) {
      mark = closed;
    }
    tb::SetItemMark(m, e.item, mark);
  }
}

// Refreshes the closed marks of one window, or of all entries for nil, without moving the check
// mark.
void SetWinMenuMark(tb::WindowPtr window) {
  if (!gHaveTable) return;
  const int16_t closed = ClosedMark();
  for (const WinMenuEntry& e : gTable) {
    if (e.item <= 0 || (window != nullptr && e.window != window)) continue;
    const bool shown = Shown(e.window);
    // The visible front window is left alone, because clearing its mark would remove the check
    // mark.
    if (e.window != tb::FrontWindow() || !shown) tb::SetItemMark(MenuOf(e), e.item, shown ? 0 : closed);
  }
}

void EnableWinMenuKind(int16_t kind, tb::WindowPtr owner, bool enable) {
  for (const WinMenuEntry& e : gTable) {
    // A nil owner matches the kind's items under every owner.
    if (e.kind != kind || e.item <= 0 || (owner != nullptr && e.owner != owner)) continue;
    if (enable) tb::EnableItem(MenuOf(e), e.item);
    else tb::DisableItem(MenuOf(e), e.item);
  }
}

void EnableWinMenuItem(tb::WindowPtr window, bool enable) {
  for (const WinMenuEntry& e : gTable) {
    // Nil must be refused, since it would match every entry whose window is not open.
    if (e.window != window || window == nullptr || e.item <= 0) continue;
    if (enable) tb::EnableItem(MenuOf(e), e.item);
    else tb::DisableItem(MenuOf(e), e.item);
  }
}

void SetWinMenuName(tb::WindowPtr window, const char* name) {
  if (window == nullptr) return;
  for (WinMenuEntry& e : gTable) {
    if (e.window != window) continue;
    if (e.kind != 30 && e.kind != 36 && e.kind != 43 && e.kind != 44 && e.kind != 50) continue;
    CopyCut(e.name, name);
    // The item is changed in place, so numbers and marks stay valid. An empty name makes the item
    // fall back to its list text.
    if (e.item > 0) SetWinMenuItem(e, e.textIndex, e.submenu != nullptr ? 0 : e.suffix, e.item, e.name, MenuOf(e));
  }
}

bool FindWinMenuEntry(int16_t menuId, int16_t item, tb::WindowPtr* window, int16_t* kind, int32_t* ref,
                      tb::WindowPtr* owner) {
  if (item <= 0) return false;
  for (const WinMenuEntry& e : gTable) {
    // A submenu's title item is not found: its members carry the submenu's id and their own item
    // numbers in it.
    if (e.menuId != menuId || e.item != item) continue;
    if (window != nullptr) *window = e.window;
    if (kind != nullptr) *kind = e.kind;
    if (ref != nullptr) *ref = e.ref;
    if (owner != nullptr) *owner = e.owner;
    return true;
  }
  return false;
}

bool IsWinMenuId(int16_t menuId) {
  if (menuId < 1 || menuId > 255) return false;
  return std::any_of(gTable.begin(), gTable.end(), [&](const WinMenuEntry& e) { return e.menuId == menuId; });
}

// out must hold 32 bytes; it is left empty for nil or a window without an entry.
void GetKindWinName(tb::WindowPtr window, char* out) {
  if (out == nullptr) return;
  out[0] = '\0';
  for (const WinMenuEntry& e : gTable)
    if (e.window == window && window != nullptr) CopyCut(out, e.name);
}

int16_t WinMenuUnderlinedItem() { return gUnderlined; }

// Joins the base name with the kind's ending from list 504, or uses a list text alone for kinds
// that ignore the base name. room counts the terminator, and a longer title is cut to fit.
void MakeWinTitle(int16_t kind, int16_t number, const char* baseName, char* out, int32_t room) {
  if (out == nullptr || room <= 0) return;
  std::string base = baseName != nullptr ? baseName : "";
  std::string title;
  auto suffix = [&](int16_t index) { title = base + ListText(kTitleList, index); };
  switch (kind) {
    case 20: {
      // The plan window shows the current story: its name, else its display number.
      char story[32] = {};
      char number[32] = {};
      GetCurrStoryName(story, number);
      title = base + ListText(kTitleList, 2) + (story[0] != '\0' ? std::string(story) : number + ListText(kTitleList, 3));
      break;
    }
    case 21: suffix(4); break;
    case 23: suffix(12); break;
    case 24: suffix(20); break;
    case 27: suffix(5); break;
    case 28: suffix(6); break;
    case 30: suffix(11); break;
    case 31: suffix(24); break;
    case 36: suffix(8); break;
    case 37: suffix(26); break;
    case 38: suffix(27); break;
    case 22: suffix(number == -1 ? 28 : 19); break;
    case 45: suffix(21); break;
    case 46: suffix(9); break;
    case 47: suffix(22); break;
    case 48: suffix(31); break;
    case 49: suffix(23); break;
    case 51: suffix(32); break;
    case 35: title = ListText(kTitleList, 7); break;
    case 39: title = ListText(kTitleList, 13); break;
    // The report window: the title of the report it shows (the add-on log's name), else its own.
    case 40: title = base.empty() ? ListText(kTitleList, 29) : base; break;
    case 41: title = ListText(kTitleList, 10); break;
    case 42: title = ListText(kTitleList, 18); break;
    case 43: case 44: case 50: case 52: case 53: case 54: case 55: case 56: case 57: title = base; break;
    default: title = base + ListText(kTitleList, 2) + " ???"; break;
  }
  // Only positive numbers are added. A section's -1 has already picked its ending above and leaves
  // no number in the title.
  if (number > 0) title += NumberText(number);
  std::snprintf(out, static_cast<size_t>(room), "%s", title.c_str());
}

void ChooseWinMenuItem(int16_t menuId, int16_t item) {
  tb::WindowPtr window = nullptr;
  int16_t kind = 0;
  if (!FindWinMenuEntry(menuId, item, &window, &kind, nullptr, nullptr)) return;
  // The plan's 3D window is opened by its item when it is not open.
  if (window == nullptr && kind == 27 && FindWin(20) != nullptr) {
    ShowPlan3DWin();
    return;
  }
  if (window == nullptr) return;
  // The table's window is used only if the window list still holds it.
  if (GetWinListIndex(window) < 0) return;
  tb::ShowWindow(window);
  ActivateWithLinked(window, false);
}
