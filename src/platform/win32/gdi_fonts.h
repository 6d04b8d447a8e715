// Win32 TrueType fonts over FreeType: the installed faces, their enumeration, logical fonts, ABC
// widths, outline metrics and native glyph outlines.
//
// The installed faces are the TrueType (glyf) files of the font folders ($MX_FONT_DIR, then the
// system's DejaVu and Liberation folders), each under its family name, plus the Windows family names
// that the metric-compatible families stand for ("Arial", "Times New Roman", "Courier New"; served
// by DejaVu where Liberation is missing). A face is listed once per character set it covers (ANSI,
// Central European, Cyrillic, Greek, Turkish, Baltic, Japanese, Korean), judged by a typical letter
// of each set. In a font of the Japanese or Korean set a character code above 255 is a double-byte
// character (lead byte x 256 + trail byte) of Shift-JIS or of the Korean set; a character the face
// lacks has no glyph.
//
// A logical font is matched to the face of its family (case-insensitive) with the nearest weight and
// the same slant; an unknown family falls back to "Arial". Outlines and widths come from the face's
// unscaled outlines, scaled by (em height in logical units) / (units per em): a font made with
// height minus its em size gives outline coordinates in font units exactly.
#pragma once

#include "platform/win32/gdi_types.h"

namespace w32 {

HFONT CreateFontIndirectA(const LOGFONTA* lf);
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* lf, FONTENUMPROCA proc, LPARAM lParam, DWORD flags);
int EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM lParam);
int EnumFontsA(HDC hdc, LPCSTR face, FONTENUMPROCA proc, LPARAM lParam);
// Widths of the characters first..last (Windows-1252 bytes) of the selected font.
BOOL GetCharABCWidthsA(HDC hdc, UINT first, UINT last, ABC* out);
// Only GGO_NATIVE and GGO_METRICS with the identity matrix. With no buffer (or size 0) returns the
// size needed; 0 for a glyph without contours; GDI_ERROR for a buffer too small or no TrueType font.
DWORD GetGlyphOutlineA(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD bufSize, void* buffer,
                       const MAT2* mat);
UINT GetOutlineTextMetricsA(HDC hdc, UINT size, OUTLINETEXTMETRICA* otm);

// The layer's own calls.
int CountInstalledFaces();
// The TrueType files of a folder added as installed faces after those of the font folders; the
// count of faces added (a family, weight and slant there is already is not added again).
int AddFontFaceFolder(const char* folder);
// The family name of the face a font was matched to (empty when none).
const char* GetMatchedFaceName(HFONT font);

}  // namespace w32
