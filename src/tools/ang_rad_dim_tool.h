// The angle dimension tool (tool 16) and the radial dimension tool (tool 13). An angle dimension
// measures the angle between two legs given by four collected points (two a leg), or the sweep of an
// arc whose points start the collection; a radial dimension measures the radius of an arc, a circle
// or a curved edge, its text placed out along the radius. Each makes its record and a value Note,
// draws them and records one undo step.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

struct AngDimSettings {
  int8_t markerPen = 1;
  int16_t pen = 1;
  int16_t layer = 1;
  uint8_t markerKind = 2;      // 0 .. 13
  uint8_t textPos = 0;
  uint8_t textDir = 0;         // 0 along the arc, 1 horizontal, 4 radial
  uint8_t witnessStyle = 1;
  double witnessLen = 0.0;
  double markerSize = 2.0;     // paper millimetres; markers of kind 2 take the second size
  double markerSize2 = 1.0;
  uint8_t option1 = 0;         // the settings dialog's option, carried for the drawing
};
AngDimSettings& AngDimDefaults();

struct RadDimSettings {
  int8_t markerPen = 1;
  int16_t pen = 1;
  int16_t layer = 1;
  uint8_t markerKind = 2;
  uint8_t textPos = 0;
  uint8_t textDir = 4;         // 1 horizontal, 2 vertical, 4 along the radius
  double markerSize = 2.0;     // paper millimetres
  uint8_t option1 = 0;         // the settings dialog's option, carried for the drawing
  char prefix[8] = "";         // the text put before the radius, at most 7 characters
};
RadDimSettings& RadDimDefaults();
void ResetAngRadDimDefaults();

// The text point of a radial dimension: the entered point projected onto the radius through the arc
// point, pushed out to at least minDist from the arc point (outwards unless it lay inwards). *dist
// gets the signed distance along the radius.
Coord RadDimTextPoint(Coord centre, Coord arcPt, Coord entered, double minDist, double* dist);

// The angle dimension tool's routine.
void InputAngDim(Coord click);
// The radial dimension tool's routine: the click's pixel and the click.
void InputRadDim(Coord click, tb::Point pix);

// Hands the two tools' routines to the tool dispatcher.
void InstallAngRadDimTools();
