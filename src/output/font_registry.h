// The font registry: every font that plan text, dialogs, scripts and output may name.
//
// Font ids are signed 16-bit: 0 and above a system font, -1 the plotter's own font, other negative
// ids a vector font (the negated record id; the built-in default vector font is -512). The registry
// keeps the installed system fonts in menu order with their menu and Windows face names, one FontRec
// per installed font (cap height at 48, outline kind, vector substitute, character set), and the font
// substitution table that says how a system font is reproduced on a pen plotter: by the plotter's
// font (kind 1), by a vector font (kind 2) or as outline text (kind 3).
//
// All text sizes are cap heights: a text of size h has capitals h units high, whatever its font.
// Each font is measured once at 48 (on a capital 'I'), and widths at 48 are scaled by h / cap height.
//
// The vector fonts and the plotter driver are reached through VectFontHooks, filled by their modules;
// the defaults know no vector font and a driver that does not fill polygons.
#pragma once

#include <cstdint>

#include "dialogs/font_menus.h"  // kPlotterFontId, kDefaultFontId (-512) and FontMenuToId
#include "platform/toolbox/script_text.h"

// Substitution kinds.
constexpr int16_t kSubstPlotterFont = 1;
constexpr int16_t kSubstVectorFont = 2;
constexpr int16_t kSubstOutlineText = 3;

struct FontRec {
  int16_t fontId;
  int16_t capHeight;    // at size 48, pixels; -1 until first asked for
  int16_t kind;         // '-' not yet known, 'T' outline font, 'B' bitmap font, 'P' printer font
  int16_t vectSubst;    // the vector font standing in for it; 1 when none fits
  int16_t charset;      // Windows character set
};

struct FontSubstRec {
  int16_t fontId;
  int16_t kind;
  int16_t substFont;
  uint8_t smooth;
  double fillThreshold;
  double widthFactor;
};

struct VectFontHooks {
  void (*scanVectFonts)();
  // The vector font whose width table names the face, or the default one of the font's script;
  // 1 when no vector font fits.
  int16_t (*findVectFontForName)(const char* faceName, int16_t fontId);
  // Share of the character cell the substitute's glyphs take for the font.
  double (*getVectWidthFactor)(int16_t font, int16_t substFont);
  bool (*findVectFontByName)(const char* name, int16_t* id);
  // The name of a vector font into name (256 bytes); false for an unknown id.
  bool (*vectFontName)(int16_t id, char* name);
  // Whether the plotter driver fills polygons.
  bool (*driverFillsPolygons)();
};
void SetVectFontHooks(const VectFontHooks& hooks);  // null entries keep the defaults

// Start-up: empty tables, default substitution, the vector fonts scanned, the system's families
// registered. DisposeFonts at quit.
void InitFonts();
void DisposeFonts();

void AddInstalledFont(int16_t id, const char* menuName, int16_t charset, const char* faceName);
void RemoveLastInstalledFont();
int16_t CountInstalledFonts();
int16_t CountStartupFonts();
// The installed font ids in menu order (1-based: slot 0 unused).
int16_t InstalledFontId(int16_t slot);
// The menu name at *cursor (an offset into the names block, 0 the first) into name (256 bytes); the
// cursor moves past it and the face name after it. False at the end of the block.
bool NextFontName(int32_t* cursor, char* name);

bool FindFontByName(bool vectorList, const char* name, int16_t* id);
bool FindFontNameById(bool vectorList, int16_t id, char* name);
bool IsInstalledFont(int16_t id);
// The character set of the font's record (0 when unknown) and, when faceName is given (256 bytes),
// its Windows face name (empty when unknown). False when the font has no record.
bool GetFontFaceName(int16_t id, int16_t* charset, char* faceName);
// The record of an installed font (null when it has none); valid until the next font is added.
const FontRec* GetFontRec(int16_t id);

void GetFontSubst(int16_t font, int16_t* kind, int16_t* substFont, double* fillThreshold, bool* smooth,
                  double* widthFactor);
void SetFontSubst(int16_t font, int16_t kind, int16_t substFont, double fillThreshold, bool smooth);
void ClearFontSubst();
bool IsDefaultFontSubst();
int32_t CountFontSubst();
// Copies the table before the substitution dialog; EndFontSubstEdit(2) (Cancel) restores the copy,
// any other value discards it.
void SaveFontSubst();
void EndFontSubstEdit(int16_t how);
// The font preference file ('CVFP', its name string resource 10001, in the preferences folder).
void ReadFontSubstFile();
void WriteFontSubstFile();
// The same over a file given by folder and name (Pascal string).
void ReadFontSubstFileAt(int16_t volume, int32_t folderId, const unsigned char* name);
void WriteFontSubstFileAt(int16_t volume, int32_t folderId, const unsigned char* name);

int16_t GetFontKind(int16_t font);
// Cap height of a font at 48 (font below 0: the current port's font), measured on first use.
int16_t GetCapHeight(int16_t font);
// Height of the capitals of the current port's font drawn at size s (48 when above 128, 1 below 1).
int16_t MeasureCapHeight(int16_t font, int16_t s);

// Text sizes by cap height on the current port. Without a port the sizes are only remembered and
// widths are 0.
// 48 divided by the cap height of the current port's font.
double CapHeightRatio();
// Remembers h as the current text size and sets the port's text size so that its capitals are h
// pixels high: h x 48 / cap height, halves away from zero, at least 1 (also for h not a number),
// at most 32767.
void SetTextSizeByCap(double h);
// The text size SetTextSizeByCap remembered last (0 before the first call).
double CurrentCapTextSize();
// Width of length bytes of text at the remembered size: measured at 48 with fractional widths (on
// for the call unless the plan has them on), scaled by the remembered size / cap height and
// truncated. The port's text size is kept.
int32_t TextWidthAtCap(const char* text, int16_t length);
// Width of a zero-terminated text in font and face at cap height h, in the units of h: measured on
// the current port at 48 with fractional widths as above; the port's text settings are kept.
double MeasureTextAtCap(const char* text, int16_t font, uint8_t face, double h);
// Draws length bytes of text at the pen of the current port.
void DrawTextRun(const char* text, int16_t length);
// Whether the platform can draw text through its script runs with a replaced text procedure (its
// Script Manager is of a version above 0x70F).
bool ScriptPatchAvailable();
// Whether text in a font of the script (a font id's script as FontToScript gives it) is drawn
// through the platform's script runs: a script other than roman, a platform that takes a replaced
// text procedure, a script whose flags say it is drawn by runs, and a font number that is of that
// script for the platform too (else the platform would cut the text by another script).
bool DrawsByScriptRuns(int16_t script, int16_t fontNumber);
// The platform's script drawing of length bytes of text in the font number, at 48, plain, with
// fractional widths, in the current port (a one-pixel port of its own when there is none), the
// script's text procedure replaced by proc for the call: proc gets every run. The text procedure
// and the port's text settings are put back.
void DrawByScriptRuns(int16_t script, int16_t fontNumber, const char* text, size_t length,
                      tb::ScriptTextProcPtr proc);
// Width of length bytes of text in a font at size 48, plain, with fractional widths, on the current
// port (a port of its own when there is none); its text settings are kept.
double TextWidthAt48(const char* text, size_t length, int16_t font);

// Fonts named in stored plans and settings: the installed font that stands for a stored one.
// True when the id changes (newId out); a font missing here becomes a substitute family under its
// stored name.
bool MapStoredFont(int16_t id, int16_t charset, const char* menuName, const char* faceName, int16_t* newId);
bool MapStoredFontName(int16_t id, const char* name, bool otherPlatform, int16_t* newId);
