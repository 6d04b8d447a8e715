/*
 * Writes numbers, lengths and angles as text and rounds doubles to integers, steered by
 * module-wide settings: units, separators, north angle and unit marks. LengthToStr and AngleToStr
 * pick the form from the units and pass the value to the decimal, feet-and-inch, DMS or bearing
 * writers. Numbers are printed with a full stop, which is swapped for the national character
 * afterwards. The settings are plain globals without locking, so they have to be set before
 * formatting and not while another thread formats.
 */
#include "base/number_texts.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

const char kImperialSeps[6] = {kFeetMark, kFeetInchSep, ' ', kFractionBar, kInchMark, 0};

int16_t gPixLimit = kScreenPixLimit;

namespace {

constexpr UnitPrefs kDefaultUnits = {1, 16, 2, 2, 0, 0, 0, 0, 2, 2};

// The English unit marks, in the order of UnitMarkIndex; the degree mark is 0xB0.
constexpr const char* kDefaultMarks[10] = {"N", "S", "E", "W", "G", "R", "D", "\xB0", "'", "\""};

// The initial values equal those InitNumberTexts sets, so texts can be written before it is
// called.
UnitPrefs gUnits = kDefaultUnits;
int16_t gDecimalChar = '.';
int16_t gThousandSep = ',';
double gNorthAngle = 0.0;
char gUnitMarks[10][4] = {"N", "S", "E", "W", "G", "R", "D", "\xB0", "'", "\""};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Has to map letters exactly as UpperText in number_parsing.cpp does, because typed text
// upper-cased there is compared with the marks stored here.
char UpperChar1252(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

// Appends s to the C string in a buffer of kNumTextSize bytes, cutting what does not fit.
void AppendText(char* text, const char* s) {
  size_t len = std::strlen(text);
  if (len + 1 >= kNumTextSize) return;
  std::snprintf(text + len, kNumTextSize - len, "%s", s);
}

void AppendChar(char* text, char c) {
  char s[2] = {c, 0};
  AppendText(text, s);
}

// Round half away from zero by adding or subtracting 0.5 and truncating, in the double domain.
double RoundAway(double x) {
  if (x == 0) return 0.0;  // no negative zero in texts
  return x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

// x (already integral or to be truncated) clamped into [lo, hi]; NaN gives 0.
int64_t ClampTrunc(double x, int64_t lo, int64_t hi) {
  // NaN must go first: it fails both comparisons below and would reach the cast, which is
  // undefined for it. The bounds are likewise tested before casting.
  if (std::isnan(x)) return 0;
  if (x <= static_cast<double>(lo)) return lo;
  if (x >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(x);
}

constexpr int64_t kInt32Min = INT32_MIN;
constexpr int64_t kInt32Max = INT32_MAX;

// Scale of a number of decimals 0..4.
int32_t DecimalScale(int16_t decimals, int32_t otherwise) {
  static const int32_t kScales[5] = {1, 10, 100, 1000, 10000};
  return decimals >= 0 && decimals <= 4 ? kScales[decimals] : otherwise;
}

// Writes the overflow mark when a value, scaled to the smallest whole part of its form, is NaN or
// beyond the int32 range; true when it was written.
bool PutOverflowMark(char* text, double scaled) {
  // An ordered comparison with NaN is false, so this form sends NaN to the mark along with the
  // large values.
  if (std::fabs(scaled) < 2147483647.0) return false;
  std::snprintf(text, kNumTextSize, "%s", kNumOverflowMark);
  return true;
}

// The same for NaN and infinities only.
bool PutNonFiniteMark(char* text, double x) {
  if (std::isfinite(x)) return false;
  std::snprintf(text, kNumTextSize, "%s", kNumOverflowMark);
  return true;
}

}  // namespace

void PrintFixedText(char* text, int decimals, double x) {
  if (PutNonFiniteMark(text, x)) return;
  if (decimals < 0) decimals = 0;
  if (decimals > 40) decimals = 40;
  int n = std::snprintf(text, kNumTextSize, "%.*f", decimals, x);
  // 1e300 with 2 decimals would need 304 characters, more than the buffer holds, and comes out as
  // 1e+300.
  if (n < 0 || static_cast<size_t>(n) >= kNumTextSize) {
    std::snprintf(text, kNumTextSize, "%g", x);
    return;
  }
  size_t len = std::strlen(text);
  // Drops the minus of a text such as -0.00, where only zeros and the stop follow it; moving len
  // bytes takes the terminator along.
  if (text[0] == '-' && std::strspn(text + 1, "0.") == len - 1) std::memmove(text, text + 1, len);
}

// ---- Module state ----------------------------------------------------------------------------

void InitNumberTexts() {
  gUnits = kDefaultUnits;
  gDecimalChar = '.';
  gThousandSep = ',';
  gNorthAngle = 0.0;
  for (int16_t i = kMarkNorth; i <= kMarkSecond; i++) SetUnitMark(i, kDefaultMarks[i - 1]);
}

const UnitPrefs& GetWorkingUnits() { return gUnits; }
void SetWorkingUnits(const UnitPrefs& units) { gUnits = units; }

void SetIntlSeparators(int16_t decimalChar, int16_t thousandSep) {
  gDecimalChar = decimalChar;
  gThousandSep = thousandSep;
}

void SetNorthAngle(double degrees) { gNorthAngle = degrees; }

void SetUnitMark(int16_t index, const char* text) {
  if (index < kMarkNorth || index > kMarkSecond) return;
  char* mark = gUnitMarks[index - 1];
  size_t i = 0;
  for (; i < 3 && text[i]; i++) mark[i] = UpperChar1252(text[i]);
  mark[i] = 0;
}

const char* GetUnitMark(int16_t index) {
  // An empty string rather than null lets callers append the result or read its first character
  // without a test.
  if (index < kMarkNorth || index > kMarkSecond) return "";
  return gUnitMarks[index - 1];
}

void GetNorthAngle(double* degrees) { *degrees = gNorthAngle; }
void GetDecimalChar(int16_t* c) { *c = gDecimalChar; }
void GetThousandSep(int16_t* c) { *c = gThousandSep; }

// ---- Rounding ----------------------------------------------------------------------------------

int32_t RoundLong(double x) {
  return static_cast<int32_t>(ClampTrunc(RoundAway(x), -2147483647, 2147483647));
}

int16_t RoundShort(double x) { return static_cast<int16_t>(ClampTrunc(RoundAway(x), -32767, 32767)); }

int32_t TruncL(double x) { return static_cast<int32_t>(ClampTrunc(x, kInt32Min, kInt32Max)); }

int16_t TruncPix(double x) { return static_cast<int16_t>(ClampTrunc(x, -gPixLimit, gPixLimit)); }

double RoundToLenDecimals(double x) {
  int16_t d = gUnits.lengthDecimals;
  // With 2 decimals the factor is 100: 1.236 becomes 123.6, rounds to 124 and returns as 1.24.
  // Decimals outside 0 to 4 are held to the nearer end.
  double factor = DecimalScale(d < 0 ? 0 : d > 4 ? 4 : d, 1);
  // Rounded in the double domain: the same as rounding to an int32 within its range, and still right
  // for lengths whose scaled value would not fit one.
  return RoundAway(x * factor) / factor;
}

int16_t ClassifyReal(double x) {
  switch (std::fpclassify(x)) {
    case FP_NAN: {
      uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      // Bit 51 is the top bit of the fraction in an IEEE double, set in a quiet NaN. The bits are
      // copied out because no comparison can tell NaNs apart.
      return (bits & (uint64_t{1} << 51)) ? 1 : 0;
    }
    case FP_INFINITE:
      return 2;
    case FP_ZERO:
      return 3;
    case FP_SUBNORMAL:
      return 5;
    default:
      return 4;
  }
}

// ---- Formatting --------------------------------------------------------------------------------

char* LongToStr(int32_t n, char* text) {
  std::snprintf(text, kNumTextSize, "%" PRId32, n);
  return text;
}

char* RealToStr(int16_t decimals, char* text, double x) {
  PrintFixedText(text, decimals, x);
  return SetDecimalChar(text);
}

char* RealToLenDecStr(char* text, double x) { return RealToStr(gUnits.lengthDecimals, text, x); }

char* SetDecimalChar(char* text) {
  char* dot = std::strchr(text, '.');
  if (dot) *dot = static_cast<char>(gDecimalChar & 0xFF);
  return text;
}

char* InsertThousandSep(char* text) {
  char sep = static_cast<char>(gThousandSep & 0xFF);
  if (sep == 0) return text;
  // The separators go into the integer part: the first run of digits, which ends at the decimal
  // character, the end of the text, or whatever follows the number (a unit mark, an exponent, blanks).
  size_t len = std::strlen(text);
  size_t start = 0;
  while (start < len && !IsDigit(text[start])) start++;
  size_t end = start;
  while (end < len && IsDigit(text[end])) end++;
  size_t positions[kNumTextSize / 3 + 1];
  size_t count = 0;
  // Steps back three digits at a time and stops unless a digit remains to the left, so 123 gets no
  // separator. For 1234567 the end is 7 and the positions are 4 and 1, giving 1,234,567.
  for (size_t pos = end; pos >= start + 4;) {
    pos -= 3;
    positions[count++] = pos;
  }
  if (len + count + 1 > kNumTextSize) return text;  // no room: the number stays readable without
  // From the right, so that an insertion leaves the positions still to come in place.
  for (size_t i = 0; i < count; i++) {
    size_t pos = positions[i];
    std::memmove(text + pos + 1, text + pos, len - pos + 1);
    text[pos] = sep;
    len++;
  }
  return text;
}

char* LengthToStr(bool plain, char* text, double x) {
  if (plain) return RealToStr(gUnits.numDecimals, text, x);
  switch (gUnits.lengthUnit) {
    case 2:
      return RealToStr(gUnits.lengthDecimals, text, x * 100.0);
    case 3:
      return RealToStr(gUnits.lengthDecimals, text, x * 1000.0);
    default:
      if (gUnits.lengthUnit < 5) return RealToStr(gUnits.lengthDecimals, text, x);
      return ImperialLenToStr(true, nullptr, x, text, nullptr);
  }
}

// Metric unit codes match no case and leave text empty. A fraction can reach fracText only for
// units 6 and 7; it is emptied first, so a caller can read it whatever the unit.
char* ImperialLenToStr(bool useWorking, const UnitPrefs* units, double x, char* text, char* fracText) {
  text[0] = 0;
  if (fracText) fracText[0] = 0;
  if (!useWorking && !units) return text;
  const UnitPrefs& u = useWorking ? gUnits : *units;
  switch (u.lengthUnit) {
    case 5:
      RealToStr(u.lengthDecimals, text, x * kMetreToInch);
      AppendChar(text, kInchMark);
      break;
    case 6:
    case 7:
      FracInchToStr(u.fracDenom, u.alwaysFeet, x, u.alwaysInches, u.lengthUnit == 6, text, fracText);
      break;
    case 8:
      FeetDecInchToStr(u.lengthDecimals, u.alwaysFeet, x, u.alwaysInches, true, text);
      break;
    case 9:
      RealToStr(u.lengthDecimals, text, x * kMetreToFoot);
      AppendChar(text, kFeetMark);
      break;
    default:
      break;
  }
  return text;
}

char* AngleToStr(bool isAngle, bool useWorking, double x, const AngleFormat* fmt, char* text) {
  if (!isAngle) return LengthToStr(false, text, x);
  AngleFormat f = {gUnits.angleKind, 0, gUnits.angleDecimals, gUnits.dmsPrecision};
  if (!useWorking && fmt) f = *fmt;
  switch (f.kind) {
    case 1:
      return DMSToStr(f.dmsPrecision, text, x);
    case 2:
      RealToStr(f.decimals, text, x * kDegToGrad);
      AppendText(text, GetUnitMark(kMarkGrads));
      return text;
    case 3:
      RealToStr(f.decimals, text, x * kDegToRad);
      AppendText(text, GetUnitMark(kMarkRadians));
      return text;
    case 4:
      // StrToBearing adds the north angle back, so the two have to keep the same sign convention.
      return BearingToStr(f.dmsPrecision, text, x - gNorthAngle);
    default:
      RealToStr(f.decimals, text, x);
      AppendText(text, GetUnitMark(kMarkDegree));
      return text;
  }
}

// Splits the angle into degrees d, minutes m and seconds s, rounding the last part shown and
// carrying a 60 upwards. At precision 2, 10.99999 leaves 59 minutes and 59.964 seconds; the
// seconds round to 60, which takes the minutes to 60 as well, and the result is 11 degrees 0
// minutes 0 seconds.
char* WriteDMS(int16_t precision, char* text, double x, bool sysDecimal) {
  if (PutOverflowMark(text, x)) return text;
  bool negative = x < 0;
  if (negative) x = -x;
  int64_t d = 0;
  int32_t m = 0;
  double s = 0;
  if (precision <= 0) {
    d = RoundL(x);
  } else {
    d = TruncL(x);
    double r = (x - d) * 3600.0;
    if (precision == 1) {
      m = RoundL(r / 60.0);
      if (m == 60) {
        m = 0;
        d++;
      }
    } else {
      s = std::fmod(r, 60.0);
      // Binary fractions can put s just under 60 when the angle lies on a whole minute. It is then
      // treated as 0 of the next minute, and r is nudged up so that truncating mm does not land on
      // the minute before.
      if (s > 59.999999999999) {
        s -= 60.0;
        r += 1e-12;
      }
      if (std::fabs(s) < 1e-12) s = 0;
      double mm = (r - s) / 60.0;
      if (mm > 59.999999999999) {
        mm -= 60.0;
        d++;
      }
      if (mm < 1e-12) mm = 0;
      m = TruncL(mm);
      if (precision == 2) {
        s = RoundL(s);
        if (s >= 60) {
          s = 0;
          m++;
        }
      } else {
        // Seconds are shown with 2 decimals: round them first so that 59.996 carries into the minutes
        // instead of showing 60.00.
        s = RoundAway(s * 100.0) / 100.0;
        if (s >= 60) {
          s -= 60;
          if (s < 0.005) s = 0;
          m++;
        }
      }
    }
    if (m == 60) {
      m = 0;
      d++;
    }
  }
  if (d == 0 && m == 0 && s == 0) negative = false;  // no sign on an angle shown as zero
  // The sign is written apart from d, because an angle of -0.5 has d = 0 at the finer precisions
  // and an integer zero carries no sign.
  std::snprintf(text, kNumTextSize, "%s%" PRId64, negative ? "-" : "", d);
  AppendText(text, GetUnitMark(kMarkDegree));
  if (precision >= 1) {
    char num[kNumTextSize];
    AppendText(text, LongToStr(m, num));
    AppendText(text, GetUnitMark(kMarkMinute));
    if (precision >= 2) {
      if (precision == 2) {
        LongToStr(static_cast<int32_t>(s), num);
      } else {
        PrintFixedText(num, 2, s);
        if (sysDecimal) SetDecimalChar(num);
      }
      AppendText(text, num);
      AppendText(text, GetUnitMark(kMarkSecond));
    }
  }
  return text;
}

char* DMSToStr(int16_t precision, char* text, double x) { return WriteDMS(precision, text, x, true); }

// Folds the angle into a quarter: t is the distance from north, and beyond 90 it is measured from
// south instead. For a = -150, t is 150, so the text is south, 30, east, which StrToBearing reads
// back as 210 with north at 0, the same direction. An angle of 0 is written with the west mark.
char* WriteBearing(int16_t precision, char* text, double a, bool sysDecimal) {
  if (PutNonFiniteMark(text, a)) return text;
  // Whole turns of a huge angle are taken off at once; the loop then brings it into -180..180.
  if (std::fabs(a) > 1e6) a = std::fmod(a, 360.0);
  while (std::fabs(a) > 180.0) a += a <= 0 ? 360.0 : -360.0;
  double t = std::fabs(a);
  const char* prefix = GetUnitMark(kMarkNorth);
  if (t > 90.0) {
    prefix = GetUnitMark(kMarkSouth);
    t = 180.0 - t;
  }
  char angle[kNumTextSize];
  WriteDMS(precision, angle, t, sysDecimal);
  std::snprintf(text, kNumTextSize, "%s", prefix);
  AppendText(text, angle);
  AppendText(text, GetUnitMark(a < 0 ? kMarkEast : kMarkWest));
  return text;
}

char* BearingToStr(int16_t precision, char* text, double a) { return WriteBearing(precision, text, a, true); }

// Counts the length in whole steps of 1/scale inch before splitting it, so rounding carries into
// the feet. With 2 decimals 0.3047 m is 1199.6 hundredths, rounds to 1200 and is written 1', not
// 12.00". A length that rounds to 0 leaves text empty.
char* FeetDecInchToStr(int16_t decimals, bool alwaysFeet, double x, bool alwaysInches, bool sysDecimal,
                       char* text) {
  text[0] = 0;
  bool negative = x < 0;
  if (negative) x = -x;
  int32_t scale = DecimalScale(decimals, 100);
  // Tested on the scaled value, since that is what RoundL has to hold: with 4 decimals the limit
  // is about 5454 m.
  if (PutOverflowMark(text, scale * x * kMetreToInch)) return text;
  int32_t n = RoundL(scale * x * kMetreToInch);
  int32_t feet = n / (12 * scale);
  int32_t rest = n % (12 * scale);
  if (feet == 0 && rest == 0) return text;
  bool showInches = rest > 0 || alwaysInches;
  bool showFeet = feet > 0 || alwaysFeet || !showInches;
  if (negative) AppendChar(text, '-');
  if (showFeet) {
    char num[kNumTextSize];
    AppendText(text, LongToStr(feet, num));
    AppendChar(text, kFeetMark);
    if (showInches) AppendChar(text, kFeetInchSep);
  }
  if (showInches) {
    char num[kNumTextSize];
    PrintFixedText(num, decimals, static_cast<double>(rest) / scale);
    if (sysDecimal) SetDecimalChar(num);
    AppendText(text, num);
    AppendChar(text, kInchMark);
  }
  return text;
}

char* FeetInchText(int16_t decimals, double x, char* text) {
  // With 4 decimals 1.5 m is 590551 steps of 1/10000 inch; dividing by 120000 leaves 4 feet and
  // 110551 steps, printed as 11.0551.
  FeetDecInchToStr(decimals, true, x, false, false, text);
  if (text[0] == 0) std::strcpy(text, "0'");
  return text;
}

// Counts in units of 1/den inch, so the length is rounded once and then split exactly. With den
// 16, 0.5 m is 314.96, so 315 sixteenths: 19 whole inches and 11 left, written with feet as 1'-7
// 11/16".
char* FracInchToStr(int16_t den, bool alwaysFeet, double x, bool alwaysInches, bool withFeet, char* text,
                    char* fracText) {
  text[0] = 0;
  if (fracText) fracText[0] = 0;
  if (den < 1) den = 1;
  if (PutOverflowMark(text, den * x * kMetreToInch)) return text;
  bool negative = x < 0;
  if (negative) x = -x;
  int32_t n = RoundL(den * x * kMetreToInch);
  char num[kNumTextSize];
  // Leaves before the sign and feet are handled, so zero is 0" whatever alwaysFeet says, and a
  // tiny negative length shows no minus.
  if (n == 0) {
    std::snprintf(text, kNumTextSize, "0%c", kInchMark);
    return text;
  }
  int32_t numer = n % den;
  int32_t whole = n / den;
  int32_t inches = withFeet ? whole % 12 : whole;
  int32_t feet = withFeet ? whole / 12 : 0;
  int32_t denom = den;
  // Reduced by halving: the denominators are powers of two.
  while (numer > 0 && numer % 2 == 0 && denom % 2 == 0) {
    numer /= 2;
    denom /= 2;
  }
  if (negative) AppendChar(text, '-');
  if (feet > 0 || (alwaysFeet && withFeet)) {
    AppendText(text, LongToStr(feet, num));
    AppendChar(text, kFeetMark);
    if (inches > 0 || numer > 0 || alwaysInches) AppendChar(text, kFeetInchSep);
  }
  if (inches > 0 || alwaysInches) {
    AppendText(text, LongToStr(inches, num));
    // A fraction carries the inch mark after its denominator, so the inches get the mark only when
    // none follows. With a stacked fraction they get neither mark nor blank.
    if (numer == 0)
      AppendChar(text, kInchMark);
    else if (!fracText)
      AppendChar(text, ' ');
  }
  if (numer > 0) {
    std::snprintf(num, sizeof num, "%" PRId32 "%c%" PRId32 "%c", numer, kFractionBar, denom, kInchMark);
    if (fracText)
      std::snprintf(fracText, kNumTextSize, "%s", num);
    else
      AppendText(text, num);
  }
  return text;
}
