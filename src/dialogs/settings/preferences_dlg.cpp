/*
 * Runs the preferences dialog one page at a time and writes the items into the settings records
 * after OK. DoPreferencesDlg has a Setup function load and hide each page, then calls the page
 * function that the pop-up names until an item ends the dialog. That item goes to the Apply
 * functions, and those defined here store nothing unless it is 1. They read the dialog items even
 * of pages the user did not open, so they must run before CloseDlg. Values noted before the dialog
 * opens are compared with the stored ones afterwards to decide which windows are redrawn.
 */
#include "dialogs/settings/preferences_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/view3d_access.h"
#include "base/core_hooks.h"
#include "base/number_texts.h"
#include "database/change_notify.h"
#include "database/db_temp_files.h"
#include "database/shell_services.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/number_fields.h"
#include "dialogs/settings/dim_formats_page.h"
#include "dialogs/settings/value_dialogs.h"
#include "dialogs/start_warning.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/resources.h"
#include "settings/work_prefs.h"
#include "shell/menu_state.h"
#include "shell/run_settings.h"
#include "shell/scratch_prefs.h"
#include "shell/temp_folder.h"
#include "tools/snap_dirs.h"
#include "dialogs/error_alerts.h"
#include "windows/coord_box_window.h"
#include "windows/report_win.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {

constexpr double kInchesPerMetre = 39.37007874015748;
constexpr int16_t kPlanKind = 20;
constexpr int16_t kSectionKind = 21;

// The first and last item of each page.
constexpr int16_t kPageFirst[kPrefsPageCount + 1] = {0, 6, 20, 43, 59, 65, 75, 90};
// Index 0 is a filler, so that a page number from 1 to 7 indexes both tables directly. Each page
// begins right after the last item of the page before it; an item added to a page shifts all the
// later numbers.
constexpr int16_t kPageLast[kPrefsPageCount + 1] = {0, 19, 42, 58, 64, 74, 89, 107};

// Page 1.
enum : int16_t {
  kDecLabel = 7, kFracLabel = 8, kUnitItem = 10, kDecItem = 11, kFracItem = 12, kDlgAngDecItem = 13,
  kAngDecLabel = 15, kAngPrecLabel = 16, kAngUnitItem = 17, kAngDecItem = 18, kAngPrecItem = 19,
};
// Page 3.
enum : int16_t { kOrthoItem = 43, kAngle1On = 46, kAngle1 = 47, kAngle2On = 51, kAngle2 = 52, kSnapNote = 56 };
// Page 4.
enum : int16_t { kBelowItem = 60, kAboveItem = 64 };
// Page 5.
enum : int16_t { kRebuildItem = 65, kOpen3DItem = 66, kProgressItem = 67, kReport0 = 68, kReport1 = 69,
                 kEnvItem = 70, kKeepViewItem = 72 };
// Page 6.
enum : int16_t { kSaveOn = 75, kSaveOff = 76, kByTime = 77, kByCount = 78, kSecondsItem = 79, kCountItem = 80,
                 kUndoItem = 85, kBackupItem = 86, kCheckItem = 87 };
// Page 7.
enum : int16_t { kSnapValueItem = 91, kByCoords = 95, kByMouse = 96, kRedrawItem = 97, kCoordsLabel = 98,
                 kMouseLabel = 99, kVolumeItem = 101, kFillPlain = 102, kFillPattern = 104, kStartDlgItem = 107 };

// The two tables undo each other for units 1 to 3 and 5 to 9: unit 5 has entry 9, and entry 9
// gives unit 5 again. Units 0 and 4 have no entry of their own and fall to entry 1, so they come
// back as unit 1.
constexpr int16_t kUnitEntries[10] = {1, 1, 2, 3, 1, 9, 5, 8, 6, 7};  // by unit code 0-9
constexpr int16_t kEntryUnits[10] = {1, 1, 2, 3, 1, 6, 8, 9, 7, 5};  // by entry 0-9
constexpr int16_t kDenoms[7] = {1, 2, 4, 8, 16, 32, 64};
// Indexed by angle code, while the next table is indexed by entry. Code 2 has entry 4 and entry 4
// gives 2 again; the gaps at entries 0, 3 and 6 hold code 0.
constexpr int16_t kAngleEntries[5] = {1, 2, 4, 5, 7};
constexpr int16_t kEntryAngles[8] = {0, 0, 1, 0, 2, 3, 0, 4};

