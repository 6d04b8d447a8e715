// Quoting of string literals for script text, and folding of accented letters for sorting, matching
// and identifiers. Texts are Windows-1252 bytes.
#pragma once

#include <cstddef>

// The first of the quote characters double quote, single quote, back quote and 0xA5 that does not
// occur in the text; a blank (32) when all four occur.
char PickQuoteChar(const char* text);

// Writes the text framed by the quote character of PickQuoteChar into buf (bufSize bytes). When no
// quote character fits the text, or the framed text does not fit the buffer, buf is left empty and
// false is returned, so that the caller never writes an empty literal in place of the text.
bool QuoteStr(const char* text, char* buf, size_t bufSize);

// In place: every byte below 32 or above 127 is replaced by the base letter of its accented form, or
// by a blank when it has none. Bytes 32 to 127 stay.
void FoldAccents(char* text);

// In place: turns a name into an identifier of at most 31 characters: letters upper-cased, accented
// letters folded to their base letter, '$', '-' and '_' kept, anything else an underscore. True when
// anything changed.
bool UpperNoAccents(char* text);
