// The level dimension tool (tool 14) and the elevation dimension tool (tool 15). A level dimension
// shows the level of the current story at the click, or, on a selected slab, the level of the slab's
// top, linked to the slab so that it follows it. An elevation dimension shows the height of its
// point; its multi-point method collects points as the dimension point input does, asks a placement
// point and makes one elevation dimension per distinct height, lined up on the vertical through the
// placement point from top to bottom.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

struct LevDimSettings {
  int8_t markerPen = 1;     // the dimension's state byte
  uint8_t markerKind = 1;   // the marker figure 0 .. 9; kinds 8 and 9 have a second note (the sign)
  int16_t layer = 1;
  uint8_t frame = 0;        // the value is signed / framed
  double markerSize = 2.0;  // paper millimetres
  double angle = 0.0;       // radians
  uint8_t option2 = 0;      // the settings dialog's second option, carried for the drawing
};
LevDimSettings& LevDimDefaults();

struct ElDimSettings {
  int8_t markerPen = 1;
  int16_t pen = 1;          // the reference line's pen
  int16_t layer = 1;
  uint8_t markerKind = 0;   // 0 .. 4
  uint8_t sizeSel = 0;
  uint8_t fill = 0;
  uint8_t markerDir = 0;
  double markerSize = 2.0;  // paper millimetres
  double extLeft = 3.0;     // the reference line left and right of the point, paper millimetres
  double extRight = 3.0;
  uint8_t option2 = 0;      // the settings dialog's second option, carried for the drawing
};
ElDimSettings& ElDimDefaults();
void ResetLevElDimDefaults();

// The level dimension tool's routine: slabIndex the selected slab the dispatcher hands it, 0 none.
void InputLevDim(Coord click, int32_t slabIndex);
// The elevation dimension tool's routine.
void InputElDim(Coord click);

// One ElDim with its value Note at pt, drawn unless its layer is hidden and logged (change 15).
// Nothing once the memory flag is set; sets it when a record cannot be had. Its index or 0.
int32_t MakeElDim(Coord pt);

// The point collection of the multi-point method. ElDimPointStep takes one click: a hit on a
// collected point (item kind 34, sub-index 2 .. count + 1) takes it out, a hit on kind 34 naming no
// collected point beeps, anything else adds the click point itself (false when memory ran out and the
// input was ended). AddElDimPoint appends a point; WaitNextElDimPoint asks the next one (0 on a
// cancel; *finished on a double click); EndElDimInput ends the collection.
bool ElDimPointStep(Coord click, tb::Point pixel, const SelItem& hit);
bool AddElDimPoint(Coord pt, tb::Point pixel);
uint8_t WaitNextElDimPoint(Coord* pt, bool* finished);
void EndElDimInput();

// Hands the two tools' routines to the tool dispatcher.
void InstallLevElDimTools();
