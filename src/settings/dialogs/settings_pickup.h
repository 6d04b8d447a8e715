// Settings by click: an option click copies the settings of the element under the cursor into the
// defaults of the tool that makes such elements and makes that tool current (pick-up); an
// option-command click applies the matching tool's defaults to the element under the cursor
// (injection, one undo step of the settings command).
//
// Both read the element under the cursor from CursorHit. Only settings are copied, never geometry,
// ids or links; an element's layer goes into a tool's default layer only when that layer may carry
// new elements (GetLayerMode). Slabs and roofs are rebased: the default elevation is the element's
// elevation plus its story's level less the current story's, so that a new element drawn on the
// current story lies at the same height.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "database/sel_item.h"

// Option-command click: the defaults of the hit element's tool applied to it (nothing in windows of
// kind 23 or 24, nothing for a dead or out-of-range wall).
void InjectSettingsByClick();
// Option click: the hit element's settings into its tool's defaults; that tool made current, or the
// toolbox and Info box refreshed when it already is.
void PickUpElemSettings();

// The element command of an option click (state 13, pick-up) or an option-command click (state 12,
// injection) on the element hit: the hit becomes CursorHit first.
void ElemOptionClick(int16_t state, const SelItem& hit);

// The construction kinds by type code (10 wall, 11 window, 15 slab, 16 and 17 roofs, 37 virtual
// symbol, 42 column, 45 Wall2): the tool to switch to, 0 when nothing was picked up.
int16_t PickUpConstrSettings(int16_t typeCode, int32_t index, int16_t sub);
// Library-part elements (kind 1 door, 2 window, 3 object, 4 lamp): the tool, or 0.
int16_t PickUpLibPartSettings(int16_t partKind, int32_t index, int16_t sub);
// The dimension marker of a door or window: its WinDim record's values into the marker defaults;
// nothing for index 0.
void PickUpOpeningDimSettings(int32_t winDimIndex);

// The drafting copies: each takes the record itself (not an index), so that a record converted from
// another description can be passed.
void SetWordDefaults(const Word* word);
void SetHatchDefaults(const Hatch* fill);
void SetLineDefaults(const Line* line);
void SetArcDefaults(const Arc* arc);
void SetCircDefaults(const Circ* circ);
void SetHotDefaults(const Hot* hot);

// A text cut before its first digit (only the first 8 characters are scanned; a minus sign just
// before the digit goes too), at most size - 1 bytes kept: "R=-12" gives "R=".
void CutBeforeDigit(const char* text, char* out, int32_t size);
