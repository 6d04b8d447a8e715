/*
 * Turns the stored numbers of dialog edit fields into text and typed text back into numbers, under
 * one unit state shared by the dialogs. A field starts as a declaration text, which is parsed into
 * kind, limits and default and then replaced by the formatted default. A later commit reads the
 * fields marked pending, checks the limits, stores the value and reports a change to the item
 * procedure. Formatting and parsing mirror each other by format code, so a factor or notation
 * changed in one must change in the other.
 */
#include "dialogs/number_fields.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"

namespace {

// The size an output buffer handed to the formatters must have: snprintf is told this figure, not
// the caller's own, so a shorter buffer could be overrun.
constexpr size_t kTextRoom = 256;
constexpr double kInchPerMm = 0.03937007874015748;
constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerMm = 2.8346456692913;
constexpr double kMmPerPoint = 0.3527777777777;
constexpr char kFootMark = '\'';
constexpr char kInchMark = '"';

// The unit state every dialog shares.
int32_t gUnitKind = 3;
double gMmPerUnit = 1.0;
bool gImperial = false;
// In the fraction notation of unit kinds 6 and 7 this is the denominator of the inch, not a count
// of decimals; 0 there stands for 64.
int32_t gLengthDecimals = 3;
int32_t gPlainDecimals = 3;
char gDecimalSep = '.';

// Decimals the printf formats can take; a setting beyond them prints as many as they can.
int Decimals(int32_t n) { return n < 0 ? 0 : n > 15 ? 15 : static_cast<int>(n); }

void PrintNumber(char* out, double x, int32_t decimals) {
  const int n = Decimals(decimals);
  // From a million on the count means significant digits: with 3, 999999 prints as 999999.000 but
  // 1234567 as 1.23e+06.
  if (std::fabs(x) < 1000000.0) std::snprintf(out, kTextRoom, "%1.*f", n, x);
  else std::snprintf(out, kTextRoom, "%1.*g", n, x);
}

void Append(char* out, const char* text) {
  const size_t used = std::strlen(out);
  if (used + 1 >= kTextRoom) return;
  std::snprintf(out + used, kTextRoom - used, "%s", text);
}

// A length in 1/b inch to the nearest, halves up; a length far beyond any drawing is held at a
// count that still prints.
int64_t InchUnits(double mm, int64_t b) {
  // Adding 0.5 and cutting rounds to the nearest only from zero up, so the callers strip the sign
  // first.
  const double n = std::trunc(static_cast<double>(b) * mm * kInchPerMm + 0.5);
  if (!(n < 1e15)) return 1000000000000000LL;
  return static_cast<int64_t>(n);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A whole number with blanks around it ("%ld%1s" reads exactly one value). A number beyond 64 bits
// is held at the end of the range, which lies beyond every field's limits.
bool ReadLong(const char* text, int64_t* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p == 0) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end != 0) return false;
  *out = v;
  return true;
}

// One value read with "%lg%c": the number must end the text.
bool ReadPlain(const char* text, double* out) {
  double v = 0;
  char c = 0;
  if (std::sscanf(text, "%lg%c", &v, &c) != 1) return false;
  *out = v;
  return true;
}

int32_t ClampToLong(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// The text of a value after a declaration letter: the first occurrence of the letter counts.
const char* AfterLetter(const char* spec, char letter) {
  const char* p = std::strchr(spec, letter);
  return p != nullptr ? p + 1 : nullptr;
}

// What a typed number becomes: stored when it is one within the limits (false: the text stays as
// typed); otherwise one beep and the stored value, or the limit it passed, is shown again (true).
template <typename T>
bool TakeWithinLimits(bool number, T typed, T min, T max, T* stored) {
  if (number && typed >= min && typed <= max) {
    *stored = typed;
    return false;
  }
  tb::SysBeep(1);
  if (number) *stored = typed > max ? max : min;
  return true;
}

void CallProc(const DlgItemRec* rec, int16_t item, double oldValue, double newValue) {
  if (rec->itemProc != nullptr) rec->itemProc(item, oldValue, newValue);
}

}  // namespace

