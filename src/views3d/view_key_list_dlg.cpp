/*
 * Runs a modal dialog over the stored view list, where row n of the list control stands for record
 * n of the list. An edit changes the records first, then the row texts, the extra-frames field and
 * the counts are read back from them, so that the display follows the stored data. The current
 * view stays in the caller's variables and is overwritten only when a stored view is accepted.
 * ExtraFramesChanged finds its row through gRows, which is set only while the dialog is open.
 */
#include "views3d/view_key_list_dlg.h"

#include <cstdio>
#include <cstring>

#include "base/number_texts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "planfile/view_keyframes.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"

namespace {

constexpr int16_t kKeyListDlg = 30301;
// Items 3 to 6 must stay consecutive, because the dialog loop skips them as one range when the
// list could not be made.
enum : int16_t {
  kKeyOK = 1,
  kKeyCancel = 2,
  kKeyRows = 3,
  kKeyStore = 4,
  kKeyReplace = 5,
  kKeyDelete = 6,
  kKeyCount = 10,
  kKeyBetween = 11,
  kKeyTotal = 12,
  kKeyStop = 13,
  kKeyReturn = 14,
  kKeyClear = 15,
  kKeyExtraLabel = 16,
  kKeyExtra = 17,
  kKeyExtraStandIn = 22,
};

tb::ListHandle gRows = nullptr;

// The selected row (from 0), -1 when none.
int16_t SelectedRow() {
  if (gRows == nullptr) return -1;
  // LGetSelect searches from this cell onwards and overwrites it with the selected cell it finds,
  // so the search has to begin at the top row.
  tb::Cell c{0, 0};
  return tb::LGetSelect(tb::kTrue, &c, gRows) ? c.v : -1;
}

void ClearSelection() { SetDItemValue(kKeyRows, false, -1); }

void SelectRow(int16_t row) {
  SetDItemValue(kKeyRows, false, row);
  tb::LAutoScroll(gRows);
}

// The row text: the view's number with three digits, then its name.
void SetRowText(int16_t row) {
  ViewKeyframe k{};
  if (!GetViewKeyframe(row, &k)) return;
  char text[48];
  // At most 31 bytes go into a zeroed buffer, so a name that fills its field still ends in a null.
  // Row 0 with the name North becomes 001North.
  char name[32] = {};
  std::memcpy(name, k.name, sizeof name - 1);
  std::snprintf(text, sizeof text, "%03d%s", row + 1, name);
  tb::LSetCell(text, static_cast<int16_t>(std::strlen(text)), tb::Cell{row, 0}, gRows);
}

// Rewrites the texts from first to the end, because storing or deleting a view shifts the number
// shown in each later row. The counter is 32 bits wide so that it cannot wrap when the list holds
// more than 32767 views.
void SetRowTextsFrom(int16_t first) {
  for (int32_t row = first; row < CountKeyFrames(true); ++row) SetRowText(static_cast<int16_t>(row));
}

void ShowExtraOf(int16_t row) {
  ViewKeyframe k{};
  SetDItemValue(kKeyExtra, false, GetViewKeyframe(row, &k) ? k.extraFrames : 0);
}

// A record of the caller's current view, unnamed.
ViewKeyframe CurrentView(int16_t kind, double viewAngle, double sunAzimuth, double sunAltitude, const double* axes) {
  // Zeroing the record leaves its name empty; the replace case copies the old name and extra
  // frames in afterwards.
  ViewKeyframe k{};
  k.mark = kKeyframeMark;
  k.projKind = kind;
  k.extraFrames = 0;
  k.viewAngle = viewAngle;
  std::memcpy(k.axes, axes, sizeof k.axes);
  k.sunAzimuth = sunAzimuth;
  k.sunAltitude = sunAltitude;
  return k;
}

}  // namespace

void ShowKeyCounts() {
  char text[32];
  std::snprintf(text, sizeof text, "%d", CountKeyFrames(true));
  SetDItemText(kKeyCount, text);
  std::snprintf(text, sizeof text, "%d", CountKeyFrames(false));
  SetDItemText(kKeyTotal, text);
}

