#include "attributes/material_colors.h"

#include "M/store/model_materials.h"

int16_t FindNearestMat(const tb::RGBColor& colour) {
  const uint16_t rgb[3] = {colour.red, colour.green, colour.blue};
  return m3d::FindNearestPen(rgb);
}