void SetDlgUnits(int32_t unitKind, int32_t lengthDecimals, int32_t plainDecimals) {
  // Pending entries of the palettes are read in the old units first.
  DlgContextHandle saved = CurrDlgContext();
  tb::GrafPtr savedPort;
  tb::GetPort(&savedPort);
  // Runs work on the modeless dialogs, each with its context made current, because committing and
  // reformatting act on the current dialog. The caller's context and port are therefore saved
  // above and put back at the end.
  auto forModeless = [](auto&& work) {
    for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) {
      DlgContextHandle ctx = DlgContextOfWindow(w);
      if (ctx == nullptr || (**ctx).winKind != kDlgWindowContextKind) continue;
      const DlgInfo* info = DlgInfoOf(w);
      if (info == nullptr || info->dialog != w || info->placeKind != kPlaceModeless) continue;
      SetCurrDlgContext(ctx);
      work(w);
    }
  };
  forModeless([](tb::WindowPtr) { CommitDItemNumbers(false); });
  // The state may change only after the first pass: in a length field a pending 250 means 250 mm
  // under kind 3, but would be read as 2500 mm once kind 2 is set.
  gUnitKind = unitKind;
  switch (unitKind) {
    case 1: gMmPerUnit = 1000.0, gImperial = false; break;
    case 2: gMmPerUnit = 10.0, gImperial = false; break;
    case 3: gMmPerUnit = 1.0, gImperial = false; break;
    case 4: gMmPerUnit = 1000000.0, gImperial = false; break;
    case 5:
    case 6:
    case 7:
    case 8: gMmPerUnit = kMmPerInch, gImperial = true; break;
    case 9: gMmPerUnit = 304.8, gImperial = true; break;
    default: break;  // stored, the factor and the imperial flag stay
  }
  gLengthDecimals = lengthDecimals;
  gPlainDecimals = plainDecimals;
  forModeless([](tb::WindowPtr w) {
    tb::SetPort(w);
    ReformatRealDItems();
  });
  SetCurrDlgContext(saved);
  tb::SetPort(savedPort);
}

int32_t GetDlgUnitKind() { return gUnitKind; }
bool IsDlgImperial() { return gImperial; }

void TakeDlgDecimalSep() {
  gDecimalSep = '.';
  tb::Handle h = tb::GetResource(tb::FourCC("itl0"), 0);
  // The first byte of this resource is the decimal separator; when the resource is missing or
  // empty, or the byte is zero, the point set above stays.
  if (h != nullptr && *h != nullptr && tb::GetHandleSize(h) >= 1 && (*h)[0] != 0) gDecimalSep = (*h)[0];
}

char GetDlgDecimalSep() { return gDecimalSep; }

void ResetDlgUnits() {
  gUnitKind = 3;
  gMmPerUnit = 1.0;
  gImperial = false;
  gLengthDecimals = 3;
  gPlainDecimals = 3;
  gDecimalSep = '.';
}

