// Small comparisons and conversions of C strings used everywhere: case-insensitive equality
// (Windows-1252 fold), upper-casing, unescaping of script strings and blanking of control characters.
#pragma once

#include <cstdint>

bool EqualStrNoCase(const char* a, const char* b);
uint8_t SameStrNoCase(const char* a, const char* b);
// Negative, 0 or positive.
int16_t CompareStrNoCase(const char* a, const char* b);
// Byte for byte, case-sensitive.
bool EqualStr(const char* a, const char* b);
// Upper-cases in place with the system script.
void UpperStr(char* s);

// Copies src to dst turning \\ into one backslash, \n or \N into a carriage return and \t or \T into a
// tab; a backslash before anything else is dropped and the result becomes -1111. Double-byte
// characters are copied whole. Mode 1 takes the script from the font, another non-zero mode uses the
// system script, mode 0 the script given. dst holds at least strlen(src) + 1 bytes. Nil strings: 0.
int16_t UnescapeQZLStr(const char* src, char* dst, int16_t mode, int16_t fontOrScript);
// Blanks every byte below 32 but tab and line feed, and every single-byte 202 (the non-breaking blank).
void BlankCtrlChars(char* s, int16_t mode, int16_t font, int16_t script);
