/*
 * Holds the dialog layer's two placement sizes and its unit settings in file-level variables;
 * setters replace them whole, readers get the sizes copied and the units by reference.
 */
#include "dialogs/dialog_units.h"

namespace {
int16_t gSizes[2] = {78, 78};
DlgUnitsRec gUnits{1, 2, 2};
}  // namespace

void SetDlgPosition(int16_t first, int16_t second) {
  gSizes[0] = first;
  gSizes[1] = second;
}

void GetDlgPosition(int16_t* first, int16_t* second) {
  if (first != nullptr) *first = gSizes[0];
  if (second != nullptr) *second = gSizes[1];
}

void SetDlgUnits(int16_t lengthUnit, int16_t lengthDecimals, int16_t angleDecimals) {
  gUnits = DlgUnitsRec{lengthUnit, lengthDecimals, angleDecimals};
}

const DlgUnitsRec& GetDlgUnits() { return gUnits; }
