/*
 * Evaluates the numbers and texts of script expressions and returns domain errors as negative
 * codes. EvalNumOp sends codes 8 to 22 through EvalBinaryOp, whose power case ends in PowerOf, and
 * code 32 to Function. The RND case draws from NextRandom, whose two state words are shared by all
 * callers, so ResetRandom has to run first where a sequence is to repeat. The text functions write
 * through their output pointer and return -1 only when it is missing; of these, FnStw alone
 * depends on the run block and the host.
 */
#include "script/builtins.h"

#include <cmath>
#include <cstring>

#include "script/attr_defs.h"
#include "script/keywords.h"
#include "script/run_block.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.141592653589793;

int32_t gCurrent = 1;
int32_t gPrevious = 0;

bool True(double v) { return v != 0.0; }

// Rounds down with a tolerance: -2.3 truncates to -2 and steps to -3, while -2.00000001 stays -2
// because it lies within 1e-7 of it.
double Int(double x) {
  double t = std::trunc(x);
  if (x < 0.0 && std::fabs(x - t) > 1e-7) t -= 1.0;
  return t;
}

int16_t PowerOf(double x, double y, double* out) {
  double c = std::trunc(y + 0.00005);
  bool whole = std::fabs(y - c) < 0.0001;
  if (x < 0.0) {
    if (!whole) return -31;
    // The logarithm needs a positive number, so the size comes from -x and the sign returns for an
    // odd exponent: (-2)^3 is -(2^3) = -8.
    double r = std::exp2(y * std::log2(-x));
    *out = std::fmod(c, 2.0) != 0.0 ? -r : r;
    return 0;
  }
  if (x == 0.0) {
    // Zero to the power zero is a domain error too. The negated test also refuses NaN.
    if (!(y > 0.0001)) return -31;
    *out = 0.0;
    return 0;
  }
  // Repeated multiplication keeps small whole powers free of logarithm rounding: 3^4 is multiplied
  // out to 81, and an exponent of 0 leaves 1.
  if (whole && c >= 0.0 && c < 100.0) {
    double r = 1.0;
    for (int i = 0; i < static_cast<int>(c); ++i) r *= x;
    *out = r;
    return 0;
  }
  *out = std::exp2(y * std::log2(x));
  return 0;
}

int16_t Function(int16_t fn, double x, double y, double* out) {
  switch (fn) {
    case kwABS: *out = std::fabs(x); return 0;
    case kwINT: *out = Int(x); return 0;
    // Int rounds down, so -2.3 gives -2.3 - (-3) = 0.7 and not -0.3.
    case kwFRA: *out = x - Int(x); return 0;
    case kwSGN: *out = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); return 0;
    case kwSQR:
      if (x < 0.0) return -34;
      *out = std::sqrt(x);
      return 0;
    case kwACS:
    case kwASN:
      if (x < -1.0 || x > 1.0) return -35;
      *out = (fn == kwACS ? std::acos(x) : std::asin(x)) * kRadToDeg;
      return 0;
    case kwATN: *out = std::atan(x) * kRadToDeg; return 0;
    case kwCOS: *out = std::cos(x * kDegToRad); return 0;
    case kwSIN: *out = std::sin(x * kDegToRad); return 0;
    case kwTAN: {
      double a = x * kDegToRad;
      if (std::cos(a) == 0.0) return -36;
      *out = std::tan(a);
      return 0;
    }
    case kwEXP: *out = std::exp(x); return 0;
    case kwLGT:
    case kwLOG:
      if (x <= 0.0) return -37;
      *out = fn == kwLGT ? std::log10(x) : std::log(x);
      return 0;
    case kwNOT: *out = True(x) ? 0.0 : 1.0; return 0;
    case kwMIN: *out = x <= y ? x : y; return 0;
    case kwMAX: *out = x >= y ? x : y; return 0;
    // A draw of 0 gives 0 and the highest draw, 32767, gives x itself, so both ends can occur.
    case kwRND: *out = x * NextRandom() / 32767.0; return 0;
    case kwPI: *out = kPi; return 0;
    case kwTRI:
    case kwNOD:
    case kwLIN:
    case kwTET:
      *out = 0.0;
      return 3;
    default:
      return -62;
  }
}

}  // namespace

int16_t EvalPower(double x, double y, double* out) { return PowerOf(x, y, out); }

