/*
 * Runs three modal dialogs that edit roof values held by the caller. After the null checks, a
 * function opens its dialog, fills the items, lets RunDlg loop until item 1 or 2 is hit, and
 * copies the items back when it was item 1. The items are read before CloseDlg, which also follows
 * a failed OpenDlg. Cancel leaves the caller's values as they were.
 */
#include "dialogs/roof_dialogs.h"

#include <algorithm>

#include "base/cursors.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kLevelsDlg = 1209;
constexpr int16_t kDomeDlg = 1260;
constexpr int16_t kProfileDlg = 1261;
// A level whose rise is (almost) nothing is shown with a rise of 1.
constexpr double kNoRise = 0.0001;

// Items of the levels dialog.
enum : int16_t {
  kLvOverhang = 5,
  kLvThickness = 7,
  kLvCount = 9,
  kLvBase = 11,
  kLvRise1 = 18,
  kLvSlope1 = 22,
  kLvVertical = 33,
  kLvSquare = 34,
  kLvLevel = 35,
};
// Items of the dome dialog.
enum : int16_t {
  kDmRise = 4,
  kDmBase = 6,
  kDmRings = 8,
  kDmSectors = 10,
  kDmThickness = 12,
  kDmVertical = 13,
  kDmSquare = 14,
  kDmLevel = 15,
};
// Items of the profile dialog.
enum : int16_t {
  kPrBase = 4,
  kPrThickness = 6,
  kPrVertical = 7,
  kPrSquare = 8,
  kPrLevel = 9,
};

// Eave cut modes by their radio buttons: vertical 1, square to the roof 0, level 2.
void ShowEaveCut(int16_t mode, int16_t vertical, int16_t square, int16_t level) {
  // Modes other than 0 and 2 select the vertical button, matching the 1 that ReadEaveCut returns
  // when neither other button is set.
  const int16_t item = mode == 0 ? square : mode == 2 ? level : vertical;
  SetDItemValue(item, false, 1);
}
int16_t ReadEaveCut(int16_t vertical, int16_t square, int16_t level) {
  (void)vertical;
  if (GetDItemValue(square) != 0) return 0;
  if (GetDItemValue(level) != 0) return 2;
  return 1;
}

// Runs the open dialog until OK or Cancel; true for OK.
bool RunDlg() {
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  return hit == 1;
}

}  // namespace

RoofGenSettings& RoofGen() {
  // Built at the first call; later calls return the same object, so what a dialog writes into it
  // is there at the next use.
  static RoofGenSettings settings;
  return settings;
}

