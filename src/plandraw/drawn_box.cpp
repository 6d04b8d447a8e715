/*
 * Widens the view state's drawn box, building a new DrawnBoxWidener for each addition so that
 * window and freeze state are current.
 */
#include "plandraw/drawn_box.h"

#include "base/draw_modes.h"
#include "base/print_state.h"
#include "windows/view_contexts.h"

namespace {

bool DrawnBoxFrozen() { return IsPictureCapture() || IsPrinting(); }

}  // namespace

void ResetDrawnBox() {
  DrawnBox() = Box{0.0, 0.0, 0.0, 0.0};
  // This flag marks emptiness; without it the zero box would pull the origin into the union.
  DrawnBoxValid() = 0;
}

DrawnBoxWidener::DrawnBoxWidener() : frozen_(DrawnBoxFrozen()), box_(&DrawnBox()), valid_(&DrawnBoxValid()) {}

void AddToDrawnBox(const Box* box) { DrawnBoxWidener().Add(*box); }

void ExtendDrawnBox(const Box* box) { AddToDrawnBox(box); }

void AddPtToDrawnBox(const Coord* pt) {
  const Box b{pt->x, pt->y, pt->x, pt->y};
  AddToDrawnBox(&b);
}

void AddPtsToDrawnBox(int32_t n, const Coord* pts) {
  for (int32_t i = 0; i < n; ++i) AddPtToDrawnBox(&pts[i]);
}
