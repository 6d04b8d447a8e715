// The view mapping of the current drawing window that the element geometry reads: the model units of
// one pixel, the model-to-pixel conversion of boxes, and the corners of a box.
//
// A small stand-in for the window system's screen mapping: the mapping is a plain record that the
// window code (and tests) set; nothing keeps it in step with a window's zoom yet.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// x = h * scaleH + originX, y = originY - v * scaleV.
struct ScreenMappingRec {
  double scaleH;   // model units per pixel, horizontally
  double scaleV;   // and vertically
  double originX;  // model x at pixel h = 0
  double originY;  // model y at pixel v = 0
};
ScreenMappingRec& ScreenMapping();
void ResetScreenMapping();  // one model unit per pixel, origin at (0, 0)

// The current window's model units per pixel along x.
double WinScaleX();

// The pixel rectangle of a model box: left and right from xMin and xMax, bottom from yMin, top from
// yMax, each rounded and clamped to the pixel limit.
void BoxToPixRect(tb::Rect* rect, double xMin, double yMin, double xMax, double yMax);
// (xMin, yMin), (xMax, yMin), (xMax, yMax), (xMin, yMax).
void BoxToCorners(Coord corners[4], const Box* box);
