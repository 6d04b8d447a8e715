// Model coordinates to pixels with the screen mapping held in locals, for code that converts many
// points while the mapping stays as it is.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/number_texts.h"
#include "base/screen_mapping.h"

// RoundPix with one test for the values drawing meets: a magnitude below the limit (never so for a
// NaN) rounds half away from zero by adding a half of the value's own sign, which is what RoundPix
// adds on either side of zero (and gives 0 for both zeros); the rest goes to RoundPix.
inline int16_t RoundPixFast(double x) {
  if (std::fabs(x) < static_cast<double>(gPixLimit)) {
    return static_cast<int16_t>(static_cast<int32_t>(x + std::copysign(0.5, x)));
  }
  return RoundPix(x);
}

// Pt gives what CoordToPt gives.
struct PixMapper {
  ScreenMappingRec m;
  tb::Point Pt(Coord c) const {
    return tb::Point{RoundPixFast((m.originY - c.y) / m.scaleV), RoundPixFast((c.x - m.originX) / m.scaleH)};
  }
};
inline PixMapper CurPixMapper() { return PixMapper{ScreenMapping()}; }

// True when ClipSegToWinRect keeps both pixel ends as they are and answers false: both lie within
// the pixel limit.
inline bool InsidePixLimit(tb::Point a, tb::Point b) {
  // A value lies in -l .. l when value + l, taken unsigned, is at most 2 l (for l below 0 nothing
  // does); the four tests are joined without branches.
  const int32_t l = gPixLimit - 1;
  if (l < 0) return false;
  const auto span = static_cast<uint32_t>(2 * l);
  auto out = [l, span](int16_t value) { return static_cast<uint32_t>(int32_t{value} + l) > span; };
  return !(out(a.h) | out(a.v) | out(b.h) | out(b.v));
}