// Formats 1 and 2 take metres, which become millimetres first. In metric units these two show the
// length unit and the rest print plainly; in imperial units 1 and 4 show points, 2 and 3 the feet
// and inch style. With format 2, unit kind 2 and 3 decimals, 2.5 becomes 2500 mm and prints as
// 250.000.
char* FormatDlgNumber(char* out, int16_t format, double value) {
  if (out == nullptr) return out;
  out[0] = 0;
  if (format == 1 || format == 2) value *= 1000.0;  // metres to millimetres
  enum { kPlain, kLengthUnit, kPoints, kImperialStyle } how = kPlain;
  if (!gImperial) {
    how = format == 1 || format == 2 ? kLengthUnit : kPlain;
  } else {
    switch (format) {
      case 1:
      case 4: how = kPoints; break;
      case 2:
      case 3: how = kImperialStyle; break;
      default: how = kPlain; break;
    }
  }
  switch (how) {
    case kPlain: PrintNumber(out, value, gPlainDecimals); break;
    case kLengthUnit: PrintNumber(out, value / gMmPerUnit, gLengthDecimals); break;
    case kPoints: PrintNumber(out, value * kPointsPerMm, gPlainDecimals); break;
    case kImperialStyle:
      if (gUnitKind == 6 || gUnitKind == 7) {
        FormatFeetInchFraction(out, value);
      } else if (gUnitKind == 8) {
        FormatFeetInchDec(out, value);
      } else {
        PrintNumber(out, value / gMmPerUnit, gLengthDecimals);
        if (gUnitKind == 5) Append(out, "\"");
        else if (gUnitKind == 9) Append(out, "'");
      }
      break;
  }
  if (gDecimalSep != '.') {
    for (char* p = out; *p != 0; ++p) {
      if (*p == '.') *p = gDecimalSep;
    }
  }
  return out;
}

// With kind 6 and a denominator of 64, 1000 mm rounds to 2520 units, which is 39 whole inches and
// 24/64, shown as 3'-3 3/8". Kind 7 leaves the inches undivided and shows 39 3/8".
void FormatFeetInchFraction(char* out, double mm) {
  if (out == nullptr) return;
  // This stays as the result when the length rounds to nothing, so a tiny negative length shows no
  // sign.
  std::snprintf(out, kTextRoom, "0%c", kInchMark);
  const char* sign = "";
  if (mm < 0) {
    sign = "-";
    mm = -mm;
  }
  int64_t b = gLengthDecimals != 0 ? gLengthDecimals : 64;
  if (b < 1) b = 1;
  const int64_t n = InchUnits(mm, b);
  if (n == 0) return;
  int64_t frac = n % b;
  const int64_t whole = n / b;
  const int64_t inches = gUnitKind == 6 ? whole % 12 : whole;
  const int64_t feet = gUnitKind == 6 ? whole / 12 : 0;
  while (frac > 0 && frac % 2 == 0 && b % 2 == 0) {
    frac /= 2;
    b /= 2;
  }
  char part[64];
  out[0] = 0;
  Append(out, sign);
  if (feet > 0) {
    std::snprintf(part, sizeof part, "%lld%c%s", static_cast<long long>(feet), kFootMark,
                  inches > 0 || frac > 0 ? "-" : "");
    Append(out, part);
  }
  if (inches > 0) {
    std::snprintf(part, sizeof part, "%lld%c", static_cast<long long>(inches), frac > 0 ? ' ' : kInchMark);
    Append(out, part);
  }
  if (frac > 0) {
    std::snprintf(part, sizeof part, "%lld/%lld%c", static_cast<long long>(frac), static_cast<long long>(b), kInchMark);
    Append(out, part);
  }
}

// With two decimals 1000 mm is 3937 hundredths of an inch, shown as 3'-3.37". Feet and inches are
// split after rounding, so 304.79 mm becomes 1'-0.00" and not 0'-12.00".
void FormatFeetInchDec(char* out, double mm) {
  if (out == nullptr) return;
  const char* sign = "";
  if (mm < 0) {
    sign = "-";
    mm = -mm;
  }
  int64_t b = 1;
  switch (gLengthDecimals) {
    case 1: b = 10; break;
    case 2: b = 100; break;
    case 3: b = 1000; break;
    case 4: b = 10000; break;
    default: b = 1; break;
  }
  const int64_t n = InchUnits(mm, b);
  const int64_t foot = 12 * b;
  const int64_t feet = n / foot;
  if (feet == 0 && n % foot == 0) sign = "";
  std::snprintf(out, kTextRoom, "%s%lld%c-%1.*f%c", sign, static_cast<long long>(feet), kFootMark,
                Decimals(gLengthDecimals), static_cast<double>(n % foot) / static_cast<double>(b), kInchMark);
}

