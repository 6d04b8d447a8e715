// Editing the editor's parameter list with the mouse and keys: the row under a point, selecting a
// row, the click into the list, the cell editor (a TextEdit record over the name, description or
// value field of the selected row), its keys and the commit of its text into the row's record.
//
// Works on the current editor (library/editor/lib_edit_rec.h). `editColumn` holds the logical id of
// the open column (146 name, 107 description, 108 value; 0 when no cell is open).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The row at a window point inside the list's view (-1 outside, on the separator or past the last
// row); with wholeStrip only a point in the strip left of the name column counts.
int16_t FindParRowAt(bool wholeStrip, tb::Point point);
// Makes a row the selected one (the separator or -1 select nothing); a row outside the visible
// range beeps. A real row without a record gets one as a length parameter.
void SelectParRow(int16_t row, bool keepControls);
// A click in the list area (the window point and the shift key).
void ClickParList(tb::Point point, bool shift);
// Opens the cell of the selected row under the point for editing (a fixed row only its value),
// passing the click on, or with selectAll selecting the whole text. False when no cell is open
// afterwards.
bool BeginParEdit(tb::Point point, bool shift, bool selectAll);
// A key typed into the open cell.
void ParEditKey(uint8_t key);
// Takes the open cell's text into the row; previousText is what the cell held before the key (put
// back when the text is refused). False when the text was refused.
bool CommitParEdit(const char* previousText);
// A text value stored into the record at the offset (the later offsets follow a length change).
bool SetParStrValue(int32_t offset, const char* text);
// Every row whose name is not free gets a fresh generated one.
void FixDupParNames();
// The rectangle of a column (146, 107, 108) on a row, in window coordinates; empty when the row is
// not visible.
tb::Rect ParCellRect(int16_t row, int16_t column);
// The selected row's name is free (or no name cell is open).
bool OpenNameIsFree();
// The open cell's frame drawn again (after the list or the window was drawn).
void DrawParEditFrame();
