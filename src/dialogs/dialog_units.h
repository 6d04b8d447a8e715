// The dialog layer's sizes and units: the two sizes by which dialogs are placed, and the length unit,
// the decimals and the angle decimals of number fields.
#pragma once

#include <cstdint>

// The two sizes (start-up: 78 and 78, or 78 and 30 on a screen of 360 pixels or less).
void SetDlgPosition(int16_t first, int16_t second);
void GetDlgPosition(int16_t* first, int16_t* second);

void SetDlgUnits(int16_t lengthUnit, int16_t lengthDecimals, int16_t angleDecimals);
struct DlgUnitsRec {
  int16_t lengthUnit;
  int16_t lengthDecimals;  // for fractional inch units the fraction's denominator
  int16_t angleDecimals;
};
const DlgUnitsRec& GetDlgUnits();