// Stops at the first character that is neither a digit nor a point and reports it as a code. Code
// 0 covers both the end of the text and an unknown character; the returned place tells them apart.
char* NextFeetInchToken(char* text, int16_t* separator) {
  char* p = text;
  while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
  int16_t code = 0;
  switch (*p) {
    case kFootMark: code = 1; break;
    case '-': code = 2; break;
    case ' ': code = 3; break;
    case '/': code = 4; break;
    case kInchMark: code = 5; break;
    default: code = 0; break;
  }
  if (separator != nullptr) *separator = code;
  return p;
}

// Reads the parts in one pass; state is the part last reached: 1 feet, 2 inches, 3 numerator, 4
// denominator, 5 no place left. The separator behind a number decides its part, so 3'-3 3/8" fills
// them with 3, 3, 3 and 8, giving 39.375 inches or 1000.125 mm. Separators are overwritten with
// zeros, so the text cannot be parsed a second time. The result is where reading stopped, or text
// itself when it held no number.
char* ParseFeetInch(char* text, double* out) {
  double feet = 0, inches = 0, numerator = 0, denominator = 1;
  if (out != nullptr) *out = 0;
  if (text == nullptr) return text;
  char* p = text;
  while (IsBlank(*p) || *p == '\n') ++p;
  // Nothing but blanks is no number: reading stops at the start.
  if (*p == 0) return text;
  double sign = 1;
  if (*p == '+' || *p == '-') {
    sign = *p == '-' ? -1 : 1;
    ++p;
  }
  int state = 0;
  bool anyDigit = false;  // a sign, blanks or separators alone are no number
  // A bare number is feet in these kinds and inches in the others: 5 means 60 inches under kind 6
  // but 5 inches under kind 7.
  const bool feetFirst = gUnitKind == 6 || gUnitKind == 8 || gUnitKind == 9;
  for (bool done = false; !done;) {
    char* token = p;
    int16_t sep = 0;
    char* at = NextFeetInchToken(p, &sep);
    const bool tokenEmpty = at == token;
    char* next = at;
    if (sep != 0) {
      *at = 0;
      next = at + 1;
    }
    int newState = state;
    switch (sep) {
      case 0:
        done = true;
        switch (state) {
          case 0: newState = feetFirst ? 1 : 2; break;
          case 1: newState = 2; break;
          case 3: newState = 4; break;
          default: newState = 5; break;
        }
        break;
      case 1:
        if (state == 0) {
          newState = 1;
          // Without this skip the blank in 3' 4" would count as the end of the inches, and the 4
          // would find no place and be refused.
          if (*next == ' ' || *next == '-') ++next;
        } else {
          newState = 5;
          done = true;
        }
        break;
      case 2:
        if (state <= 1) newState = 1;
        else newState = 5, done = true;
        break;
      case 3:
        if (state <= 1) newState = 2;
        else newState = 5, done = true;
        break;
      case 4:
        if (state <= 2) newState = 3;
        else newState = 5, done = true;
        break;
      case 5:
        done = true;
        if (state <= 1) newState = 2;
        else if (state == 3) newState = 4;
        else newState = 5, numerator = 0;
        break;
    }
    if (!tokenEmpty && newState >= 5) {
      // A number the notation has no place for ends the reading where it stands, unread.
      p = token;
      break;
    }
    if (!tokenEmpty) {
      double v = 0;
      if (std::sscanf(token, "%lg", &v) == 1) anyDigit = true;
      else v = 0;
      switch (newState) {
        case 1: feet = v; break;
        case 2: inches = v; break;
        case 3: numerator = v; break;
        case 4: denominator = v; break;
        default: break;
      }
    }
    state = newState;
    p = next;
  }
  if (!anyDigit) return text;
  if (out != nullptr) *out = (numerator / denominator + inches + feet * 12) * sign * kMmPerInch;
  return p;
}

