/*
 * Runs the story range fields and the room category list of a setup dialog. InitStoryRangeItems
 * stores the item numbers and the plan's limits in file-level variables, which the check
 * procedure, the name display and GetStoryRangeItems then rely on, so it must run first. The
 * category list works through an index list whose rows match the list's rows; the same pair must
 * be handed to GetChosenRoomCats.
 */
#include "listing/setup_dlg_fields.h"

#include <algorithm>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/stories.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "library/room_cat_dlg.h"

namespace {

constexpr int16_t kCategoryRowHeight = 17;

// The open dialog's story fields, their name texts and the plan's stories as the user numbers them.
int16_t gFirstItem = 0;
int16_t gLastItem = 0;
int16_t gFirstName = 0;
int16_t gLastName = 0;
int16_t gShownFirst = 0;
int16_t gShownLast = 0;

void PlanStoryRange(int16_t* first, int16_t* last) {
  const StoryInfo& stories = PlanStoryInfo();
  *first = std::min(stories.first, stories.last);
  *last = std::max(stories.first, stories.last);
}

// Called for a typed value. The edited field counts with its new value and the other with what the
// dialog holds: with 2 and 4 in the fields, typing 5 into the first is refused because 5 is above
// 4.
void CheckStoryRange(int16_t item, double oldValue, double newValue) {
  const int32_t first = item == gFirstItem ? static_cast<int32_t>(newValue) : GetDItemLong(gFirstItem);
  const int32_t last = item == gLastItem ? static_cast<int32_t>(newValue) : GetDItemLong(gLastItem);
  if (first > last || first < gShownFirst || last > gShownLast) {
    Beep(1);
    SetDItemValue(item, false, oldValue);
    return;
  }
  PushPendingItem(item, oldValue, newValue);
}

// The index list holds two bytes per row. The cap of 32000 keeps every row number within the int16
// of a list cell.
int32_t CountRows(tb::Handle indexList) {
  return indexList != nullptr && *indexList != nullptr ? std::min<int32_t>(GetHdlSize(indexList) / 2, 32000) : 0;
}

}  // namespace

void InitStoryRangeItems(int16_t firstItem, int16_t lastItem, int16_t firstName, int16_t lastName, int16_t storedFirst,
                         int16_t storedLast) {
  int16_t first = 0, last = 0;
  PlanStoryRange(&first, &last);
  gFirstItem = firstItem;
  gLastItem = lastItem;
  gFirstName = firstName;
  gLastName = lastName;
  // The fields and their limits hold display numbers, while the stored range and the clamping
  // below use story indices.
  gShownFirst = StoryDispNum(first);
  gShownLast = StoryDispNum(last);
  const int16_t a = std::clamp(storedFirst, first, last), b = std::clamp(storedLast, first, last);
  const int16_t items[2] = {firstItem, lastItem};
  // The minimum keeps the first field from starting above the last one.
  const int16_t values[2] = {std::min(a, b), b};
  for (int k = 0; k < 2; ++k) {
    SetDItemMin(items[k], gShownFirst);
    SetDItemMax(items[k], gShownLast);
    SetDItemValue(items[k], false, StoryDispNum(values[k]));
    SetDItemProc(items[k], CheckStoryRange);
  }
  // The names are read from the fields, so both values must be set by now.
  for (int16_t item : items) ShowStoryRangeName(item);
}

// Does nothing for an item that is neither story field, or for a field without a name text (0).
void ShowStoryRangeName(int16_t item) {
  const int16_t nameItem = item == gFirstItem ? gFirstName : item == gLastItem ? gLastName : int16_t{0};
  if (nameItem == 0) return;
  SetDItemNumberFont(nameItem);
  char name[256];
  GetStoryName(StoryFromDispNum(static_cast<int16_t>(GetDItemLong(item))), name, nullptr);
  SetDItemText(nameItem, name);
}

void GetStoryRangeItems(int16_t* first, int16_t* last) {
  int16_t lo = 0, hi = 0;
  PlanStoryRange(&lo, &hi);
  // Reads the dialog's items, so the dialog must still be open. The clamp covers a display number
  // whose index falls outside the plan.
  const int16_t a = std::clamp(StoryFromDispNum(static_cast<int16_t>(GetDItemLong(gFirstItem))), lo, hi);
  const int16_t b = std::clamp(StoryFromDispNum(static_cast<int16_t>(GetDItemLong(gLastItem))), lo, hi);
  *first = std::min(a, b);
  *last = std::max(a, b);
}

void InitRoomCatListItem(int16_t item, bool all, const std::vector<int16_t>& chosen, tb::ListHandle* list,
                         tb::Handle* indexList) {
  // The list definition has to be registered before the list that uses it is made.
  RegisterRoomCatListDef();
  *list = nullptr;
  *indexList = nullptr;
  NewDItemList(item, 0, kRoomCatListDef, kCategoryRowHeight, false, false, false, list);
  FillRoomCatList(*list, indexList, 0, nullptr);
  const int32_t rows = CountRows(*indexList);
  for (int32_t row = 0; row < rows; ++row) {
    const int16_t category = RoomCatOfRow(*indexList, row);
    // Categories in `chosen` that have no row in the list are passed over without notice.
    if (all || std::find(chosen.begin(), chosen.end(), category) != chosen.end()) {
      tb::LSetSelect(tb::kTrue, tb::Cell{static_cast<int16_t>(row), 0}, *list);
    }
  }
}

std::vector<int16_t> GetChosenRoomCats(tb::ListHandle list, tb::Handle indexList, bool* all) {
  const int32_t rows = CountRows(indexList);
  std::vector<int16_t> chosen;
  for (int32_t row = 0; row < rows; ++row) {
    tb::Cell c{static_cast<int16_t>(row), 0};
    if (tb::LGetSelect(tb::kFalse, &c, list)) chosen.push_back(RoomCatOfRow(indexList, row));
  }
  // An empty list counts as all chosen, since 0 equals 0.
  if (all != nullptr) *all = static_cast<int32_t>(chosen.size()) == rows;
  return chosen;
}
