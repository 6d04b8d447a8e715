#include "platform/emulation/font_attribs.h"

#include <cstring>

#include "platform/toolbox/fonts.h"

namespace emu {

bool GetWindowsFontAttribs(int16_t fontNum, char* faceName, int16_t* charset) {
  if (charset != nullptr) *charset = 0;
  if (faceName != nullptr) faceName[0] = '\0';
  tb::Str255 name;
  tb::GetFontName(fontNum, name);
  if (name[0] == 0) return false;
  if (faceName != nullptr) {
    std::memcpy(faceName, name + 1, name[0]);
    faceName[name[0]] = '\0';
  }
  return true;
}

int16_t AddSubstFont(const char* faceName, int16_t charset) {
  // Every family here draws the ANSI set's characters through the same TrueType files; the set
  // only keeps the substitute apart from an installed family of the same name.
  (void)charset;
  return tb::AddSubstituteFamily(faceName);
}

}  // namespace emu
