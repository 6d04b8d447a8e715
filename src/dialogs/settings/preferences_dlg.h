// The preferences dialog (1981): seven pages that share OK, Cancel and a page pop-up (item 5), their
// items numbered straight through: 1 units and decimals (items 6-19), 2 dimension formats (20-42,
// dialogs/settings/dim_formats_page.h), 3 snap angles (43-58), 4 the drawing of other stories
// (59-64), 5 report, progress and 3D options (65-74), 6 periodic saving and undo (75-89), 7 input and
// the scratch volume (90-107). The settings change only on OK; Cancel leaves them as they were.
#pragma once

#include <cstdint>

constexpr int16_t kPreferencesDlg = 1981;
constexpr int16_t kPrefsPageCount = 7;
constexpr int16_t kPrefsPagePopup = 5;

// Opens the dialog on page startPage (1-7; another value gives page 1).
void DoPreferencesDlg(int16_t startPage);

// The page rules, also used by the dimension formats page: the pop-up entry of a length unit code
// and back (entry 4 is no unit and reads as metres), of an inch fraction denominator, and of an angle
// unit (entries 3 and 6 are no unit and read as decimal degrees).
int16_t LengthUnitEntry(int16_t unit);
int16_t EntryLengthUnit(int16_t entry);
int16_t FracDenomEntry(int16_t denom);
int16_t EntryFracDenom(int16_t entry);
int16_t AngleUnitEntry(int16_t unit);
int16_t EntryAngleUnit(int16_t entry);
// The most decimals a length unit can show: 2 for centimetres, 1 for millimetres, 3 for decimal
// inches and feet with decimal inches, 4 for the others.
int16_t MaxUnitDecimals(int16_t unit);
// Feet and inches with a fraction (units 6 and 7): the fraction is shown in place of the decimals.
inline bool UnitShowsFraction(int16_t unit) { return unit == 6 || unit == 7; }
