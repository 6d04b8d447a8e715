// National settings that the system services keep for every module: the special characters and the
// short unit names of unit texts, the marks and characters of string list 529, and whether the
// system uses double-byte text. Start-up fills them from the national texts.
#pragma once

#include <cstdint>

// The five special characters of unit texts: foot mark, the dash between feet and inches, the blank
// between a whole number and a fraction, the fraction bar and the inch mark.
struct UnitSpecialChars {
  char foot;
  char dash;
  char blank;
  char fractionBar;
  char inch;
};
void SetUnitSpecialChars(const UnitSpecialChars& chars);
const UnitSpecialChars& GetUnitSpecialChars();

// The short names of the ten units (items 1 to 10 of their list), at most three characters each.
constexpr int kUnitNameCount = 10;
void SetUnitName(int16_t index, const char* name);  // index 1..10
const char* GetUnitName(int16_t index);              // "" outside 1..10

// The characters of the national settings list.
struct LocaleChars {
  char closedWinMark;  // item 1: the mark of a closed window in window lists
  uint8_t mode3;       // item 3: 0 for "0", else 2
  char listMark;       // item 12: the mark of chosen list entries
  char truncMark;      // item 13: ends a text that was cut back
  char zeroSign;       // item 14: shown for a signed value that rounds to zero
  char groupMark;      // item 15
};
void SetLocaleChars(const LocaleChars& chars);
const LocaleChars& GetLocaleChars();
char ListMarkChar();

void SetDoubleByteSystem(bool on);
bool IsDoubleByteSystem();

// Back to the defaults of a start without national texts.
void ResetLocaleSettings();