// What the dialog keeps between its pages.
struct PrefsState {
  tb::DialogPtr dialog = nullptr;
  DimFormatsPage dims;
  unsigned char volName[32] = {};  // the working copy of the scratch volume's name
  tb::Handle volumes = nullptr;
  int16_t volumeCount = 0;
};
// Set by InputPage, because the hit handler there captures nothing and reaches the state through
// this pointer. It points at a local of DoPreferencesDlg, which clears it before it returns.
PrefsState* gState = nullptr;

// The front plan or section window is drawn again with the new story, fill or dimension settings.
void RedrawPlanAfterPrefs() {
  const int16_t kind = FrontWinKind();
  if (kind != kPlanKind && kind != 22) return;
  tb::GrafPtr front = CurWin();
  if (front == nullptr) return;
  SetWinRebuild(front, 0);
  RedrawWindow(6, front);
}

// The pages lie in one dialog, so showing a page is only correct when the page shown before has
// been hidden.
void ShowPage(int16_t page, bool show) {
  for (int16_t i = kPageFirst[page]; i <= kPageLast[page]; ++i) HideDItem(i, !show);
}

void SetRadio(int16_t on, int16_t off) {
  SetDItemValue(on, false, 1);
  SetDItemValue(off, false, 0);
}

// Toolbox text selection ends at the text's own end, so 0 to 32767 takes in the whole field and
// the next key typed replaces it.
void SelectAllText(int16_t item) { tb::SelectDialogItemText(GetCurrDlgWin(), item, 0, 32767); }

bool ItemOn(int16_t item) { return GetDItemValue(item) > 0.5; }

// The modal loop of a page: hits other than OK, Cancel and a changed page go to onHit; after each
// turn the pending items go to onPending. Returns the item that ended the page.
template <typename OnHit, typename OnPending>
int16_t RunPage(int16_t page, OnHit&& onHit, OnPending&& onPending) {
  for (;;) {
    int16_t hit = 0;
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    while (PopPendingItem(&pending)) onPending(pending);
    // The queue is emptied before the hit is judged. An angle typed just before OK still turns on
    // its check box, since the loop would otherwise end with the item waiting.
    if (hit == 1 || hit == 2) return hit;
    if (hit == kPrefsPagePopup) {
      // Choosing the page that is already open stays in the loop; only another page ends it, and
      // the caller then reads the pop-up to find which.
      if (GetDItemLong(kPrefsPagePopup) != page) return hit;
      continue;
    }
    onHit(hit);
  }
}

// ---- Page 1: units ----

void LengthUnitRule() {
  // Entry e of the decimals pop-up stands for e - 1 decimals. Unit 3 allows 1 decimal, so entries
  // 3 to 5 are disabled and a chosen entry 5 drops to entry 2. Units shown with a fraction get the
  // denominator pop-up in place of the decimals.
  const int16_t unit = EntryLengthUnit(static_cast<int16_t>(GetDItemLong(kUnitItem)));
  const bool fraction = UnitShowsFraction(unit);
  HideDItem(kFracItem, !fraction);
  HideDItem(kFracLabel, !fraction);
  HideDItem(kDecItem, fraction);
  HideDItem(kDecLabel, fraction);
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kDecItem, nullptr);
  if (menu == nullptr) return;
  // The unit chosen before may have disabled more entries than this one does, so all three are
  // enabled first and the surplus disabled again.
  for (int16_t e = 3; e <= 5; ++e) tb::EnableItem(menu, e);
  const int16_t most = MaxUnitDecimals(unit);
  for (int16_t e = static_cast<int16_t>(most + 2); e <= 5; ++e) tb::DisableItem(menu, e);
  if (GetDItemLong(kDecItem) > most + 1) SetDItemValue(kDecItem, false, most + 1);
}

