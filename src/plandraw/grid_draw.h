// The construction grid: thin lines laid over the plan as a drawing aid, vertical lines at x
// positions and horizontal lines at y positions, each direction in a rhythm of two spacings.
//
// In one direction a period holds N1 lines at the first spacing s1 and then N2 lines at the second
// spacing s2; the period P = N1 s1 + N2 s2 repeats from the model origin. N1 = 2, s1 = 1, N2 = 1,
// s2 = 0.5 puts lines at 0, 1, 2, 2.5, 3.5, 4.5, 5, 6 ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "windows/grid_record.h"

// One direction of the grid.
struct GridAxis {
  int16_t n1;
  int16_t n2;
  double s1;
  double s2;
};
GridAxis GridAxisX(const ConstrGridRec& grid);
GridAxis GridAxisY(const ConstrGridRec& grid);

// True when the direction has lines: a count above 0 with a spacing above 0.0001, and a finite
// positive period walked by non-negative counts (any other record would never pass the view's end).
bool GridAxisHasLines(const GridAxis& axis);

// The line positions of a direction over [min, max]: a line within 0.0001 of min is left out, one
// within 0.0001 of max is kept. Empty for a direction without lines or with more than
// kMaxGridLines lines in the range.
constexpr int32_t kMaxGridLines = 1000000;
std::vector<double> GridLinePositions(const GridAxis& axis, double min, double max);

// Draws the grid of the record over the shown model rectangle into the current port, or in a plot
// pass to the plotter with the record's plot pen. On the screen nothing is drawn while the grid is
// hidden or when a used spacing is below 4 pixels. While recording, one display-list record of
// opcode 23 (key 1) holds all drawn lines as pixel pairs.
void DrwGrid(const ConstrGridRec* grid);
// The grid pass of the redraw and the plot passes: the live view's grid, plotted with pen when it is
// above 0 (else the record's own plot pen).
void DrwGridPass(int16_t pen);
// The grid record of the live view.
ConstrGridRec GetLiveGridRec();

// Set while the grid is drawn: the line drawer then draws thin lines with the fast axis-parallel
// routine.
uint8_t& GridLineMode();
