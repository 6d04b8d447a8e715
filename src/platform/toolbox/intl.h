// International utilities and the Script Manager: string comparison, upper-casing, the byte types of
// characters, and the conversions between the system's texts and the host's.
//
// Text in the system is bytes in Windows-1252. Case folding and diacritic stripping use fixed tables
// of that code page, never the process locale, so that names compare the same on every machine. The
// system script is single-byte (roman): every byte is a character of its own.
#pragma once

#include <string>

#include "platform/toolbox/types.h"

namespace tb {

using ScriptCode = int16_t;
constexpr ScriptCode smSystemScript = -1;
constexpr ScriptCode smRoman = 0;

constexpr int16_t smSingleByte = 0;
constexpr int16_t smFirstByte = -1;
constexpr int16_t smLastByte = 1;
constexpr int16_t smMiddleByte = 2;

// Script Manager variable selectors the system asks for.
constexpr int16_t smVersion = 0;
constexpr int16_t smSysScript = 18;
constexpr int16_t smRegionCode = 40;

// Pascal-string comparison: equal when lengths and bytes match under the chosen sensitivities.
Boolean EqualString(ConstStringPtr str1, ConstStringPtr str2, Boolean caseSens, Boolean diacSens);
// Zero-terminated variant of the same comparison.
Boolean equalstring(const char* str1, const char* str2, Boolean caseSens, Boolean diacSens);
// Upper-cases `length` bytes in place (the script is always the roman one here).
void UppercaseText(Ptr textPtr, int16_t length, ScriptCode script);
void UpperString(StringPtr theString, Boolean diacSens);
void upperstring(char* theString, Boolean diacSens);
// 0 when the two byte runs are equal ignoring case and diacritics, 1 otherwise. The sorting
// resource is not read: the fixed tables of the system's code page give the rules.
int16_t IUMagIDPString(const void* aPtr, const void* bPtr, int16_t aLen, int16_t bLen, Handle itl2Handle);
// IUMagIDPString over two length-prefixed strings.
int16_t IUEqualString(ConstStringPtr aStr, ConstStringPtr bStr);
// -1, 0 or 1 comparing the folded strings byte by byte, the shorter first on a common prefix.
int16_t IUCompPString(ConstStringPtr aStr, ConstStringPtr bStr, Handle itl2Handle);

int16_t CharacterByteType(const char* textBuf, int16_t textOffset, ScriptCode script);
int16_t CharByte(const char* textBuf, int16_t textOffset);
int32_t GetScriptManagerVariable(int16_t selector);

// Conversions between zero-terminated and length-prefixed strings, in place.
StringPtr c2pstr(char* aStr);
char* p2cstr(StringPtr aStr);
// Copying variants: at most 255 bytes go into the Pascal string.
void CopyCStringToPascal(const char* src, StringPtr dst);
void CopyPascalStringToC(ConstStringPtr src, char* dst);

// The layer's own helpers (not Toolbox calls): the fixed Windows-1252 tables and the conversions
// at the host boundary.
unsigned char Win1252Upper(unsigned char c);
unsigned char Win1252Lower(unsigned char c);
unsigned char Win1252StripDiacritic(unsigned char c);
// Bytes of Windows-1252 to UTF-8 (every byte maps to one code point, so the conversion is exact).
std::string Win1252ToUtf8(const char* text, size_t length);
std::string Win1252ToUtf8(const std::string& text);
// UTF-8 to Windows-1252. A code point the code page lacks becomes `replacement`; a byte that is not
// valid UTF-8 is taken as a Windows-1252 byte of its own. Sets *lossy when anything was replaced.
std::string Utf8ToWin1252(const std::string& text, char replacement = '_', bool* lossy = nullptr);
// Line ends of texts that cross the boundary: CR LF and LF become CR (the system's line end) in
// place, giving the new length; and CR becomes LF (the host's).
size_t ToCRLineEnds(char* text, size_t length);
void ToLFLineEnds(std::string* text);

// The international resource of the system script: 0 the number and date formats ('itl0', whose
// first two bytes are the decimal separator and the thousands separator). Nil when there is none.
Handle GetIntlResource(int16_t theID);

}  // namespace tb
