// The font id of the plotter's own font, which texts name in place of an installed font: the font
// menus of the editor and the script host's text styles both know it.
#pragma once

#include <cstdint>

constexpr int16_t kPlotterFontId = -1;
