// Number, length and angle texts in the user's working units, and the rounding of doubles to integers.
//
// Model values are metres and degrees; texts are written and read in the working units of the
// preferences with the national decimal character and thousands separator. Every text routine writes
// a C string into a caller buffer of at least kNumTextSize bytes and never writes past it.
//
// Every double-to-integer conversion rounds half away from zero and clamps to the target range first,
// so no conversion is ever out of range (NaN gives 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr size_t kNumTextSize = 256;

// Largest pixel coordinate QuickDraw is handed, on either side of 0: 16000 on the screen, 32767 while
// printing (the print state sets it).
extern int16_t gPixLimit;
constexpr int16_t kScreenPixLimit = 16000;
constexpr int16_t kPrintPixLimit = 32767;

// The working units: a 16-byte record of the preferences.
struct UnitPrefs {
  int16_t lengthUnit;      // 1 m, 2 cm, 3 mm (other codes below 5: m); 5 decimal inches, 6 feet and
                           // fractional inches, 7 fractional inches, 8 feet and decimal inches, 9 decimal feet
  int16_t fracDenom;       // denominator of inch fractions (units 6, 7), a power of two
  int16_t lengthDecimals;  // decimals of length texts, 0 to 4
  int16_t numDecimals;     // decimals of plain numbers
  uint8_t alwaysFeet;      // imperial texts show a feet part of 0
  uint8_t alwaysInches;    // imperial texts show an inch part of 0
  uint8_t spare;
  uint8_t angleKind;       // 1 DMS, 2 grads, 3 radians, 4 bearing, other decimal degrees
  int16_t angleDecimals;   // decimals of decimal angle texts
  int16_t dmsPrecision;    // 0 degrees, 1 with minutes, 2 with whole seconds, 3 seconds to 2 decimals
};
static_assert(sizeof(UnitPrefs) == 16);
static_assert(offsetof(UnitPrefs, alwaysFeet) == 8 && offsetof(UnitPrefs, angleKind) == 11);
static_assert(offsetof(UnitPrefs, angleDecimals) == 12 && offsetof(UnitPrefs, dmsPrecision) == 14);

// An angle form handed in place of the working units.
struct AngleFormat {
  uint8_t kind;
  uint8_t spare;
  int16_t decimals;
  int16_t dmsPrecision;
};
static_assert(sizeof(AngleFormat) == 6 && offsetof(AngleFormat, decimals) == 2);

// Unit mark texts (1-based, as the items of their string list).
enum UnitMarkIndex : int16_t {
  kMarkNorth = 1,
  kMarkSouth,
  kMarkEast,
  kMarkWest,
  kMarkGrads,
  kMarkRadians,
  kMarkDegree2,  // second degree mark
  kMarkDegree,
  kMarkMinute,
  kMarkSecond,
};

// Conversion constants.
constexpr double kFootLen = 0.3048;
constexpr double kInchLen = 0.0254;
constexpr double kMetreToInch = 39.370078740157;
constexpr double kMetreToFoot = 3.2808398950131;
constexpr double kDegToGrad = 1.1111111111111112;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kGradToDeg = 0.9;
constexpr double kRadToDeg = 57.29577951308232;

// ---- Module state ----------------------------------------------------------------------------

// Back to the defaults: metres with 2 decimals, decimal degrees, '.' and ',' as decimal character and
// thousands separator, north at 0, the English unit marks.
void InitNumberTexts();
const UnitPrefs& GetWorkingUnits();
void SetWorkingUnits(const UnitPrefs& units);
// Characters as 16-bit words; the low byte is the character, a separator of 0 means none.
void SetIntlSeparators(int16_t decimalChar, int16_t thousandSep);
void SetNorthAngle(double degrees);
// Stores the first three characters of a mark, upper-cased (index kMarkNorth..kMarkSecond).
void SetUnitMark(int16_t index, const char* text);
const char* GetUnitMark(int16_t index);
void GetNorthAngle(double* degrees);
void GetDecimalChar(int16_t* c);
void GetThousandSep(int16_t* c);

