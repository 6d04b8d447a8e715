// Attribute selection lists and menus: which attributes of a kind a dialog or pop-up menu offers, in
// which order, and the List Manager lists and menus filled with them.
//
// Selection modes:
//   1 every live attribute, by name          2 every live attribute, by index
//   3 every live attribute, by the part of the name after its first '.', then the part before it
//   4 those whose part after the first '.' equals the text (case-insensitive), ordered as 3
//   5 layers with neither the hidden (0x1) nor the locked (0x2) flag, by name
//   6 layers free for element type 10, and the current one, by name
//   7 layers free for element type 31, and the current one, by name
//   8 layers free for both, and the current one, by name
//   9 room categories by category code (for another kind: as 1)
// Names compare in the toolbox's international order; equal names keep their index order.
#pragma once

#include <cstdint>

#include "attributes/attr_store.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/types.h"

// The cell of a fill in a list that shows more than names: the first bytes of its record.
constexpr int32_t kFillCellSize = 120;

// The selected indexes (int16) in a new handle of count + 1 entries, freed by the caller. *count is
// read first as the current index (kept in modes 6 to 8) and returns the number selected. 1901,
// 1906, 1914 for a mode outside 1 to 9, or a memory failure; the outputs are then nil and 0.
int16_t CollectAttrInds(AttrKind kind, int16_t mode, const char* text, int16_t* count, tb::Handle* handle);
// Fills the list with the selection (modes 1 to 8, else 1914): its rows deleted, one row a selected
// attribute; the cell is the name cut to width - 21 pixels (namesOnly) or the record head (for fills
// its first 120 bytes, padded with zeros).
int16_t FillAttrList(AttrKind kind, tb::ListHandle list, int16_t mode, const char* text, bool namesOnly, int16_t width,
                     int16_t* count, tb::Handle* handle);
// Appends one item a selected attribute behind the menu's last item (modes 1 to 5, else 1914), the
// name set after the item is made so that no character of it acts as a menu meta-character.
int16_t FillAttrMenu(AttrKind kind, tb::MenuHandle menu, int16_t mode, const char* text, int16_t* count,
                     tb::Handle* handle);
// The part of a name before its first '.' and the part after it (empty when there is none); each
// buffer holds 32 bytes.
void SplitAttrName(const char* name, char* before, char* after);
void SortIndsByName(AttrKind kind, int16_t count, tb::Handle handle);
void SortIndsByExtName(AttrKind kind, int16_t count, tb::Handle handle);
void SortIndsByCatCode(AttrKind kind, int16_t count, tb::Handle handle);

// The attribute menu of the system services: FillAttrMenu under its older name (reserved: the text).
int16_t AppendAttrNamesToMenu(int16_t kind, tb::MenuHandle menu, int16_t mode, const void* reserved,
                              int16_t* count, tb::Handle* ids);
