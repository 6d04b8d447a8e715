/*
 * Runs two modal dialogs that give a transform command its numbers. The multiply dialog keeps a
 * total and a per-copy elevation in step with the number of copies, and reads its results from the
 * items only when OK is accepted. The distance dialog edits a single number. On Cancel or a failed
 * open, both leave the caller's values alone and return false.
 */
#include "dialogs/transform_dialogs.h"

#include <cmath>
#include <initializer_list>

#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kMultiplyDlg = 1212;
constexpr int16_t kDistanceDlg = 1213;
constexpr int16_t kSmallStepAlert = 1229;
constexpr double kSmallStep = 0.01;

// Items of the multiply dialog.
enum : int16_t {
  // Item numbers, not kinds: item 5 is move, while kind 5 is elevate.
  kMove = 5,
  kRotate = 6,
  kElevate = 7,
  kPerStep = 8,
  kDistribute = 9,
  kCount = 12,
  kPerCopy = 13,
  kTotal = 14,
  kPerStepText = 15,
  kDistributeText = 16,
};

void ChooseKind(int16_t item) { SetDItemValue(item, false, 1); }

void ChooseShare(bool distribute) { SetDItemValue(distribute ? kDistribute : kPerStep, false, 1); }

int32_t CountOfItem() {
  // Never below 1, since the per-copy value is found by dividing by it.
  const int32_t n = GetDItemLong(kCount);
  return n >= 1 ? n : 1;
}

}  // namespace

bool MultiplyDlg(int16_t* kind, int16_t* count, double* elevStep, uint8_t* distribute, bool elevAllowed,
                 bool rotateAllowed) {
  if (kind == nullptr || count == nullptr || elevStep == nullptr || distribute == nullptr) return false;
  if (OpenDlg(kMultiplyDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  int16_t k = *kind;
  // A kind whose button will be grayed must not start out chosen, so it becomes move, as does any
  // unknown kind.
  if (k == 5 && !elevAllowed) k = 1;
  if (k == 2 && !rotateAllowed) k = 1;
  if (k != 1 && k != 2 && k != 5) k = 1;
  ChooseKind(k == 2 ? kRotate : k == 5 ? kElevate : kMove);
  GrayDItem(kElevate, !elevAllowed);
  GrayDItem(kRotate, !rotateAllowed);
  GrayDItem(kTotal, !elevAllowed);
  GrayDItem(kPerCopy, !elevAllowed);
  ChooseShare(*distribute != 0);
  SetDItemValue(kCount, false, *count >= 1 ? *count : 1);
  const double total = elevAllowed ? *elevStep : 0.0;
  SetDItemValue(kTotal, false, total);
  // Reads the count item, so that item has to be filled first.
  SetDItemValue(kPerCopy, false, total / CountOfItem());
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    // The radio groups (kind; per step or distributed) keep one button on by themselves; the texts
    // beside the second group choose too.
    if (hit == kPerStepText) {
      ChooseShare(false);
    } else if (hit == kDistributeText) {
      ChooseShare(true);
    } else if (hit == kPerCopy) {
      // The value just edited leads: 0.5 per copy with 4 copies makes a total of 2.
      SetDItemValue(kTotal, false, GetDItemValue(kPerCopy) * CountOfItem());
    } else if (hit == kTotal || hit == kCount) {
      // A new count keeps the total and changes the share: a total of 2 over 8 copies gives 0.25
      // each.
      SetDItemValue(kPerCopy, false, GetDItemValue(kTotal) / CountOfItem());
    } else if (hit == 1) {
      const bool elevate = GetDItemValue(kElevate) != 0;
      const double step = GetDItemValue(kTotal);
      // The test takes the total, not the share, and ignores its sign. Any answer but 1 returns to
      // the dialog with its entries kept and nothing written.
      if (elevate && elevAllowed && std::fabs(step) < kSmallStep && CautionAlertId(kSmallStepAlert) != 1) continue;
      *count = static_cast<int16_t>(CountOfItem() > 32767 ? 32767 : CountOfItem());
      *elevStep = elevAllowed ? step : 0.0;
      *distribute = GetDItemValue(kDistribute) != 0 ? 1 : 0;
      *kind = elevate ? 5 : GetDItemValue(kRotate) != 0 ? 2 : 1;
      break;
    }
  }
  CloseDlg();
  return hit == 1;
}

bool TransformDistanceDlg(double* distance) {
  if (distance == nullptr) return false;
  if (OpenDlg(kDistanceDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemValue(4, false, *distance);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  if (hit == 1) *distance = GetDItemValue(4);
  CloseDlg();
  return hit == 1;
}