// The five imperial characters: feet mark, feet-inch separator, blank, fraction bar, inch mark.
constexpr char kFeetMark = '\'';
constexpr char kFeetInchSep = '-';
constexpr char kFractionBar = '/';
constexpr char kInchMark = '"';
extern const char kImperialSeps[6];  // the five characters as a C string

// ---- Rounding ----------------------------------------------------------------------------------

// Clamped to the int32 range. Inline, as RoundPix: the snap grid and the drawers round every pixel
// position they work out.
inline int32_t RoundL(double x) {
  if (x != x) return 0;  // NaN
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x > 0 ? static_cast<int64_t>(x + 0.5) : static_cast<int64_t>(x - 0.5));
}
int32_t RoundLong(double x);    // clamped to +-2147483647
int16_t RoundShort(double x);   // clamped to +-32767
// Clamped to +-gPixLimit. Inline: every model point drawn goes through it. Clamping before the
// rounding gives what rounding first would, as the limit is a whole number.
inline int16_t RoundPix(double x) {
  if (x != x) return 0;  // NaN
  const double limit = gPixLimit;
  if (x >= limit) return gPixLimit;
  if (x <= -limit) return static_cast<int16_t>(-gPixLimit);
  return static_cast<int16_t>(x > 0 ? static_cast<int32_t>(x + 0.5) : static_cast<int32_t>(x - 0.5));
}
int32_t TruncL(double x);       // toward zero, clamped to the int32 range
int16_t TruncPix(double x);     // toward zero, clamped to +-gPixLimit
double RoundToLenDecimals(double x);
// 0 signalling NaN, 1 quiet NaN, 2 infinite, 3 zero, 4 normal, 5 denormal.
int16_t ClassifyReal(double x);

// ---- Formatting (text buffers of kNumTextSize bytes) -----------------------------------------------

// The text of a value that a form cannot show: NaN, an infinity, or a magnitude beyond the whole
// numbers of degree, feet and inch texts (2147483647). Fixed forms too long for the buffer fall back
// to the %g form instead, which shows any finite value.
constexpr char kNumOverflowMark[] = "####";

char* LongToStr(int32_t n, char* text);
// x in fixed form with 0 to 40 decimals and a full stop; the %g form when that does not fit the
// buffer, the overflow mark for NaN and infinities; no sign on a text of zeros.
void PrintFixedText(char* text, int decimals, double x);
// x with the given decimals and the decimal character; a value too long for the buffer in fixed form
// is written in the %g form.
char* RealToStr(int16_t decimals, char* text, double x);
char* RealToLenDecStr(char* text, double x);
char* SetDecimalChar(char* text);
// Separators into the first run of digits; the text stays as it is when they would not fit its
// buffer of kNumTextSize bytes, which starts at text.
char* InsertThousandSep(char* text);
char* LengthToStr(bool plain, char* text, double x);
// units is read only when useWorking is false; fracText (may be nil) receives a stacked fraction.
char* ImperialLenToStr(bool useWorking, const UnitPrefs* units, double x, char* text, char* fracText);
// fmt is read only when useWorking is false.
char* AngleToStr(bool isAngle, bool useWorking, double x, const AngleFormat* fmt, char* text);
char* DMSToStr(int16_t precision, char* text, double degrees);
// a: degrees counter-clockwise from north.
char* BearingToStr(int16_t precision, char* text, double a);
// The DMS and bearing texts with the seconds of precision 3 written with the system decimal character
// (sysDecimal) or a full stop; DMSToStr and BearingToStr pass true.
char* WriteDMS(int16_t precision, char* text, double degrees, bool sysDecimal);
char* WriteBearing(int16_t precision, char* text, double a, bool sysDecimal);
char* FeetDecInchToStr(int16_t decimals, bool alwaysFeet, double x, bool alwaysInches, bool sysDecimal,
                       char* text);
// Feet and decimal inches for script and exchange texts, whatever the working units: the feet always
// written, the inches with the given decimals and a full stop when a remainder is left, "0'" for a
// value that rounds to nothing ("4'-11.0551\"" for 1.5 m with 4 decimals, "1'" for 0.3048 m).
char* FeetInchText(int16_t decimals, double x, char* text);
char* FracInchToStr(int16_t den, bool alwaysFeet, double x, bool alwaysInches, bool withFeet, char* text,
                    char* fracText);
