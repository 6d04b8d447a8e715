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
// Writes name, code and colour into the category, keeping its stamp and parameters. A record that
// would not change is not written (its modification time stays). False for category 0, an empty
// name, or a failure.
bool StoreRoomCat(int16_t category, const char* name, const char* code, const uint16_t rgb[3]);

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
// After OK: every room whose category no longer exists takes the fallback (the first live category,
// 0 when none). Its records are replaced undoably; true when a room changed.
bool ApplyCatChanges();

// Registers the list definition of category lists.
void RegisterRoomCatListDef();
