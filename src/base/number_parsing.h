// Parsing of number, length and angle texts typed by the user, in the working units of number_texts.
//
// Each parser returns true when the whole text was accepted and stores the value in metres or degrees;
// on false the stored value is 0 unless said otherwise. Parsing never shows an alert: the caller beeps
// or explains.
#pragma once

#include <cstdint>

#include "base/number_texts.h"

bool StrToNum(const char* text, double* value, bool noUnit, bool noUnit2);
bool StrToLength(const char* text, double* value);
bool StrToValue(char* text, double* value, bool isAngle, bool noUnit);
bool StrToDMS(const char* text, double* value, bool signRefused);
bool StrToBearing(const char* text, double* value, double north);
void TrimSeparators(char* text);
bool StripUnitMark(char* text, char mark, char replacement);
int16_t FindFirstSep(const char* text, const char* seps, int32_t* pos);
bool IsAllDigits(const char* text);

// The two fields of a TextEdit record that GetTEText reads: its length and its text handle.
struct TETextFields {
  int16_t teLength;
  tb::Handle hText;
};
// Copies the record's text (at most 255 bytes), zero-terminated; the length copied. A nil record or
// buffer gives 0 and nothing.
int16_t GetTEText(const TETextFields* te, char* buf);
bool TEToValue(const TETextFields* te, double* value, bool isAngle, bool noUnit);