void AngleUnitRule() {
  // Codes 1 and 4 take the precision pop-up, the other codes the decimals pop-up; one of the two
  // pairs is hidden at a time.
  const int16_t unit = EntryAngleUnit(static_cast<int16_t>(GetDItemLong(kAngUnitItem)));
  const bool dms = unit == 1 || unit == 4;
  HideDItem(kAngPrecItem, !dms);
  HideDItem(kAngPrecLabel, !dms);
  HideDItem(kAngDecItem, dms);
  HideDItem(kAngDecLabel, dms);
}

// Returns true on failure, which here means that the decimals pop-up has no menu. The later items
// are then not loaded, and the caller closes the dialog before it is shown.
bool SetupUnitsPage() {
  const UnitPrefs& u = GetWorkingUnits();
  SetDItemValue(kUnitItem, false, LengthUnitEntry(u.lengthUnit));
  if (GetPopupMenuHdl(GetCurrDlgWin(), kDecItem, nullptr) == nullptr) return true;
  // Stored decimals outside 0 to 4 are brought into range before 1 is added, so the pop-up gets an
  // entry from 1 to 5.
  SetDItemValue(kDecItem, false, std::clamp<int>(u.lengthDecimals, 0, 4) + 1);
  SetDItemValue(kFracItem, false, FracDenomEntry(u.fracDenom));
  SetDItemValue(kDlgAngDecItem, false, std::clamp<int>(WorkPrefs().dlgAngleDecimals, 0, 4) + 1);
  SetDItemValue(kAngUnitItem, false, AngleUnitEntry(u.angleKind));
  SetDItemValue(kAngDecItem, false, std::clamp<int>(u.angleDecimals, 0, 4) + 1);
  SetDItemValue(kAngPrecItem, false, std::clamp<int>(u.dmsPrecision, 0, 3) + 1);
  ShowPage(1, false);
  return false;
}

int16_t UnitsPage() {
  // ShowPage shows all the page's items, both the decimals and the fraction ones. The two rules
  // must follow it to hide those that do not fit the chosen units.
  ShowPage(1, true);
  LengthUnitRule();
  AngleUnitRule();
  const int16_t end = RunPage(
      1,
      [](int16_t hit) {
        if (hit == kUnitItem) LengthUnitRule();
        else if (hit == kAngUnitItem) AngleUnitRule();
      },
      [](int16_t) {});
  // The items are hidden just for a change of page; after OK or Cancel the dialog itself is
  // closed.
  if (end == kPrefsPagePopup) ShowPage(1, false);
  return end;
}

void ApplyUnitsPage(int16_t finalItem) {
  if (finalItem != 1) return;
  UnitPrefs u = GetWorkingUnits();
  // The unit is read first, because the limit for the decimals in the next statement depends on
  // it. With unit 2 chosen, entry 5 would mean 4 decimals and is stored as 2.
  u.lengthUnit = EntryLengthUnit(static_cast<int16_t>(GetDItemLong(kUnitItem)));
  u.lengthDecimals = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kDecItem) - 1, 0, MaxUnitDecimals(u.lengthUnit)));
  u.fracDenom = EntryFracDenom(static_cast<int16_t>(GetDItemLong(kFracItem)));
  u.angleKind = static_cast<uint8_t>(EntryAngleUnit(static_cast<int16_t>(GetDItemLong(kAngUnitItem))));
  u.angleDecimals = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kAngDecItem) - 1, 0, 4));
  u.dmsPrecision = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kAngPrecItem) - 1, 0, 3));
  WorkPrefs().dlgAngleDecimals = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kDlgAngDecItem) - 1, 0, 4));
  SetWorkingUnits(u);
  // The second argument has two meanings: the denominator for units 6 and 7, the number of
  // decimals for the others.
  SetDlgUnits(u.lengthUnit, UnitShowsFraction(u.lengthUnit) ? u.fracDenom : u.lengthDecimals,
              WorkPrefs().dlgAngleDecimals);
  // Lengths are rounded to the smallest step the unit shows: a decimal place, or an inch fraction.
  SetLengthRoundFactor(u.lengthUnit >= 5 ? u.fracDenom * kInchesPerMetre : std::pow(10.0, u.lengthDecimals));
}

