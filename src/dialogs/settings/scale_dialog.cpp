/*
 * Runs the modal dialog that changes the front drawing window's scale 1:N, then carries the change
 * out. DoScaleDlg fills the items and runs the loop. During the loop, queued item changes reach
 * OnPending, which keeps the preset pop-up and the typed field in step. ApplyScale runs only once
 * the dialog has closed with a changed, in-range number. gImperial must be set before the items
 * are filled, because PresetItem and the preset tables depend on it.
 */
#include "dialogs/settings/scale_dialog.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/number_texts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "edit/db_updates.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"
#include "windows/zoom_history.h"

namespace {

enum : int16_t { kTitleItem = 3, kMetricItem = 5, kImperialItem = 6, kScaleItem = 7 };
constexpr int16_t kDialogTexts = 519;  // 3 the plan's scale, 4 a detail's, 5 a section's (^0 its name)
constexpr int16_t kFloorPlanKind = 20;
constexpr int16_t kDetailKind = 21;
constexpr int16_t kSectionKind = 22;
constexpr int16_t kAreaCalcKind = 23;
constexpr int16_t kPartDrawingKind = 24;
constexpr int16_t kFullRedraw = 6;
constexpr int16_t kFirstImperialUnit = 5;
constexpr int32_t kMaxScale = 100000;

// A scale's index plus 2 is its pop-up entry, so 1:100 at index 2 is entry 4. Reordering a table
// without its menu would make presets pick wrong scales.
constexpr int32_t kMetricScales[] = {25, 50, 100, 200, 250, 500, 1000};
// As menu 1956 lists them: 1:192 comes before 1:120.
constexpr int32_t kImperialScales[] = {4, 8, 12, 16, 24, 32, 48, 64, 96, 192, 120, 240, 360, 480, 600, 720, 960, 1920};

bool gImperial = false;

int16_t PresetItem() { return gImperial ? kImperialItem : kMetricItem; }

std::string TitleOf(tb::WindowPtr window, int16_t kind) {
  char text[256] = {};
  const int16_t entry = kind == kDetailKind || kind == kPartDrawingKind ? 4 : kind == kSectionKind ? 5 : 3;
  tb::getindstring(text, kDialogTexts, entry);
  std::string s = text;
  const size_t at = s.find("^0");
  if (at != std::string::npos) {
    tb::Str255 title{};
    tb::GetWTitle(window, title);
    // A Str255 holds its length in byte 0 and its characters after that, so the length is passed
    // explicitly.
    s.replace(at, 2, std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  }
  return s;
}

// A preset chosen puts its scale into the field; a typed scale shows its preset (or "Custom").
void OnPending(int16_t item) {
  // With metric units, entry 4 puts 100 into the field, and typing 200 selects entry 5. "Custom"
  // yields 0 and leaves the typed number alone.
  if (item == PresetItem()) {
    const int32_t scale = ScalePresetOf(gImperial, static_cast<int16_t>(GetDItemLong(item)));
    if (scale > 0) {
      SetDItemValue(kScaleItem, false, scale);
      tb::SelectDialogItemText(GetCurrDlgWin(), kScaleItem, 0, 32767);
    }
  } else if (item == kScaleItem) {
    SetDItemValue(PresetItem(), false, ScalePresetEntry(gImperial, GetDItemLong(kScaleItem)));
  }
}

// The new scale applied to the windows of the front window's kind, their databases brought up to
// date, and the front window drawn again.
void ApplyScale(tb::WindowPtr front, int16_t kind, int32_t oldScale, int32_t newScale) {
  const int16_t unit = GetWorkingUnits().lengthUnit;
  if (kind >= kFloorPlanKind && kind <= kPartDrawingKind) ZoomForScaleChange(oldScale, newScale);
  if (kind == kDetailKind || kind == kPartDrawingKind) {
    MarkWinsRebuild(false, true, true);
    SetWinsScale(kind, newScale, unit);
  } else if (kind == kSectionKind) {
    SetWinsScale(kSectionKind, newScale, unit);
    // The windows already hold the new scale here, so the old one has to be passed in.
    UpdScaleAllDbs(front, false, oldScale);
  } else {
    SetWinsScale(kFloorPlanKind, newScale, unit);
    UpdScaleAllDbs(FindWin(kFloorPlanKind), false, oldScale);
  }
  // Detail and part drawing windows were already marked for rebuilding above.
  if (kind == kFloorPlanKind || kind == kSectionKind) SetWinRebuild(kind, false, front);
  RedrawWindow(kFullRedraw, front);
}

}  // namespace

int32_t ScalePresetOf(bool imperial, int16_t entry) {
  const int32_t* table = imperial ? kImperialScales : kMetricScales;
  const int16_t n = static_cast<int16_t>(imperial ? std::size(kImperialScales) : std::size(kMetricScales));
  // For the 7 metric scales, entries 2 to 8 are valid: entry 8 gives 1000 and entry 9 gives 0.
  return entry >= 2 && entry - 2 < n ? table[entry - 2] : 0;
}

int16_t ScalePresetEntry(bool imperial, int32_t scale) {
  const int32_t* table = imperial ? kImperialScales : kMetricScales;
  const int16_t n = static_cast<int16_t>(imperial ? std::size(kImperialScales) : std::size(kMetricScales));
  // A linear search, because the imperial table is not sorted: 120 sits at index 10, after 192,
  // and gives entry 12.
  for (int16_t i = 0; i < n; ++i) {
    if (table[i] == scale) return static_cast<int16_t>(i + 2);
  }
  return 1;
}

void DoScaleDlg() {
  tb::WindowPtr front = reinterpret_cast<tb::WindowPtr>(CurWin());
  if (front == nullptr) return;
  const int16_t kind = GetWinKind(front);
  // Kind 23 lies inside the range 20 to 24, so it needs its own test.
  if (kind == kAreaCalcKind || kind < kFloorPlanKind || kind > kPartDrawingKind) return;
  const int32_t oldScale = GetWinScale(front);
  if (OpenDlg(kScaleDlg, 2) == nullptr) {
    CloseDlg();
    return;
  }
  gImperial = GetWorkingUnits().lengthUnit >= kFirstImperialUnit;
  SetDItemText(kTitleItem, TitleOf(front, kind).c_str());
  HideDItem(gImperial ? kMetricItem : kImperialItem, true);
  SetDItemMin(kScaleItem, 1);
  SetDItemMax(kScaleItem, kMaxScale);
  SetDItemValue(kScaleItem, false, oldScale);
  SetDItemValue(PresetItem(), false, ScalePresetEntry(gImperial, oldScale));
  SetDItemProc(PresetItem(), PushPendingItem);
  SetDItemProc(kScaleItem, PushPendingItem);
  // Empties the queue after the initial fill, so OnPending starts with the user's own changes.
  ClearPendingItems();
  ClearDItemsChanged();
  tb::SelectDialogItemText(GetCurrDlgWin(), kScaleItem, 0, 32767);
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, OnPending);
  const int32_t typed = GetDItemLong(kScaleItem);
  CloseDlg();
  // The range is checked again on the number read back, and an unchanged scale skips the zoom,
  // database and redraw work.
  if (hit != 1 || typed < 1 || typed > kMaxScale || typed == oldScale) return;
  ApplyScale(front, kind, oldScale, typed);
}
