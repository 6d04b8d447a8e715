// The listings' value texts (areas, volumes and lengths in the user's unit), the column step of the
// layout, the cell writer of spreadsheet rows and the raw writes of the output channel
// (listing/list_output.h), and the switch from a full listing window to a text file.
#pragma once

#include <cstdint>

constexpr double kListSqFeetPerSqMetre = 10.76391041670957;
constexpr double kListCuFeetPerCuMetre = 35.31466672148783;

// Value texts into buffers of at least 256 bytes, returned.
char* RealToStrCur(char* out, double value);   // with the current length decimals
char* ListAreaStr(char* buf, double area);      // square feet with imperial units
char* ListVolumeStr(char* buf, double volume);  // cubic feet with imperial units
// Metric: metres with the current decimals, then a column mark and the unit text when one is given;
// imperial: the length in the imperial length unit, no unit text.
char* ListLengthStr(const char* unitText, char* buf, double length);
char* CopyListStr(const char* src, char* dst);
// dst becomes src without leading and trailing blanks (tabs stay).
char* TrimBlanks(const char* src, char* dst);

// The centre of the column that starts at *pos (entry: width x 10 + decimals); *pos moves to the
// next column's start.
int16_t NextColumnPos(int16_t entry, int16_t* pos);

// Cell 0 starts a line with text; cell n appends cell separators up to cell n, then the text. Tab, CR
// and LF of the text become blanks; a cell that would pass the line's end is cut ending in the
// truncation mark and the line's later cells stay empty.
void PutListCell(const char* text, int16_t cell);
// Ends a row of the file listing: written with CR LF (unless the no-write flag is set), emptied.
void EndListLine();

// Writes line and CR LF to the file.
void WriteLineCRLF(int16_t* fileRef, const char* line);
// Writes count bytes; nothing when *fileRef is 0 or a write failed before. A write error shows alert
// 708/12 once and clears *fileRef; the file stays open for its owner, who discards it.
void WriteListBytes(int16_t* fileRef, const void* data, int32_t count);

// The window cannot take another line: asks for a file (alert 708/24, the Save dialog of kind 34),
// writes the window's text into it and lists on into it; refused: the listing is stopped.
void SpillListToFile();
