// Character sets of stored texts, file-format versions and Macintosh time stamps.
//
// Texts written on the Macintosh use its 8-bit character sets, which differ from the Windows ones
// above code 127. They are converted byte by byte through 256-byte tables built from the 'CSST' table
// resources of each script (pairs of Macintosh byte and Windows byte). A table built for "WW" turns
// Macintosh characters into Windows characters; one built for "MM" or "UU" the other way. The current
// table serves every plain translation; a scratch table is rebuilt whenever another script or platform
// is asked for.
//
// The script of a text follows from its font: through the font-script list read at start-up from a
// text file, the per-plan array of font ids and scripts, the plan's font tables, or the Windows
// character set of the font.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Byte-order words: the two bytes are equal, so a word reads the same in either order.
constexpr int16_t kPlatformWin = 0x5757;  // "WW", the system's own
constexpr int16_t kPlatformMac = 0x4D4D;  // "MM"
constexpr int16_t kPlatformUnix = 0x5555;  // "UU", treated like "MM" for texts

constexpr int16_t kRomanTableId = 31415;  // table resource id of script 0

struct CharTable {
  uint8_t table[256];  // the byte that replaces each byte value; table[1] == 0: never built
  int16_t script;
  int16_t platform;
};
static_assert(sizeof(CharTable) == 260);

// The system's own byte-order word ("WW").
int16_t GetSysPlatform();
// The script of the system's texts (Roman: the system's texts are Windows-1252).
int16_t GetSystemScript();
int16_t GetDefaultFontScript();

// Builds the table for a script and platform from the script's table resource, unless it was already
// built for them. A missing resource leaves the identity.
void BuildCharTable(int16_t script, int16_t platform, CharTable* table);
const CharTable* GetCurrentCharTable();

// Plain translation through the current table; TranslateChars returns the end of the buffer.
char* TranslateChars(char* buf, int32_t length);
void TranslateCStr(char* text);
void TranslatePStr(unsigned char* text);
// Through the scratch table built for the current table's script and the given platform; the C and
// Pascal string forms use the current table when the platform is the system's own.
char* TranslateCharsFrom(char* buf, int32_t length, int16_t platform);
void TranslateCStrFrom(char* text, int16_t platform);
void TranslatePStrFrom(unsigned char* text, int16_t platform);
// Macintosh to Windows characters of a script.
void TranslateScriptChars(char* buf, int32_t length, int16_t script);
// Macintosh to Windows characters of the script of a plan font.
void TranslateFontChars(char* buf, int32_t length, int16_t fontId);
// The characters of the script of a plan font through the table built for a platform: "WW" as
// TranslateFontChars, "MM" or "UU" from Windows to Macintosh characters.
void TranslateFontCharsFor(char* buf, int32_t length, int16_t fontId, int16_t platform);

// Font scripts. InitFontScripts resets the tables and lists and reads the font-script file, when start-up
// has named its file reference (0: none).
void SetFontScriptFileRef(int16_t ref);
void InitFontScripts();
// Keeps the font-script list and default script parsed from the text of a font-script file and
// rebuilds the current table for that script; false (nothing changed) when the text does not parse.
bool UseFontScripts(tb::Handle text, int32_t length);
void DisposeFontScripts();
void DisposeFontScriptList();
// Parses the text of a font-script file (length bytes of a handle) into a new font-script list and the
// default script; false (and no list) when the text has no usable default script line or memory runs
// out. The list is one handle: int32 used bytes, int32 entry count, then per entry the zero-terminated
// font name and an int16 script.
bool ParseFontScripts(tb::Handle text, int32_t length, tb::Handle* list, int16_t* defaultScript);
// Reads one line (up to CR or LF; a LF after a CR belongs to it) of at most 511 characters starting at
// *pos, moving *pos past it; false at the end of the text. A longer line is cut and its rest skipped.
bool ReadTextLine(const char* text, int32_t length, int32_t* pos, char* line);
// The first run of decimal digits of a line; false when there is none or it passes the int16 range.
bool ParseFirstNumber(const char* line, int16_t* number);
// A line holding a font name in double quotes followed by a script number.
bool ParseFontScriptLine(const char* line, char* name, int16_t* script);
bool AddFontScriptEntry(tb::Handle list, const char* name, int16_t script);
// Entries and lookup of the font-script list kept at start-up.
int32_t CountFontScriptEntries();
bool LookupFontScriptEntry(const char* name, int16_t* script);
bool FindFontScript(int16_t fontId, int16_t* script);
// Adds a (plan font id, script) pair to the per-plan array; ClearPlanFontScripts empties it.
bool AddPlanFontScript(int16_t fontId, int16_t script);
void ClearPlanFontScripts();
void MapPlanFontScripts(int16_t refNum, int16_t planVersion, int32_t offset);

// Scripts and Windows character sets of fonts.
int16_t FontToScript(int16_t fontId);
uint8_t FontIdToCharset(int16_t fontId);
int16_t CharsetToScript(uint8_t charset);
uint8_t ScriptToCharset(int16_t script);

// Stored-data rules.
bool IsKnownFileVersion(int16_t version);    // 4100 to 5100
bool IsKnownLibHdrVersion(int16_t version);  // below 15
// A stored big-endian Macintosh time (read as it lies in memory) in seconds from 1970; 0 stays 0.
uint32_t ConvMacTime(uint32_t stored);
