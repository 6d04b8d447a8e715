// The dimension tools on a selected dimension: the line of a linear dimension moves across itself
// (the witness lines of the selected points follow), the marker of an elevation dimension moves
// sideways, the line or text of a window-door dimension slides along it, the arc or text of an
// angle dimension and the marker or text of a radial dimension move. Each edit copies the dimension
// into new records, changes the copy, draws the old one away and removes it, and logs the new one.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/geom_types.h"

// By the current tool: linear (the Dim, or a DimElem's Dim), radial, elevation, angle, window and
// door (on an opening's dimension, sub-index 7..20).
void EditDimension(const SelItem& hit);

void MoveDimLine(int32_t dim);
// The witness line of one point after its dimension line moved by offset across itself (the point
// still at its old place); the point is moved, its position recomputed and stored.
void AdjustWitnessLine(int32_t dimElem, double offset);
// The witness length of a point whose measured place lies c across its line, after the line moved
// by d (mode 2 a witness of fixed length from the element, 3 a free one); len the length before.
double WitnessLenAfterMove(uint8_t mode, double c, double d, double len);
// The copies of the old chain's points in the step's map (chain order to chain order).
void MapDimElemCopy(int32_t oldDim, int32_t newDim);

void MoveElDimMarker(int32_t elDim);
void MoveWinDim(const SelItem& hit, int32_t opening);
// A window-door dimension's distance after its marker moved by v (paper units along the line):
// sub-index 7 the text distance (never below half the text size), the others the line distance
// (never negative).
double WinDimDistAfterMove(int16_t sub, double dist, double v, double textSize);

void MoveAngDimPart(const SelItem& hit, int32_t index);
bool InputAngDimPoint(const AngDim& rec, Coord* out, int16_t sub);
void MoveRadDimPart(const SelItem& hit, int32_t index);
bool InputRadDimPoint(const RadDim& rec, Coord* out, int16_t sub);
