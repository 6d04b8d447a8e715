// The text layer of the QZL script writers: the line output into an open file, the number forms every
// statement uses and the quoting of names and texts.
//
// INT is "%6ld"; REAL is "%12.6f" below 10, "%12.4f" below 1000, else "%12.2f", with the zeros at the
// end of the fraction taken off down to one digit (the field's leading blanks stay); LENGTH is REAL of
// metres while the working unit is metric, else feet and inches with 4 decimals; DEG is REAL of an
// angle given in radians. Every buffer holds at least kQZLTextSize bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>


constexpr size_t kQZLTextSize = 64;

// The file the lines go to, and whether lengths are written in metres (the working unit's choice,
// taken by SetQZLUnitsFromPrefs at the start of each write).
void SetQZLOutput(int16_t fileRef);
int16_t GetQZLOutput();
void SetQZLMetric(bool metric);
bool IsQZLMetric();
void SetQZLUnitsFromPrefs();

// Appends CR LF and writes the line to the output file (nothing without one); a write error stays the
// file's sticky error.
void PutQZLLine(const std::string& text);

char* FormatQZLInt(char* text, int32_t value);
char* FormatQZLReal(char* text, double value);
char* FormatQZLLength(char* text, double metres);
char* FormatQZLDeg(char* text, double radians);
// The same as strings, for building lines.
std::string QZLInt(int32_t value);
std::string QZLReal(double value);
std::string QZLLength(double metres);
std::string QZLDeg(double radians);

// A text as a QZL string literal: CR and LF become blanks; the quote is the first of double quote,
// apostrophe, grave accent and 0xA5 the text does not hold. A text holding all four has its 0xA5
// characters blanked and is framed by 0xA5; *blanked (may be nil) tells so.
std::string QuoteQZLText(const char* text, bool* blanked = nullptr);
// The name of attribute index of kind (the attribute store's kind codes), quoted as above; "DEFAULT" quoted when there is no such
// attribute. text holds kQZLTextSize bytes.
char* QuotedAttrName(int16_t kind, int16_t index, char* text);
std::string QZLAttrName(int16_t kind, int16_t index);
