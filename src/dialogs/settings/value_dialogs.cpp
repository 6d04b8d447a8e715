/*
 * Runs four modal dialogs: a length value, polygon edit options, the undo history with its depth,
 * and plan display options. Each one opens, fills its items from settings that outlive it, runs
 * the loop and copies the items back when the loop returns 1. Items are read before CloseDlg, and
 * a failed open also goes through CloseDlg. The settings are reached through accessors returning
 * references, so a write takes effect for other users of the same record at once.
 */
#include "dialogs/settings/value_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/shell_services.h"
#include "database/undo_log.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "dialogs/start_warning.h"
#include "plandraw/display_options.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/poly_fill.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "shell/menu_state.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr double kStartRemembered = 10000.0;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

// The last accepted length, lowered when a later call allows less. gRemembered is the value
// offered first, as long as it fits under the caller's maximum.
double lastLengthValue = 0.0;
double gRemembered = kStartRemembered;

// Items of dialog 256.
enum : int16_t {
  kFirstFlag = 6,
  kClickedElem = 14,
  kAllSelected = 15,
  kAngleAny = 19,
  kAngleRight = 20,
  kAngleNone = 21,
  kAngleGiven = 22,
  kAngleItem = 23,
};

// The radio of each polyAngleMode (0 to 3).
constexpr int16_t kAngleRadios[4] = {kAngleAny, kAngleNone, kAngleRight, kAngleGiven};

// Writes all four radios, so choosing one also clears the other three.
void ChooseAngleRadio(int16_t item) {
  for (int16_t r : kAngleRadios) SetDItemValue(r, false, r == item ? 1 : 0);
}

// Items of dialog 520.
enum : int16_t { kHeldItem = 5, kDepthItem = 7, kStepList = 9 };
constexpr char kPositionMarker[] = "===========================";

// Items of dialog 1253.
enum : int16_t {
  kRedrawItem = 5,
  kCutFillItem = 6,
  kRoofItem = 7,
  kFillItem = 8,
  kHatchItem = 9,
  kLineItem = 10,
  kPictItem = 11,
  kCutPlaneItem = 12,
  kPenWidthItem = 13,
  kSelItem = 16,
  kRoomItem = 17,
};

// A flag shown by a two-entry pop-up: entry 1 set, entry 2 clear.
int16_t FlagEntry(uint8_t flag) { return flag != 0 ? 1 : 2; }
// Any entry other than 1 reads as clear.
uint8_t EntryFlag(int16_t item) { return GetDItemLong(item) == 1 ? 1 : 0; }

// A pop-up entry read back as a byte, kept within first .. last.
uint8_t EntryByte(int16_t item, int32_t first, int32_t last) {
  // Clamping comes before the narrowing cast: with a range of 1 to 3, 257 becomes 3, whereas
  // casting first would turn it into 1.
  return static_cast<uint8_t>(std::clamp(GetDItemLong(item), first, last));
}

}  // namespace

double& LastLengthValue() { return lastLengthValue; }
double& RememberedLength() { return gRemembered; }

// Restores only the lengths, the polygon options and the plan display extras. The fill options,
// line width option and redraw flag that DoDisplayOptionsDlg also edits keep their values.
void ResetValueDlgSettings() {
  lastLengthValue = 0.0;
  gRemembered = kStartRemembered;
  PolyEditOptions() = PolyEditOptionsRec{};
  PlanDisplaySettings() = PlanDisplayExtras{};
}

// Returns true only when the dialog is accepted; the caller then gets the number through
// LastLengthValue. A maximum that is infinite or not a number is refused before anything opens.
bool DoLengthValueDlg(const tb::Point* atPoint, double maxValue) {
  if (!std::isfinite(maxValue)) return false;
  if (atPoint != nullptr) PlaceDlgAtPoint(kLengthValueDlg, *atPoint);
  if (OpenDlg(kLengthValueDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemMax(4, maxValue);
  if (lastLengthValue > maxValue) lastLengthValue = maxValue;
  // With a maximum of 500 and fresh settings, 10000 does not fit, so 0 is offered. After 120 is
  // typed and accepted, the next call offers 120, or 80 if its maximum is 80.
  SetDItemValue(4, false, maxValue >= gRemembered ? gRemembered : lastLengthValue);
  tb::SelectDialogItemText(GetCurrDlgWin(), 4, 0, 10);
  // Clears the change marks after the fill, so that IsDItemChanged below reports edits made in the
  // loop.
  ClearDItemsChanged();
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t) {});
  if (hit == 1) lastLengthValue = GetDItemValue(4);
  // An edited value is offered again next time, also after Cancel (then the last accepted one).
  if (IsDItemChanged(4)) gRemembered = lastLengthValue;
  CloseDlg();
  return hit == 1;
}

