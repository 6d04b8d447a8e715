/*
 * Runs the area calculation's setup as one modal sequence: the stored settings fill the items, the
 * user changes them, and only OK reads them back into the shared settings. ChooseMode keeps the
 * three radio buttons exclusive and is also called when a story field changes. The category list
 * and its index handle must last until the chosen rows are read.
 */
#include "listing/calc_setup_dlg.h"

#include "base/memory_blocks.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "listing/list_state.h"
#include "listing/setup_dlg_fields.h"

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
  // A stored mode that is neither marquee nor stories shows as the selection.
  ChooseMode(sets.mode == kListByMarquee ? kByMarquee : sets.mode == kListByStories ? kByStories : kBySelection);
  SetDItemValue(kMarqueeCurStoryOnly, false, sets.marqueeCurStoryOnly ? 1 : 0);
  InitStoryRangeItems(kFirstStoryItem, kLastStoryItem, kFirstStoryName, kLastStoryName, sets.firstStory, sets.lastStory);
  tb::ListHandle categories = nullptr;
  tb::Handle indexList = nullptr;
  InitRoomCatListItem(kCategoryList, sets.allCategories, sets.categories, &categories, &indexList);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(
      [](int16_t) {},
      [](int16_t item) {
        // A changed story range means the rooms of the stories.
        ChooseMode(kByStories);
        ShowStoryRangeName(item);
      });
  if (hit == 1) {
    sets.mode = GetDItemValue(kByMarquee) != 0 ? kListByMarquee : GetDItemValue(kByStories) != 0 ? kListByStories : kListBySelection;
    sets.marqueeCurStoryOnly = GetDItemValue(kMarqueeCurStoryOnly) != 0;
    GetStoryRangeItems(&sets.firstStory, &sets.lastStory);
    // All rows stand for every category, also one made later.
    sets.categories = GetChosenRoomCats(categories, indexList, &sets.allCategories);
    // The flag alone carries the meaning "every category", so no row list is kept beside it that
    // could go out of date.
    if (sets.allCategories) sets.categories.clear();
  }
  // Reached on OK and on Cancel alike, after the last use of the index list.
  KillHdl(&indexList);
  CloseDlg();
  return hit == 1;
}
