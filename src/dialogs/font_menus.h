// The font menu: its first two items name the plotter font and the default font, a separator line
// follows, and the installed fonts come from item 4.
//
// The installed fonts are those the font registry lists at start-up; it sets them here.
#pragma once

#include <cstdint>

#include "base/device_fonts.h"

constexpr int16_t kDefaultFontId = static_cast<int16_t>(0xFE00);

// The font number of a font menu item: 1 the plotter font (-1), 2 the default font (0xFE00), 3 the
// separator (0), from 4 the installed fonts in menu order; 0 for an item the menu does not hold.
int16_t FontMenuToId(int16_t item);
// The installed fonts of the menu, in order (copied).
void SetFontMenuFonts(const int16_t* fontIds, int16_t count);

// The font list of the font service: the installed fonts first (those set above), then the fonts that
// plans use but this system lacks, each with the name it is shown under.
int16_t CountFontList(int16_t* available);
// The font number and name (at most 255 characters) of entry index (from 0); false outside the list.
bool GetFontListEntry(int16_t index, int16_t* fontId, char* name);
// The place (from 1) of the font in the list, 0 when it is not there.
int16_t FindFontInList(int16_t fontId);
// Adds a used font that this system lacks under the name it is shown with (once).
void AddUsedFont(int16_t fontId, const char* name);
// Empties the used fonts (the list is rebuilt).
void RebuildFontList();
