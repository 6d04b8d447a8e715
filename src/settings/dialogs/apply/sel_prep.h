// What every command that changes the settings of selected elements does first: the selection is
// cleaned of entries that would be changed twice (a dimension's text selected with the dimension, a
// label selected with the element it labels), then the entries of the element kind being edited are
// counted, with how many of them may be edited and which one primes the dialog.
//
// The kind is a change code: the tool code for codes 3 to 26 (3 wall ... 26 camera), then 401
// picture, 402 dimension text, 406 virtual symbol of a section window, 410 wall of the second kind.
#pragma once

#include <cstdint>

#include "database/sel_item.h"

constexpr int16_t kPictChangeCode = 401;
constexpr int16_t kNoteChangeCode = 402;
constexpr int16_t kVirtSyChangeCode = 406;
constexpr int16_t kWall2ChangeCode = 410;

// The change code of a selection entry (0 for an empty entry or the special kind '+'); secondary
// (may be null) gets 18 when the element carries a label that may be edited, 402 for a dimension of
// any kind, and the owner's code for a dimension text; libTool (may be null) the entry's
// library-part tool (GetSelItemTool).
int16_t GetSelItemType(const SelItem& entry, int16_t* secondary, int16_t* libTool);
// For windows, doors, objects and lamps the tool of the element's library part; else its change code.
int16_t GetSelItemTool(const SelItem& entry);
// Whether the entry's change code, or its secondary code, is code.
bool SelItemIsOfType(const SelItem& entry, int16_t code);

// Drops the entries that another selected entry already covers; penLayer keeps the further texts of
// one dimension point and drops window-dimension texts of selected openings (the pen and layer
// change). Raises MemFullFlag and changes nothing when the flag arrays cannot be had.
void PrepSelForSettings(bool penLayer);
// Counts the selected entries of *code (with libTool above 0 only those made with that library-part
// tool). *undoCode gets the code as it came; *code may become 406 (virtual symbols in a section
// window) or 410 (only walls of the second kind selected for walls). *editable gets the entries
// that may be edited, or, when none may and every refusal gave the same code, that code negated.
// Sets the prime position (SelPrimePos).
void CountSelOfType(int16_t* code, int16_t* undoCode, int16_t libTool, int32_t* count, int32_t* editable);
// The selection position of the prime entry of the last count (0: none): the last editable match,
// else the last match.
int32_t SelPrimePos();