// ---- Page 3: snap angles ----

void SetupSnapAnglesPage() {
  const SnapDirSettings& s = SnapDirPrefs();
  SetDItemValue(kOrthoItem, false, s.orthoOn != 0);
  SetDItemValue(kAngle1On, false, s.user1On != 0);
  SetDItemValue(kAngle1, false, s.user1Deg);
  SetDItemValue(kAngle2On, false, s.user2On != 0);
  SetDItemValue(kAngle2, false, s.user2Deg);
  SetDItemSmallFont(kSnapNote);
  // Typing an angle is queued, so that it turns its check box on after the turn of the loop.
  SetDItemProc(kAngle1, PushPendingItem);
  SetDItemProc(kAngle2, PushPendingItem);
  ShowPage(3, false);
}

int16_t SnapAnglesPage() {
  ShowPage(3, true);
  const int16_t end = RunPage(
      3,
      [](int16_t hit) {
        // Ticking the box selects the angle beside it, ready to be typed over; clearing the box
        // leaves the selection alone.
        if (hit == kAngle1On && ItemOn(kAngle1On)) SelectAllText(kAngle1);
        if (hit == kAngle2On && ItemOn(kAngle2On)) SelectAllText(kAngle2);
      },
      [](int16_t item) {
        if (item == kAngle1) SetDItemValue(kAngle1On, false, 1);
        if (item == kAngle2) SetDItemValue(kAngle2On, false, 1);
      });
  if (end == kPrefsPagePopup) ShowPage(3, false);
  return end;
}

void ApplySnapAnglesPage(int16_t finalItem) {
  if (finalItem != 1) return;
  SnapDirSettings& s = SnapDirPrefs();
  // Records whether a field was written, so that SetupSnapDirs runs once after all five fields are
  // in place, and not at all when nothing was changed.
  bool any = false;
  auto flag = [&](int16_t item, uint8_t* field) {
    if (!IsDItemChanged(item)) return;
    *field = ItemOn(item) ? 1 : 0;
    any = true;
  };
  auto angle = [&](int16_t item, double* field) {
    if (!IsDItemChanged(item)) return;
    *field = GetDItemValue(item);
    any = true;
  };
  flag(kOrthoItem, &s.orthoOn);
  flag(kAngle1On, &s.user1On);
  flag(kAngle2On, &s.user2On);
  angle(kAngle1, &s.user1Deg);
  angle(kAngle2, &s.user2Deg);
  if (any) SetupSnapDirs();
}

// ---- Page 4: other stories ----

void SetupStoryDrawPage() {
  SetDItemValue(kBelowItem, false, WorkPrefs().belowStoryValue);
  SetDItemValue(kAboveItem, false, WorkPrefs().aboveStoryValue);
  ShowPage(4, false);
}

int16_t StoryDrawPage() {
  ShowPage(4, true);
  const int16_t end = RunPage(4, [](int16_t) {}, [](int16_t) {});
  if (end == kPrefsPagePopup) ShowPage(4, false);
  return end;
}

void ApplyStoryDrawPage(int16_t finalItem) {
  if (finalItem != 1) return;
  // Only the values the user touched are stored.
  if (IsDItemChanged(kBelowItem)) WorkPrefs().belowStoryValue = static_cast<int16_t>(GetDItemLong(kBelowItem));
  if (IsDItemChanged(kAboveItem)) WorkPrefs().aboveStoryValue = static_cast<int16_t>(GetDItemLong(kAboveItem));
}

