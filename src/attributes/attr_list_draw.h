// The list definitions that draw attribute records held in list cells (FillAttrList without names
// only): the cell bytes are a record's 48-byte head, or for fills the first 120 bytes of the record.
//
//   1  layers: a padlock in the left 17 pixels when the layer is locked, a round mark in the next 17
//      (filled when the layer is shown, hollow when hidden), then the name
//   2  fills: a swatch of the fill's 8 by 8 bit pattern, framed, then the name
//   72 any record head: the name
//
// The name is read bounded from the cell (at most 31 characters) and cut to the room left in the
// row; a cell too short for a part draws without that part. A selected cell is inverted.
#pragma once

#include <cstdint>

constexpr int16_t kLayerListDef = 1;
constexpr int16_t kFillListDef = 2;
constexpr int16_t kAttrHeadListDef = 72;

// Widths of the layer row's columns and of the fill swatch, in pixels.
constexpr int16_t kLayerMarkColumn = 17;
constexpr int16_t kFillSwatchWidth = 40;

// Registers the three definitions with the List Manager; lists made afterwards with these numbers
// draw through them. Calling it again changes nothing.
void RegisterAttrListDefs();
