// Text styles of script runs: the current text style that the script host fills and text output
// reads back, and the style table of the script-text writer (one entry per distinct style, so that
// each style is defined once and then referred to by its index).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kStyleUnset = -32768;  // set mark of a style never set

struct TextStyleRec {
  int16_t setMark;    // 0 once set; kStyleUnset while unset
  int16_t fontKey;    // font number
  char fontName[256];  // zero-terminated, at most 255 characters
  uint8_t code1;
  uint8_t code2;
  int16_t extraKey;
  double value1;
  double value2;
};
static_assert(offsetof(TextStyleRec, fontName) == 4 && offsetof(TextStyleRec, code1) == 260 &&
              offsetof(TextStyleRec, extraKey) == 262 && offsetof(TextStyleRec, value1) == 264 &&
              sizeof(TextStyleRec) == 280);

// The current style: 0 or -1111 when its block cannot be had.
int16_t InitCurStyle();
// 0 when there is no current-style record; else stores the fields (name cut to 255 characters, nil
// for none) and answers 1.
int16_t SetCurTextStyle(int16_t fontKey, const char* fontName, uint8_t code1, uint8_t code2, int16_t extraKey,
                    double value1, double value2);
// -1111 when there is no record; else copies the fields out, set or not (name may be nil).
int16_t GetCurTextStyle(int16_t* fontKey, char* fontName, uint8_t* code1, uint8_t* code2, int16_t* extraKey,
                    double* value1, double* value2);
void DisposeCurStyle();

// Checks the arguments of a style definition: the count (exactly 3), the font name (when given)
// among the installed fonts, the second value in 1..9 and the third in 0..31 (values are the
// doubles of the argument array, whose first place is skipped). 1 when all is well, else -1 too
// few, -2 too many, -3 second value, -4 third value, -5 unknown font. An argument block smaller than
// the count says counts as too few.
int16_t CheckStyleDef(int16_t argCount, tb::Handle args, const char* fontName);

// The style table (1-based).
int16_t InitStyleTable();
void FreeStyleTable();
int32_t GetStyleCount();
const TextStyleRec* GetStyleEntry(int32_t index);  // nil outside 1..count
// Finds the entry with equal font key, codes, extra key and values (names do not count): its index
// and true. Else appends one and answers false with its index; a negative index when the table
// cannot grow.
bool FindOrAddStyle(int16_t fontKey, const char* fontName, uint8_t code1, uint8_t code2, int16_t extraKey,
                    double value1, double value2, int32_t* index);
