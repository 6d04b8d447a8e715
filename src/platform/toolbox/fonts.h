// The Font Manager: font numbers, names and the font files behind them.
//
// A registry maps Toolbox font numbers and font names (the classic family names and the Windows face
// names the system stores) to TrueType files. The files are the DejaVu families of fonts-dejavu-core;
// where a metric-compatible family is installed (Liberation) it serves the faces it was made to
// match. Directories searched: $MX_FONT_DIR, then the system's TrueType folders. Bold uses the bold
// file of a family; italic is slanted from the upright glyphs.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

// Classic font numbers.
constexpr int16_t systemFont = 0;
constexpr int16_t applFont = 1;
constexpr int16_t kFontIDNewYork = 2;
constexpr int16_t kFontIDGeneva = 3;
constexpr int16_t kFontIDMonaco = 4;
constexpr int16_t kFontIDTimes = 20;
constexpr int16_t kFontIDHelvetica = 21;
constexpr int16_t kFontIDCourier = 22;

void InitFonts();
// The number of the family with that name (compared without regard to case); 0 when unknown.
void GetFNum(ConstStringPtr name, int16_t* familyID);
// The family's name, or an empty string for an unknown number.
void GetFontName(int16_t familyID, StringPtr name);
// Outline fonts exist at every size above 0, a bitmap font (a font file of fixed strikes only) at the
// sizes of its strikes (it draws other sizes stretched from its nearest strike).
Boolean RealFont(int16_t fontNum, int16_t size);
void SetFractEnable(Boolean fractEnable);
void SetOutlinePreferred(Boolean outlinePreferred);
Boolean GetOutlinePreferred();

// The layer's own calls.
bool GetFractEnable();
// Whether the family's file is a bitmap font: it has no outlines.
bool IsBitmapFont(int16_t fontNum);
// Adds a family (or replaces the files of one with the same name). Files are names looked up in the
// font directories or absolute paths; boldFile may be null. number 0 assigns a new number. Returns
// the family's number, or 0 when the regular file cannot be found.
int16_t RegisterFontFamily(const char* name, const char* regularFile, const char* boldFile, int16_t number);
// The font files of a folder, outline or bitmap, added as families under their family names, in the
// order of the files' names: an upright file is its family's regular file, an upright bold one its
// bold file (a family of bold files only draws with one of them); a name a family already has
// keeps that family as it was. Start-up adds the files of $MX_FONT_DIR. The count of families added.
int16_t AddFontFolderFamilies(const char* folder);
// Adds a family that stands in for a font this system lacks: it draws with the sans family's files
// under the name given, with a number of its own, even when a family of that name exists already
// (a stored font of the same name but another character set). Returns the number; 0 for an empty
// or over-long name, or when the substitutes reach their limit.
int16_t AddSubstituteFamily(const char* name);
// The file that draws a family in a style: the bold file for bold when there is one. Sets
// *syntheticBold when bold must be made by thickening. Unknown numbers fall back to the
// application font. Null when no file at all can be found.
const char* FontFileFor(int16_t familyID, Style face, bool* syntheticBold);
// The families that can be drawn (the System and Application pseudo-families left out), in the
// registry's order: index 1 .. CountFontFamilies. False for an index outside.
int16_t CountFontFamilies();
bool GetIndFontFamily(int16_t index, int16_t* familyID, StringPtr name);

}  // namespace tb