// ---- Page 5: options ----

void SetupReportOptionsPage() {
  const WorkPrefsRec& w = WorkPrefs();
  SetDItemValue(kRebuildItem, false, w.auto3DRebuild != 0);
  SetDItemValue(kOpen3DItem, false, w.auto3DWindow != 0);
  SetDItemValue(kProgressItem, false, w.progressFlag != 0);
  SetDItemValue(kKeepViewItem, false, w.keep3DViewOnRebuild != 0);
  // Bit 1 of the mode belongs to the first box and bit 2 to the second, so mode 3 ticks both.
  SetDItemValue(kReport0, false, (w.reportMode & 1) != 0);
  SetDItemValue(kReport1, false, (w.reportMode & 2) != 0);
  // The 3D environment's option (its report level) as the current model's environment holds it.
  SetDItemValue(kEnvItem, false, GetEnvOption());
  ShowPage(5, false);
}

int16_t ReportOptionsPage() {
  ShowPage(5, true);
  const int16_t end = RunPage(5, [](int16_t) {}, [](int16_t) {});
  if (end == kPrefsPagePopup) ShowPage(5, false);
  return end;
}

void ApplyReportOptionsPage(int16_t finalItem) {
  if (finalItem != 1) return;
  WorkPrefsRec& w = WorkPrefs();
  // Stored without asking whether the item changed, since the item was loaded from GetEnvOption
  // and not from this record; OK brings the two into agreement.
  w.envOption = static_cast<int16_t>(GetDItemLong(kEnvItem));
  SetEnvOption(w.envOption);
  auto flag = [](int16_t item, uint8_t* field) {
    if (IsDItemChanged(item)) *field = ItemOn(item) ? 1 : 0;
  };
  flag(kRebuildItem, &w.auto3DRebuild);
  flag(kOpen3DItem, &w.auto3DWindow);
  flag(kProgressItem, &w.progressFlag);
  flag(kKeepViewItem, &w.keep3DViewOnRebuild);
  // The mode is built again from both boxes when either changed. With the first box off and the
  // second on it becomes 2.
  if (IsDItemChanged(kReport0) || IsDItemChanged(kReport1)) {
    w.reportMode = static_cast<int16_t>((ItemOn(kReport0) ? 1 : 0) + (ItemOn(kReport1) ? 2 : 0));
  }
}

// ---- Page 6: saving and undo ----

void SetupSavingPage() {
  const WorkPrefsRec& w = WorkPrefs();
  if (w.periodicSave == 1) SetRadio(kSaveOn, kSaveOff);
  else SetRadio(kSaveOff, kSaveOn);
  if (w.saveByCount == 0) SetRadio(kByTime, kByCount);
  else SetRadio(kByCount, kByTime);
  // The interval is kept in sixtieths of the number shown: a stored 1800 appears as 30.
  SetDItemValue(kSecondsItem, false, w.saveInterval / 60.0);
  SetDItemValue(kCountItem, false, w.saveCount);
  SetDItemValue(kUndoItem, false, ParamSettings().undoStepLimit);
  SetDItemValue(kBackupItem, false, w.keepBackupOnSave != 0);
  SetDItemValue(kCheckItem, false, w.elemCheckOn != 0);
  SetDItemProc(kSecondsItem, PushPendingItem);
  SetDItemProc(kCountItem, PushPendingItem);
  ShowPage(6, false);
}

int16_t SavingPage() {
  ShowPage(6, true);
  // The field of the chosen rule is selected on entry. From then on radio and field follow each
  // other: a click on a radio selects its field, and typing in a field chooses its radio.
  SelectAllText(ItemOn(kByTime) ? kSecondsItem : kCountItem);
  const int16_t end = RunPage(
      6,
      [](int16_t hit) {
        if (hit == kByTime) SelectAllText(kSecondsItem);
        else if (hit == kByCount) SelectAllText(kCountItem);
      },
      [](int16_t item) {
        if (item == kSecondsItem) SetRadio(kByTime, kByCount);
        else if (item == kCountItem) SetRadio(kByCount, kByTime);
      });
  if (end == kPrefsPagePopup) ShowPage(6, false);
  return end;
}

