/*
 * Runs the two setup dialogs: settings are copied into the items, edited in a modal loop and
 * copied back when the loop ends with item 1. Check box numbers equal flag numbers, so one loop
 * over the flag range moves all flags in either direction. Callbacks keep dependent check boxes in
 * step while the dialog is up, and the first dialog also holds the plan window's context until it
 * returns.
 */
#include "listing/list_setup_dlgs.h"

#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "database/window_services.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "listing/list_settings.h"
#include "listing/setup_dlg_fields.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"

namespace {

constexpr double kSqFeetPerSqMetre = 10.763910416709722;
constexpr double kSqMetresPerSqFoot = 0.09290304;
// Length units from 5 on are imperial.
constexpr int16_t kFirstImperialUnit = 5;

// Dialog 230's group buttons and the first and last check box each switches.
constexpr int16_t kGroupButtons[][3] = {
    {kList1KindsButton, 12, 19}, {kList1PenButton, 20, 27},   {kList1LayerButton, 28, 35}, {kList1SizeButton, 36, 42},
    {kList1FillButton, 43, 47},  {kList1ThickButton, 48, 50}, {kList1PartButton, 51, 53},
};
// Check boxes whose flags nothing reads yet: they keep what is stored and are dimmed.
constexpr int16_t kList1UnusedFlags[] = {9, 10, 59};
constexpr int16_t kList2UnusedFlags[] = {21, 23};

constexpr int16_t kUniqueIdItem = 56;
constexpr int16_t kNoGroupingItem = 8;
constexpr int16_t kNoUniqueIdItem = 63;
constexpr int16_t kList1StoriesItem = 11;
constexpr int16_t kList2StoriesItem = 24;

void SetCheck(int16_t item, bool on) { SetDItemValue(item, false, on ? 1 : 0); }
bool IsOn(int16_t item) { return GetDItemValue(item) != 0; }

// Runs on a hit in dialog 230. Checking box 56 also checks box 8, and a hit on box 63 clears box
// 56; the group buttons are handled afterwards from their table.
void List1Hit(int16_t item) {
  if (item == kUniqueIdItem && IsOn(kUniqueIdItem)) {
    SetCheck(kNoGroupingItem, true);
  } else if (item == kNoUniqueIdItem) {
    SetCheck(kUniqueIdItem, false);
  }
  for (const auto& group : kGroupButtons) {
    if (group[0] != item) continue;
    // Read before the loop, which changes this same box first. With box 12 off and 13 to 19 on,
    // the kinds button therefore turns all eight on.
    const bool on = !IsOn(group[1]);
    for (int16_t i = group[1]; i <= group[2]; ++i) SetCheck(i, on);
  }
}

// The plan window's context current for the length of the dialog when another window's is.
class PlanWinContext {
 public:
  // A result of 0 counts as entered; the destructor leaves the context in that case alone, so
  // enter and leave stay paired on every return path.
  PlanWinContext() : entered_(EnterPlanWinContext() == 0) {}
  ~PlanWinContext() {
    if (entered_) LeavePlanWinContext();
  }
  // A copy would leave the context a second time when destroyed.
  PlanWinContext(const PlanWinContext&) = delete;
  PlanWinContext& operator=(const PlanWinContext&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

}  // namespace

bool DoListing1SetupDlg() {
  PlanWinContext context;
  if (!context.entered()) return false;
  if (OpenDlg(kListing1SetupDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  // A reference to the live settings, so nothing may be written through it before the dialog has
  // ended with item 1.
  ListSettings& sets = ListSets();
  const bool imperial = GetWorkingUnits().lengthUnit >= kFirstImperialUnit;
  HideDItem(imperial ? kList1MetricArea : kList1ImperialArea, true);
  for (int16_t n = kListFirstFlag; n <= kListLastFlag; ++n) SetCheck(n, GetListFlag(sets, n));
  for (int16_t n : kList1UnusedFlags) GrayDItem(n, true);
  InitStoryRangeItems(kList1FirstStory, kList1LastStory, 0, 0, sets.firstStory, sets.lastStory);
  // The limit is stored in square metres whatever the unit: 0.5 is put into the item as about 5.38
  // with an imperial length unit.
  SetDItemValue(kList1AreaLimit, false, sets.areaLimit * (imperial ? kSqFeetPerSqMetre : 1.0));
  // Filling the items must not count as editing: the test on OK relies on these marks to tell
  // whether the user changed the area limit.
  ClearDItemsChanged();
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(List1Hit, [](int16_t item) {
    // A story typed into the range means the listing takes the range.
    if (item == kList1FirstStory || item == kList1LastStory) SetCheck(kList1StoriesItem, true);
  });
  if (hit == 1) {
    // The dimmed boxes are written back too; they were filled from the stored flags, so their
    // values survive.
    for (int16_t n = kListFirstFlag; n <= kListLastFlag; ++n) SetListFlag(&sets, n, IsOn(n));
    GetStoryRangeItems(&sets.firstStory, &sets.lastStory);
    // An untouched limit keeps its stored value, since converting to square feet and back could
    // shift it slightly.
    if (IsDItemChanged(kList1AreaLimit)) {
      const double shown = GetDItemValue(kList1AreaLimit);
      sets.areaLimit = static_cast<float>(imperial ? shown * kSqMetresPerSqFoot : shown);
    }
  }
  CloseDlg();
  return hit == 1;
}

bool DoListing2SetupDlg() {
  if (OpenDlg(kListing2SetupDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  RoomListOpts& sets = RoomListSets();
  for (int16_t n = kRoomListFirstFlag; n <= kRoomListLastFlag; ++n) SetCheck(n, GetRoomListFlag(sets, n));
  for (int16_t n : kList2UnusedFlags) GrayDItem(n, true);
  InitStoryRangeItems(kList2FirstStory, kList2LastStory, kList2FirstName, kList2LastName, sets.firstStory, sets.lastStory);
  tb::ListHandle categories = nullptr;
  tb::Handle indexList = nullptr;
  InitRoomCatListItem(kList2Categories, false, RoomListCats(), &categories, &indexList);
  ClearPendingItems();
  ShowDlg();
  // No check box here depends on another, so the hit callback is empty. Editing either end of the
  // range switches flag 24 on and refreshes the story name beside it.
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t item) {
    if (item != kList2FirstStory && item != kList2LastStory) return;
    SetCheck(kList2StoriesItem, true);
    ShowStoryRangeName(item);
  });
  if (hit == 1) {
    for (int16_t n = kRoomListFirstFlag; n <= kRoomListLastFlag; ++n) SetRoomListFlag(&sets, n, IsOn(n));
    GetStoryRangeItems(&sets.firstStory, &sets.lastStory);
    // The chosen categories are read while the list and its index handle still exist; both
    // clean-up calls below run on OK and on cancel alike.
    RoomListCats() = GetChosenRoomCats(categories, indexList, nullptr);
  }
  KillHdl(&indexList);
  CloseDlg();
  return hit == 1;
}
