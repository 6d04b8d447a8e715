#include "listing/calc_setup_dlg.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/stories.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "library/room_cat_dlg.h"
#include "listing/list_state.h"

namespace {

enum : int16_t {
  kBySelection = 3,
  kByMarquee = 4,
  kMarqueeCurStoryOnly = 5,
  kByStories = 6,
  kFirstStoryItem = 7,
  kLastStoryItem = 8,
  kCategoryList = 9,
  kFirstStoryName = 15,
  kLastStoryName = 16,
};

// The plan's stories as the user numbers them.
int16_t gShownFirst = 0;
int16_t gShownLast = 0;

void ShowStoryName(int16_t nameItem, int16_t fieldItem) {
  char name[256];
  GetStoryName(StoryFromDispNum(static_cast<int16_t>(GetDItemLong(fieldItem))), name, nullptr);
  SetDItemText(nameItem, name);
}

// A typed story that would put the first story above the last one (or either outside the plan's
// stories) is refused with a beep, and the field gets its old value back.
void CheckStoryRange(int16_t item, double oldValue, double newValue) {
  const int32_t first = item == kFirstStoryItem ? static_cast<int32_t>(newValue) : GetDItemLong(kFirstStoryItem);
  const int32_t last = item == kLastStoryItem ? static_cast<int32_t>(newValue) : GetDItemLong(kLastStoryItem);
  if (first > last || first < gShownFirst || last > gShownLast) {
    Beep(1);
    SetDItemValue(item, false, oldValue);
    return;
  }
  PushPendingItem(item, oldValue, newValue);
}

constexpr int16_t kCategoryRowHeight = 17;

int32_t CountRows(tb::Handle indexList) {
  return indexList != nullptr && *indexList != nullptr ? std::min<int32_t>(GetHdlSize(indexList) / 2, 32000) : 0;
}

// The list shows every category, those the calculation takes selected.
void SelectStoredCategories(tb::ListHandle list, tb::Handle indexList, const AreaCalcListSettings& sets) {
  const int32_t rows = CountRows(indexList);
  for (int32_t row = 0; row < rows; ++row) {
    const int16_t category = RoomCatOfRow(indexList, row);
    const bool on = sets.allCategories ||
                    std::find(sets.categories.begin(), sets.categories.end(), category) != sets.categories.end();
    if (on) tb::LSetSelect(tb::kTrue, tb::Cell{static_cast<int16_t>(row), 0}, list);
  }
}

// The selected rows; all of them stand for every category.
void StoreCategories(tb::ListHandle list, tb::Handle indexList, AreaCalcListSettings* sets) {
  const int32_t rows = CountRows(indexList);
  std::vector<int16_t> chosen;
  for (int32_t row = 0; row < rows; ++row) {
    tb::Cell c{static_cast<int16_t>(row), 0};
    if (tb::LGetSelect(tb::kFalse, &c, list)) chosen.push_back(RoomCatOfRow(indexList, row));
  }
  sets->allCategories = static_cast<int32_t>(chosen.size()) == rows;
  if (sets->allCategories) chosen.clear();
  sets->categories = std::move(chosen);
}

void ChooseMode(int16_t radio) {
  for (int16_t r : {kBySelection, kByMarquee, kByStories}) SetDItemValue(r, false, r == radio ? 1 : 0);
}

}  // namespace

bool DoAreaCalcSetupDlg() {
  if (OpenDlg(kAreaCalcSetupDlg, 2) == nullptr) {
    CloseDlg();
    return false;
  }
  AreaCalcListSettings& sets = AreaCalcListSets();
  const StoryInfo& stories = PlanStoryInfo();
  const int16_t first = std::min(stories.first, stories.last);
  const int16_t last = std::max(stories.first, stories.last);
  gShownFirst = StoryDispNum(first);
  gShownLast = StoryDispNum(last);
  ChooseMode(sets.mode == kListByMarquee ? kByMarquee : sets.mode == kListByStories ? kByStories : kBySelection);
  SetDItemValue(kMarqueeCurStoryOnly, false, sets.marqueeCurStoryOnly ? 1 : 0);
  const int16_t storyItems[2] = {kFirstStoryItem, kLastStoryItem};
  const int16_t range[2] = {std::clamp(sets.firstStory, first, last), std::clamp(sets.lastStory, first, last)};
  for (int k = 0; k < 2; ++k) {
    SetDItemMin(storyItems[k], gShownFirst);
    SetDItemMax(storyItems[k], gShownLast);
    SetDItemValue(storyItems[k], false, StoryDispNum(k == 0 ? std::min(range[0], range[1]) : range[1]));
    SetDItemProc(storyItems[k], CheckStoryRange);
  }
  SetDItemNumberFont(kFirstStoryName);
  SetDItemNumberFont(kLastStoryName);
  ShowStoryName(kFirstStoryName, kFirstStoryItem);
  ShowStoryName(kLastStoryName, kLastStoryItem);
  RegisterRoomCatListDef();
  tb::ListHandle categories = nullptr;
  NewDItemList(kCategoryList, 0, kRoomCatListDef, kCategoryRowHeight, false, false, false, &categories);
  tb::Handle indexList = nullptr;
  FillRoomCatList(categories, &indexList, 0, nullptr);
  SelectStoredCategories(categories, indexList, sets);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(
      [](int16_t) {},
      [](int16_t item) {
        // A changed story range means the rooms of the stories.
        ChooseMode(kByStories);
        ShowStoryName(item == kFirstStoryItem ? kFirstStoryName : kLastStoryName, item);
      });
  if (hit == 1) {
    sets.mode = GetDItemValue(kByMarquee) != 0 ? kListByMarquee : GetDItemValue(kByStories) != 0 ? kListByStories : kListBySelection;
    sets.marqueeCurStoryOnly = GetDItemValue(kMarqueeCurStoryOnly) != 0;
    const int16_t a = std::clamp(StoryFromDispNum(static_cast<int16_t>(GetDItemLong(kFirstStoryItem))), first, last);
    const int16_t b = std::clamp(StoryFromDispNum(static_cast<int16_t>(GetDItemLong(kLastStoryItem))), first, last);
    sets.firstStory = std::min(a, b);
    sets.lastStory = std::max(a, b);
    StoreCategories(categories, indexList, &sets);
  }
  KillHdl(&indexList);
  CloseDlg();
  return hit == 1;
}
