// What the window and drawing code reads of the 3D views: the option word and colours of the current
// 3D view, the image rectangle with its four panes and the standard patterns. The 3D views set them;
// their drawing pass is reached through the editor's hooks (shell/editor_hooks.h).
//
// The background colour, the option word and the image size are the current 3D environment entry's
// (M/store/view3d_access.h); this module keeps what only the window side needs.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// How the current 3D view looks beside its view state (M/store/env_record.h's View3DState).
struct View3DLook {
  uint8_t flags;            // top bit: the model palette follows the 3D materials
  int16_t backgroundMode;   // 0 or less: plain background
  tb::RGBColor second;      // second view colour
};
View3DLook& Cur3DView();
// The current view state's background colour.
tb::RGBColor View3DBackground();

// The five standard patterns: 0 black, 1 dark gray, 2 gray, 3 light gray, 4 white; any other index
// is taken as 0.
void GetStdPattern(tb::Pattern* pat, int16_t index);

// The image pane table: panes 0 to 3 and, as entry 4, the whole image (top, left, bottom, right).
// Quad: the four quadrants (pane 0 lower right, 1 upper right, 2 upper left, 3 lower left; the centre
// row and column belong to no pane). Single: pane 0 is the whole image.
void SetQuadImagePanes(int16_t width, int16_t height);
void SetSingleImagePane(int16_t width, int16_t height);
void GetImageRect(tb::Rect* rect);
void GetImagePane(int16_t index, tb::Rect* rect);  // an index outside 0..4 gives the whole image

// Model-plane rectangles are (xMin, yMin, xMax, yMax). Gives the rectangle the aspect ratio of the
// model rectangle by growing its right or bottom side; a rectangle or model of no extent is left.
void GrowRectToAspect(const double model[4], tb::Rect* rect);
// Gives the rectangle the ratio rw:rh symmetrically: mode 0 changes nothing (0, margin untouched);
// mode 1 grows it (1: top and bottom moved, 2: left and right), any other mode shrinks it (3: left and
// right, 4: top and bottom). margin receives the distance each side moved.
int16_t FitRectToRatio(int16_t mode, int16_t* margin, double rw, double rh, tb::Rect* rect);

void Reset3DViewState();
