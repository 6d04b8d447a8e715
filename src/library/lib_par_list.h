// The parameter list of the library-part settings dialogs: one row per additional parameter of the
// chosen part (its description and value), a matching edit item placed over the value of the row the
// user selects, booleans toggled by a click in their check-box band, and the positions of edited
// parameters flagged so that the apply functions copy just those into each selected element.
//
// The working list is a handle of parameter records (database/par_records.h) without the PARD
// header: position p is the p-th record, positions 0 and 1 are the sizes A and B. Its records come
// from part files and from plan files: every walk checks each record (database/par_records.h) and
// stops at the first bad one; a position beyond it counts as absent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"
#include "database/par_records.h"
#include "settings/lib_settings_records.h"

constexpr int16_t kParFlagPositions = 64;
constexpr int32_t kParRecordHeader = 16;  // length, type, reserved, value

// Flags an edited position: its byte and the some-parameter-edited byte; a position outside 0..63 is
// not flagged (the flags cover 64 positions).
void FlagParPosition(ParChangeFlags* flags, int32_t position);
// Flags the position of the first record with that name (at most 64 records are looked at; the walk
// stops at a bad length). The position, -1 when none.
int32_t MarkParChanged(tb::Handle pars, const char* name, ParChangeFlags* flags);

// The shown text of an attribute name: whole up to 19 characters, else its first 18 and the ellipsis
// character (0x85).
void FitAttrName(const char* name, char* out, size_t room);
// Whether a click at h lies in the check-box band of a boolean row of the list rectangle: from left +
// 0.64 x (width - 28) (truncated) up to right - 28.
bool InParBoolBand(const tb::Rect& list, int16_t h);

// The value text of a position and the record's type: -1 when the position has no record.
int16_t FormatParValue(tb::Handle pars, int32_t position, char* text, size_t room, int16_t* type);
// The cell text of a row: description, tab, value, then "\t1C" (covered by an edit item) or "\t2C",
// then "\tB" for a boolean or "\tN".
int32_t MakeParCell(const char* description, const char* value, bool covered, int16_t type, char* out, size_t room);

// Sets a number (any type but 12) or the string (type 12) of the record at a position; the list is
// resized for a longer or shorter string. True when the value changed (numbers by more than 0.0001,
// strings in any character); false and unchanged when the position is absent or memory is short.
bool ChangeParValue(tb::Handle pars, int32_t position, double value, const char* text);

// The working list's records after A and B (the element's parameter block): a new handle, empty when
// the list holds fewer than three records of 24 bytes; nil when memory is short.
tb::Handle ParsWithoutSizes(tb::Handle pars);
// The part's parameter records (A and B first) with the element's records merged in by
// MergeParLists (elemPars: the element's block, without A and B); a new handle, nil when the part has
// no records or memory is short.
tb::Handle MergeElemParList(tb::Handle partRecords, tb::Handle elemPars);
// The records of a part's PARD data and the description texts of its first 64 records (offsets into
// a new handle, 1-based, 0 for none). Nil records when the data may not be used.
tb::Handle ReadPartParRecords(int32_t partIndex, tb::Handle* descriptions, int32_t descOffset[64]);

// ---- In an open dialog (the current LibSetDlgState) ----

// The items a dialog gives its list: the list item, the base edit item (number; base + 1 length,
// + 2 real, + 3 text), and the pen, material and line-type pop-ups (a fill is typed in the base item).
struct ParListItems {
  int16_t list;
  int16_t base;
  int16_t pen;
  int16_t material;
  int16_t lineType;
};
// Records the material pop-up item of the list's rows and the line-type pop-up after it in the state
// and sets both to their first entry (only items that are controls).
void InitAttrPopups(LibSetDlgState* state, int16_t materialItem);
// Makes the list in the list item (list definition 4, rows of the number-field font plus 7 pixels).
void NewParList(LibSetDlgState* state, const ParListItems& items);
// Fills the working list of the part (keepValues: with the element's values) and its rows.
void BuildParList(LibSetDlgState* state, int32_t partIndex, bool keepValues, int16_t kind, tb::Handle elemPars);
// Rewrites one row's cell.
void SetParListCell(LibSetDlgState* state, int32_t position, bool covered);
// A click in the list (after the dialog layer selected the row): stores a pending edit, selects the
// row, toggles a boolean in its band, places the edit item. changed: a value changed.
void ParListClick(LibSetDlgState* state, ParChangeFlags* flags, tb::Point where, bool* changed);
// Stores the edit item's value into the selected row; true when the value changed.
bool StoreParEdit(LibSetDlgState* state, ParChangeFlags* flags, bool force);
// Puts the edit item over the selected row, or hides it when the row is not wholly in sight. Without
// always nothing is redone while the item already sits over its row.
void PlaceParEditField(LibSetDlgState* state, bool always);
// The list item's drawing: the edit item follows its row (after a scroll), then the list draws.
void DrawParList(tb::DialogPtr dialog, int16_t item);
// The working list without A and B into elemPars (resized; emptied when the list is too short).
void CopyParsToElem(LibSetDlgState* state, tb::Handle elemPars);
