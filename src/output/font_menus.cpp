/*
 * Keeps a copy of the installed font numbers and turns a menu item into a font number; item 3 is
 * gFonts[0].
 */
#include "output/font_menus.h"

#include <vector>

namespace {

std::vector<int16_t> gFonts;

}  // namespace

int16_t FontMenuToId(int16_t item) {
  if (item == 1) return kPlotterFontId;
  if (item == 2) return kDefaultFontId;
  if (item >= 3 && item - 3 < static_cast<int32_t>(gFonts.size())) return gFonts[item - 3];
  return 0;
}

void SetFontMenuFonts(const int16_t* fontIds, int16_t count) {
  gFonts.clear();
  if (fontIds != nullptr && count > 0) gFonts.assign(fontIds, fontIds + count);
}
