/*
 * Holds the national settings as module-wide values that start at built-in defaults, are replaced
 * by the setters and return to the defaults through ResetLocaleSettings. GetUnitSpecialChars,
 * GetLocaleChars and GetUnitName hand out references or pointers into this storage, so what a
 * caller keeps changes with the next set or reset.
 */
#include "base/locale_settings.h"

#include <cstring>

namespace {

constexpr UnitSpecialChars kDefaultUnitChars{'\'', '-', ' ', '/', '"'};
constexpr LocaleChars kDefaultLocaleChars{'0', 0, '*', '\x85', '\xB1', '\''};

UnitSpecialChars gUnitChars = kDefaultUnitChars;
char gUnitNames[kUnitNameCount][4] = {};
LocaleChars gLocaleChars = kDefaultLocaleChars;
bool gDoubleByte = false;

}  // namespace

void SetUnitSpecialChars(const UnitSpecialChars& chars) { gUnitChars = chars; }
const UnitSpecialChars& GetUnitSpecialChars() { return gUnitChars; }

void SetUnitName(int16_t index, const char* name) {
  if (index < 1 || index > kUnitNameCount) return;
  char* slot = gUnitNames[index - 1];
  std::memset(slot, 0, 4);
  // At most 3 bytes go into the cleared 4-byte slot, so the name stays terminated: "abcd" is kept
  // as "abc". A null name leaves the slot empty.
  if (name != nullptr) std::strncpy(slot, name, 3);
}

const char* GetUnitName(int16_t index) {
  if (index < 1 || index > kUnitNameCount) return "";
  return gUnitNames[index - 1];
}

void SetLocaleChars(const LocaleChars& chars) { gLocaleChars = chars; }
const LocaleChars& GetLocaleChars() { return gLocaleChars; }
char ListMarkChar() { return gLocaleChars.listMark; }

void SetDoubleByteSystem(bool on) { gDoubleByte = on; }
bool IsDoubleByteSystem() { return gDoubleByte; }

void ResetLocaleSettings() {
  gUnitChars = kDefaultUnitChars;
  std::memset(gUnitNames, 0, sizeof gUnitNames);
  gLocaleChars = kDefaultLocaleChars;
  gDoubleByte = false;
}