bool DoPolyEditOptionsDlg() {
  if (OpenDlg(kPolyEditOptionsDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  PolyEditOptionsRec& o = PolyEditOptions();
  for (int16_t k = 0; k < 6; ++k) SetDItemValue(static_cast<int16_t>(kFirstFlag + k), false, o.flags[k] != 0 ? 1 : 0);
  SetDItemValue(o.polyEditMode == 2 ? kAllSelected : kClickedElem, false, 1);
  // A stored mode outside 0 to 3 falls back to 0, which keeps the table index in bounds.
  const int16_t mode = o.polyAngleMode >= 0 && o.polyAngleMode <= 3 ? o.polyAngleMode : 0;
  ChooseAngleRadio(kAngleRadios[mode]);
  // The angle is stored in radians and edited in degrees: a stored pi/2 shows as 90 and is
  // converted back on acceptance.
  SetDItemValue(kAngleItem, false, o.polyAngle * kDegPerRad);
  // A typed angle is queued, so that it chooses its radio after the turn of the loop.
  SetDItemProc(kAngleItem, PushPendingItem);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(
      [](int16_t item) {
        // These two choices imply an angle and write it into the field; the other two radios leave
        // the number as it is.
        if (item == kAngleNone) SetDItemValue(kAngleItem, false, 0.0);
        else if (item == kAngleRight) SetDItemValue(kAngleItem, false, 90.0);
      },
      [](int16_t item) {
        if (item == kAngleItem) ChooseAngleRadio(kAngleGiven);
      });
  if (hit == 1) {
    for (int16_t k = 0; k < 6; ++k) o.flags[k] = GetDItemValue(static_cast<int16_t>(kFirstFlag + k)) > 0 ? 1 : 0;
    o.polyEditMode = GetDItemValue(kClickedElem) != 0 ? 1 : 2;
    for (int16_t m = 0; m < 4; ++m) {
      // The mode is the radio's position in the table, not its item order: item 21 is mode 1 and
      // item 20 is mode 2. If no radio is on, the previous mode stays.
      if (GetDItemValue(kAngleRadios[m]) != 0) o.polyAngleMode = m;
    }
    o.polyAngle = GetDItemValue(kAngleItem) * kRadPerDeg;
  }
  CloseDlg();
  return hit == 1;
}

std::vector<std::string> UndoHistoryRows() {
  const UndoLogRec& log = CurUndoLog();
  // One row for each step plus one for the position marker; a negative step count is taken as 0.
  const int32_t rows = (log.stepCount > 0 ? log.stepCount : 0) + 1;
  std::vector<std::string> out;
  // The walk is bounded by the log's entries and the rows: a damaged log shows fewer rows and never
  // reads past its end.
  int32_t i = 0;
  bool marked = false;
  while (static_cast<int32_t>(out.size()) < rows) {
    // Tested before the end of the log, so a position at the very end still gets its marker. With
    // steps beginning at entries 0 and 3, five entries and position 3, the rows are first step,
    // marker, second step.
    if (!marked && i >= log.position) {
      out.emplace_back(kPositionMarker);
      marked = true;
      continue;
    }
    UndoEntry e{};
    if (i >= log.count || !GetUndoEntry(i, &e)) break;
    out.push_back(BuildUndoItemText(e.cmdId, e.storyKey, e.aux == 1, 0));
    // On to the next step's begin marker, or the end of the log.
    for (++i; i < log.count; ++i) {
      UndoEntry next{};
      if (!GetUndoEntry(i, &next) || next.code == kStepBegCode) break;
    }
  }
  return out;
}

// Stores the depth, at least 1, in both the settings and the current log, and drops surplus steps
// at once.
void SetUndoDepth(int16_t depth) {
  if (depth < 1) depth = 1;
  UndoLogRec& log = CurUndoLog();
  ParamSettings().undoStepLimit = depth;
  log.stepLimit = depth;
  // With 25 steps held and a depth of 10, the limit is 11 during the trim and goes back to 10
  // afterwards.
  if (depth < log.stepCount) {
    // The trim keeps one step fewer than its limit: raised by one, it keeps depth steps.
    log.stepLimit = static_cast<int16_t>(depth + 1);
    TrimUndoLog();
    log.stepLimit = depth;
  }
}

bool DoUndoHistoryDlg() {
  if (OpenDlg(kUndoHistoryDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  UndoLogRec& log = CurUndoLog();
  const int16_t held = log.stepCount > 0 ? log.stepCount : 0;
  char text[256];
  std::snprintf(text, sizeof text, "%d", held);
  SetDItemText(kHeldItem, text);
  SetDItemValue(kDepthItem, false, ParamSettings().undoStepLimit);
  const std::vector<std::string> rows = UndoHistoryRows();
  tb::ListHandle list = nullptr;
  NewDItemList(kStepList, static_cast<int16_t>(rows.size()), 0, 14, true, false, false, &list);
  if (list != nullptr) {
    for (size_t r = 0; r < rows.size(); ++r) {
      // A Cell is given vertical first, so this is row r, column 0. The text goes in with its
      // length.
      tb::LSetCell(rows[r].c_str(), static_cast<int16_t>(rows[r].size()), tb::Cell{static_cast<int16_t>(r), 0}, list);
    }
  }
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t) {});
  if (hit == 1) {
    // Clamped before narrowing: 40000 cast straight to 16 bits would be -25536, which SetUndoDepth
    // would raise to 1, discarding nearly the whole history.
    SetUndoDepth(static_cast<int16_t>(std::clamp(GetDItemLong(kDepthItem), int32_t{1}, int32_t{32767})));
  }
  CloseDlg();
  return hit == 1;
}

// Folds two choices into one entry: mode 3 selects the even entries, and a level above 5 adds 2.
// Mode 3 with level 48 gives 4.
int16_t LineDisplayEntry(int16_t mode, int16_t level) {
  const bool detailed = level > 5;
  if (mode == 3) return detailed ? 4 : 2;
  return detailed ? 3 : 1;
}

// Turns an entry back into a mode and level, but only levels 5 and 48 come out. A stored level of
// 20 shows as entry 3 or 4 and becomes 48 once the dialog is accepted.
void LineDisplayFromEntry(int16_t entry, int16_t* mode, int16_t* level) {
  *mode = entry == 2 || entry == 4 ? 3 : 1;
  *level = entry >= 3 ? 48 : 5;
}

bool DoDisplayOptionsDlg() {
  if (OpenDlg(kDisplayOptionsDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  PlanDisplayExtras& x = PlanDisplaySettings();
  FillDisplayOptions& fills = GetFillDisplayOptions();
  DisplayOptions& disp = GetDisplayOptions();
  // Brings a larger value down to 1 in the setting itself, so this stays even after Cancel.
  if (DisplayFlag1() > 1) DisplayFlag1() = 1;
  SetDItemValue(kRedrawItem, false, FlagEntry(DisplayFlag1()));
  SetDItemValue(kCutFillItem, false, fills.cutFillMode);
  SetDItemValue(kRoofItem, false, FlagEntry(x.roofOutlines));
  // The stored value is one above its entry: 2 and 3 show as entries 1 and 2, and the 1 is added
  // again on acceptance.
  SetDItemValue(kFillItem, false, fills.fillDisplay - 1);
  SetDItemValue(kHatchItem, false, FlagEntry(fills.orientLine));
  SetDItemValue(kLineItem, false, LineDisplayEntry(x.lineDisplayMode, x.lineDisplayLevel));
  SetDItemValue(kPictItem, false, FlagEntry(x.pictFrames));
  SetDItemValue(kCutPlaneItem, false, FlagEntry(x.cutPlaneMarkers));
  SetDItemValue(kPenWidthItem, false, FlagEntry(disp.trueLineWidths));
  SetDItemValue(kSelItem, false, FlagEntry(x.selFeedback));
  SetDItemValue(kRoomItem, false, x.roomDisplay);
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t) {});
  if (hit == 1) {
    DisplayFlag1() = EntryFlag(kRedrawItem);
    // Membership of type 3 in the display set follows the redraw flag, as does the copy in
    // redrawFlag2; all three have to change together.
    if (DisplayFlag1() != 0) AddToTypeSet(&DisplayTypeSet(), 3);
    else DelFromTypeSet(&DisplayTypeSet(), 3);
    x.redrawFlag2 = DisplayFlag1();
    fills.cutFillMode = EntryByte(kCutFillItem, 1, 3);
    x.roofOutlines = EntryFlag(kRoofItem);
    fills.fillDisplay = static_cast<int16_t>(EntryByte(kFillItem, 1, 2) + 1);
    fills.orientLine = EntryFlag(kHatchItem);
    LineDisplayFromEntry(static_cast<int16_t>(std::clamp(GetDItemLong(kLineItem), int32_t{1}, int32_t{4})),
                         &x.lineDisplayMode, &x.lineDisplayLevel);
    x.pictFrames = EntryFlag(kPictItem);
    x.cutPlaneMarkers = EntryFlag(kCutPlaneItem);
    disp.trueLineWidths = EntryFlag(kPenWidthItem);
    x.selFeedback = EntryFlag(kSelItem);
    x.roomDisplay = EntryByte(kRoomItem, 1, 3);
  }
  CloseDlg();
  if (hit == 1) {
    // The new options affect drawings already open, so windows are marked for rebuilding once the
    // dialog is gone. The front window is redrawn at once only if its class is 1.
    MarkWinsRebuild(true, true, true);
    if (FrontClass() == 1) RedrawWindow(6, CurWin());
  }
  return hit == 1;
}
