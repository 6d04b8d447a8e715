/*
 * Turns doubles into display text by assembling a printf conversion at run time from filtered
 * flags, a clamped width and a limited precision. FormatNumStr does the rounding and layout; the
 * length, area and angle functions scale the value into the requested unit, put a default in place
 * of a negative precision, call it, and then edit its text in place with unit marks, the system
 * decimal character and thousands separators. Compound forms such as degrees, bearings and
 * fractional inches go straight to their own writers. Nothing is kept between calls, and the
 * caller's buffer must hold kNumTextSize bytes.
 */
#include "base/value_texts.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The size of this array counts its closing zero, so SafeFlags::text, sized by it, holds all five
// flags and a terminator of its own.
constexpr char kAllowedFlags[] = "-+ #0";
// Seventeen significant digits are enough to tell any two doubles apart; more would only lengthen
// the text.
constexpr int kMaxGeneralPrecision = 17;

// The flag characters of a printf conversion taken from an untrusted flags text, each at most once.
struct SafeFlags {
  char text[sizeof kAllowedFlags];
};

// Null flags read as empty. The result starts zero-filled, so it stays terminated after each
// append and can itself be searched for duplicates: "--0x" gives "-0".
SafeFlags SanitizeFlags(const char* flags) {
  SafeFlags out{};
  size_t n = 0;
  for (const char* p = flags ? flags : ""; *p; p++) {
    if (std::strchr(kAllowedFlags, *p) && !std::strchr(out.text, *p) && n + 1 < sizeof out.text) out.text[n++] = *p;
  }
  return out;
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The test is made on the double, before any conversion to an integer. Both limits are whole
// numbers, so rounding a value within them cannot leave the range.
bool FitsInt32(double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Index just after the last digit of the text; 0 when there is none.
size_t EndOfLastDigit(const char* text) {
  size_t end = 0;
  for (size_t i = 0; text[i]; i++) {
    if (IsDigit(text[i])) end = i + 1;
  }
  return end;
}

// Puts c right after the last digit (or at the end when there is no digit) and ends the text there.
void PutAfterLastDigit(char* text, char c) {
  size_t at = EndOfLastDigit(text);
  if (at == 0) at = std::strlen(text);
  // Needs room for c and the closing zero; a text that fills the buffer stays unchanged.
  if (at + 1 >= kNumTextSize) return;
  text[at] = c;
  text[at + 1] = 0;
}

void AppendText(char* text, const char* s) {
  size_t len = std::strlen(text);
  // With no room for even one more character nothing is added; otherwise snprintf cuts a suffix
  // that is too long and still ends the text.
  if (len + 1 >= kNumTextSize) return;
  std::snprintf(text + len, kNumTextSize - len, "%s", s);
}

}  // namespace

// Nine factors are the limit because 10^10 no longer fits int32_t.
int32_t PowerOf10(int16_t n) {
  int32_t p = 1;
  for (int16_t i = 0; i < n && i < 9; i++) p *= 10;
  return p;
}

int32_t RoundHalfAway(double x) { return RoundL(x); }

// The value becomes a whole count n of the smallest step (the last decimal place, or half of it
// with half), and n / m is printed. With half and precision 2, 12.345 gives m = 200 and n = 2469;
// that is odd, so 2468 / 200 is written and marked: "12.34~".
char* FormatNumStr(const char* flags, int16_t width, double x, int16_t precision, bool half, bool keep,
                   char* text) {
  if (!std::isfinite(x)) {
    std::snprintf(text, kNumTextSize, "%s", kNumOverflowMark);
    return text;
  }
  SafeFlags f = SanitizeFlags(flags);
  int w = ClampInt(width, 0, kMaxFieldWidth);
  int p = precision < 9 ? precision : 9;
  // Even 9 decimals in half steps need only 2 * 10^9, which still fits int32_t.
  int32_t m = p < 0 ? 0 : PowerOf10(static_cast<int16_t>(p)) * (half ? 2 : 1);
  // Each pass gives up one decimal until the scaled value fits 32 bits: 5000000 with 3 decimals
  // would need 5 * 10^9, so it is written with 2. When even 0 decimals fail, p ends at -1 and the
  // general form takes over.
  while (p >= 0 && !FitsInt32(x * m)) {
    p--;
    m /= 10;
  }
  if (p < 0) {
    // Too large for fixed output at any precision (or no precision): the general form.
    char general[32];
    // Without a precision in the format, %g uses its own default of six significant digits.
    if (precision < 0)
      std::snprintf(general, sizeof general, "%%%s%dg", f.text, w);
    else
      std::snprintf(general, sizeof general, "%%%s%d.%dg", f.text, w, ClampInt(precision, 0, kMaxGeneralPrecision));
    std::snprintf(text, kNumTextSize, general, x);
    return text;
  }
  char fixed[32];
  // A width of 0 puts a bare 0 into the format, as in %0.2f; printf reads it as the zero flag
  // without a width, so nothing is padded.
  std::snprintf(fixed, sizeof fixed, "%%%s%d.%df", f.text, w, p);
  int32_t n = RoundHalfAway(x * m);
  // An odd number of half steps lies between two values the last decimal can show.
  bool approx = half && (n % 2 != 0);
  // Zero is handled before the below-one-unit test, which it would also pass, so that it keeps its
  // decimals (0.00).
  if (n == 0) {
    std::snprintf(text, kNumTextSize, fixed, 0.0);
  } else if ((n < 0 ? -static_cast<int64_t>(n) : n) < m && !keep) {
    // Below one unit: a whole number of the last decimal place (0.85 with 2 decimals is 85).
    char integer[32];
    std::snprintf(integer, sizeof integer, "%%%s%dd", f.text, w);
    // n counts half steps when half is set, and the division drops an odd one: 0.855 with 2
    // decimals has n = 171 and is written 85, then marked as approximate.
    std::snprintf(text, kNumTextSize, integer, half ? n / 2 : n);
  } else {
    // Goes back half a step towards zero, so printf gets a value its decimals can show and does
    // not round the half by itself.
    if (approx) n += n > 0 ? -1 : 1;
    std::snprintf(text, kNumTextSize, fixed, static_cast<double>(n) / m);
  }
  if (approx) PutAfterLastDigit(text, '~');
  return text;
}

char* FormatLenStr(int16_t code, const char* flags, double x, int16_t width, int16_t precision, bool option1,
                   bool option2, bool option3, bool sysDecimal, char* text) {
  // A code without a case thus returns an empty text and not the buffer's former content.
  text[0] = 0;
  switch (code) {
    case 1:
      FormatNumStr(flags, width, x, precision < 0 ? 3 : precision, option1, option2, text);
      break;
    case 2:
      FormatNumStr(flags, width, x * 100.0, precision < 0 ? 2 : precision, option1, option2, text);
      break;
    case 3:
      FormatNumStr(flags, width, x * 1000.0, precision < 0 ? 1 : precision, option1, option2, text);
      break;
    case 5:
    case 9:
      FormatNumStr(flags, width, x * (code == 5 ? kMetreToInch : kMetreToFoot), precision < 0 ? 2 : precision,
                   option1, option2, text);
      // The mark follows the last digit; blanks of a left-aligned field and a '~' give way to it.
      PutAfterLastDigit(text, code == 5 ? kInchMark : kFeetMark);
      break;
    case 6:
    case 7:
      // Here the precision is passed on as the denominator, so 0 and the default -1 become 1.
      FormatFracInch(precision > 0 ? precision : 1, option1, x, option3, code == 6, text);
      break;
    case 8:
      FormatFeetDecInch(precision < 0 ? 2 : precision, option1, x, option3, text);
      break;
    case 11: {
      if (!std::isfinite(x)) {
        std::snprintf(text, kNumTextSize, "%s", kNumOverflowMark);
        break;
      }
      SafeFlags f = SanitizeFlags(flags);
      char format[32];
      std::snprintf(format, sizeof format, "%%%s%d.%de", f.text, ClampInt(width, 0, kMaxFieldWidth),
                    precision < 0 ? 6 : ClampInt(precision, 0, kMaxGeneralPrecision));
      std::snprintf(text, kNumTextSize, format, x);
      break;
    }
    default:
      break;
  }
  // The decimal character is set before the separators go in. The feet-and-inches, fractional and
  // exponent forms stay as written.
  if (sysDecimal && ((code >= 1 && code <= 5) || code == 9)) {
    PutSysDecimalChar(text);
    PutSysThousandSeps(text);
  }
  return text;
}

int16_t FormatAreaStr(int16_t code, const char* flags, double x, int16_t width, int16_t precision, bool half,
                      bool keep, char* text) {
  double scale = 1;
  // For a code without a case a negative precision stays negative, which sends FormatNumStr to its
  // %g form.
  int16_t defaultPrecision = precision;
  switch (code) {
    case 1:
      defaultPrecision = 3;
      break;
    case 2:
      scale = 10000.0;
      defaultPrecision = 2;
      break;
    case 3:
      scale = 1000000.0;
      defaultPrecision = 1;
      break;
    case 5:
      // Square inches in a square metre: (1 / 0.0254) squared.
      scale = 1550.003100006162;
      defaultPrecision = 2;
      break;
    case 9:
      // Square feet in a square metre: (1 / 0.3048) squared.
      scale = 10.76391041670957;
      defaultPrecision = 2;
      break;
    default:
      break;
  }
  FormatNumStr(flags, width, x * scale, precision < 0 ? defaultPrecision : precision, half, keep, text);
  PutSysDecimalChar(text);
  PutSysThousandSeps(text);
  return 0;
}

// x is in degrees. Codes 1 and 4 return at once with their writer's text, so half, keep, width,
// flags and sysDecimal have no effect on them.
char* FormatAngleStr(int16_t code, const char* flags, double x, int16_t width, int16_t precision, bool half,
                     bool keep, bool sysDecimal, char* text) {
  switch (code) {
    case 1:
      return FormatDMS(precision < 0 ? 3 : precision, text, x);
    case 4: {
      double north;
      // A bearing counts from north, so the north direction is taken off first.
      GetNorthAngle(&north);
      return FormatBearing(precision < 0 ? 3 : precision, text, x - north);
    }
    case 2:
      FormatNumStr(flags, width, x * kDegToGrad, precision < 0 ? 2 : precision, half, keep, text);
      AppendText(text, GetUnitMark(kMarkGrads));
      break;
    case 3:
      FormatNumStr(flags, width, x * kDegToRad, precision < 0 ? 2 : precision, half, keep, text);
      AppendText(text, GetUnitMark(kMarkRadians));
      break;
    default:
      FormatNumStr(flags, width, x, precision < 0 ? 2 : precision, half, keep, text);
      AppendText(text, GetUnitMark(kMarkDegree));
      break;
  }
  if (sysDecimal && (code == 0 || code == 2 || code == 3)) PutSysDecimalChar(text);
  return text;
}

char* FormatDMS(int16_t precision, char* text, double degrees) { return WriteDMS(precision, text, degrees, false); }

char* FormatBearing(int16_t precision, char* text, double degrees) {
  return WriteBearing(precision, text, degrees, false);
}

char* FormatFeetDecInch(int16_t decimals, bool alwaysFeet, double x, bool alwaysInches, char* text) {
  return FeetDecInchToStr(decimals, alwaysFeet, x, alwaysInches, false, text);
}

char* FormatFracInch(int16_t den, bool alwaysFeet, double x, bool alwaysInches, bool withFeet, char* text) {
  return FracInchToStr(den, alwaysFeet, x, alwaysInches, withFeet, text, nullptr);
}

char* FormatFixed(int16_t decimals, char* text, double x) {
  PrintFixedText(text, decimals, x);
  return text;
}

char* PutSysDecimalChar(char* text) { return SetDecimalChar(text); }

// The separators go into the first run of digits, after any blanks of a right-aligned field; the
// room is measured from the start of the buffer.
char* PutSysThousandSeps(char* text) { return InsertThousandSep(text); }
