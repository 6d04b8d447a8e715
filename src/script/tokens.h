// Script text into statements and statements into tokens: the keyword table built at engine start,
// the reading of one statement (continued lines joined, comments removed), the scanner with its
// numbers, unit marks, strings, names and operators, and the snapshot for looking ahead.
#pragma once

#include <cstdint>
#include <string>

#include "script/compiler_state.h"

// Fetches the 207 keywords through the host's text slot and sorts their index. 0 or -1.
int16_t BuildKeywordTable();
void FreeKeywordTable();
// The keyword number of a text (upper case), or a value below 1.
int16_t FindKeyword(const char* text);
// The text of keyword n, "" outside the table.
const char* KeywordText(int16_t n);

// A number at pos of text[0..end): digits, fraction, exponent, and the feet and inch marks with their
// mixed and fractional forms (converted to metres). Its value, token kind (1 integer, 2 real, 3 with a
// unit mark) and end; 0, or -6 when it does not parse.
int16_t ScanNumberText(const char* text, int32_t end, int32_t pos, double* value, int16_t* kind, int32_t* next);

// 0, -3 when the script has no further text, -1 after a reported error.
int16_t ReadStatement();
// 0 or -1 (reported).
int16_t ScanToken();
// The whole token state, to scan ahead and come back.
TokenState SaveScan();
void RestoreScan(const TokenState& state);
// Whether the script has statement text from the current source position on: lines are read with
// their comments and trailing blanks dropped until one holds text that does not end in a comma (0), or
// the text ends (0 when some text was met, -3 otherwise). -2 or -4 when a line cannot be read.
int16_t ScriptHasText();
// The first physical line of the statement whose running total is not below the offset; 0 when the
// offset lies beyond every recorded line.
int32_t LineOfOffset(int32_t offset);
