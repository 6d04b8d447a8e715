// The drawing of a symbol line type as the line types dialog hands it to the clipboard and takes it
// back: nine lists of shapes and a reference point. Lists 0 to 6 hold segments {x1, y1, x2, y2}
// (lists 1 and 3 points, their second point equal to the first), lists 7 and 8 circles and arcs
// {x, y, radius, angle1, angle2} (radians; a circle's angles 0). Coordinates are the dialog's, y
// across the line (upwards negative on paper).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int kPatternLists = 9;
constexpr int kPatternSegList = 6;     // the segments a paste fills
constexpr int kPatternPointList = 3;   // the points a paste fills
constexpr int kPatternCircList = 7;
constexpr int kPatternArcList = 8;
constexpr int32_t kPatternSegSize = 32;
constexpr int32_t kPatternArcSize = 40;

struct LineTypePattern {
  tb::Handle lists[kPatternLists] = {};  // owned by the caller; resized by a paste
  int32_t counts[kPatternLists] = {};
  double refX = 0.0;
  double refY = 0.0;
  uint8_t refSet = 0;  // the reference point is set
};
