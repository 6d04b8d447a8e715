/*
 * Turns typed texts into metres or degrees. StrToValue upper-cases the text and picks a length,
 * decimal angle, degrees-minutes-seconds or bearing parser from the working units; TEToValue feeds
 * it from a text record. The length, DMS and bearing parsers work on a local copy, since they cut
 * or upper-case the text. Units, separators, marks and north angle are read from number_texts on
 * each call, so they must be set before parsing.
 */
#include "base/number_parsing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/toolbox/memory.h"

namespace {

constexpr char kTrimSeps[] = "\r \t\n";
constexpr size_t kMaxLengthText = 239;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char DecimalChar() {
  int16_t c;
  GetDecimalChar(&c);
  return static_cast<char>(c & 0xFF);
}

char ThousandSep() {
  int16_t c;
  GetThousandSep(&c);
  return static_cast<char>(c & 0xFF);
}

char MarkChar(int16_t index) { return GetUnitMark(index)[0]; }

// Upper-cases a Windows-1252 text in place (the unit marks are kept upper-cased).
void UpperText(char* text) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; p++) {
    // 0xF7 is the division sign, not a letter, and 0xFF is left out because its capital does not
    // lie 32 below it.
    if ((*p >= 'a' && *p <= 'z') || (*p >= 0xE0 && *p <= 0xFE && *p != 0xF7)) *p = static_cast<unsigned char>(*p - 32);
  }
}

// Copies text into buf (size bytes); false when it does not fit.
bool CopyText(char* buf, size_t size, const char* text) {
  size_t len = std::strlen(text);
  if (len >= size) return false;
  std::memcpy(buf, text, len + 1);
  return true;
}

// Reads an all-digit token as a whole number (in a double, so that no length of digits overflows).
double DigitsValue(const char* token) {
  double v = 0;
  for (; *token; token++) v = v * 10 + (*token - '0');
  return v;
}

// Digits with one decimal character among them and at least one digit (no sign, no separator).
bool IsDecimalToken(const char* token) {
  const char dec = DecimalChar();
  bool digit = false, decimal = false;
  for (; *token; token++) {
    if (IsDigit(*token)) {
      digit = true;
    } else if (*token == dec && !decimal) {
      decimal = true;
    } else {
      return false;
    }
  }
  return digit && decimal;
}

// Feet and decimal inches (working unit 8), given the first separator found in the text (0 none), the
// token before it and the rest after it.
bool ParseFeetDecInch(char sep, const char* token, double sign, char* rest, double* value) {
  size_t restLen = std::strlen(rest);
  // StrToNum takes a lone sign as 0, so a text that breaks off after one, such as 5'-, has to be
  // refused here.
  if (restLen > 0 && (rest[restLen - 1] == '-' || rest[restLen - 1] == '+')) return false;
  double v = 0;
  switch (sep) {
    case 0:
      // With no mark at all the decimal character decides the unit: 6.5 is inches (0.1651 m),
      // while 6 is feet (1.8288 m).
      if (std::strchr(token, DecimalChar())) {
        bool ok = StrToNum(token, &v, true, true);
        *value = v * kInchLen * sign;
        return ok;
      }
      *value = DigitsValue(token) * kFootLen * sign;
      if (!IsAllDigits(token)) {
        *value = 0;
        return false;
      }
      return true;
    case kFeetMark:
    case kFeetInchSep:
    case ' ': {
      // A blank or separator right after the feet mark belongs to the mark, as the texts are written.
      if (sep == kFeetMark && (rest[0] == ' ' || rest[0] == kFeetInchSep)) rest++;
      StripUnitMark(rest, kInchMark, 0);
      double inches = 0;
      bool inchesOk = StrToNum(rest, &inches, true, true);
      if (!IsAllDigits(token) || !inchesOk) return false;
      *value = (DigitsValue(token) * kFootLen + inches * kInchLen) * sign;
      return true;
    }
    case kInchMark: {
      if (rest[0] != 0) return false;
      bool ok = StrToNum(token, &v, true, true);
      *value = v * kInchLen * sign;
      return ok;
    }
    default:  // the fraction bar has no place in decimal inches
      return false;
  }
}