// Deletes the temporary file of the plan's global data from the temporary folder.
void DeleteGlobalTempFile() {
  // The result of the delete is not looked at, so a file that is already gone changes nothing.
  const TempFolderRec& folder = TempFolder();
  tb::Str255 name;
  GetGlobalTempName(name);
  tb::HDelete(folder.vRefNum, folder.dirID, name);
}

void ApplySavingPage(int16_t finalItem) {
  if (finalItem != 1) return;
  WorkPrefsRec& w = WorkPrefs();
  const bool on = ItemOn(kSaveOn);
  // Both tests compare the box with the old setting and must stay above the line that overwrites
  // it. Switching the save off removes the temporary file it leaves behind.
  if (w.periodicSave == 1 && !on) DeleteGlobalTempFile();
  // A save switched on finds a change at its next check.
  if (w.periodicSave != 1 && on) CurDbChange().changeCount = std::max<int32_t>(CurDbChange().changeCount, 1);
  w.periodicSave = on ? 1 : 0;
  w.saveByCount = ItemOn(kByTime) ? 0 : 1;
  // The typed number times 60 is rounded and kept within 1 to 32767, the range of the 16-bit
  // field, so about 546 is the longest interval. An entry of 0 becomes 1 and cannot store an
  // interval of zero.
  w.saveInterval = static_cast<int16_t>(std::clamp(std::lround(GetDItemValue(kSecondsItem) * 60.0), 1L, 32767L));
  w.saveCount = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kCountItem), 1, 32767));
  // Derived from the two fields stored just above, so it has to come after them.
  ParamSettings().autosaveMode = AutosaveModeOf(w.periodicSave, w.saveByCount);
  SetUndoDepth(static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kUndoItem), 1, 32767)));
  if (IsDItemChanged(kBackupItem)) w.keepBackupOnSave = ItemOn(kBackupItem) ? 1 : 0;
  if (IsDItemChanged(kCheckItem)) w.elemCheckOn = ItemOn(kCheckItem) ? 1 : 0;
}

// ---- Page 7: input and scratch volume ----

void SetupInputPage(PrefsState* st) {
  const WorkPrefsRec& w = WorkPrefs();
  SetDItemValue(kSnapValueItem, false, w.cursorSnapValue);
  if (w.pointInputMode == 2) SetRadio(kByCoords, kByMouse);
  else SetRadio(kByMouse, kByCoords);
  SetDItemValue(kRedrawItem, false, w.planRedrawFlag != 0);
  if (w.fillDrawMode != 0) SetRadio(kFillPattern, kFillPlain);
  else SetRadio(kFillPlain, kFillPattern);
  const unsigned char* vol = PrefsVolumeName();
  // The name is a Pascal string with its length in the first byte. A name of 40 characters has 32
  // bytes copied, which fills the array, and the next line lowers the length from 40 to 31 to
  // match.
  std::memcpy(st->volName, vol, 1 + std::min<size_t>(vol[0], 31));
  if (st->volName[0] > 31) st->volName[0] = 31;
  // Without a list the handle is null and the count 0. The volume item is then dimmed, the chooser
  // is not run and nothing is disposed of at the end.
  if (GetVolumeList(&st->volumes, &st->volumeCount, false) != 0) {
    st->volumes = nullptr;
    st->volumeCount = 0;
  }
  GrayDItem(kVolumeItem, st->volumeCount <= 1);
  // The box says the opposite of the field: a tick stands for skipStartDialog 0, and
  // ApplyInputPage turns it round again.
  SetDItemValue(kStartDlgItem, false, w.skipStartDialog == 0);
  ShowPage(7, false);
}

