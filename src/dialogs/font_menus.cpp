/*
 * Keeps two lists behind the font menu and the font service: the installed font numbers, replaced
 * as a whole, and the used fonts, added singly with a name. The menu mapping reads just the
 * installed ones; the list functions treat both as one sequence, installed fonts first, so
 * replacing those can shift the places of the used fonts.
 */
#include "dialogs/font_menus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/fonts.h"

namespace {

std::vector<int16_t> gFonts;
std::vector<std::pair<int16_t, std::string>> gUsed;

}  // namespace

int16_t FontMenuToId(int16_t item) {
  if (item == 1) return kPlotterFontId;
  if (item == 2) return kDefaultFontId;
  // Item 3 is the separator line below the two fixed fonts.
  if (item >= 4 && item - 4 < static_cast<int32_t>(gFonts.size())) return gFonts[item - 4];
  return 0;
}

void SetFontMenuFonts(const int16_t* fontIds, int16_t count) {
  gFonts.clear();
  if (fontIds != nullptr && count > 0) gFonts.assign(fontIds, fontIds + count);
}

int16_t CountFontList(int16_t* available) {
  if (available != nullptr) *available = static_cast<int16_t>(gFonts.size());
  return static_cast<int16_t>(gFonts.size() + gUsed.size());
}

bool GetFontListEntry(int16_t index, int16_t* fontId, char* name) {
  if (index < 0) return false;
  const size_t i = static_cast<size_t>(index);
  if (i < gFonts.size()) {
    if (fontId != nullptr) *fontId = gFonts[i];
    if (name != nullptr) {
      tb::Str255 p;
      tb::GetFontName(gFonts[i], p);
      // The name comes as a Pascal string: p[0] is its length and the text starts at p + 1, so
      // name needs room for 256 bytes.
      std::memcpy(name, p + 1, p[0]);
      name[p[0]] = '\0';
    }
    return true;
  }
  if (i - gFonts.size() >= gUsed.size()) return false;
  const auto& used = gUsed[i - gFonts.size()];
  if (fontId != nullptr) *fontId = used.first;
  if (name != nullptr) std::snprintf(name, 256, "%s", used.second.c_str());
  return true;
}

int16_t FindFontInList(int16_t fontId) {
  for (size_t i = 0; i < gFonts.size(); ++i) {
    if (gFonts[i] == fontId) return static_cast<int16_t>(i + 1);
  }
  for (size_t i = 0; i < gUsed.size(); ++i) {
    if (gUsed[i].first == fontId) return static_cast<int16_t>(gFonts.size() + i + 1);
  }
  return 0;
}

void AddUsedFont(int16_t fontId, const char* name) {
  // The lookup covers both lists, so an installed font is not added either, and a repeated call
  // keeps the first name.
  if (FindFontInList(fontId) != 0) return;
  gUsed.emplace_back(fontId, name != nullptr ? name : "");
}

void RebuildFontList() { gUsed.clear(); }
