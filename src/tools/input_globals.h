// The globals of the input tools that the system services read: the input state and kind, the
// rectangle of a running rectangle input, and the snap grids.
//
// The input tools are not built yet; these values are set by whoever runs an input (and by tests).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Input states in which a rectangle input shows its rectangle.
constexpr int16_t kInputStateRect = 2;
constexpr int16_t kInputStateRect2 = 11;

// The rectangle of a rectangle input: its model box and the pixel rectangle drawn for it.
struct InputRectRec {
  Box box;
  tb::Rect pixRect;
  uint8_t shown;
};

// One axis of the pattern grid: per period nMain main steps of sMain and nSmall small steps of sSmall.
struct PatternGridAxis {
  int32_t nMain;
  int32_t nSmall;
  double sMain;
  double sSmall;
};

struct SnapGridRec {
  double stepX;
  double stepY;
  Coord origin;
  Coord offset;
  PatternGridAxis patX;
  PatternGridAxis patY;
};

int16_t GetInputState();
void SetInputState(int16_t state);
// The kind of the running input (1 to 5), 0 when none runs.
int16_t GetInputKind();
void SetInputKind(int16_t kind);
InputRectRec* GetInputRect();
SnapGridRec* GetSnapGrid();
void ResetInputGlobals();