int16_t InputPage(PrefsState* st) {
  ShowPage(7, true);
  gState = st;
  const int16_t end = RunPage(
      7,
      [](int16_t hit) {
        if (hit == kCoordsLabel) SetRadio(kByCoords, kByMouse);
        else if (hit == kMouseLabel) SetRadio(kByMouse, kByCoords);
        else if (hit == kVolumeItem && gState->volumes != nullptr && gState->volumeCount > 1) {
          const int16_t chosen = ChooseVolumeDlg(gState->volumes, gState->volumeCount, false, false);
          // An answer outside the list leaves the working copy as it was.
          if (chosen >= 0 && chosen < gState->volumeCount) {
            // The handle is dereferenced after the chooser has returned, because the block of a
            // handle may move while other code runs. The name is copied at once for the same
            // reason.
            const auto* recs = reinterpret_cast<const VolumeRec*>(*gState->volumes);
            const unsigned char* name = recs[chosen].name;
            std::memcpy(gState->volName, name, 1 + std::min<size_t>(name[0], 31));
            if (gState->volName[0] > 31) gState->volName[0] = 31;
          }
        }
      },
      [](int16_t) {});
  if (end == kPrefsPagePopup) ShowPage(7, false);
  return end;
}

void ApplyInputPage(int16_t finalItem, PrefsState* st) {
  if (finalItem != 1) return;
  WorkPrefsRec& w = WorkPrefs();
  if (IsDItemChanged(kSnapValueItem)) w.cursorSnapValue = static_cast<int16_t>(GetDItemLong(kSnapValueItem));
  w.pointInputMode = ItemOn(kByCoords) ? 2 : 1;
  if (IsDItemChanged(kRedrawItem)) w.planRedrawFlag = ItemOn(kRedrawItem) ? 1 : 0;
  if (IsDItemChanged(kStartDlgItem)) w.skipStartDialog = ItemOn(kStartDlgItem) ? 0 : 1;
  w.fillDrawMode = GetDItemValue(kFillPattern) > 0.5 ? 1 : 0;
  // Stored on each OK. When no volume was chosen this is the name SetupInputPage copied in.
  SetPrefsVolumeName(st->volName);
}

}  // namespace

int16_t LengthUnitEntry(int16_t unit) { return unit >= 0 && unit <= 9 ? kUnitEntries[unit] : 1; }
int16_t EntryLengthUnit(int16_t entry) { return entry >= 0 && entry <= 9 ? kEntryUnits[entry] : 1; }

// The entry is the place in kDenoms plus one: 16 is at index 4 and gives entry 5. A denominator
// that is not in the table gives entry 1, whole inches.
int16_t FracDenomEntry(int16_t denom) {
  for (int16_t i = 0; i < 7; ++i) {
    if (kDenoms[i] == denom) return static_cast<int16_t>(i + 1);
  }
  return 1;
}
int16_t EntryFracDenom(int16_t entry) { return entry >= 1 && entry <= 7 ? kDenoms[entry - 1] : 1; }
int16_t AngleUnitEntry(int16_t unit) { return unit >= 0 && unit <= 4 ? kAngleEntries[unit] : 1; }
int16_t EntryAngleUnit(int16_t entry) { return entry >= 0 && entry <= 7 ? kEntryAngles[entry] : 0; }

int16_t MaxUnitDecimals(int16_t unit) {
  switch (unit) {
    case 2: return 2;
    case 3: return 1;
    case 5:
    case 8: return 3;
    default: return 4;
  }
}