bool RoofLevelsDlg(RoofGenSettings* gen, double* perpThick) {
  if (gen == nullptr || perpThick == nullptr) return false;
  if (OpenDlg(kLevelsDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemValue(kLvOverhang, false, gen->overhang);
  SetDItemValue(kLvThickness, false, *perpThick);
  SetDItemValue(kLvCount, false, std::clamp<int32_t>(gen->slopedLevels, 1, kRoofMaxSlopedLevels));
  SetDItemValue(kLvBase, false, gen->baseHeight);
  double below = gen->baseHeight;
  for (int k = 0; k < kRoofMaxSlopedLevels; ++k) {
    // Heights become rises over the level below. Base 3 with heights 4, 6, 6, 7 shows rises 1, 2,
    // 1, 1: the third rise is 0 and shown as 1, which moves below to 7, so the fourth is 0 too. A
    // negative rise is treated the same way.
    const double rise = gen->levelHeights[k] - below;
    SetDItemValue(static_cast<int16_t>(kLvRise1 + k), false, rise < kNoRise ? 1.0 : rise);
    below = rise < kNoRise ? below + 1.0 : gen->levelHeights[k];
    SetDItemValue(static_cast<int16_t>(kLvSlope1 + k), false, gen->slopes[k]);
  }
  ShowEaveCut(gen->eaveCut, kLvVertical, kLvSquare, kLvLevel);
  const bool ok = RunDlg();
  if (ok) {
    gen->overhang = std::max(0.0, GetDItemValue(kLvOverhang));
    *perpThick = GetDItemValue(kLvThickness);
    gen->slopedLevels = std::clamp<int32_t>(GetDItemLong(kLvCount), 1, kRoofMaxSlopedLevels);
    gen->baseHeight = GetDItemValue(kLvBase);
    // Rises are summed back from the base as entered: base 3 with rises 1, 2, 1, 1 gives heights
    // 4, 6, 7, 8. Levels beyond the chosen count are stored too.
    double h = gen->baseHeight;
    for (int k = 0; k < kRoofMaxSlopedLevels; ++k) {
      h += GetDItemValue(static_cast<int16_t>(kLvRise1 + k));
      gen->levelHeights[k] = h;
      gen->slopes[k] = GetDItemValue(static_cast<int16_t>(kLvSlope1 + k));
    }
    // Must follow the loop, which fills slopes 0 to 3 from the items and would overwrite the 0.
    // With 4 levels this is index 4, the extra element of slopes.
    gen->slopes[gen->slopedLevels] = 0.0;
    gen->eaveCut = ReadEaveCut(kLvVertical, kLvSquare, kLvLevel);
  }
  CloseDlg();
  return ok;
}

bool RoofOptionsDlg(double* rise, double* baseHeight, double radius, double* perpThick, RoofGenSettings* gen) {
  if (rise == nullptr || baseHeight == nullptr || perpThick == nullptr || gen == nullptr) return false;
  if (OpenDlg(kDomeDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemMax(kDmRise, radius);
  SetDItemMax(kDmThickness, radius);
  // With radius 5 a rise of 7 is shown as 5, and *rise stays 7 unless OK is hit.
  SetDItemValue(kDmRise, false, std::min(*rise, radius));
  SetDItemValue(kDmBase, false, *baseHeight);
  SetDItemValue(kDmRings, false, std::clamp<int16_t>(gen->domeRings, 1, kDomeMaxRings));
  SetDItemValue(kDmSectors, false, std::clamp<int16_t>(gen->domeSectors, 1, kDomeMaxSectors));
  SetDItemValue(kDmThickness, false, std::min(*perpThick, radius));
  ShowEaveCut(gen->eaveCut, kDmVertical, kDmSquare, kDmLevel);
  const bool ok = RunDlg();
  if (ok) {
    *rise = std::min(GetDItemValue(kDmRise), radius);
    *baseHeight = GetDItemValue(kDmBase);
    // Clamped in 32 bits before narrowing: 65537 becomes 64 here, while narrowing first would wrap
    // it to 1.
    gen->domeRings = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kDmRings), 1, kDomeMaxRings));
    gen->domeSectors = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kDmSectors), 1, kDomeMaxSectors));
    *perpThick = std::min(GetDItemValue(kDmThickness), radius);
    gen->eaveCut = ReadEaveCut(kDmVertical, kDmSquare, kDmLevel);
  }
  CloseDlg();
  return ok;
}

bool RoofHeightsDlg(double* baseHeight, double* perpThick, int16_t* eaveCut) {
  if (baseHeight == nullptr || perpThick == nullptr || eaveCut == nullptr) return false;
  if (OpenDlg(kProfileDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemValue(kPrBase, false, *baseHeight);
  SetDItemValue(kPrThickness, false, *perpThick);
  ShowEaveCut(*eaveCut, kPrVertical, kPrSquare, kPrLevel);
  const bool ok = RunDlg();
  if (ok) {
    *baseHeight = GetDItemValue(kPrBase);
    *perpThick = GetDItemValue(kPrThickness);
    *eaveCut = ReadEaveCut(kPrVertical, kPrSquare, kPrLevel);
  }
  CloseDlg();
  return ok;
}
