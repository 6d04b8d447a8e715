/*
 * Runs the modal dialog for the camera path settings and computes the frame count it shows.
 * CamPathDlg fills the items from the caller's values through SetUp, loops until OK or Cancel, and
 * on OK reads them back through TakeValues. Edits in the number fields arrive by another way than
 * clicks: their item procedure queues them, and the loop drains that queue before it looks at the
 * item hit. The camera count is taken once at the start and serves as the limit of the range
 * fields throughout.
 */
#include "views3d/cam_path_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core_hooks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "geom/elem_ref_points.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "shell/editor_hooks.h"

namespace {

constexpr int16_t kCamPathDlg = 1206;
// Bytes of the name shown and taken back; less than the 32 of the record's field, so a terminating
// zero fits in it.
constexpr size_t kNameMax = 25;
constexpr int32_t kHeldCamerasCounted = 1000;

enum : int16_t {
  kOK = 1,
  kCancel = 2,
  kCameraCount = 6,
  kFrames = 8,
  kFrameCount = 10,
  kStraight = 11,
  kCurved = 12,
  kOpen = 13,
  kClosed = 14,
  kRange = 15,
  kAllCameras = 16,
  kDisplay = 17,
  kRangeFrom = 18,
  kRangeTo = 19,
  kName = 22,
  kPen = 23,
  kPenPopup = 24,
  kTargetCurve = 26,
  kTargetStraight = 27,
};

// Item values are floating-point numbers, so an on state is told by the middle between 0 and 1
// rather than by equality.
bool On(int16_t item) { return GetDItemValue(item) > 0.5; }
void TurnOn(int16_t item) { SetDItemValue(item, false, 1); }

void SetNumber(int16_t item, int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
  SetDItemText(item, text);
}

// Item 10 from the items as they are now; the range fields run to n.
void ShowPathFrameCount(int32_t n) {
  SetNumber(kFrameCount, PathFrameCount(n, static_cast<int16_t>(GetDItemLong(kFrames)), On(kClosed)));
  SetDItemMax(kRangeFrom, n);
  SetDItemMax(kRangeTo, n);
}

// A straight path moves the target on straight lines: the other choice is dimmed.
void StraightPathChosen() {
  TurnOn(kTargetStraight);
  GrayDItem(kTargetCurve, true);
}

// OK is dimmed for a visitor of a shared project, a plan open read-only, and a set of another member.
bool MayConfirm() {
  const CoreHooks& core = GetCoreHooks();
  // A mode hook that is not set counts as mode 0, which leads past both mode tests, so OK stays
  // available unless the plan is read-only.
  const uint8_t mode = core.shareMode != nullptr ? core.shareMode() : 0;
  if (mode == 'V') return false;
  if (const EditorHooks& ed = GetEditorHooks(); ed.isShareReadOnly != nullptr && ed.isShareReadOnly()) return false;
  if (mode == kShareModeMember) {
    const int32_t set = GetCurCamSet();
    // The owner is compared only for an existing set; without one there is no record to ask.
    if (set >= 1 && set <= GetElemCount(kCamSetType, nullptr, false)) {
      const auto* rec = reinterpret_cast<const CamSet*>(GetCamSetRec(set));
      const int16_t me = core.curMemberId != nullptr ? core.curMemberId() : 0;
      if (rec->head.ownerId != me) return false;
    }
  }
  return true;
}

// The number of cameras of the current set into *n and item 6.
void ShowSetCameraCount(int32_t* n) {
  *n = CountSetChainCameras();
  SetNumber(kCameraCount, *n);
}

void SetUp(const CamPathValues& v, int32_t n) {
  if (v.straightTarget != 0) TurnOn(kTargetStraight);
  else TurnOn(kTargetCurve);
  TurnOn(v.curved != 0 ? kCurved : kStraight);
  // Comes after the target choice was set from the values, so a straight path overrides a stored
  // curved target.
  if (v.curved == 0) StraightPathChosen();
  // Stored 0 to 3, shown as choices 1 to 4; TakeValues subtracts the 1 again.
  SetDItemValue(kDisplay, false, std::clamp<int32_t>(v.displayMode, 0, 3) + 1);
  TurnOn(v.closed != 0 ? kClosed : kOpen);
  SetDItemValue(kFrames, false, v.framesPerSegment);
  SetDItemProc(kFrames, PushPendingItem);
  ShowPathFrameCount(n);
  int32_t from = v.rangeFrom, to = v.rangeTo;
  // A stored range that does not fit the path stands for all cameras.
  if (from < 0 || to > n || to < from) from = to = 0;
  // 0 and 0 stands for all cameras, yet the fields show the real span: with 5 cameras they read 1
  // and 5.
  if (from == 0 && to == 0) {
    TurnOn(kAllCameras);
    SetDItemValue(kRangeFrom, false, n > 0 ? 1 : 0);
    SetDItemValue(kRangeTo, false, n);
  } else {
    TurnOn(kRange);
    SetDItemValue(kRangeFrom, false, from);
    SetDItemValue(kRangeTo, false, to);
  }
  SetDItemProc(kRangeFrom, PushPendingItem);
  SetDItemProc(kRangeTo, PushPendingItem);
  SetPenItems(kPen, kPenPopup, v.pen);
  char name[32] = {};
  // Only 25 bytes go into the zeroed buffer of 32, so the text is terminated even when the stored
  // name fills its field.
  std::memcpy(name, v.name, kNameMax);
  SetDItemText(kName, name);
  tb::SelectDialogItemText(GetCurrDlgWin(), kName, 0, 32767);
  GrayDItem(kOK, !MayConfirm());
}

// Reads the items back in stored form. Both flags are worked out from the items' changed marks,
// not by comparing values, so typing a number and then the old one again may still count as a
// change.
void TakeValues(CamPathValues* v, int32_t n, bool* pathChanged, bool* changed) {
  char name[256] = {};
  GetDItemText(kName, name);
  name[kNameMax] = '\0';
  std::memset(v->name, 0, sizeof v->name);
  std::memcpy(v->name, name, std::strlen(name));
  v->pen = GetPenPopup(kPenPopup);
  v->displayMode = static_cast<int8_t>(std::clamp<int32_t>(GetDItemLong(kDisplay), 1, 4) - 1);
  v->straightTarget = On(kTargetStraight) ? 1 : 0;
  v->closed = On(kClosed) ? 1 : 0;
  v->curved = On(kCurved) ? 1 : 0;
  v->framesPerSegment = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kFrames), 1, INT16_MAX));
  *pathChanged = IsDItemChanged(kClosed) || IsDItemChanged(kCurved) || IsDItemChanged(kTargetCurve) ||
                 IsDItemChanged(kFrames) || IsDItemChanged(kRangeFrom) || IsDItemChanged(kRangeTo) ||
                 IsDItemChanged(kAllCameras);
  *changed = *pathChanged || IsDItemChanged(kDisplay) || IsDItemChanged(kPen) || IsDItemChanged(kPenPopup);
  // The flags are already set above, so leaving early here loses none of them.
  if (On(kAllCameras)) {
    v->rangeFrom = v->rangeTo = 0;
    return;
  }
  int32_t from = GetDItemLong(kRangeFrom), to = GetDItemLong(kRangeTo);
  // A range typed backwards is turned round, and one that ends past the last camera falls back to
  // all. With 5 cameras, 4 and 2 become 2 to 4, while 3 and 9 become 0 and 0.
  if (to < from) std::swap(from, to);
  if (to > n) from = to = 0;
  v->rangeFrom = from;
  v->rangeTo = to;
}

}  // namespace

