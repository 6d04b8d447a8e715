/*
 * Answers font questions from the Font Manager and keeps one thing of its own, a cache of capital
 * heights by font number. Lookups by number go through FontName, for which a font without a name
 * does not exist. A height is measured off screen once and then served from the map until
 * ClearFontCapHeights empties it.
 */
#include "output/font_lists.h"

#include <cstring>
#include <map>

#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

constexpr double kDefaultCapHeight = 36.0;
std::map<int16_t, double> gCapHeights;

bool FontName(int16_t fontId, char* out) {
  tb::Str255 name;
  tb::GetFontName(fontId, name);
  if (name[0] == 0) return false;
  if (out != nullptr) tb::CopyPascalStringToC(name, out);
  return true;
}

// Draws "H" at 48 points into a one-bit world and measures its ink above the baseline.
double MeasureCapHeight(int16_t font) {
  constexpr int16_t kBase = 60;
  const tb::Rect bounds{0, 0, 72, 72};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 1, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) {
    return kDefaultCapHeight;
  }
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::TextFont(font);
  tb::TextFace(tb::normal);
  tb::TextSize(48);
  tb::MoveTo(8, kBase);
  tb::DrawChar('H');
  const tb::PixMap& pm = **tb::GetGWorldPixMap(world);
  const int rowBytes = pm.rowBytes & tb::kRowBytesMask;
  int top = -1;
  // Scans down from the top; the first row with ink is the top of the letter. Ink first at row 26
  // gives 60 - 26 = 34.
  for (int y = 0; y < kBase && top < 0; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + y * rowBytes;
    for (int b = 0; b < rowBytes; ++b) {
      if (row[b] != 0) {
        top = y;
        break;
      }
    }
  }
  // The caller's port goes back first, since a disposed world must not stay current.
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  return top < 0 ? kDefaultCapHeight : static_cast<double>(kBase - top);
}

}  // namespace

bool FindFontByName(bool byName, const char* name, int16_t* fontNum) {
  if (fontNum == nullptr) return false;
  if (!byName) return FontName(*fontNum, nullptr);
  if (name == nullptr || *name == '\0') return false;
  tb::Str255 pname;
  tb::CopyCStringToPascal(name, pname);
  int16_t num = 0;
  tb::GetFNum(pname, &num);
  if (num == 0) {
    // Number 0 is the system font itself; anything else unknown is not installed.
    tb::Str255 sys;
    tb::GetFontName(0, sys);
    // IUEqualString gives 0 for equal strings, so any other result means the name was not found,
    // and *fontNum keeps its entry value.
    if (tb::IUEqualString(sys, pname) != 0) return false;
  }
  *fontNum = num;
  return true;
}

bool GetFontNameById(bool vector, int16_t fontId, char* out) {
  if (vector) return false;
  return GetSysFontNameById(fontId, out);
}

bool GetSysFontNameById(int16_t fontId, char* out) { return FontName(fontId, out); }

double GetFontCapHeight48(int16_t font) {
  auto it = gCapHeights.find(font);
  if (it != gCapHeights.end()) return it->second;
  const double cap = MeasureCapHeight(font);
  // The default height is cached too, so a failed measurement is not repeated until the cache is
  // cleared.
  gCapHeights.emplace(font, cap);
  return cap;
}

void ClearFontCapHeights() { gCapHeights.clear(); }
