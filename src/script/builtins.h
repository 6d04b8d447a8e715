// The arithmetic of script expressions: the numeric operators, the numeric built-in functions with
// their domain errors, the string operators, the random generator behind RND and the text functions.
//
// One routine serves the interpreter and the compiler's constant folding, so a folded expression gives
// exactly the value and the error that the run would give. Numbers are doubles; every truth value is
// exactly 1.0 or 0.0; both signs of zero are false. Conversions to integers are done on doubles
// (truncation, floor), never through an integer type, so huge values stay defined.
#pragma once

#include <cstdint>

// code: operator code 8..22, or 32 with the function's keyword number. 0, 3 for an obsolete function,
// -31..-37 domain errors, -62 for an unknown operator or function.
int16_t EvalNumOp(int16_t code, int16_t function, double x, double y, double* out);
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
