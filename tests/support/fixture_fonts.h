// Font files made for a test, in a folder of the tests' output, to be added as families
// (tb::AddFontFolderFamilies).
#pragma once

#include <string>

// A bitmap font (BDF) of one strike of pixelSize pixels (ascent pixelSize - 2, descent 2): a space,
// and an 'I' whose stem is two pixels wide and capRows pixels high on the baseline, three pixels
// from the left of a six-pixel advance. Returns the file's path.
std::string WriteBitmapFontFile(const std::string& folder, const std::string& family, int pixelSize, int capRows);

// A TrueType font of 1000 units an em with the given ascent, descent (positive, below the baseline)
// and line gap, whose 'I' has no ink at all (a symbol font's letters map to empty glyphs) and whose
// 'A' and 'é' are a box of 700 units. Made by python3-fonttools; returns the file's path, empty when
// it could not be made.
std::string WriteInklessCapitalFontFile(const std::string& folder, const std::string& family, int ascent, int descent,
                                        int lineGap);

// A TrueType font of 1000 units an em whose characters are boxes 700 units high on the baseline, in
// an advance of 1000: 'H' (and 'é', so that the face is of the Latin set too) one box (x 100 to
// 900), the hiragana 'a' (U+3042, Shift-JIS 82 A0) two
// (100 to 400 and 600 to 900), the Hangul syllable 'ga' (U+AC00, Korean 0xB0A1) three (100 to 300,
// 400 to 600 and 700 to 900). Made by python3-fonttools; returns the file's path, empty when it
// could not be made.
std::string WriteDoubleByteFontFile(const std::string& folder, const std::string& family);
