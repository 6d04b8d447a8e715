// STR's format form: a printf-like format that names a length, angle or area unit, and the dimension
// format texts that REQUEST builds from the host's dimension settings.
//
// A script's format is untrusted: it is parsed here into flags, width, precision and unit, and only
// those reach the formatters of the system (which keep a whitelist of flags of their own).
#pragma once

#include <cstdint>

// out holds 256 bytes. 0; -1 for a nil format; -81 no leading '%'; -82 a bad character after the
// flags; -83 a bad character after width and precision; -84 an unknown unit or text after it.
int16_t FormatValueStr(char* out, const char* format, double value);
// The format text of a dimension kind (0 linear, 8 angular, 7 area ...) from the host's settings
// (out 256 bytes); the unit code outputs of the host are 16-bit and its flags 8-bit.
void MakeDimFormat(int16_t dimKind, char* out);
// The same format of a unit record given by its fields (unit, second digits, decimals, flag1, flag2).
void FormatDimUnit(int16_t dimKind, int16_t unit, int16_t frac, int16_t prec, uint8_t show, uint8_t zeroInch,
                   char* out);
