// The items the setup dialogs of the Calculate menu share: a story range of two number fields that
// show the stories as the user numbers them (with the story names beside them), and a list of the
// room categories with the chosen ones selected. One setup dialog is open at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/lists.h"
#include "platform/toolbox/types.h"

// Sets the two fields (and the name texts beside them; 0 for none) to the stored range clamped to
// the plan's stories, with the plan's stories as their limits. A typed value that would put the
// first story above the last one, or either outside the plan's stories, is refused with a beep and
// the field gets its old value back; an accepted one is queued as a pending item.
void InitStoryRangeItems(int16_t firstItem, int16_t lastItem, int16_t firstName, int16_t lastName, int16_t storedFirst,
                         int16_t storedLast);
// The name text beside a story field shows the story the field holds now.
void ShowStoryRangeName(int16_t item);
// The range in the fields as story indices, clamped to the plan's stories, first below last.
void GetStoryRangeItems(int16_t* first, int16_t* last);

// The room category list in a user item: every category, those of `chosen` selected (all of them
// with `all`). The caller disposes *indexList (KillHdl) after reading the list.
void InitRoomCatListItem(int16_t item, bool all, const std::vector<int16_t>& chosen, tb::ListHandle* list,
                         tb::Handle* indexList);
// The selected rows' categories; *all tells whether every row was selected.
std::vector<int16_t> GetChosenRoomCats(tb::ListHandle list, tb::Handle indexList, bool* all);