// Closing characters of the degrees, minutes and seconds fields.
bool ClosesField(int field, char c) {
  if (IsBlank(c)) return true;
  switch (field) {
    case 0:
      return c == MarkChar(kMarkDegree) || c == MarkChar(kMarkDegree2);
    case 1:
      return c == MarkChar(kMarkMinute);
    default:
      return c == MarkChar(kMarkSecond);
  }
}

}  // namespace

// Gathers whole digits by tens and decimals by a growing divisor. A sign is taken only as the
// first character, thousands separators are skipped wherever they stand, and an empty text is
// accepted as 0. The centimetre or millimetre scale applies only while both flags are false: in
// millimetres 1,250.5 gives 1250.5 * 0.001 = 1.2505.
bool StrToNum(const char* text, double* value, bool noUnit, bool noUnit2) {
  *value = 0;
  char dec = DecimalChar();
  char sep = ThousandSep();
  double sign = 1, number = 0, place = 1;
  bool decimalSeen = false;
  for (size_t i = 0; text[i]; i++) {
    char c = text[i];
    if (c == '+' || c == '-') {
      if (i != 0) return false;
      if (c == '-') sign = -1;
    } else if (c == dec) {
      if (decimalSeen) return false;
      decimalSeen = true;
    } else if (sep != 0 && c == sep) {
      continue;
    } else if (IsDigit(c)) {
      int d = c - '0';
      if (!decimalSeen) {
        number = number * 10 + d;
      } else {
        place *= 10;
        number += d / place;
      }
    } else {
      return false;
    }
  }
  double v = sign * number;
  if (!noUnit && !noUnit2) {
    int16_t unit = GetWorkingUnits().lengthUnit;
    if (unit == 2) v *= 0.01;
    if (unit == 3) v *= 0.001;
  }
  *value = v;
  return true;
}

// Units 5 and 9 are one decimal number with an optional closing mark. Other texts are split at the
// imperial separators: ParseFeetDecInch settles unit 8 on the first piece, and the rest step
// through feet, inches, numerator and denominator, where field may only grow. With unit 6, 5'-6
// 1/2" fills 5, 6, 1 and 2 and gives ((1/2 + 6) / 12 + 5) * 0.3048 = 1.6891 m.
bool StrToLength(const char* text, double* value) {
  *value = 0;
  char buf[kMaxLengthText + 1];
  if (!CopyText(buf, sizeof buf, text)) return false;
  int16_t unit = GetWorkingUnits().lengthUnit;
  if (unit == 9 || unit == 5) {
    StripUnitMark(buf, unit == 9 ? kFeetMark : kInchMark, 0);
    double v = 0;
    bool ok = StrToNum(buf, &v, true, true);
    *value = v * (unit == 9 ? kFootLen : kInchLen);
    return ok;
  }
  TrimSeparators(buf);
  if (buf[0] == 0) return false;
  double sign = 1;
  char* rest = buf;
  // The sign is taken off first because it holds for the whole length and because a minus is also
  // the feet-inch separator.
  if (*rest == '-') sign = -1;
  if (*rest == '-' || *rest == '+') rest++;

  double fields[5] = {0, 0, 0, 0, 1};  // [1] feet, [2] inches, [3] numerator, [4] denominator
  // For unit 7 the feet step is passed over in advance, so a bare 30 lands in inches; for unit 6
  // it lands in feet.
  int field = unit == 7 ? 1 : 0;
  for (bool last = false; !last;) {
    int32_t pos = 0;
    int16_t which = FindFirstSep(rest, kImperialSeps, &pos);
    char sep = which < 0 ? 0 : kImperialSeps[which];
    char* token = rest;
    rest = sep ? rest + pos + 1 : rest + pos;
    token[pos] = 0;
    if (unit == 8) {
      double v = 0;
      bool ok = ParseFeetDecInch(sep, token, sign, rest, &v);
      *value = ok ? v : 0;
      return ok;
    }
    switch (sep) {
      case kFeetMark:
        if (field >= 1) return false;
        field = 1;
        if (*rest == ' ' || *rest == kFeetInchSep) rest++;
        break;
      case kFeetInchSep:
        if (field >= 1) return false;
        field = 1;
        break;
      case ' ':
        if (field >= 2) return false;
        field = 2;
        break;
      case kFractionBar:
        if (field >= 3) return false;
        field = 3;
        break;
      case kInchMark:
        if (*rest != 0) return false;
        field = field == 0 ? 2 : field + 1;
        last = true;
        break;
      default:
        field++;
        last = true;
        break;
    }
    if (field > 4) return false;
    if (token[0] != 0) {
      double v = 0;
      if (IsAllDigits(token)) {
        v = DigitsValue(token);
      } else if (field <= 2 && IsDecimalToken(token)) {
        // Feet and inches may carry decimals: 8.5 feet is 8'-6", 6.5 inches half an inch over 6.
        // The fraction's numerator and denominator stay whole numbers.
        if (!StrToNum(token, &v, true, true)) return false;
      } else {
        return false;
      }
      // A denominator of 0 keeps the preset 1, so the division below never divides by zero. A
      // missing one does the same: 3/ reads as 3 inches.
      if (field < 4 || v > 0) fields[field] = v;
    }
  }
  *value = ((fields[3] / fields[4] + fields[2]) / 12.0 + fields[1]) * sign * kFootLen;
  return true;
}

