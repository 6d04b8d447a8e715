#include "attributes/material_colors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"

int16_t FindNearestMat(const tb::RGBColor& colour) {
  int16_t best = 1;
  int32_t bestDist = -1;
  for (int16_t i = 1; i <= 99; ++i) {
    const char* rec = GetAttrRec(kAttrMaterial, i);
    if (rec == nullptr) continue;
    int32_t length = 0;
    std::memcpy(&length, rec, 4);
    if (length < static_cast<int32_t>(sizeof(MaterialRec))) continue;
    uint16_t rgb[3];
    std::memcpy(rgb, rec + offsetof(MaterialRec, surfaceRGB), sizeof rgb);
    const int32_t d = std::max({std::abs(rgb[0] - int32_t{colour.red}), std::abs(rgb[1] - int32_t{colour.green}),
                                std::abs(rgb[2] - int32_t{colour.blue})});
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}
