// Vector fonts: stroke fonts whose glyphs are short programs of pen-up, pen-down and coordinate
// bytes, drawn as plotter lines at any size, width, direction and slant, and measured exactly.
//
// They come from the vector font files of the vector font folder ("Vector Fonts" beside the plotter
// drivers; keyed record files of type 'CVVF', creator 'CVFN') and from the program's 'GVEC'
// resources, each the image of such a file: 'GVEC' 1 holds font 512, the default vector font, and
// 'GVEC' 2 font 800. A font is named by its 'WICT' record (character code -> glyph index, the glyph
// table's record id, the font name); 'BXFN' is its glyph table, 'CVFW' its width table (script,
// region, default flag, then width percent and system font name entries).
//
// A font of script 1 (Japanese) draws double-byte Shift-JIS characters from the two stroke files its
// 'CVFJ' record names in the vector font folder; a font of script 3 (Korean) composes each
// double-byte syllable from the parts of its 'BXF1'/'BXF2' tables as its 'HTBL' record says.
//
// Vector font ids are the negated record ids. Everything read from a font is checked against its
// record: a glyph index outside the table or an offset outside the record makes an empty glyph, a
// glyph without its end code stops at the record's end, a table with zero units is no table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

// The glyph table of a font in character order (read on first use, kept until the fonts are purged).
struct VectGlyphTable;

// Start-up (through the font registry's InitFonts): lists the fonts of the vector font folder and
// of the 'GVEC' resources, highest font id first. Returns the number of files and resources that
// held fonts.
int16_t ScanVectFonts();
// The resource file that holds the 'GVEC' images (the program's own, set at start-up before the
// fonts are scanned); 0 looks through every open resource file.
void SetFontModuleResFile(int16_t refNum);
// The vector font folder scanned by ScanVectFonts (empty: the one beside the plotter drivers).
void SetVectFontFolder(const std::string& path);

// The next name of the vector font list (cursor from 0); false after the last.
bool NextVectFontName(int32_t* cursor, char* name);
bool FindVectFontByName(const char* name, int16_t* id);
bool VectFontName(int16_t id, char* name);  // name: 256 bytes
// The script of a vector font's width table; -1 for an unknown font.
int16_t GetVectFontScript(int16_t font);
int32_t CountVectFonts();

// The vector font whose width table (of script 0) names the face, or the default one; 1 when none.
int16_t FindVectFontForName(const char* faceName, int16_t fontId);
// The share of the character cell a vector substitute's glyphs take for a system font: the width
// table's percent when it names the font, else 0.75.
double GetVectWidthFactor(int16_t font, int16_t vectFont);

// Whether the font (or, for an unknown id, the default font) has a usable glyph table.
bool HasVectGlyphs(int16_t font);

// Width of a text in model units; 0 for an empty text. A font without glyphs measures in fixed pitch.
double VectTextWidth(const char* text, int16_t font, bool proportional, double size, double charWidth,
                     double spacing);
// Draws the text through PlotLine and PlotDot from (*x, *y) and leaves the pen position at its end.
// Angle is the direction, slant the glyphs' lean (pi/2 upright), both in radians.
void VectDrawText(const char* text, int16_t font, bool proportional, double* x, double* y, double size,
                  double charWidth, double spacing, double angle, double slant);

// The glyph table of the font with that record id (an unknown id gives the default font -512),
// loaded when needed. Each output that is not null gets a new handle holding that record of the font,
// or null when the font has none; the caller disposes them. Null when the font has no glyph table.
const VectGlyphTable* GetVectFont(int16_t recordId, tb::Handle* cvfj, tb::Handle* bxf1, tb::Handle* bxf2,
                                  tb::Handle* htbl);

// The measuring and drawing steps of script-aware text drawing (the platform's text procedure of
// the font's script while VectTextWidth or VectDrawText draws a text of a Japanese or Korean font
// through the platform's script runs), called once per run with the run's bytes, the port's font at
// that moment and the run's script. They continue the last VectTextWidth or VectDrawText call:
// measuring adds the run's width to the runs' width, drawing draws the run at the pen and moves the
// pen past it. A run in the vector font's record id is of the font's own script and keeps its
// double-byte characters; a run in another font number takes the vector font id + (script + 30) x
// 512 (an unknown one the default font) and is one-byte text; runs of script 4 are proportional
// without spacing.
void VectTextMeasProc(const char* run, int16_t length, int16_t portFont, int16_t runScript);
void VectTextProc(const char* run, int16_t length, int16_t portFont, int16_t runScript);
// The width the runs added since the last VectTextWidth or VectDrawText call.
double VectTextRunsWidth();

// Drops the cached glyph tables (they are read again on their next use).
void PurgeVectFonts();
