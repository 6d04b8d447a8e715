#include "dialogs/merge_dialogs.h"

#include <algorithm>
#include <cstdio>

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

bool AskMergeStory(int16_t currentStory, int16_t* secondStory, int16_t first, int16_t last) {
  if (secondStory == nullptr || first > last) return false;
  if (OpenDlg(kMergeStoryDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  char text[64];
  std::snprintf(text, sizeof text, "#%d", currentStory);
  SetDItemText(kCurrentItem, text);
  std::snprintf(text, sizeof text, "[%d .. %d]", first, last);
  SetDItemText(kRangeItem, text);
  SetDItemMin(kStoryField, first);
  SetDItemMax(kStoryField, last);
  SetDItemValue(kStoryField, false, std::clamp(*secondStory, first, last));
  tb::SelectDialogItemText(GetCurrDlgWin(), kStoryField, 0, 10);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  if (hit == 1) {
    const int32_t v = GetDItemLong(kStoryField);
    *secondStory = static_cast<int16_t>(std::clamp<int32_t>(v, first, last));
  }
  CloseDlg();
  return hit == 1;
}
