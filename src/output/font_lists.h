// The font lists of the fonts module as the system services ask them: installed fonts by name or
// number, the names of system and vector fonts by id, and the capital height of a font at 48 points.
//
// The installed and system fonts are the fonts of the Font Manager. The vector-font table is built
// with the plotter fonts; until then it is empty, so no id is a vector font.
#pragma once

#include <cstdint>

// Finds an installed font by name (byName; compared without regard to case and diacritics) or by
// number (*fontNum on entry). The font number out; false when there is no such font.
bool FindFontByName(bool byName, const char* name, int16_t* fontNum);
// The name of a font of the vector-font list (vector set) or the system-font list; false when the id
// is not listed. out holds at least 256 bytes.
bool GetFontNameById(bool vector, int16_t fontId, char* out);
bool GetSysFontNameById(int16_t fontId, char* out);
// Height of the capital letters of a font at 48 points, in pixels of the 48-point text (cached per
// font); 36 when the font gives none.
double GetFontCapHeight48(int16_t font);
void ClearFontCapHeights();
