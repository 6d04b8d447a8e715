// Value texts of the script language's formatting: numbers, lengths, areas and angles with explicit
// unit codes, printf-style flags, width and precision, independent of the working units.
//
// The flags text comes from a script and is untrusted: only the flag characters '-', '+', ' ', '#' and
// '0' are taken from it (anything else is dropped), the width is clamped to 0..kMaxFieldWidth and the
// precision to what a double can show, and every text is formatted bounded into its buffer of
// kNumTextSize bytes. A precision of -1 means the default precision of the unit code.
#pragma once

#include <cstdint>

#include "base/number_texts.h"

constexpr int16_t kMaxFieldWidth = 200;

// Length codes: 1 m, 2 cm, 3 mm, 5 decimal inches, 6 feet and fractional inches, 7 fractional inches,
// 8 feet and decimal inches, 9 decimal feet, 11 exponent form of metres; others write nothing.
// option1: half steps (codes 1-3, 5, 9) or always feet (6-8); option2: keep decimals (1-3, 5, 9);
// option3: always inches (6-8).
char* FormatLenStr(int16_t code, const char* flags, double x, int16_t width, int16_t precision, bool option1,
                   bool option2, bool option3, bool sysDecimal, char* text);
// Area codes: 1 m2, 2 cm2, 3 mm2, 5 square inches, 9 square feet, others the value unchanged. Always
// applies the system decimal character and thousands separators; returns 0.
int16_t FormatAreaStr(int16_t code, const char* flags, double x, int16_t width, int16_t precision, bool half,
                      bool keep, char* text);
// Angle codes: 1 DMS, 2 grads, 3 radians, 4 bearing, 0 and others decimal degrees. keep: a value below
// one unit keeps its decimals (codes 0, 2, 3); without it only its last decimals are written, as a
// whole number.
char* FormatAngleStr(int16_t code, const char* flags, double x, int16_t width, int16_t precision, bool half,
                     bool keep, bool sysDecimal, char* text);

// The number form: fixed with p decimals (at most 9); with half, values in half steps of the last
// decimal, an approximate one marked by a trailing '~'; a value below one unit written as a whole number
// of the last decimal place unless keep; the %g form when the value is too large for fixed output.
char* FormatNumStr(const char* flags, int16_t width, double x, int16_t precision, bool half, bool keep,
                   char* text);
char* FormatDMS(int16_t precision, char* text, double degrees);
char* FormatBearing(int16_t precision, char* text, double degrees);
char* FormatFeetDecInch(int16_t decimals, bool alwaysFeet, double x, bool alwaysInches, char* text);
char* FormatFracInch(int16_t den, bool alwaysFeet, double x, bool alwaysInches, bool withFeet, char* text);
char* FormatFixed(int16_t decimals, char* text, double x);
char* PutSysDecimalChar(char* text);
char* PutSysThousandSeps(char* text);
int32_t PowerOf10(int16_t n);  // 1 for n <= 0; at most 10^9
int32_t RoundHalfAway(double x);
