// Model coordinates to pixels with the screen mapping held in locals, for code that converts many
// points while the mapping stays as it is.
#pragma once

#include <cstdint>

#include "base/number_texts.h"
#include "base/screen_mapping.h"

// Pt gives what CoordToPt gives.
struct PixMapper {
  ScreenMappingRec m;
  tb::Point Pt(Coord c) const {
    return tb::Point{RoundPix((m.originY - c.y) / m.scaleV), RoundPix((c.x - m.originX) / m.scaleH)};
  }
};
inline PixMapper CurPixMapper() { return PixMapper{ScreenMapping()}; }

// True when ClipSegToWinRect keeps both pixel ends as they are and answers false: both lie within
// the pixel limit.
inline bool InsidePixLimit(tb::Point a, tb::Point b) {
  const int32_t l = gPixLimit - 1;
  return a.h >= -l && a.h <= l && a.v >= -l && a.v <= l && b.h >= -l && b.h <= l && b.v >= -l && b.v <= l;
}
