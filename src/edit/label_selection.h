// Labelling and unlabelling the selection: every selected wall, Wall2, column, window, door, object,
// lamp, slab, roof and fill gets a label made with the label tool's settings (or loses the one it
// has), as one undo step. Other selected elements (lines, dimensions, rooms, ...) are left alone.
#pragma once

#include <cstdint>

// Undo names of the two commands.
constexpr int16_t kLabelSelCmdId = 1031;
constexpr int16_t kUnlabelSelCmdId = 1032;

// The command of the Polygon Editing menu's items 3 (add true: label) and 4 (add false: unlabel).
// Nothing happens when the label tool's layer cannot take elements (missing, hidden or locked).
void DoLabelSelCmd(int16_t item, bool add);

// Draws, or with the erase mode set takes off, the selected fills, Wall2s, columns, objects, lamps,
// virtual symbols, slabs and roofs, the walls marked in wallFlags (one byte per wall, index 0
// unused) and the labels of all of them.
void RedrawLabelledSel(const uint8_t* wallFlags, int32_t wallCount);
