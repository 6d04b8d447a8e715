// The font menu: its first two items name the plotter font and the default font, the installed fonts
// follow from item 3.
//
// The font module does not build the menu yet: the installed fonts it lists are set here (by the font
// set-up and by tests).
#pragma once

#include <cstdint>

constexpr int16_t kPlotterFontId = -1;
constexpr int16_t kDefaultFontId = static_cast<int16_t>(0xFE00);

// The font number of a font menu item: 1 the plotter font (-1), 2 the default font (0xFE00), from 3
// the installed fonts in menu order; 0 for an item the menu does not hold.
int16_t FontMenuToId(int16_t item);
// The installed fonts of the menu, in order (copied).
void SetFontMenuFonts(const int16_t* fontIds, int16_t count);
