// TrueType glyph outlines for the outline fonts, and thin wrappers over the emulation library and
// over Windows drawing on the current port's device context.
//
// FindTTFont picks the installed TrueType face that best matches a font and style; SelectTTFont
// selects it at its em-square size into the current port's context, so that TTGlyphOutline hands
// the outline of a character in font units to the core's outline hooks (outlineMoveTo,
// outlineLineTo, outlineQSpline, outlineClose, outlineDone; the program's write the glyph stream).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/win32/gdi_types.h"

// Style bits of FindTTFont.
constexpr int16_t kTTStyleBold = 1;
constexpr int16_t kTTStyleItalic = 2;

// 0 when no TrueType face was found (always for a bitmap font), else the font number; *remaining
// gets the style bits that the face does not supply itself (bold cleared when the weight matched,
// italic when the slant did).
int16_t FindTTFont(int16_t fontNum, int16_t style, int16_t* remaining);
// The same search for a given face name and character set; the face's score (0 none, 7 exact).
int16_t FindTTFace(const char* faceName, uint8_t charset, int16_t style, int16_t* remaining);
// The chosen face's name (empty before a face was found).
const char* GetTTFaceName();
// Creates the chosen face at its em size and selects it into the current port's context; *emSize
// out. True when no previous font came back.
bool SelectTTFont(int32_t* emSize);
void ReleaseTTFont();
// Advance width (A + B + C) of a character in the selected font (a code above 255: a double-byte
// character of a font of the Japanese or Korean set, lead byte x 256 + trail byte); 0 for a
// character the face lacks.
int32_t TTCharWidth(uint16_t ch);
// Hands the outline of a character to the outline hooks: 0 done; the (non-positive or too large)
// size when there is no outline to walk (outlineDone only); -1 no memory; -2 the outline could not
// be fetched or was damaged.
int16_t TTGlyphOutline(uint16_t ch);

// Wrappers.
bool ShortToBool(int16_t value);
void InhibitCursorOn();
void InhibitCursorOff();
int16_t GetListFontSize();
void SetListFont(int16_t font);
void SetSmallFont(int16_t font);
void SetLargeFont(int16_t font);
// Seven key-map bit numbers: the five application keys, then the first and second key with code 46
// (0 before conversion where a key is not in the table).
void FindKeyMapBits(int16_t bits[7]);
// The program's black-output switch, and whether everything is drawn black.
void SetBlackOutput(bool on);
bool NeedAllBlack();
bool InsertDir(const char* path, int16_t* vRefNum, int32_t* dirID);
bool GetDir(int16_t vRefNum, int32_t dirID, char* path);
void GetBlackPenDC(w32::HDC* hdc);
w32::HDC GetPortDC();
// Remembers a context for DCMoveTo / DCLineTo and answers the current port's context (null for null).
w32::HDC SetLineDC(w32::HDC hdc);
void DCMoveTo(int16_t x, int16_t y);
void DCLineTo(int16_t x, int16_t y);
void LineDCDone();
void LineDCNop();

// Forgets the chosen face and the remembered context; releases a selected font.
void ResetGlyphOutlines();