// The fraction is cut off before the lower limit is applied: 12.7 gives 12 frames, 0.9 gives 0 and
// so 1.
void FramesBetweenChanged(int16_t, double, double newValue) {
  // Frames between views of 0 would leave the path no length to interpolate over.
  const int32_t n = static_cast<int32_t>(newValue);
  gViewKeyList.framesBetween = n < 1 ? 1 : n;
  ShowKeyCounts();
}

void ExtraFramesChanged(int16_t, double oldValue, double newValue) {
  // A difference below 0.0001 counts as no change, so the record is not written again for it.
  const double d = newValue - oldValue;
  if (d < 0.0001 && d > -0.0001) return;
  const int16_t row = SelectedRow();
  ViewKeyframe k{};
  if (row < 0 || !GetViewKeyframe(row, &k)) return;
  int32_t extra = RoundL(newValue);
  if (extra < 0) extra = 0;
  if (extra > kMaxKeyExtraFrames) extra = kMaxKeyExtraFrames;
  k.extraFrames = extra;
  PutViewKeyframe(row, &k);
  ShowKeyCounts();
}

void ShowExtraFramesField(bool noSelection) {
  if (noSelection) {
    int16_t font = 0, size = 0;
    GetDItemFont(kKeyExtra, &font, &size);
    SetDItemFont(kKeyExtraStandIn, font, size);
    char text[256] = {};
    GetDItemText(kKeyExtra, text);
    SetDItemText(kKeyExtraStandIn, text);
    HideDItem(kKeyExtra, true);
    HideDItem(kKeyExtraStandIn, false);
    GrayDItem(kKeyExtraStandIn, true);
    GrayDItem(kKeyExtraLabel, true);
  } else {
    HideDItem(kKeyExtraStandIn, true);
    HideDItem(kKeyExtra, false);
    GrayDItem(kKeyExtraLabel, false);
  }
}

