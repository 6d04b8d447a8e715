/*
 * Turns a format text and a number into the text of a length, angle or area, and in the other
 * direction builds such format texts from dimension settings. FormatValueStr reads the format
 * strictly from left to right, as percent sign, flags, width, precision and unit, then looks the
 * unit up in kUnits and hands the parts to the formatter of its family. MakeDimFormat fetches the
 * host's settings and passes them to FormatDimUnit, which writes the parts in the order the parser
 * expects.
 */
#include "script/value_format.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/string_compare.h"
#include "base/value_texts.h"
#include "script/run_block.h"

namespace {

enum Family { kLength, kAngle, kArea };

// A code counts only together with its family: code 1 is M, DMS or SQM.
struct Unit {
  const char* name;
  Family family;
  int16_t code;
};

const Unit kUnits[] = {
    {"", kLength, 1},     {"E", kLength, 11},   {"M", kLength, 1},    {"CM", kLength, 2},   {"MM", kLength, 3},
    {"FFI", kLength, 6},  {"FI", kLength, 7},   {"FDI", kLength, 8},  {"DF", kLength, 9},   {"DI", kLength, 5},
    {"DD", kAngle, 0},    {"DMS", kAngle, 1},   {"GR", kAngle, 2},    {"RAD", kAngle, 3},   {"SURV", kAngle, 4},
    {"SQF", kArea, 9},    {"SQI", kArea, 5},    {"SQM", kArea, 1},    {"SQCM", kArea, 2},   {"SQMM", kArea, 3},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Digits with blanks between them skipped; the number, capped so that it stays an int16.
int16_t Digits(const char*& p, bool* any) {
  // The cap is applied after each digit, so v never exceeds 99999 before it is cut back to 9999
  // and cannot overflow. Blanks are dropped, so "1 2" reads as 12.
  int32_t v = 0;
  *any = false;
  while (IsDigit(*p) || IsBlank(*p)) {
    if (IsDigit(*p)) {
      *any = true;
      v = v * 10 + (*p - '0');
      if (v > 9999) v = 9999;
    }
    ++p;
  }
  return static_cast<int16_t>(v);
}

}  // namespace

int16_t FormatValueStr(char* out, const char* format, double value) {
  if (out == nullptr || format == nullptr) return -1;
  // Cleared before parsing, so an error from -81 to -84 leaves an empty text; -1 leaves out
  // untouched.
  out[0] = 0;
  std::string flags;
  bool show = true, zero = false;
  int16_t width = 0, precision = -1;
  std::string unit;
  const char* p = format;
  if (*p != 0) {
    if (*p != '%') return -81;
    ++p;
    while (*p == '-' || *p == '+' || *p == '#' || *p == '0' || IsBlank(*p)) {
      if ((*p == '-' || *p == '+') && flags.find(*p) == std::string::npos) flags += *p;
      if (*p == '#') show = false;
      if (*p == '0') zero = true;
      ++p;
    }
    if (*p != 0 && !IsDigit(*p) && !IsLetter(*p) && *p != '.') return -82;
    bool any = false;
    width = Digits(p, &any);
    if (*p == '.') {
      ++p;
      int16_t d = Digits(p, &any);
      if (any) precision = d;
    }
    if (*p != 0 && !IsLetter(*p)) return -83;
    while (IsLetter(*p) || IsBlank(*p)) {
      if (IsLetter(*p)) unit += *p;
      ++p;
    }
    if (*p != 0) return -84;
  }
  if (!unit.empty()) UpperStr(unit.data());
  const Unit* u = nullptr;
  // An absent unit matches the first entry and so gets the same code as M; the other names need
  // the upper case made above.
  for (const Unit& cand : kUnits) {
    if (unit == cand.name) {
      u = &cand;
      break;
    }
  }
  if (u == nullptr) return -84;
  switch (u->family) {
    case kLength:
      // Fractional and decimal inches take the show flag as "always feet" and the zero flag as "always
      // inches"; the metric units keep their decimals with the show flag.
      if (u->code >= 6 && u->code <= 8) FormatLenStr(u->code, flags.c_str(), value, width, precision, show, false, zero, true, out);
      else FormatLenStr(u->code, flags.c_str(), value, width, precision, false, show, zero, true, out);
      break;
    case kAngle:
      FormatAngleStr(u->code, flags.c_str(), value, width, precision, false, show, true, out);
      break;
    case kArea:
      FormatAreaStr(u->code, flags.c_str(), value, width, precision, false, show, out);
      break;
  }
  out[255] = 0;
  return 0;
}

void MakeDimFormat(int16_t dimKind, char* out) {
  // Without a host procedure these zeros stand: kind 0 then gives "%#.0" and kind 8 "%#.0dd".
  int16_t unit = 0, frac = 0, prec = 0;
  uint8_t show = 0, zeroInch = 0;
  GetDimFormatProc proc = HostSlots().GetDimFormat;
  if (proc != nullptr) proc(dimKind, &unit, &frac, &prec, &show, &zeroInch);
  FormatDimUnit(dimKind, unit, frac, prec, show, zeroInch, out);
}

// With show set, kind 0 with unit 6, zeroInch 1 and frac 8 gives "%0.8ffi", and kind 7 with unit 2
// and prec 2 gives "%.2sqcm". A unit out of range adds no name.
void FormatDimUnit(int16_t dimKind, int16_t unit, int16_t frac, int16_t prec, uint8_t show, uint8_t zeroInch,
                   char* out) {
  std::string f = "%";
  if (show == 0) f += '#';
  auto withNumber = [&](int16_t n) {
    char part[16];
    std::snprintf(part, sizeof part, ".%d", static_cast<int>(n));
    f += part;
  };
  if (dimKind == 8) {
    withNumber(prec);
    static const char* kAngles[] = {"dd", "dms", "gr", "rad", "surv"};
    if (unit >= 0 && unit <= 4) f += kAngles[unit];
  } else {
    // The 0 must stand before the number; after it, the parser would read it as one more digit of
    // the precision.
    if (unit == 7 || unit == 8 || unit == 10 || (unit == 6 && zeroInch)) f += '0';
    withNumber(unit == 6 || unit == 7 || unit == 10 ? frac : prec);
    if (dimKind == 7) {
      switch (unit) {
        case 1: f += "sqm"; break;
        case 2: f += "sqcm"; break;
        case 3: f += "sqmm"; break;
        case 5: f += "sqi"; break;
        case 9: f += "sqf"; break;
        default: break;
      }
    } else {
      static const char* kLengths[] = {"", "m", "cm", "mm", "km", "di", "ffi", "fi", "fdi", "df", "ffi"};
      if (unit >= 1 && unit <= 10) f += kLengths[unit];
    }
  }
  std::snprintf(out, 256, "%s", f.c_str());
}
