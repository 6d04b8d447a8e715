// The axonometric preview of the parallel projection dialog (item 3): a house of unit size seen
// through the current images of the model's three unit axes, the axes with round handles at their
// ends, and their letters. Axis images that make no usable projection are refused: the last valid
// ones (kept for the run of the program) come back.
//
// Preview units: an axis length of 1 is 0.2 times the preview's width in pixels; vectors have v
// growing downwards, as the screen has.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"

struct AxonoPreviewState {
  tb::Rect rect{};           // the preview in the dialog (item 3 shrunk by the edges)
  tb::Point centre{};        // where the origin is drawn (the world's centre while drawing into it)
  double unit = 1;           // pixels per preview unit
  double vec[3][2]{};        // the x, y and z axis vectors, preview units
  double axes[8]{};          // x length, x angle, y ..., z ... (degrees, screen orientation), 0, 0
  double r0[3]{}, r1[3]{}, r2[3]{};
  tb::Point handles[3]{};    // where the axis ends were drawn last
  tb::Point origin{};
  tb::Pattern hidden{};      // the pen pattern of hidden axis lines
  double house[10][3]{};
  tb::GWorldPtr world = nullptr;  // nil: drawn straight into the dialog
  int16_t depth = 32;        // the dialog's screen depth
};
AxonoPreviewState& AxonoPreview();

// The dialog's items that show the axis block: angles (negated) and lengths.
constexpr int16_t kAxisAngleItem[3] = {7, 8, 9};
constexpr int16_t kAxisLenItem[3] = {10, 11, 12};
constexpr int16_t kPreviewFromProgram = -999;

tb::Point AxisToPoint(double x, double y);
void PointToAxis(tb::Point p, double* x, double* y);
void InitHouseModel();
// The vectors from the axis block.
void AxisVectorsFromBlock();
// The rows r0, r1, r2 from the vectors; the determinant (r2 is divided by it when not tiny).
double ComputeAxisRows();
// Draw procedure of item 3; item kPreviewFromProgram draws no frame.
void DrawAxesPreview(tb::DialogPtr dialog, int16_t item);
// Into the current port; the fills need a screen depth above 4 bits (the dialog's, or without a
// dialog the depth the state holds).
void DrawHouse(tb::DialogPtr dialog);
// Checks the axes; refused ones are replaced by the last valid block (fields and vectors too). Then
// draws the preview. True when the axes were valid.
bool ValidateAxes(tb::DialogPtr dialog);
// The last valid block back to zeros, as at the program's start (tests).
void ResetLastValidAxes();
