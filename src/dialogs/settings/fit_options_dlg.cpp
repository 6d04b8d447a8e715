#include "dialogs/settings/fit_options_dlg.h"

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"
#include "settings/work_prefs.h"

namespace {

// The radio of each division mode (kArcSegsPerCircle .. kArcSegsByLength).
constexpr int16_t kModeRadios[4] = {kFitPerCircle, kFitPerArc, kFitByChordTol, kFitByLength};
constexpr int16_t kValueItems[3] = {kFitSegCount, kFitChordTol, kFitSegLength};

void ChooseModeRadio(int16_t item) {
  for (int16_t r : kModeRadios) SetDItemValue(r, false, r == item ? 1 : 0);
}

}  // namespace

bool DoFitOptionsDlg() {
  if (OpenDlg(kFitOptionsDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  const ContourSettings& c = ContourSets();
  const uint8_t mode = c.arcSegMode <= kArcSegsByLength ? c.arcSegMode : uint8_t{kArcSegsPerCircle};
  ChooseModeRadio(kModeRadios[mode]);
  SetDItemValue(kFitSegCount, false, c.segCount);
  SetDItemValue(kFitChordTol, false, c.chordTol);
  SetDItemValue(kFitSegLength, false, c.segLength);
  SetDItemValue(c.arcsToSegs != 0 ? kFitArcsToSegs : kFitKeepArcs, false, 1);
  // A value typed into a mode's field chooses that mode (after the turn of the loop).
  for (int16_t item : kValueItems) SetDItemProc(item, PushPendingItem);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t item) {
    if (item == kFitChordTol) {
      ChooseModeRadio(kFitByChordTol);
    } else if (item == kFitSegLength) {
      ChooseModeRadio(kFitByLength);
    } else if (item == kFitSegCount && GetDItemValue(kFitPerArc) == 0 && GetDItemValue(kFitPerCircle) == 0) {
      // The count serves both counting modes: it keeps the one chosen, or takes the one per circle.
      ChooseModeRadio(kFitPerCircle);
    }
  });
  if (hit == 1) {
    ContourSettings out = ContourSets();
    out.arcSegMode = kArcSegsByLength;
    for (uint8_t m = 0; m < 4; ++m) {
      if (GetDItemValue(kModeRadios[m]) != 0) out.arcSegMode = m;
    }
    out.arcsToSegs = GetDItemValue(kFitArcsToSegs) != 0 ? 1 : 0;
    out.segCount = static_cast<int16_t>(GetDItemValue(kFitSegCount));
    out.chordTol = GetDItemValue(kFitChordTol);
    out.segLength = GetDItemValue(kFitSegLength);
    // The fields' limits keep the values in range; a value they let through unchecked is not taken.
    CheckContourSettings(&out);
    ContourSets() = out;
  }
  CloseDlg();
  return hit == 1;
}
