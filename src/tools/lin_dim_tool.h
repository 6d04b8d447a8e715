// The linear dimension tool (12): the points collected by the dimension point input become one Dim
// with a chain of DimElem records, one per point, and a value Note for every point after the first,
// measured along the direction of the Info box's method: 0 free (from the first to the second
// collected point), 1 horizontal, 2 vertical. With the cumulative option (the dimension kind of the
// settings other than 0) every value is measured from the first point and the direction stays as
// drawn; otherwise a dimension drawn from right to left is turned by pi, so that its texts read
// upright. Points closer than 0.0004 along the direction count once, and a wall face point whose wall
// runs along the direction is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "tools/dim_point_input.h"

// The tool's dimension settings.
struct LinDimSettings {
  int8_t markerPen = 1;        // the Dim's state byte
  int16_t pen = 1;             // the dimension line's pen
  int16_t layer = 1;
  uint8_t markerKind = 2;      // 0 .. 13
  uint8_t textPlace = 0;       // 0 above, 1 on, 2 below the line
  uint8_t firstMarkerKind = 0;  // the chain's first marker in the cumulative kinds
  uint8_t jambToJamb = 0;      // openings are measured jamb to jamb
  uint8_t openingHeightSrc = 0;
  double markerSize = 2.0;     // paper millimetres
  uint8_t witnessKind = 1;     // 0 none, 1 short, 2 stops short of the element, 3 fixed length
  double witnessGap = 0.0;     // kind 2
  double witnessLength = 0.0;  // kind 3
  int8_t textPen = 1;
  double textSize = 2.0;       // paper millimetres
  int16_t font = 0;
};
LinDimSettings& LinDimDefaults();
void ResetLinDimDefaults();

// The tool's routine.
void InputDim(Coord click);

// Each point's position along dir from base; sorted ascending (the points move with their positions);
// a point within 0.0004 of the last kept one is dropped. *count becomes the number kept.
void SortDimPoints(DimPtEntry* points, DimPosEntry* positions, int32_t* count, Coord base, Coord dir);

// The records of a dimension of count sorted points (count >= 2) on the line through placement along
// dir. False, with nothing left behind, when a record index cannot be had; *dimIndex gets the Dim.
bool MakeLinearDim(int32_t count, const DimPtEntry* points, DimPosEntry* positions, Coord placement, Coord dir,
                   double angle, int32_t* dimIndex);

// The witness line kind of the settings (kinds 2 and 3 with their length) and the witness line's
// start from the point's geometry.
void SetDimElemMarker(DimElem* elem);

// Hands the tool's routine to the tool dispatcher.
void InstallLinDimTool();