void DoPreferencesDlg(int16_t startPage) {
  if (startPage < 1 || startPage > kPrefsPageCount) startPage = 1;
  // A reference to the live record, so the same names read the new values after the Apply
  // functions have run. The copies below keep the old ones for the comparisons at the end.
  WorkPrefsRec& w = WorkPrefs();
  const int16_t below = w.belowStoryValue, above = w.aboveStoryValue;
  const uint8_t fillMode = w.fillDrawMode;
  const int16_t reportMode = w.reportMode;
  const int16_t lengthUnit = GetWorkingUnits().lengthUnit;

  // The pages' item lists are joined behind the common one for the time the dialog is made.
  tb::DialogPtr dialog = OpenPagedDlg(kPreferencesDlg, kPrefsPageCount, kPlaceStored);
  if (dialog == nullptr) return;

  PrefsState st;
  st.dialog = dialog;
  SetDItemValue(kPrefsPagePopup, false, startPage);
  bool failed = SetupUnitsPage();
  if (!failed) failed = SetupDimFormatsPage(&st.dims);
  if (!failed) {
    SetupSnapAnglesPage();
    SetupStoryDrawPage();
    SetupReportOptionsPage();
    SetupSavingPage();
    SetupInputPage(&st);
  }
  if (failed) {
    // Item 2 is Cancel: when the dimension page had already saved something, its Apply function is
    // given the cancelled end before the dialog goes.
    if (st.dims.saved) ApplyDimFormatsPage(2, &st.dims);
    CloseDlg();
    return;
  }
  // A visitor of a shared project may look but not change.
  const CoreHooks& hooks = GetCoreHooks();
  if (hooks.shareMode != nullptr && hooks.shareMode() == 'V') GrayDItem(1, true);
  // The first page is laid out before the dialog is shown.
  ShowPage(startPage, true);
  // Loading the pages sets many items. Clearing the marks here makes IsDItemChanged in the Apply
  // functions tell of what happened after this point.
  ClearDItemsChanged();
  ShowDlg();
  ClearPendingItems();

  int16_t item = 0;
  while (item != 1 && item != 2) {
    // Each page function returns 1, 2 or the pop-up's item. In the last case the loop goes round
    // and the pop-up, read afresh, names the next page.
    switch (GetDItemLong(kPrefsPagePopup)) {
      case 2: item = DimStandardsPage(&st.dims); break;
      case 3: item = SnapAnglesPage(); break;
      case 4: item = StoryDrawPage(); break;
      case 5: item = ReportOptionsPage(); break;
      case 6: item = SavingPage(); break;
      case 7: item = InputPage(&st); break;
      default: item = UnitsPage(); break;
    }
    // A failure on the dimension page is turned into Cancel, so none of the pages here stores its
    // items.
    if (st.dims.failed) item = 2;
  }
  // A dimmed OK closes nothing: a visitor leaves by Cancel.
  ApplyUnitsPage(item);
  ApplyDimFormatsPage(item, &st.dims);
  ApplySnapAnglesPage(item);
  ApplyStoryDrawPage(item);
  ApplyReportOptionsPage(item);
  ApplySavingPage(item);
  ApplyInputPage(item, &st);
  CloseDlg();
  // The list is needed as long as InputPage can run, so it is released after the loop; the handle
  // belongs to this function.
  if (st.volumes != nullptr) tb::DisposeHandle(st.volumes);
  gState = nullptr;
  if (st.dims.failed) return;

  // After Cancel the stored values equal the copies, so none of these comparisons causes a redraw;
  // the dimension page reports its own changes through its flag.
  if (st.dims.changed || below != w.belowStoryValue || above != w.aboveStoryValue || fillMode != w.fillDrawMode) {
    RedrawPlanAfterPrefs();
  }
  // A new length unit is passed to the plan and section windows before the coordinate box is drawn
  // again.
  if (GetWorkingUnits().lengthUnit != lengthUnit) {
    SetWinsScale(kPlanKind, 0, GetWorkingUnits().lengthUnit);
    SetWinsScale(kSectionKind, 0, GetWorkingUnits().lengthUnit);
    DrawCoordBoxFields();
  }
  if (reportMode != w.reportMode) {
    // The report lines follow the new mode at once; the report window opens or closes with it.
    SetReportMode(w.reportMode);
    ShowReportWin();
    UpdMenusForWindow(false);
  }
}
