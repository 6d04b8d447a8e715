// The coordinate box palette as the coordinate values ask it: whether it is open, its port and form,
// the state of its two relative-mode icons, and the drawing of one value field.
//
// The palette window is not built yet: it is a port that the window code (and tests) open here, and
// every field drawn (the lock field too) is recorded with its style, value and the port and text size
// it was drawn with.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"

// Opens the box on a port (null closes it); small is its small form.
void OpenCoordBox(tb::GrafPtr port, bool small);
bool IsCoordBoxOpen();
tb::GrafPtr CoordBoxPort();
bool IsCoordBoxSmall();

// Sets the state of icon 4 (relative x/y) or 5 (relative polar) and redraws it.
void DrawCoordBox(bool on, int16_t icon, int16_t reserved);
bool GetCoordBoxIcon(int16_t icon);
// Draws one value field (slot 1 x, 2 y, 3 z, 4 distance, 5 angle in degrees) with its style: the field
// number while live, 0 greyed.
void PutCoordBoxValue(int16_t slot, int16_t style, double value);
// Draws the lock field, which marks the locked coordinate (the lock kind, 0 none); recorded as a draw
// of slot kCoordLockField with the lock kind as its style.
constexpr int16_t kCoordLockField = 6;
void PutCoordBoxLock(int16_t lock);
// The lock kind the lock field shows (0 until it is drawn).
int16_t ShownCoordBoxLock();

struct CoordFieldDraw {
  int16_t slot;
  int16_t style;
  double value;
  tb::GrafPtr port;  // the current port when it was drawn
  int16_t textSize;  // the port's text size when it was drawn
  bool fract;        // fractional widths were on
};
const std::vector<CoordFieldDraw>& GetCoordFieldDraws();
void ClearCoordFieldDraws();
// Closed, icons off, no lock shown, no draws.
void ResetCoordBoxWindow();
