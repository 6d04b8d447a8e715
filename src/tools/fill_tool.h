// The fill tool (tool 20): the user draws a fill's polygon through the shared polygon input (free
// vertices, a rectangle or a rotated rectangle). When the fill settings ask for it, the fill's vector
// (its origin and direction) is drawn first; in the windows that show areas the user then places the
// area text, a Note linked to the fill that shows its area. The new Hatch is labelled when fills are
// labelled automatically, drawn with its snap points unless its layer is hidden, and logged as an
// undo step of its own; the settings' ID text is counted up.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The fill tool's settings.
struct FillSettings {
  uint8_t pen = 1;         // the fill's pattern pen
  uint8_t outlinePen = 1;  // the contour's pen
  int16_t layer = 1;
  int16_t pattern = 1;     // the fill
  uint8_t vectorGiven = 1;  // 0: the user draws the fill's vector before the polygon
  char idText[16] = "";
  uint8_t backPen = 0;      // the background's pen, 0 no background
  uint8_t areaTextOff = 0;  // the fill's area text is switched off
  uint8_t hasAreaText = 0;  // new fills get an area text
};
FillSettings& FillDefaults();
void ResetFillDefaults();

// A fill's vector: its origin and the direction angle (radians) to its second point.
struct FillVector {
  Coord origin{};
  double angle = 0.0;
};

// The fill tool's routine: click is the polygon's first point, or the vector's origin when the
// vector is asked.
void InputHatch(Coord click);

// Asks the vector's second point from the click, shows the vector as a temporary line and asks the
// polygon's first point into *click (the prompt for the rectangle methods when rect). False when an
// input is cancelled or the second point falls on the click's pixel; the temporary line is then gone.
// On true the temporary line stays shown until EraseFillVectorLine.
bool InputFillVector(FillVector* vector, Coord* click, bool rect);
void EraseFillVectorLine();

// Hands the fill tool's routine to the tool dispatcher.
void InstallFillTool();
