// The grid and background dialog (250): the construction grid of the plan window, the grid mode,
// the background and grid colours and the model extent that fits the drawing. A sample draws the
// grid over the edited extent as the plan window would. The dialog edits the live view and the
// base colours and puts them back on Cancel.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

constexpr int16_t kGridBackgroundDlg = 250;

// The extent's items: 26 xMin, 27 xMax, 28 yMax, 29 yMin.
enum : int16_t { kExtXMin = 26, kExtXMax = 27, kExtYMax = 28, kExtYMin = 29 };

// The extent as the user types its sides: it keeps the width/height ratio it had when editing began.
// The three sides typed last (most recent first) stay as typed; one of the others is recomputed.
struct ViewBoxEdit {
  Box box{};
  double ratio = 1.0;
  int16_t recent[3] = {0, 0, 0};
  int16_t count = 0;
};
void StartViewBoxEdit(ViewBoxEdit* edit, const Box& box);
// A typed side (items 26-29): the value is stored, the item noted as most recent, and the side
// that keeps the ratio recomputed: the typed side's partner (xMin-yMin, xMax-yMax), or, when three
// sides are noted or the partner is the one typed before, the first side not noted. Returns the
// recomputed item, 0 when nothing moved (a value within 0.0001 of the old one, or another item).
int16_t EditViewBoxSide(ViewBoxEdit* edit, int16_t item, double value);
double ViewBoxSide(const Box& box, int16_t item);

// The extent the dialog starts from: the zoom history's first entry, or, when that is narrower or
// lower than 0.0001 (or not finite), 26 metres wide from the origin widened to the proportions of
// the content rectangle (square when the rectangle is empty). *replaced tells which.
Box GridDlgStartExtent(const Box& first, const tb::Rect& content, bool* replaced);

// Options menu item 6. Does nothing while a window of kind 23 is in front.
void DoGridBackgroundDlg();