// Changes the caller's text: it is upper-cased so that marks compare equal to the stored ones, and
// a closing angle mark may be cut off. With noUnit an imperial length is read as a plain, unscaled
// number.
bool StrToValue(char* text, double* value, bool isAngle, bool noUnit) {
  *value = 0;
  UpperText(text);
  const UnitPrefs& units = GetWorkingUnits();
  if (!isAngle) {
    if (units.lengthUnit >= 5 && !noUnit) return StrToLength(text, value);
    return StrToNum(text, value, false, noUnit);
  }
  bool ok;
  switch (units.angleKind) {
    case 1:
      return StrToDMS(text, value, false);
    case 2:
      StripUnitMark(text, MarkChar(kMarkGrads), 0);
      ok = StrToNum(text, value, true, true);
      *value *= kGradToDeg;
      return ok;
    case 3:
      StripUnitMark(text, MarkChar(kMarkRadians), 0);
      ok = StrToNum(text, value, true, true);
      *value *= kRadToDeg;
      return ok;
    case 4: {
      double north;
      GetNorthAngle(&north);
      return StrToBearing(text, value, north);
    }
    default:
      if (!StripUnitMark(text, MarkChar(kMarkDegree), 0)) StripUnitMark(text, MarkChar(kMarkDegree2), 0);
      return StrToNum(text, value, true, true);
  }
}

// Collects a number until a blank or mark closes it, then files it by what closed it, so 30' alone
// goes straight to minutes and gives 0.5. A number still open at the end takes the next free
// field: 12 30 is 12.5.
bool StrToDMS(const char* text, double* value, bool signRefused) {
  *value = 0;
  char buf[kNumTextSize];
  if (!CopyText(buf, sizeof buf, text)) return false;
  UpperText(buf);
  char dec = DecimalChar();
  double fields[3] = {0, 0, 0};
  int field = 0;
  double sign = 1, number = 0, place = 1;
  bool signGiven = false, anyDigits = false, inNumber = false;
  bool decimalSeen = false, decimalClosed = false;
  for (size_t i = 0; buf[i]; i++) {
    char c = buf[i];
    if (c == '+' || c == '-') {
      if (i != 0 || signRefused) return false;
      if (c == '-') sign = -1;
      signGiven = true;
    } else if (IsDigit(c) || c == dec) {
      // No number may follow one with decimals, so only the last field given can have them.
      if (decimalClosed || field > 2) return false;
      if (c == dec) {
        if (decimalSeen) return false;
        decimalSeen = true;
        place = 1;
      } else if (!decimalSeen) {
        number = number * 10 + (c - '0');
      } else {
        place *= 10;
        number += (c - '0') / place;
      }
      if (c != dec) anyDigits = true;
      inNumber = true;
    } else if (!inNumber) {
      if (!IsBlank(c)) return false;
    } else {
      // The number goes into the first field from the current one that this character closes.
      int f = field;
      while (f <= 2 && !ClosesField(f, c)) f++;
      if (f > 2) return false;
      fields[f] = number;
      field = f + 1;
      number = 0;
      inNumber = false;
      if (decimalSeen) decimalClosed = true;
    }
  }
  if (inNumber) {
    if (field > 2) return false;
    fields[field] = number;
  }
  if (anyDigits) {
    double d = fields[0], m = fields[1], s = fields[2];
    if (m > 60.0001 || s > 60.0001) return false;
    if (std::fabs(m) < 0.0001) m = 0;
    if (std::fabs(s) < 0.0001) s = 0;
    double v = ((s / 60.0 + m) / 60.0 + d) * sign;
    if (std::fabs(v) < 0.0001) v = 0;
    *value = v;
  }
  // A lone sign counts as 0, whereas an empty or blank text is refused.
  return anyDigits || signGiven;
}

