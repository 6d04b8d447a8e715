/*
 * Runs a modal dialog whose four fields show two elevations, each relative to the current story
 * and absolute. The fields' procs queue edited items; the loop takes them off the queue, computes
 * all four values from the edited one and writes the other three back. Story level and distance
 * are read once before the loop, so every edit works from the same two numbers.
 */
#include "dialogs/elevate_sel_dlg.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/story_lookups.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"

namespace {

// The four value items must stay consecutive and in this order: loops run from kTopRel to kBotAbs,
// and kTopRel + k is the item of out[k].
enum : int16_t {
  kTopRel = 11,
  kTopAbs = 12,
  kBotRel = 13,
  kBotAbs = 14,
  kTopStoryLabel = 15,
  kBotStoryLabel = 17,
  kLastSmallItem = 18,
};

// The label's own text followed by the shown number of the current story.
void AppendStoryNumber(int16_t item) {
  char text[256] = {};
  GetDItemText(item, text);
  char out[300];
  std::snprintf(out, sizeof out, "%s%d", text, static_cast<int>(CurStoryDispNum()));
  // Cuts the joined text to 255 characters; with a long label the number's end is lost first.
  out[255] = 0;
  SetDItemText(item, out);
}

}  // namespace

// With level 3 and d 2, typing 1 in item 13 gives 3, 6, 1, 4. Another item leaves out as it was.
void FollowElevateItems(short item, double v, double level, double d, double out[4]) {
  switch (item) {
    case kTopRel: out[0] = v, out[1] = v + level, out[2] = v - d, out[3] = level + v - d; break;
    case kTopAbs: out[0] = v - level, out[1] = v, out[2] = v - level - d, out[3] = v - d; break;
    case kBotRel: out[0] = v + d, out[1] = level + v + d, out[2] = v, out[3] = level + v; break;
    case kBotAbs: out[0] = v - level + d, out[1] = v + d, out[2] = v - level, out[3] = v; break;
    default: break;
  }
}

bool ElevateSelDlg(double* bottom, double* top) {
  if (bottom == nullptr || top == nullptr || !std::isfinite(*bottom) || !std::isfinite(*top)) return false;
  if (OpenDlg(kElevateSelDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  const double level = GetCurStoryLevel();
  const double d = *top - *bottom;
  AppendStoryNumber(kTopStoryLabel);
  AppendStoryNumber(kBotStoryLabel);
  for (int16_t item = kTopStoryLabel; item <= kLastSmallItem; ++item) SetDItemSmallFont(item);
  SetDItemValue(kTopRel, false, *top - level);
  SetDItemValue(kTopAbs, false, *top);
  SetDItemValue(kBotRel, false, *bottom - level);
  SetDItemValue(kBotAbs, false, *bottom);
  for (int16_t item = kTopRel; item <= kBotAbs; ++item) SetDItemProc(item, PushPendingItem);
  // Cleared after the fields are filled, so that only later changes count as edits.
  ClearPendingItems();
  ClearDItemsChanged();
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    // Emptied before hit is tested, so an edit still queued when OK arrives reaches the absolute
    // fields read below.
    while (PopPendingItem(&pending)) {
      if (pending < kTopRel || pending > kBotAbs) continue;
      double values[4] = {GetDItemValue(kTopRel), GetDItemValue(kTopAbs), GetDItemValue(kBotRel), GetDItemValue(kBotAbs)};
      FollowElevateItems(pending, GetDItemValue(pending), level, d, values);
      for (int16_t k = 0; k < 4; ++k) {
        const int16_t item = static_cast<int16_t>(kTopRel + k);
        if (item != pending) SetDItemValue(item, false, values[k]);
      }
    }
    if (hit == 1 || hit == 2) break;
  }
  if (hit == 1) {
    bool changed = false;
    for (int16_t item = kTopRel; item <= kBotAbs; ++item) changed = changed || IsDItemChanged(item);
    // Without a change the caller's doubles keep their exact values instead of being read back
    // from the fields.
    if (changed) {
      *top = GetDItemValue(kTopAbs);
      *bottom = GetDItemValue(kBotAbs);
    }
  }
  ClearPendingItems();
  CloseDlg();
  return hit == 1;
}