int32_t PathFrameCount(int32_t n, int32_t framesPerSegment, bool closed) {
  int64_t total = 0;
  // Computed in 64 bits because the product can exceed 32. For 4 cameras and 10 frames per segment
  // an open path gives 3 * 10 + 1 = 31, a closed one 40; the held frames are then added and the
  // sum is limited to the 32-bit range.
  if (n >= 2) total = closed ? int64_t{framesPerSegment} * n : int64_t{n - 1} * framesPerSegment + 1;
  total += SumCamExtraFrames(kHeldCamerasCounted);
  return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
}

bool CamPathDlg(CamPathValues* values, bool* pathChanged, bool* changed) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kCamPathDlg, kPlaceStored);
  // The port has not been switched yet, so only the dialog bracket has to be closed.
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  tb::SetPort(dialog);
  int32_t n = 0;
  ShowSetCameraCount(&n);
  SetUp(*values, n);
  ShowDlg();
  // Filling the items may itself queue edits or mark items as changed. Both are cleared here, so
  // the loop and TakeValues see only what happens from now on.
  ClearPendingItems();
  ClearDItemsChanged();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t pending = 0;
    // More than one edit can be waiting after a single event, so the queue is emptied each time.
    // An edit of either range field selects the range choice, without which TakeValues would
    // ignore the typed numbers.
    while (PopPendingItem(&pending)) {
      if (pending == kFrames) ShowPathFrameCount(n);
      if (pending == kRangeFrom || pending == kRangeTo) TurnOn(kRange);
    }
    switch (hit) {
      case kStraight:
        StraightPathChosen();
        ShowPathFrameCount(n);
        break;
      case kCurved:
        // Only makes the curved target available again; the straight one that StraightPathChosen
        // may have selected stays until the user changes it.
        GrayDItem(kTargetCurve, false);
        ShowPathFrameCount(n);
        break;
      case kOpen:
      case kClosed: ShowPathFrameCount(n); break;
      case kAllCameras:
        SetDItemValue(kRangeFrom, false, 1);
        SetDItemValue(kRangeTo, false, n);
        break;
      default: break;
    }
  } while (hit != kOK && hit != kCancel);
  ClearPendingItems();
  const bool ok = hit == kOK;
  // Must come before CloseDlg, since the values are read from the items of the open dialog. On
  // Cancel the caller's values and both flags are left untouched.
  if (ok) TakeValues(values, n, pathChanged, changed);
  CloseDlg();
  tb::SetPort(saved);
  return ok;
}
