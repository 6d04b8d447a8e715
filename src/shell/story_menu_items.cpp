#include "shell/story_menu_items.h"

#include <cstring>

#include "base/story_lookups.h"
#include "database/stories.h"
#include "platform/toolbox/menus.h"

int16_t StoryMenuItem(int16_t story) {
  return static_cast<int16_t>(PlanStoryInfo().last - story + kFirstStoryItem);
}

void DeleteStoryItems() {
  tb::MenuHandle menu = tb::GetMenuHandle(kStoryMenuId);
  if (menu == nullptr) return;
  for (int16_t n = tb::CountMItems(menu); n >= kFirstStoryItem; --n) tb::DeleteMenuItem(menu, kFirstStoryItem);
}

void BuildStoryMenu() {
  tb::MenuHandle menu = tb::GetMenuHandle(kStoryMenuId);
  if (menu == nullptr) return;
  DeleteStoryItems();
  // The story list may come from a plan file: the loop is bounded by a table that matches it.
  const StoryInfo& info = PlanStoryInfo();
  if (info.first > info.last || !IsStoryListSound(info)) return;
  const unsigned char placeholder[] = {1, 'x'};
  for (int32_t s = info.first; s <= info.last; ++s) {
    // Each new item goes after item 5 and pushes the earlier ones down: the highest story ends first.
    tb::InsertMenuItem(menu, placeholder, kFirstStoryItem - 1);
    char name[256] = "";
    GetStoryName(static_cast<int16_t>(s), name, nullptr);
    unsigned char text[256];
    const size_t n = strnlen(name, 254);
    text[0] = static_cast<unsigned char>(n + 1);
    text[1] = ' ';
    std::memcpy(text + 2, name, n);
    tb::SetMenuItemText(menu, kFirstStoryItem, text);
  }
  tb::CheckItem(menu, StoryMenuItem(info.current), tb::kTrue);
}
