// The room categories (attributes of kind 10): reading a category with its record checked, the
// category list that the room dialogs share (one 56-byte cell a row, in the order by code or by name),
// the making and storing of categories, and the categories dialog (1302), which edits the whole set
// and on OK gives the rooms of a deleted category the fallback category.
//
// Category records come from plan files and the clipboard: a record is used only when its length
// covers the fixed 104 bytes and lies within the block, and its code and stamp name are read with
// their terminators forced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "attributes/attr_layouts.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/types.h"

constexpr int16_t kRoomCatListDef = 68;
constexpr int32_t kRoomCatFixedSize = 104;

// One row of a category list.
struct RoomCatCell {
  char name[32];
  char catCode[16];
  uint16_t rgb[3];
  uint8_t madeHere;  // made in this member's copy of a shared project
  uint8_t rsv55;
};
static_assert(sizeof(RoomCatCell) == 56 && offsetof(RoomCatCell, catCode) == 32 && offsetof(RoomCatCell, rgb) == 48 &&
              offsetof(RoomCatCell, madeHere) == 54);

// The category's fixed part (code and stamp name terminated) and, when pars is given, its parameter
// block (resized). False, with out zeroed and rgb all 0xFFFF, for a category that cannot be read or
// whose record is shorter than 104 bytes.
bool ReadRoomCat(int16_t category, RoomCatRec* out, tb::Handle pars);
// The number of live categories; 0 on error.
int16_t CountRoomCats();
// The live categories' indices (int16 each) sorted by code (byCode) or by name, ignoring case, equal
// keys in index order; nil when memory is short.
tb::Handle SortedRoomCats(bool byCode);
// Adds a category named name (empty: the first free "Untitled-N"), cut to 31 characters, with the
// code, colour and stamp of the template (0: none, colour all 0xFFFF). Its index, 0 on failure.
int16_t NewRoomCat(int16_t templ, const char* name);
// Whether the name may be the category's: not empty and no other category has it.
bool IsCatNameFree(int16_t category, const char* name);
// Writes name, code and colour into the category, and its stamp part's name (nil: the one it has)
// and its stamp parameters (the list without A and B; nil: the ones it has). A record that would not
// change is not written (its modification time stays). False for category 0, an empty name, a stamp
// name longer than 31 characters, or a failure.
bool StoreRoomCat(int16_t category, const char* name, const char* code, const uint16_t rgb[3],
                  const char* stampName = nullptr, tb::Handle pars = nullptr);

// Reads a category for a dialog: *stampPart (may be nil) the room-stamp part its stamp name names
// (GetRoomCategoryStamp), *rgb (may be nil) its colour, pars (may be nil) its stamp parameters.
// Category 0 or one that cannot be read: part 0, colour all 0xFFFF, pars emptied. Then, for each item
// above 0 of the current dialog: the swatch is redrawn, the code and name items get the texts, the
// stamp item the stamp's name or, without one, the room stamp's none-text.
void ShowRoomCat(int16_t category, int32_t* stampPart, uint16_t rgb[3], tb::Handle pars, int16_t swatchItem,
                 int16_t codeItem, int16_t nameItem, int16_t stampItem);
// What a category may have changed in a shared project (GetAttrEditRight): 0 everything, 1 all but
// its name, 2 nothing; 0 for a category that cannot be read.
int16_t DimCatItems(int16_t category);
// The bookkeeping of the categories at a moment: *count the highest index, *stampParts an int32 per
// index 1 .. count (-1 a free index, else the part its stamp name names, 0 for none), *missing (may
// be nil) an int16 per index, 1 when that part stands missing. Both handles nil when memory is short.
void BuildCatStampParts(int16_t* count, tb::Handle* stampParts, tb::Handle* missing);

// Fills a category list: one cell a category in the order, the index list made anew; with row, the
// category's row is selected (row -1 when it is not listed). The order is program-wide.
bool& RoomCatsByCode();
void FillRoomCatList(tb::ListHandle list, tb::Handle* indexList, int16_t category, int16_t* row);
// The category of a row of such a list (from its index list); 0 for a row outside it.
int16_t RoomCatOfRow(tb::Handle indexList, int32_t row);
// Whether a key typed for the category of a row (its name or code, by the list's order) puts it out
// of the list's order: the row above has a greater key, or else the row below a smaller one
// (ignoring case). False without a list or for a row outside it.
bool IsCatOutOfOrder(const char* key, tb::Handle indexList, int32_t row);

// Dialog 1302. True for OK; Cancel puts the category set back as it was.
bool RoomCategoriesDlg();
// Brings the plan's rooms in line with the categories after the dialog, against the bookkeeping made
// when it opened (BuildCatStampParts). OK: rooms of a deleted category take the fallback category
// (the first whose stamp part is present, else the first with a stamp part, else the first live one)
// and its stamp part; rooms of a category whose stamp part changed take the new part; renamed
// categories drop their rooms' cached stamps. Cancel: rooms whose stamp part was missing at opening
// and is present now get their parameters in line with it. The rooms are changed in place (the
// categories dialog is no undo step). True when a changed room is visible on the current story.
// Without bookkeeping (nil or count 0) it answers ok || libChanged.
bool ApplyCatChanges(int16_t count, tb::Handle stampParts, tb::Handle missing, bool ok, bool libChanged);

// Registers the list definition of category lists.
void RegisterRoomCatListDef();
