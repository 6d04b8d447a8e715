// The construction grid's record as a plan-type window keeps it in its view state, and the grid a
// new plan starts with.
#pragma once

#include <cstddef>
#include <cstdint>

// The 48-byte grid record (each plan-type window keeps one in its view state).
struct ConstrGridRec {
  uint8_t plotPen;  // the pen the grid is plotted with
  uint8_t rsv1[3];
  int16_t yN2;      // y direction: count of lines at the second spacing
  int16_t yN1;      // y direction: count of lines at the first spacing
  double yS2;       // y direction: second spacing (model units)
  double yS1;       // y direction: first spacing
  double xS2;
  double xS1;
  int16_t xN2;
  int16_t xN1;
  int16_t rsv44[2];
};
static_assert(sizeof(ConstrGridRec) == 48);
static_assert(offsetof(ConstrGridRec, yN2) == 4 && offsetof(ConstrGridRec, yN1) == 6 &&
              offsetof(ConstrGridRec, yS2) == 8 && offsetof(ConstrGridRec, yS1) == 16 &&
              offsetof(ConstrGridRec, xS2) == 24 && offsetof(ConstrGridRec, xS1) == 32 &&
              offsetof(ConstrGridRec, xN2) == 40 && offsetof(ConstrGridRec, xN1) == 42);

// The grid of a new plan: one line every metre both ways, plotted with pen 1.
ConstrGridRec BuiltInGridRec();
