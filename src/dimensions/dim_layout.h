// Witness lines and the layout of the value texts of a linear dimension: where each witness line
// starts, the value texts rewritten when they are out of date, and the texts laid out along the
// dimension line -- centred between their witness lines when they fit, beside their segment when
// they do not, and stacked in further rows when neighbouring texts do not fit.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"

// The extent of a marker kind along the dimension line and its drawing size, as factors of the
// marker length (kinds 14 and 15, which the four bits could hold, count as kind 13).
double MarkerLenFactor(int16_t kind);
double MarkerDrawFactor(int16_t kind);

// The document's text distance and row distance of dimension texts, in percent of the text height
// (20 and 15 for a new document).
struct DimTextGaps {
  double textGap = 20.0;
  double rowGap = 15.0;
};
DimTextGaps& CurDimTextGaps();

// Sets p's witnessStart from its measured point, foot, witness mode and length (the Dim's direction
// is read from its owner).
void UpdDimElemPos(DimElem* p);

// One text of the layout: slot i describes the text of the segment from point i-1 to point i.
struct DimTextSlot {
  double pos = 0;  // distance of the point's foot from the first foot along the line
  double x = 0;    // start of the text along the line
  double w = 0;    // text width (model units)
  int16_t row = -1;  // -1 not placed; 0 normal place; k >= 1 further row; 21 no row helped
  uint8_t extra = 0;
  uint8_t custom = 0;
  uint8_t fixed = 0;
};
using DimTextSlots = std::vector<DimTextSlot>;  // index 1..n; slot 0 unused

// Writes the texts of the dimension that are out of date and places all of them. Modes: 0 the
// points with their link flag set, 1 the points whose value or predecessor changed, 3 every point;
// 2 and 4 none (the user's text offsets are dropped).
void UpdDimTexts(int32_t dimInd, int16_t mode);
// Sets the positions and angles of the Notes of the dimension from the slots (n points).
void PlaceDimTexts(int32_t dimInd, int32_t n, DimTextSlots* slots);
// Layout along the line; g the marker extent, h the text height.
void FitDimTexts(DimTextSlots* slots, int32_t n, double g, double h, bool kind13, bool onLine);
void StackDimTexts(DimTextSlots* slots, int32_t n, double g, double h, bool kind13);
