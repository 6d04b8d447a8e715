// The one output channel of the listings, the spreadsheet export and the area calculation's RTF file:
// a line buffer into which texts are placed at fixed 1-based character columns, ended line by line
// into a listing text window or a file.
//
// Every gap between two columns starts with one column mark (a tab) followed by padding blanks, so a
// line reads as aligned text on screen and as tab-separated cells in a spreadsheet. A text cut back
// because the next column overlaps it ends in the truncation mark (item 13 of the national settings,
// loaded at start-up into the locale characters).
//
// The line never holds more than kListLineMax characters: a text placed or appended past that limit
// is dropped (a cell of the cell writer is cut, see list_cells.h); texts handed to the "dst" forms
// below go into caller buffers of at least kListTextSize bytes and are bounded at kListTextSize - 1
// characters.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

constexpr int32_t kListLineSize = 1024;
constexpr int32_t kListLineMax = 1022;
constexpr int32_t kListTextSize = 256;

// The channel's state (valid between OpenListOutput and CloseListOutput).
struct ListOutput {
  char* line = nullptr;    // the current line, zero-terminated
  char* blanks = nullptr;  // kListLineMax blanks and a zero: padding is copied from it
  char colMark[2] = {9, 0};
  char cellSep[2] = {9, 0};
  int16_t curCell = 0;     // the cell reached on the line by the cell writer
  bool cellsFull = false;  // a cell was cut at the line's end: the line's later cells stay empty
  uint8_t keep = 0;        // the keep argument of the last text placed
  uint8_t toFile = 0;      // the listing goes to the file (one-way during a run)
  uint8_t fileOpen = 0;    // the file is open for writing
  uint8_t stopped = 0;     // the listing was stopped (the spill to a file was refused)
  uint8_t noWrite = 0;     // ended lines are not written to the file
  uint8_t breakFlag = 0;   // the user broke off: every later line is dropped
  int16_t fileRef = 0;     // the file's reference number, 0 when none (or after a write error)
  int16_t writeErr = 0;    // the first write error (alerted once); the file's owner discards it
  int16_t spillRef = 0;    // a file the channel made itself when the window was full (it closes it)
  tb::WindowPtr textWin = nullptr;
};
ListOutput& ListOut();
// The current line (nil while the channel is closed).
char* ListLine();
// The truncation mark (0 when the national settings give none).
char TruncMark();

// Life cycle. The window (may be nil) and the file (a Toolbox reference number, may be 0) stay the
// caller's. False when the buffers cannot be had.
bool OpenListOutput(tb::WindowPtr textWindow, int16_t fileRef);
void CloseListOutput();
bool IsListOutputOpen();

// Placing texts on the line.
void PutListText(int16_t column, const char* text, bool keep);
void PutListTextRight(int16_t column, const char* text, bool keep);   // the text ends in column - 1
void PutListTextCentre(int16_t column, const char* text, bool keep);
// Decimal alignment: the decimal character in column - 1, a whole number ending in column - 2.
void PutListNumber(int16_t column, const char* text, bool keep);
void ClearListLine();
void FillListLine(char c, int16_t n);
void SetListLine(const char* text);
void AppendListLine(const char* text);
void AppendCellSep();
// Item index of string list listId, appended to the line or in its place.
void PutListIndStr(bool append, int16_t listId, int16_t index);
// n column marks appended to dst (nil: to the line).
void AppendColMarks(char* dst, int16_t n);
// A column mark and the unit without its leading blanks, when the unit has a non-blank character.
char* AppendListUnit(char* dst, const char* unit);
// The sign between two dimensions (511/28), its leading and trailing blank turned into column marks.
char* AppendTimesSep(char* dst);

// Ends the line: into the text window (a window that cannot take it hands the listing to a file,
// list_cells.h SpillListToFile), or with CR LF into the file once the listing goes there; without
// either the line is kept. After a user break every line is dropped.
void PutListLine();
// The line becomes length copies of the rule character (511/34 for kind 1, 511/35 otherwise) and is
// ended.
void PutListRule(int16_t kind, int16_t length);

// The listing text window (nothing, or false, without one).
bool ListWinHasRoom(int32_t n);
void AppendListWin(const char* text, int32_t n);
void ShowListWinText();

// Saves a text window's whole text into a new file (name length-prefixed) of the file kind: kind 34
// as aligned plain text, kind 37 as tab-separated text, others as DOS text. The file replaces an old
// one only when written whole; an error shows alert 709/7. The result: 0 or the error.
int16_t SaveListTextAs(tb::WindowPtr textWindow, int16_t vRefNum, int32_t dirID, const unsigned char* name,
                       int16_t fileKind);
// Writes a text (lines ended by CR) into an open file: every CR gets an LF; for kind 34 column marks
// become blanks, for other kinds the padding blanks behind a column mark are dropped. 0, the write
// error, or -108 when no work buffer can be had.
int16_t WriteListTextFile(tb::Handle text, int16_t fileRef, int16_t fileKind);

// The unit texts of the listings (string list 513), each into an optional buffer of 12 bytes or more.
void GetListUnitTexts(char* volume, char* area, char* length, char* angle, char* volume2, char* area2);
// The imperial item with imperial length units, else the metric one; at most 11 characters.
void GetListUnitText(char* out, int16_t imperialItem, int16_t metricItem);
// The name of a loaded library part for a listing line (out: kListTextSize bytes); for an index that
// names none, 510/3 (kind 1) or 510/5 (kind 2), else "Noimage".
void GetLibPartListName(int32_t partIndex, int16_t kind, char* out);
