// The arithmetic of script expressions: the numeric operators, the numeric built-in functions with
// their domain errors, the string operators, the random generator behind RND and the text functions.
//
// One routine serves the interpreter and the compiler's constant folding, so a folded expression gives
// exactly the value and the error that the run would give. Numbers are doubles; every truth value is
// exactly 1.0 or 0.0; both signs of zero are false. Conversions to integers are done on doubles
// (truncation, floor), never through an integer type, so huge values stay defined.
#pragma once

#include <cmath>
#include <cstdint>

// code: operator code 8..22, or 32 with the function's keyword number. 0, 3 for an obsolete function,
// -31..-37 domain errors, -62 for an unknown operator or function.
int16_t EvalNumOp(int16_t code, int16_t function, double x, double y, double* out);
// The binary operators 8..22 alone (EvalNumOp takes them from here). EvalArithOp, inline for the
// interpreter's statement loop, does all but the power (8), for which it gives kArithCall.
int16_t EvalPower(double x, double y, double* out);
constexpr int16_t kArithCall = 1;
// std::trunc without a library call: below 2^52 in size through a 64-bit integer, the sign kept (-0.5
// gives -0); larger numbers, infinities and NaN are their own truncation.
[[gnu::always_inline]] inline double TruncInline(double q) {
  return std::fabs(q) < 4503599627370496.0 ? std::copysign(static_cast<double>(static_cast<int64_t>(q)), q) : q;
}
[[gnu::always_inline]] inline int16_t EvalArithOp(int16_t code, double x, double y, double* out) {
  switch (code) {
    case 9: *out = x * y; return 0;
    case 10:
      if (y == 0.0) return -32;
      *out = x / y;
      return 0;
    case 11:
      if (y == 0.0) return -33;
      *out = x - TruncInline(x / y) * y;
      return 0;
    case 12: *out = x + y; return 0;
    case 13: *out = x - y; return 0;
    case 14: *out = x == y ? 1.0 : 0.0; return 0;
    case 15: *out = x != y ? 1.0 : 0.0; return 0;
    case 16: *out = x < y ? 1.0 : 0.0; return 0;
    case 17: *out = x <= y ? 1.0 : 0.0; return 0;
    case 18: *out = x > y ? 1.0 : 0.0; return 0;
    case 19: *out = x >= y ? 1.0 : 0.0; return 0;
    case 20: *out = x != 0.0 && y != 0.0 ? 1.0 : 0.0; return 0;
    case 21: *out = x != 0.0 || y != 0.0 ? 1.0 : 0.0; return 0;
    case 22: *out = (x != 0.0) != (y != 0.0) ? 1.0 : 0.0; return 0;
    case 8: return kArithCall;
    default: return -62;
  }
}
inline int16_t EvalBinaryOp(int16_t code, double x, double y, double* out) {
  return code == 8 ? EvalPower(x, y, out) : EvalArithOp(code, x, y, out);
}

// String operators on two texts: 12 joins b to a (at most 254 characters in all; the text result in
// text, 256 bytes), 14..19 compare byte by byte as unsigned characters (the number in number). 0, or
// -62 for another code. isText tells which result was given.
int16_t QZLStrOp(int16_t code, const char* a, const char* b, char* text, double* number, bool* isText);

void ResetRandom(int32_t seed);
// The next draw, 0..32767.
int32_t NextRandom();

// Text functions; -1 when no output place is given. FnStrSub's destination holds 256 bytes.
int16_t FnStrLen(const char* text, double* out);
int16_t FnStrStr(const char* text, const char* pattern, double* out);
int16_t FnStrSub(const char* text, double start, double count, char* destination);
// The width of a text in the current style: the style is resolved (defined with the host again) and
// the host's MeasureText slot measures; 0 without that slot.
int16_t FnStw(const char* text, double* out);
