/*
 * Finds the help text for a menu or dialog item as one item of a string list. MenuHelpStrCallBack
 * turns a request into a list and an index, sending menu items through MapMenuHelpId, where the
 * remap table gathers run-time items under shared texts. The table is read at the first mapping
 * and kept until it is reset.
 */
#include "shell/menu_help.h"

#include <cstdio>
#include <cstring>

#include "base/string_lists.h"
#include "platform/emulation/app_interface.h"
#include "platform/emulation/startup.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/resources.h"
#include "shell/run_state.h"

namespace {

constexpr int16_t kFirstCtmnId = 5000;

int gRemapCount = -1;  // -1: not read yet
MenuRemap gRemaps[kMaxMenuRemaps] = {};

void ReadRemaps() {
  gRemapCount = 0;
  std::memset(gRemaps, 0, sizeof gRemaps);
  char text[256];
  tb::getindstring(text, kMenuRemapList, 1);
  // Item 1 of the list holds the number of entries. An empty or non-numeric text counts as 0.
  if (text[0] != '\0' && std::sscanf(text, "%d", &gRemapCount) != 1) gRemapCount = 0;
  if (gRemapCount > kMaxMenuRemaps) gRemapCount = kMaxMenuRemaps;
  if (gRemapCount < 0) gRemapCount = 0;
  for (int i = 0; i < gRemapCount; ++i) {
    tb::getindstring(text, kMenuRemapList, static_cast<int16_t>(i + 2));
    if (text[0] == '\0') {
      --gRemapCount;
      continue;
    }
    int menu = 0, item = 0, value = 0;
    // A line without three numbers leaves its entry zeroed, and menu 0 is passed over by the
    // lookups.
    if (std::sscanf(text, "%d,%d,%d", &menu, &item, &value) == 3) gRemaps[i] = MenuRemap{menu, item, value};
  }
}

bool MatchesMenu(const MenuRemap& r, int16_t menu) { return r.menu != 0 && (r.menu == menu || r.menu == -menu); }

// The text of item index of a list into the help buffer (the emulation's size).
void HelpItemText(int16_t listId, int16_t index, char* text) {
  char item[256];
  GetIndStr(item, listId, index);
  std::snprintf(text, emu::kMenuHelpTextSize, "%s", item);
}

// Pair `index` (from 1) of the 'CTMN' resource `id` of the program's own resource file; false when
// the resource or the pair is missing.
bool CtmnPair(int16_t id, int16_t index, int16_t* menu, int16_t* item) {
  // The current resource file is global state, so it is saved here and restored whether or not the
  // pair is found.
  const int16_t save = tb::CurResFile();
  tb::UseResFile(ProgramResFile());
  tb::Handle h = tb::ResError() == tb::noErr ? tb::Get1Resource(tb::FourCC("CTMN"), id) : nullptr;
  bool found = false;
  if (h != nullptr && tb::ResError() == tb::noErr && index >= 1) {
    // Each pair takes four bytes, high byte first: 00 82 00 04 means menu 130, item 4. An
    // incomplete pair at the end is not counted.
    const int32_t pairs = tb::GetHandleSize(h) / 4;
    if (index <= pairs) {
      const auto* p = reinterpret_cast<const unsigned char*>(*h) + (index - 1) * 4;
      *menu = static_cast<int16_t>((p[0] << 8) | p[1]);
      *item = static_cast<int16_t>((p[2] << 8) | p[3]);
      found = true;
    }
  }
  tb::UseResFile(save);
  return found;
}

}  // namespace

void MapMenuHelpId(int16_t menu, int16_t item, int16_t* listId, int16_t* index) {
  if (gRemapCount < 0) ReadRemaps();
  int16_t result = item;
  for (int i = 0; i < gRemapCount; ++i) {
    const MenuRemap& r = gRemaps[i];
    if (r.menu == 0) continue;
    // A positive entry folds the items after r.item into one: with r.item 5, items 6 and 20 both
    // give 6.
    if (r.menu >= 0 && r.menu == menu && r.item < item) {
      result = static_cast<int16_t>(r.item + 1);
      break;
    }
    // A negative entry is for items inserted before a fixed last item. With r.item 10 and 14 items
    // in the menu, items 10 to 13 give 11, and item 14 gives 10 and so keeps its own text.
    if (r.menu < 0 && -r.menu == menu && r.item <= item) {
      const bool last = item == tb::CountMItems(tb::GetMenuHandle(menu));
      result = static_cast<int16_t>(last ? r.item : r.item + 1);
      break;
    }
  }
  int16_t list = menu;
  for (int i = 0; i < gRemapCount; ++i) {
    const MenuRemap& r = gRemaps[i];
    // Tests the folded index, not the original item: 11 is past r.item 10 and moves to the shared
    // list at r.value, while 10 stays in the menu's own list.
    if (MatchesMenu(r, menu) && r.item < result) {
      list = kSharedHelpList;
      result = static_cast<int16_t>(r.value);
      break;
    }
  }
  if (listId != nullptr) *listId = list;
  if (index != nullptr) *index = result;
}

void MenuHelpStrCallBack(int16_t helpType, int16_t id, int16_t index, char* text) {
  if (text == nullptr) return;
  text[0] = '\0';
  int16_t list = 0, item = 0, menu = id, menuItem = index;
  switch (helpType) {
    case 0:
      HelpItemText(kStatusHelpList, index, text);
      return;
    case 1:
      MapMenuHelpId(id, index, &list, &item);
      break;
    case 2: {
      int16_t first = 0, second = 0;
      emu::GetContextHelpIDs(&first, &second);
      // Tested before the 5000 limit, so these two ids are used directly as list ids, without
      // remapping.
      if (id == first || id == second) {
        list = id;
        item = index;
      } else if (id < kFirstCtmnId) {
        MapMenuHelpId(id, index, &list, &item);
      } else {
        // Replaces menu and menuItem as well, so that the item text appended below comes from the
        // menu item the pair names.
        if (!CtmnPair(id, index, &menu, &menuItem)) return;
        MapMenuHelpId(menu, menuItem, &list, &item);
      }
      break;
    }
    default:
      return;
  }
  if (list < 1 || item < 1) return;
  HelpItemText(list, item, text);
  // These shared texts are completed with the item's current text, as in "Opens" followed by a
  // file name. A separator gets no help at all.
  if (list == kSharedHelpList && (item == 2 || item == 3 || item == 4 || item == 6)) {
    char itemText[256];
    tb::MenuHandle m = tb::GetMenuHandle(menu);
    if (m == nullptr) return;
    tb::getmenuitemtext(m, menuItem, itemText);
    if (itemText[0] == '-') {
      text[0] = '\0';
      return;
    }
    const size_t used = std::strlen(text);
    std::snprintf(text + used, static_cast<size_t>(emu::kMenuHelpTextSize) - used, " %s", itemText);
  }
}

// Does not read the list itself, so it gives 0 until a first mapping has done so.
int GetMenuRemapCount() { return gRemapCount < 0 ? 0 : gRemapCount; }
const MenuRemap* GetMenuRemaps() { return gRemaps; }
void ResetMenuRemaps() { gRemapCount = -1; }
