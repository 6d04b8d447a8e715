// Settings of linear dimensions applied (change code 12): a selected dimension, segment, point or
// point text reached through a copy of its whole dimension (the old one removed undoably), the
// dialog's values written into exactly what the selection names in the copy; the tool's defaults
// injected into one dimension; the pen and layer change of one dimension.
//
// Mask bits of the dialog: 0x1 chain mode, 0x2 marker kind, 0x4 text place, 0x8 marker pen, 0x10
// line pen, 0x20 text pen, 0x40 witness kind, 0x80 opening height source, 0x100 the user's text
// offsets dropped, 0x200 text size, 0x400 slant, 0x800 layer, 0x1000 font, 0x2000 and 0x4000 the
// witness lengths of kinds 3 and 2, 0x8000 marker size, 0x10000 first marker kind.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "settings/dialogs/apply/sel_settings.h"

bool ChDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
// The dialog pass over the selection; primePos is the prime entry's selection position. flags has
// a byte per Dim record (count + 1).
bool ChSelDims(int32_t editable, int32_t primePos, const SettingsOverride* ovr, uint8_t* flags);
// One dimension in the inject (0) or pen and layer (< 0) mode; CursorHit's kind says what index
// names: 20 a dimension, 48 and 49 a point of one.
bool ChDimChain(int32_t mode, int32_t index);

// A point given a witness kind from the tool: lengths 0 for kinds 0 and 1, the tool's default length
// of kind 2 or 3 otherwise (an unknown kind becomes 1); then its witness start placed again.
void SetDimElemWitness(DimElem* point, int16_t kind);
// The witness of a point after the dialog: kind and lengths by the mask.
void ChDimElemWitness(DimElem* point, SettingsMask mask, int16_t kind, double len3, double len2);
// The text values of one dimension text by the mask (nothing for an index outside the table).
void ChDimNote(int32_t note, int16_t pen, double size, double slant, int16_t font, SettingsMask mask);
