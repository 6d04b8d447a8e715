// The editor's parameter list: the rows of the current editor (library/editor/lib_edit_rec.h), their
// records in `pars`, and the list cells that show them (list definition 3: flags, type, name,
// description, value and the pixel edges of the four columns).
//
// Rows 0 and 1 are A and B, the kind's fixed parameters follow, row `sepRow` is the separator, and
// the part's own parameters come after it up to `lastRow`. The separator is a list row only while
// the part has a parameter of its own. Every record is whole and in row order in `pars`; a row's
// parOffset is its record's offset.
#pragma once

#include <cstddef>
#include <cstdint>

// The dialog items of the editor layouts that the list uses (the list area and the four column
// items whose horizontal edges place the cell fields).
constexpr int16_t kEdListItem = 1;
constexpr int16_t kEdNameItem = 2;
constexpr int16_t kEdTypeItem = 3;
constexpr int16_t kEdDescrItem = 4;
constexpr int16_t kEdValueItem = 5;
constexpr int16_t kEdCellHeight = 16;
constexpr int16_t kEdCellWidth = 520;

// The value text (room bytes) and type of a row: an empty row shows 0 as a length (type 2), the
// separator nothing (type -1).
void GetParValueText(int16_t row, char* text, size_t room, int16_t* type);
// The row's cell text as list definition 3 reads it (out holds room bytes); its length.
int32_t MakeParCellText(int16_t row, char* out, size_t room);
// Builds the row's cell and stores it in the list.
void SetParCellText(int16_t row);
void DrawParRow(int16_t row);
// Takes the unit settings into the record; with redrawAll every cell is built again.
void RedrawParValues(bool redrawAll);

void ClearParRow(int16_t row);
// Adds delta to every row's parOffset above after (separators and empty rows keep theirs).
void ShiftParOffsets(int32_t after, int32_t delta);
// The first row whose parOffset is offset; -1 when none.
int16_t FindParRow(int32_t offset);
// Whether no row but exceptRow (and the separator) has a record of that name (without case); false
// for an empty name.
bool IsParNameFree(const char* name, int16_t exceptRow);
// The first free name of the letters from sepRow on, then Z1 to Z39; empty when none is free
// (out holds 32 bytes).
void MakeParName(char* out);
// Gives an empty user row a 24-byte record of the type and value (nameless); true when the row has
// one afterwards. Fixed rows and the separator get none.
bool NewParRecord(int16_t row, int16_t type, double value);
// Removes a user row's record: the row is cleared and the later records move down.
bool RemoveParRecord(int16_t row);
// Names a row's record (a type-12 record keeps its text); the later records move by the change.
bool RenamePar(int16_t row, const char* name);
// A new user row: its record of the type and value, the name (cut to 31, or a made name) and the
// description; the separator is added with the first one. Beeps with 64 rows and more.
void AddParRow(int16_t type, const char* name, double value, const char* descr);
// Deletes a user row (beeps for others); the separator goes with the last user row.
void DeleteParRow(int16_t row);
// Ends an open cell edit of the selected row: its cell built again, no row selected.
void EndParRowEdit();
