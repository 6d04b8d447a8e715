// What the plan redraw and the plot passes call of services that other subsystems build later,
// under those services' names: the input feedback of the tools, the library-part data and the 3D
// vector output. (The stored views, the zoom display, the scroll bars and the stacked inputs are the
// windows' own: windows/view_lists.h, windows/zoom_display.h, windows/scroll_bars.h,
// windows/input_stack.h.)
//
// Each does the least that keeps the redraw sound and notes its call in the stand-in log
// (base/standin_calls.h); the answers tests need are settable below.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "windows/input_stack.h"
#include "windows/scroll_bars.h"
#include "windows/zoom_display.h"
#include "tools/input_feedback.h"  // ShowInputPoly, HideInputPoly

// Input tools: the feedback of the running input (ShowInputPoly and HideInputPoly are the input
// feedback's, tools/input_feedback.h).
void HideTextCaret();
void ShowTextCaret();
void RedrawTempLine();
void RedrawPolyInput();     // the input of input state 4
void RedrawGuideFeedback();
void RedrawOpeningFeedback();

// Input tools: the user origin of the coordinate input, in plan coordinates.
Coord gUserOrigin();

// Library parts.
bool IsLibPartUsed(int32_t partIndex);
void SetLibPartUsed(int32_t partIndex);  // tests: the part IsLibPartUsed answers true for (0: none)

// 3D views: the vector output (the drawing method and the hidden-line parameter are the 3D
// environment's, M/store/view3d_access.h; the vector output's options are the 3D engine's,
// M/store/vect_out_opts.h).
int16_t Draw3DVectOut();

// The 3D window's drawing as vectors, for a copy to the clipboard: each line goes to the line sink
// as a 120-byte Line record (the drawing plane in model units), each polygon to the polygon sink.
struct VectPolyOut {
  int32_t count;              // points, 1..count in points[0..count-1]
  const Coord* points;
  int32_t contours;           // contour k ends at point contourEnds[k] (1-based, ascending)
  const int32_t* contourEnds;
  int16_t fillKind;           // how a picture shows it: 0 filled, 1..3 painted, 4 unfilled
  int16_t fill;               // the fill index (0: the solid fill)
  uint8_t pen, pen2;          // the polygon's pen and, with hatch set, its fill pen
  bool hatch;
  Coord areaPt;               // where the fill's area text goes
  tb::RGBColor colour;        // the fill's colour in a picture
};
struct VectOutSinks {
  bool (*line)(const void* lineRecord);
  bool (*poly)(const VectPolyOut& poly);
};
// The drawing of the 3D window in front into the sinks at the drawing scale scale (sink kind 60
// with the vector output flag, else 59). area: the part of the window to output (its pixel
// rectangle, the marquee's), which box receives on the drawing plane; without one (nil or empty) box
// is the drawing's extent. pixPerUnit: how many pixels of the window a model unit of the drawing
// plane takes. 0 when the drawing went to the end; without a drawer nothing is drawn, the box stays
// and the result is 0.
using VectOutDrawer = int16_t (*)(int16_t sinkKind, double scale, const tb::Rect* area, Box* box,
                                  double* pixPerUnit, const VectOutSinks& sinks);
int16_t Draw3DVectors(int16_t sinkKind, double scale, const tb::Rect* area, Box* box, double* pixPerUnit,
                      const VectOutSinks& sinks);
// Installed at start-up by the 3D windows' drawing.
void SetVectOutDrawer(VectOutDrawer drawer);
struct View3DSeamSetup {
  int16_t vectOutResult = 0;
};
View3DSeamSetup& View3DSeams();

// Defaults: nothing used, settings zero.
void ResetRedrawSeams();