int16_t EvalNumOp(int16_t code, int16_t function, double x, double y, double* out) {
  double dummy = 0;
  // Without an output place the evaluation still runs, so the caller gets the error code alone.
  if (out == nullptr) out = &dummy;
  if (code >= 8 && code <= 22) return EvalBinaryOp(code, x, y, out);
  switch (code) {
    case 32: return Function(function, x, y, out);
    default: return -62;
  }
}

int16_t QZLStrOp(int16_t code, const char* a, const char* b, char* text, double* number, bool* isText) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  if (code == 12) {
    if (text == nullptr) return -62;
    size_t na = strnlen(a, 254);
    // b gets only the room that a leaves: with 200 and 100 characters, b is cut to 54. The memmove
    // below allows text and a to be the same buffer, but b must lie outside text.
    size_t nb = strnlen(b, 254 - na);
    std::memmove(text, a, na);
    std::memcpy(text + na, b, nb);
    text[na + nb] = 0;
    if (isText) *isText = true;
    return 0;
  }
  if (code < 14 || code > 19) return -62;
  int c = std::strcmp(a, b);  // byte order of unsigned characters
  bool r = false;
  switch (code) {
    case 14: r = c == 0; break;
    case 15: r = c != 0; break;
    case 16: r = c < 0; break;
    case 17: r = c <= 0; break;
    case 18: r = c > 0; break;
    default: r = c >= 0; break;
  }
  if (number) *number = r ? 1.0 : 0.0;
  if (isText) *isText = false;
  return 0;
}

void ResetRandom(int32_t seed) {
  // Both words make up the state, so a seed repeats its sequence only if the previous value is
  // cleared too.
  gCurrent = seed;
  gPrevious = 0;
}

int32_t NextRandom() {
  // Products and difference wrap around in 32 bits, as the generator is defined.
  uint32_t t = static_cast<uint32_t>(gCurrent) * 271828183u - static_cast<uint32_t>(gPrevious) * 314159269u;
  gPrevious = gCurrent;
  gCurrent = static_cast<int32_t>(t) % 2147483647;
  // The draw is the upper half of the value: after ResetRandom(1) the first value is 271828183,
  // and divided by 65536 that gives 4147.
  int32_t draw = gCurrent / 65536;
  return draw < 0 ? -draw : draw;
}

int16_t FnStrLen(const char* text, double* out) {
  if (out == nullptr) return -1;
  *out = text != nullptr ? static_cast<double>(std::strlen(text)) : 0.0;
  return 0;
}

int16_t FnStrStr(const char* text, const char* pattern, double* out) {
  if (out == nullptr) return -1;
  *out = 0.0;
  if (text == nullptr || pattern == nullptr) return 0;
  const char* hit = std::strstr(text, pattern);
  // Positions count from 1, so 0 is free to mean not found: "cd" in "abcd" gives 3. An empty
  // pattern matches at 1.
  if (hit != nullptr) *out = static_cast<double>(hit - text + 1);
  return 0;
}

int16_t FnStrSub(const char* text, double start, double count, char* destination) {
  if (destination == nullptr) return -1;
  destination[0] = 0;
  if (text == nullptr || text[0] == 0 || !(count >= 1.0)) return 0;
  double len = static_cast<double>(strnlen(text, 255));
  // The limits are applied in doubles before the conversion to size_t, so huge values stay
  // defined. In "abcde", start 4 with count 5 gives "de", a start of 9 falls back to the last
  // character "e", and a start below 1 or NaN counts as 1.
  double s = std::trunc(start - 1.0);
  if (!(s >= 0.0)) s = 0.0;
  if (s >= len) s = len - 1.0;
  double n = std::trunc(count);
  if (s + n > len) n = len - s;
  size_t from = static_cast<size_t>(s), k = static_cast<size_t>(n);
  std::memcpy(destination, text + from, k);
  destination[k] = 0;
  return 0;
}

int16_t FnStw(const char* text, double* out) {
  if (out == nullptr) return -1;
  *out = 0;
  RunBlock* b = GetRunBlock();
  if (b == nullptr) return 0;
  // The style is resolved before the slot is looked at, so the host gets the definition even when
  // it cannot measure.
  int16_t style = ResolveStyleRef(&b->curStyle);
  MeasureTextProc proc = HostSlots().MeasureText;
  if (proc != nullptr) *out = proc(style, text != nullptr ? text : "");
  return 0;
}