// Reverses FormatDlgNumber: lengths are brought to millimetres, then to metres for formats 1 and
// 2. With unit kind 2 and format 2, 250 becomes 2500 mm and then 2.5. The text is altered in
// place, while out is written only on success.
bool ParseDlgNumber(char* text, double* out, int16_t format) {
  if (text == nullptr || out == nullptr) return false;
  for (char* p = text; *p != 0; ++p) {
    if (*p == gDecimalSep) *p = '.';
  }
  double v = 0;
  if (!gImperial || format == 0) {
    if (!ReadPlain(text, &v)) return false;
    if (gImperial == false && (format == 1 || format == 2)) v *= gMmPerUnit;
  } else if (format == 1 || format == 4) {
    if (!ReadPlain(text, &v)) return false;
    v *= kMmPerPoint;
  } else {
    // Only a text read to its end is a number: "5x" is not 5 feet.
    const char* stop = ParseFeetInch(text, &v);
    if (stop == text || *stop != 0) return false;
  }
  if (format == 1 || format == 2) v *= 0.001;
  // 1/0 reads as infinite and 0/0 as no value at all: neither is a number a field can hold.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

void FormatDItemValue(const DlgItemRec* rec, char* out) {
  out[0] = 0;
  if (rec->numKind == kNumReal) FormatDlgNumber(out, rec->format, rec->value.d);
  else if (rec->numKind == kNumInt || rec->numKind == kNumNonNegInt) std::snprintf(out, kTextRoom, "%d", rec->value.l);
}

// The item's text is its declaration, split at the last colon. F:10m0M100d2.5f makes a real field
// with maxLen 10, limits 0 and 100, default 2.5 and format 2. The formatted default then replaces
// the declaration, so it can be read only once.
void ReadDItemDecl(int16_t item, DlgItemRec* rec) {
  char text[kTextRoom];
  GetDItemText(item, text);
  char* colon = std::strrchr(text, ':');
  if (colon == nullptr) {
    rec->numKind = kNumText;
    rec->maxLen = 10000;
    return;
  }
  *colon = 0;
  const char* label = text;
  const char* spec = colon + 1;
  rec->maxLen = static_cast<int16_t>(std::clamp(std::atoi(spec), 0, 32767));
  if (rec->maxLen == 0) rec->maxLen = 100;
  rec->format = 0;
  if (std::strcmp(label, "I") == 0 || std::strcmp(label, "P") == 0) {
    const bool nonNeg = label[0] == 'P';
    rec->numKind = nonNeg ? kNumNonNegInt : kNumInt;
    rec->minVal.l = nonNeg ? 0 : -1000000;
    rec->maxVal.l = 1000000;
    rec->value.l = nonNeg ? 1 : 0;
    // Letters are case-sensitive, m for the minimum and M for the maximum. A missing letter keeps
    // the default set above, and a number beyond 32 bits is held at the end of the range.
    auto readLong = [&](char letter, DItemNum* into) {
      if (const char* p = AfterLetter(spec, letter); p != nullptr) {
        into->l = ClampToLong(static_cast<double>(std::strtoll(p, nullptr, 10)));
      }
    };
    readLong('m', &rec->minVal);
    readLong('M', &rec->maxVal);
    readLong('d', &rec->value);
  } else if (std::strcmp(label, "F") == 0) {
    rec->numKind = kNumReal;
    rec->minVal.d = -1e35;
    rec->maxVal.d = 1e35;
    rec->value.d = 0;
    auto readReal = [&](char letter, DItemNum* into) {
      if (const char* p = AfterLetter(spec, letter); p != nullptr) {
        const double v = std::atof(p);
        if (std::isfinite(v)) into->d = v;
      }
    };
    readReal('m', &rec->minVal);
    readReal('M', &rec->maxVal);
    readReal('d', &rec->value);
    // An f gives format 2 whatever else is there; otherwise p adds 1 and o adds 3, so both
    // together give 4.
    if (std::strchr(spec, 'f') != nullptr) {
      rec->format = 2;
    } else {
      if (std::strchr(spec, 'p') != nullptr) rec->format = static_cast<int16_t>(rec->format + 1);
      if (std::strchr(spec, 'o') != nullptr) rec->format = static_cast<int16_t>(rec->format + 3);
    }
  } else {
    rec->numKind = kNumText;
    SetDItemText(item, label);
    return;
  }
  char shown[kTextRoom];
  FormatDItemValue(rec, shown);
  SetDItemText(item, shown);
}

void CommitDItemNumbers(bool emptyAllowed) {
  DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr) return;
  tb::DialogPtr dialog = info->dialog;
  const int16_t count = info->itemCount;
  for (int16_t item = 1; item <= count; ++item) {
    DlgItemRec* rec = DItemRec(item);
    if (rec == nullptr || DItemTypeOf(dialog, item) != tb::editText || rec->pending == 0) continue;
    // Cleared before the item procedure runs, so that a commit started from within it does not
    // take the same entry again.
    rec->pending = 0;
    rec->changed = 1;
    if (rec->numKind == kNumText) {
      CallProc(rec, item, 0, 0);
      continue;
    }
    char text[kTextRoom];
    GetDItemText(item, text);
    rec = DItemRec(item);
    // The empty field stays pending and keeps its stored value for a later commit. When empty is
    // not allowed, a number field beeps and shows the stored value again.
    if (emptyAllowed && text[0] == 0) {
      rec->pending = 1;
      continue;
    }
    char shown[kTextRoom];
    if (rec->numKind != kNumReal) {
      const int32_t old = rec->value.l;
      int64_t v = 0;
      const bool number = ReadLong(text, &v);
      int64_t now = old;
      // A good entry keeps its typed form: 007 stays on screen with 7 stored. With a maximum of
      // 100, 5000 stores 100 and the text is rewritten.
      const bool rewrite = TakeWithinLimits<int64_t>(number, v, rec->minVal.l, rec->maxVal.l, &now);
      rec->value.l = static_cast<int32_t>(now);
      if (rewrite) {
        std::snprintf(shown, sizeof shown, "%d", rec->value.l);
        SetDItemText(item, shown);
      }
      if (now != old) CallProc(DItemRec(item), item, old, static_cast<double>(now));
    } else {
      const double old = rec->value.d;
      double v = 0;
      const bool number = ParseDlgNumber(text, &v, rec->format);
      double now = old;
      const bool rewrite = TakeWithinLimits<double>(number, v, rec->minVal.d, rec->maxVal.d, &now);
      rec->value.d = now;
      if (rewrite) SetDItemText(item, FormatDlgNumber(shown, rec->format, now));
      // The new value is stored in any case, but the procedure hears only of a change beyond
      // rounding noise: from 100 to 100.000001 the difference is 0.000001, below the threshold of
      // about 0.000002, so it is not called.
      if (std::fabs(old - now) > (std::fabs(old) + std::fabs(now)) * 1e-8) CallProc(DItemRec(item), item, old, now);
    }
  }
  SetDlgActivityTime(tb::TickCount());
}

// Rebuilds the texts from the stored values, so an entry typed but not yet committed would be
// lost; SetDlgUnits commits first for this reason. Whole numbers are passed over, as their text
// does not depend on the units.
void ReformatRealDItems() {
  DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr) return;
  tb::DialogPtr dialog = info->dialog;
  const int16_t count = info->itemCount;
  for (int16_t item = 1; item <= count; ++item) {
    const DlgItemRec* rec = DItemRec(item);
    if (rec == nullptr || DItemKindOf(dialog, item) != tb::editText || rec->numKind != kNumReal) continue;
    char shown[kTextRoom];
    FormatDlgNumber(shown, rec->format, rec->value.d);
    SetDItemText(item, shown);
    SelectWholeIfRange(dialog, item);
  }
}
