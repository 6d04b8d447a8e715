// The story items of the Stories menu (138): after its four commands and a separator, one item a
// story of the floor plan from the highest down (the item of story s is last - s + 6), the current
// story's item checked. Rebuilt whenever the stories change: a plan opened or made new, the story
// settings applied, a paste of stories.
#pragma once

#include <cstdint>

constexpr int16_t kStoryMenuId = 138;
constexpr int16_t kFirstStoryItem = 6;

// Items 6 and on anew from the floor plan's stories; nothing when the menu does not exist or the
// story table does not match its entries.
void BuildStoryMenu();
// Removes items 6 and on.
void DeleteStoryItems();
// The same, as the plan open and merge call it before the stories change under the menu.
inline void TrimStoryMenu() { DeleteStoryItems(); }
// The item of a story (last - story + 6).
int16_t StoryMenuItem(int16_t story);
