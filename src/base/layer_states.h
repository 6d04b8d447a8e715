// Layer states: saving and restoring the visibility and lock of all layers, showing all layers, the
// current layer combination and the layer-combination menu.
//
// A layer combination (attribute kind 8) is the 48-byte attribute header, the layer count (int16 at
// 48) and from 56 one 8-byte entry per layer. A LayerStates block has the same layout with one entry
// per live layer; it is a pointer block that the caller disposes (DisposeBlock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "attributes/attr_store.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/types.h"

struct LayerComboEntry {
  int16_t layer;
  int16_t flags;
  int32_t unused;
};
static_assert(sizeof(LayerComboEntry) == 8);

struct LayerStates {
  AttrRecHeader head;  // length 56 + 8 x count; name, index and flags 0
  int16_t count;
  int16_t rsv[3];
  // count LayerComboEntry records follow.
};
static_assert(sizeof(LayerStates) == 56 && offsetof(LayerStates, count) == 48);

constexpr int32_t kLayerComboEntries = 56;  // offset of the first entry
constexpr int16_t kFirstComboMenuItem = 4;  // items 1 to 3 are the menu's fixed commands

// Stores a layer record's flag word and recomputes its checksum.
void SetLayerRecFlags(char* rec, int16_t flags);

// A LayerStates block of the live layers in *out; on failure of a count or of the allocation that
// code, with *out nil.
int16_t SaveLayerStates(LayerStates** out);
// For each entry that still names a live layer: its hidden and locked bits from the entry, the other
// bits kept, the checksum recomputed. Entries beyond the block's length are never read.
void RestoreLayerStates(const LayerStates* states);

// The current layer combination (0 none).
int16_t CurLayerComb();
void SetCurLayerComb(int16_t comb);
// Whether the layer is listed in the current combination; false with none current or its record
// missing.
bool IsLayerInCurCombo(int16_t layer);

// The layer-combination menu (set by the menu set-up), the menu item checked for the current
// combination (0 none), and the combination index of each listed item (item 4 first).
tb::MenuHandle LayerComboMenu();
void SetLayerComboMenu(tb::MenuHandle menu);
int16_t LayerComboMenuItem();
// The combination of a menu item (4 ..), 0 for an item that lists none.
int16_t LayerComboOfItem(int16_t item);
// Deletes the menu's items from the last down to item 4, appends the names of all layer
// combinations, and checks and records the item of the current combination (0 when none).
void RebuildLayerComboMenu();

// Clears the hidden bit of every layer (in a symbol window: switches on all layers of its own mask
// and nothing else); no combination stays current. When a layer changed, the windows are marked for
// rebuilding, the selection is extended to whole groups, the current plan window redrawn, the
// document marked as changed and stamped, and a change-log step started.
void ShowAllLayers();
// The same for the locked bit of every layer (in every window).
void UnlockAllLayers();

// No current combination, no menu, no kept list.
void ResetLayerStates();
