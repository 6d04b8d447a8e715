// The value texts of dimensions: a length or an angle written into a Note in the units of the
// dimension standard, as a main text and a raised second text (the extra small digit of metric
// dimensioning, or the stacked inch fraction), with the sign and prefix conventions a Note's text can
// ask for by its first character; and the area texts of fills and rooms.
//
// The current dimension standard is kept in the plan settings (section 459 at offset 88); a standard
// attribute (kind 9) holds the same 102 bytes after its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "attributes/attr_layouts.h"
#include "database/record_layouts.h"

// One unit format of the standard (12 bytes): norm 1 m, 2 cm, 3 mm, 4 (another metric code) m;
// 5 decimal inches, 6 feet and fractional inches, 7 fractional inches, 8 feet and decimal inches,
// 9 decimal feet. roundInch is the fraction denominator of 6 and 7. showSmall5 for metric norms: 1
// halves, 2 quarters, 3 tenths, 4 hundredths of the last decimal place go into the raised text; for
// 6 and 7, 10 puts the fraction there. show0Whole writes a value below one unit with its leading zero
// (imperial: a feet part of 0); show0Inch writes an inch part of 0.
using DimUnitFmt = DimStdEntry;

// The angle fields of the standard: angle kind (1 degrees-minutes-seconds, 2 grads, 3 radians,
// 4 bearing, other decimal degrees), decimals, and the precision of the minutes-and-seconds forms.
struct DimAngleFmt {
  int16_t angleFormat;
  int16_t angleDecimals;
  int16_t angleAccuracy;
};
static_assert(sizeof(DimAngleFmt) == 6);

struct DimStandard {
  DimUnitFmt entries[kDimStdEntries];
  DimAngleFmt angle;
};
static_assert(sizeof(DimStandard) == 102 && offsetof(DimStandard, angle) == 96);

// The entries of the standard, by what they format.
enum DimStdUse : int16_t {
  kDimUseLinear = 0,
  kDimUseAngular = 1,
  kDimUseRadial = 2,
  kDimUseLevel = 3,
  kDimUseElevation = 4,
  kDimUseOpeningSize = 5,
  kDimUseOpeningSill = 6,
  kDimUseArea = 7,
};

// Where the standard sits in settings section 459.
constexpr int16_t kDimStdSettingSect = 459;
constexpr int32_t kDimStdSettingOffset = 88;

// The plan's current standard (an all-zero section gives metres with no decimals).
void GetCurDimStandard(DimStandard* out);
void SetCurDimStandard(const DimStandard& std);
// Makes the dimension standard attribute of that index the plan's current standard; false (the
// current standard left) for an index below 1 or one that names no standard.
bool UseDimStandardAttr(int16_t index);
// An area (square metres) with its unit as the plan's current standard writes it, as one line of
// text ("20.00 m\xB2": the raised "2" of square metric units as the superscript two).
std::string AreaWithUnitText(double area);

// First characters of a Note's text that change how the value is written.
constexpr uint8_t kNoteAngleMark = 0xB0;   // the value is an angle in degrees
constexpr uint8_t kNoteSignedMark = 0xB1;  // the value is shown with its sign (+, -, or the zero sign)
constexpr uint8_t kNotePrefixMark = 0xFF;  // the rest of the text is a fixed prefix of the value
constexpr size_t kNoteTextMax = 25;        // characters of the main text
constexpr size_t kNoteRaisedMax = 7;       // characters of the raised text

// Writes value (metres, or degrees when the Note's text starts with kNoteAngleMark) into the Note's
// main and raised texts by fmt (angFmt for angles) and sets its width; modelWidth (may be null)
// receives the width in model units at the current drawing scale.
void FormatDimValue(const DimUnitFmt* fmt, const DimAngleFmt* angFmt, double value, Note* note,
                    double* modelWidth);
// An angle in radians, written in the angle format of the current standard.
void FormatAngValue(Note* note, double angle);

// The number text and raised text alone, as FormatDimValue makes them before the Note's prefix
// conventions: number (at least kNumTextSize bytes) and raised (at least kNoteRaisedMax + 1 bytes).
void DimValueText(const DimUnitFmt* fmt, double value, char* number, char* raised);

// Writes an area (square metres) with its unit into the Note's main text and its raised text
// (the "2" of square metric units; empty for imperial units). unit is entry 7 of the standard; the
// caller recomputes the width.
void FormatAreaValue(const DimUnitFmt* unit, Note* note, double area);
