/*
 * Asks for a story number in one modal dialog: it fills texts and limits with display numbers,
 * loops until OK or Cancel, and converts the answer back to a story before closing.
 */
#include "dialogs/merge_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "base/story_lookups.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kMergeStoryDlg = 1251;
constexpr int16_t kCurrentItem = 6;
constexpr int16_t kRangeItem = 8;
constexpr int16_t kStoryField = 9;

}  // namespace

bool ChooseMergeStoryDlg(int16_t currentStory, int16_t* secondStory, int16_t first, int16_t last) {
  if (secondStory == nullptr || first > last) return false;
  if (OpenDlg(kMergeStoryDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  char text[64];
  const int16_t shownFirst = StoryDispNum(first), shownLast = StoryDispNum(last);
  std::snprintf(text, sizeof text, "#%d", StoryDispNum(currentStory));
  SetDItemText(kCurrentItem, text);
  std::snprintf(text, sizeof text, "[%d .. %d]", shownFirst, shownLast);
  SetDItemText(kRangeItem, text);
  SetDItemMin(kStoryField, shownFirst);
  SetDItemMax(kStoryField, shownLast);
  SetDItemValue(kStoryField, false, StoryDispNum(std::clamp(*secondStory, first, last)));
  tb::SelectDialogItemText(GetCurrDlgWin(), kStoryField, 0, 10);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  if (hit == 1) {
    // Held to the shown range while still 32 bits wide, so a typed 70000 ends at shownLast instead
    // of wrapping when narrowed to 16 bits. The field has to be read before CloseDlg.
    const int32_t shown = std::clamp<int32_t>(GetDItemLong(kStoryField), shownFirst, shownLast);
    *secondStory = std::clamp(StoryFromDispNum(static_cast<int16_t>(shown)), first, last);
  }
  CloseDlg();
  return hit == 1;
}
