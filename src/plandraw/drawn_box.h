// The drawn box of the view state: the union of the model boxes drawn since the last reset, which the
// redraw uses for the extent of what a window shows. Nothing is added while drawing is captured into
// a picture or printed; the first addition after a reset copies, later ones widen.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

void AddToDrawnBox(const Box* box);
// AddToDrawnBox for many boxes in a row, while nothing else changes the drawn box, the window whose box
// it is, or the capture and print state: those are read once.
class DrawnBoxWidener {
 public:
  DrawnBoxWidener();
  void Add(const Box& box) {
    if (frozen_) return;
    if (*valid_ == 0) {
      *box_ = box;
      *valid_ = 1;
      return;
    }
    Box& d = *box_;
    if (box.xMin < d.xMin) d.xMin = box.xMin;
    if (box.yMin < d.yMin) d.yMin = box.yMin;
    if (box.xMax > d.xMax) d.xMax = box.xMax;
    if (box.yMax > d.yMax) d.yMax = box.yMax;
  }

 private:
  bool frozen_;
  Box* box_;
  uint8_t* valid_;
};
void ResetDrawnBox();  // the drawn box holds nothing
void ExtendDrawnBox(const Box* box);
void AddPtToDrawnBox(const Coord* pt);
void AddPtsToDrawnBox(int32_t n, const Coord* pts);