bool ViewKeyListDlg(int16_t* kind, double* viewAngle, double* sunAzimuth, double* sunAltitude, double* axes) {
  if (kind == nullptr || viewAngle == nullptr || sunAzimuth == nullptr || sunAltitude == nullptr || axes == nullptr) {
    return false;
  }
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kKeyListDlg, kPlaceStored);
  if (dialog == nullptr) {
    // CloseDlg is called even though no dialog came up, which keeps the OpenDlg and CloseDlg calls
    // paired.
    CloseDlg();
    tb::SetPort(saved);
    return false;
  }
  tb::SetPort(dialog);
  const int32_t count = CountKeyFrames(true);
  gRows = nullptr;
  // The row count is a 16-bit value, so a longer list shows its first 32767 views only.
  NewDItemList(kKeyRows, static_cast<int16_t>(count > 32767 ? 32767 : count), 0, emu::ListSize_16, true, false,
               false, &gRows);
  if (gRows != nullptr) SetRowTextsFrom(0);
  SetDItemDrawProc(kKeyClear, PushVisibleItem);
  SetDItemValue(gViewKeyList.pathOption > 0 ? kKeyStop : kKeyReturn, false, 1);
  SetDItemValue(kKeyBetween, false, KeyFramesBetween());
  SetDItemProc(kKeyBetween, FramesBetweenChanged);
  ShowKeyCounts();
  SetDItemValue(kKeyExtra, false, 0);
  SetDItemProc(kKeyExtra, ExtraFramesChanged);
  ShowExtraFramesField(true);
  GrayDItem(kKeyReplace, true);
  GrayDItem(kKeyDelete, true);
  ClearSelection();
  ShowDlg();
  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
    // In a do loop continue goes to the closing test, and items 3 to 6 are neither OK nor Cancel,
    // so the dialog just waits for the next hit.
    if (gRows == nullptr && item >= kKeyRows && item <= kKeyDelete) continue;
    // The row is read before the switch because several cases clear the selection and still need
    // the old row.
    const int16_t row = SelectedRow();
    switch (item) {
      case kKeyRows:
        if (row >= 0) ShowExtraOf(row);
        if (!IsDlgDblClick()) break;
        [[fallthrough]];
      case kKeyOK: {
        ViewKeyframe k{};
        // OK without a selected row leaves the caller's view as it was and is still answered with
        // true.
        if (row >= 0 && GetViewKeyframe(row, &k)) {
          *kind = k.projKind;
          *viewAngle = k.viewAngle;
          std::memcpy(axes, k.axes, sizeof k.axes);
          *sunAzimuth = k.sunAzimuth;
          *sunAltitude = k.sunAltitude;
        }
        // After a double click item still holds the list's number; it must become OK to end the
        // loop and to give the right answer.
        item = kKeyOK;
        break;
      }
      case kKeyStore: {
        const ViewKeyframe k = CurrentView(*kind, *viewAngle, *sunAzimuth, *sunAltitude, axes);
        // The new view goes in at the selected row, or at the end when none is selected. With
        // three views and row 1 selected, an insertion at 1 is shown as 002 and the two after it
        // become 003 and 004.
        const int32_t place = row >= 0 ? row : CountKeyFrames(true);
        ClearSelection();
        const int32_t at = InsertViewKeyframe(&k, place, true);
        tb::SetPort(dialog);
        if (at >= 0) {
          tb::LAddRow(1, static_cast<int16_t>(at), gRows);
          SetRowTextsFrom(static_cast<int16_t>(at));
          ShowExtraOf(static_cast<int16_t>(at));
          SelectRow(static_cast<int16_t>(at));
          ShowKeyCounts();
        }
        break;
      }
      case kKeyReplace: {
        ViewKeyframe old{};
        if (row < 0 || !GetViewKeyframe(row, &old)) break;
        // Only the view itself is replaced: the name and the extra frames are carried over from
        // the old record.
        ViewKeyframe k = CurrentView(*kind, *viewAngle, *sunAzimuth, *sunAltitude, axes);
        std::memcpy(k.name, old.name, sizeof k.name);
        k.extraFrames = old.extraFrames;
        PutViewKeyframe(row, &k);
        SetRowText(row);
        ShowExtraOf(row);
        ShowKeyCounts();
        break;
      }
      case kKeyDelete: {
        if (row < 0) break;
        ClearSelection();
        RemoveViewKeyframe(row);
        tb::LDelRow(1, row, gRows);
        SetRowTextsFrom(row);
        const int32_t left = CountKeyFrames(true);
        if (left > 0) {
          // The view that moved up into the deleted place is selected, or the last one when the
          // end was deleted. Of four views, deleting row 1 selects row 1 again, while deleting row
          // 3 selects row 2.
          const int16_t next = static_cast<int16_t>(row < left ? row : left - 1);
          SelectRow(next);
          ShowExtraOf(next);
        } else {
          SetDItemValue(kKeyExtra, false, 0);
        }
        ShowKeyCounts();
        break;
      }
      case kKeyStop:
      case kKeyReturn:
        SetDItemValue(item, false, 1);
        // Item 13 is read whichever of the two buttons was hit, so its value alone decides the
        // path option.
        gViewKeyList.pathOption = GetDItemLong(kKeyStop);
        ShowKeyCounts();
        break;
      case kKeyClear: ClearSelection(); break;
      // Other items change nothing here, so the refresh below is skipped; Cancel also comes this
      // way and ends the loop at its test.
      default: continue;
    }
    // The selection is read again because the case just run may have set or cleared it.
    const bool selected = SelectedRow() >= 0;
    ShowExtraFramesField(!selected);
    GrayDItem(kKeyReplace, !selected);
    GrayDItem(kKeyDelete, !selected);
  } while (item != kKeyOK && item != kKeyCancel);
  CloseDlg();
  gRows = nullptr;
  tb::SetPort(saved);
  return item == kKeyOK;
}