// Yields degrees counter-clockwise with the north angle added. From north, west adds and east
// subtracts; from south the base is 180 and the senses swap, so S30E is -1 * -1 * 30 + 180 = 210
// before north is added. The sum is not brought into one turn, and a blank text means due north.
bool StrToBearing(const char* text, double* value, double north) {
  *value = 0;
  char buf[kNumTextSize];
  if (!CopyText(buf, sizeof buf, text)) return false;
  UpperText(buf);
  char* p = buf;
  while (*p == ' ') p++;
  if (*p == 0) {
    *value = north;
    return true;
  }
  double base = 0, baseSign = 1, angle = 0, sideSign = 1;
  bool sideFirst = false;
  char c = *p;
  if (c == MarkChar(kMarkNorth)) {
    base = 0;
    baseSign = 1;
  } else if (c == MarkChar(kMarkSouth)) {
    base = 180;
    baseSign = -1;
  } else if (c == MarkChar(kMarkEast) || c == MarkChar(kMarkWest)) {
    angle = 90;
    sideSign = c == MarkChar(kMarkEast) ? -1 : 1;
    sideFirst = true;
  } else {
    return false;
  }
  p++;
  while (*p == ' ') p++;
  if (*p != 0) {
    if (sideFirst) return false;
    // The closing letter must go before StrToDMS sees the text. Without one the side stays west,
    // and a typed sign is refused since the letters give the direction.
    if (StripUnitMark(p, MarkChar(kMarkEast), 0))
      sideSign = -1;
    else if (StripUnitMark(p, MarkChar(kMarkWest), 0))
      sideSign = 1;
    if (!StrToDMS(p, &angle, true)) return false;
  }
  *value = baseSign * sideSign * angle + base + north;
  return true;
}

void TrimSeparators(char* text) {
  size_t start = std::strspn(text, kTrimSeps);
  size_t len = std::strlen(text);
  if (start == len) return;
  std::memmove(text, text + start, len - start + 1);
  len -= start;
  while (len > 1 && std::strchr(kTrimSeps, text[len - 1])) text[--len] = 0;
}

// Looks at the last non-blank character alone. A mark of 0 is never found, because that position
// lies before the terminator. With replacement 0 the text ends where the mark stood.
bool StripUnitMark(char* text, char mark, char replacement) {
  size_t len = std::strlen(text);
  if (len == 0) return false;
  size_t i = len - 1;
  while (i > 0 && IsBlank(text[i])) i--;
  if (text[i] != mark) return false;
  text[i] = replacement;
  return true;
}

int16_t FindFirstSep(const char* text, const char* seps, int32_t* pos) {
  size_t at = std::strcspn(text, seps);
  *pos = static_cast<int32_t>(at);
  if (text[at] == 0) return -1;
  return static_cast<int16_t>(std::strchr(seps, text[at]) - seps);
}

// An empty text passes, which ParseFeetDecInch relies on to read a missing feet part as 0.
bool IsAllDigits(const char* text) {
  for (; *text; text++) {
    if (!IsDigit(*text)) return false;
  }
  return true;
}

int16_t GetTEText(const TETextFields* te, char* buf) {
  if (!te || !buf) return 0;
  buf[0] = 0;
  if (!te->hText || !*te->hText || te->teLength <= 0) return 0;
  int32_t n = te->teLength;
  int32_t size = tb::GetHandleSize(te->hText);
  // The recorded length is held to the handle's real size so the copy cannot read past the block,
  // then to 255, so buf needs 256 bytes with the terminator.
  if (n > size) n = size;
  if (n > 255) n = 255;
  std::memcpy(buf, *te->hText, static_cast<size_t>(n));
  buf[n] = 0;
  return static_cast<int16_t>(n);
}

bool TEToValue(const TETextFields* te, double* value, bool isAngle, bool noUnit) {
  char buf[kNumTextSize];
  // GetTEText returns without touching buf for a nil record, so it has to start as an empty text.
  buf[0] = 0;
  GetTEText(te, buf);
  return StrToValue(buf, value, isAngle, noUnit);
}
