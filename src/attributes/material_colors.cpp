#include "attributes/material_colors.h"

#include "base/pen_colours.h"

// The search takes the components as an array: red, green, blue.
int16_t FindNearestMat(const tb::RGBColor& colour) {
  const uint16_t rgb[3] = {colour.red, colour.green, colour.blue};
  return FindNearestPen(rgb);
}
