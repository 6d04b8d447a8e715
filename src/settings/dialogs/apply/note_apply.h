// Settings of dimension texts applied (change code 402): the value texts of linear, level,
// elevation, angle and radial dimensions, of window and door dimensions and the area texts of fills,
// through the dimension text dialog 1999. Every changed text moves to a new record that its owner
// then names; the old one is removed undoably.
//
// Mask bits: 0x2 text size, 0x4 angle, 0x8 slant, 0x10 pen, 0x40 text, 0x80 font.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/dialogs/apply/sel_settings.h"

bool ChNote_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The text a selection entry of the kind names: a dimension its second point's first text
// (*point that point, *more true); a dimension point its first text; a level dimension its first
// text; angle, elevation and radial dimensions their text; a fill its area text; a dimension text
// itself. *more tells whether another text of the entry follows. 0 for other kinds and indices
// outside their table.
int32_t GetSelNote(uint8_t kind, int32_t index, int32_t* point, bool* more);

// Splits a typed dimension text back into its main text and its raised tail as the dimension
// standard writes them: the raised digits of metric values, the inch fraction of feet and inches,
// the exponent of area units. ownerKind is the text's owner kind (0 linear dimension, 1 level, 2
// elevation, 3 fill area, 4 window dimension; others are left alone). text is cut in place; tail
// (tailSize bytes) receives the raised part, empty when there is none.
void SplitNoteTail(uint8_t ownerKind, char* text, char* tail, size_t tailSize);
