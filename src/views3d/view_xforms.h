// The view transforms of the 3D picture: the mapping of the view's projection plane (model units) to
// the pixels of the picture, kept on the current 3D environment entry's transform stack
// (M/store/env_record.h). An entry maps a plane point (x, y) to pixel h = x sx + ox, v = -(y sy + oy).
// The top entry is pane 0's mapping; with the four-pane layout the last three entries of the stack
// are panes 1 to 3. The drawing layer's screen mapping always follows the top entry, so code that
// draws in model units draws into the 3D picture.
#pragma once

#include <cstdint>

#include "M/store/env_record.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// ---- The stack ----

// reset: the top entry becomes the base entry and the depth 0. Otherwise a copy of the top entry is
// pushed; on a full stack entry 1 is dropped (the base entry and the top stay).
void PushXform(bool reset);
// One entry back (never below the base entry); the view state takes the new top.
void PopView();
// Back to the base entry: depth 0, every other entry a copy of it; the view state takes it.
void ResetViewStack();
// Entries above the base entry: the View menu's previous and first view need one.
bool Has3DViewHistory();
int16_t ViewStackDepth();
// The top entry (the identity when the entry has no stack).
ViewXform TopViewXform();
// The top entry replaced (a print page's mapping, and the entry put back after it); the drawing
// layer's screen mapping follows it.
void SetTopViewXform(const ViewXform& xform);
// The drawing layer's screen mapping from the top entry. A top entry of a zero or non-finite scale
// (a damaged stored transform) is first replaced by the mapping fitted to the model.
void SetMappingFromTopXform();

// ---- Fitting ----

// The image as one pane of the view state's image size.
void ResetImagePane();
// The plane box to show in a w x h image and the scale that fits it. mode 0: the model (the projected
// model rectangle before the model is processed, else the model limits; widened by the origin marks
// with widen), with a 4-pixel margin; mode 1: the perspective view frame; mode 2: the frame of a
// panorama. A box of no extent is widened to one unit about its centre.
void CalcFitBox(double w, double h, double* scale, Box* box, int16_t mode, bool widen);
// The mapping that puts the box's centre on the image's centre at that scale.
void CalcFitXform(double w, double h, const Box* box, double scale, double* sx, double* sy, double* ox, double* oy);
// Centres of the four quadrant panes of a w x h image (y upwards, so -v).
void SetPaneCentres(double w, double h, double xs[4], double ys[4]);
// Fits the top entry to the model or to the view frame; false when the fitted mapping is within
// the tolerance of the current one (mode 0) and nothing changed.
bool SetUpModelView(int16_t w, int16_t h, bool reset, bool frameFlag, bool widen);
// Pushes a mapping fitted to the model unless the current one is within the tolerance.
bool PushFitView(bool widen);
// Pushes the mapping of drawing scale 1:n about the image centre unless within the tolerance.
bool PushScaleView(double n);
// Pushes a copy moved by (dx, dy) pixels (v upwards).
void PanView3D(double dx, double dy);
// Pushes a copy zoomed into (or out of) a pixel rectangle given in upward units (h, -v).
void ZoomViewToRect(bool zoomIn, double x1, double y1, double x2, double y2);
// The three orthographic panes' entries from the model box, and the image split into four panes.
void SetUpThreeViews();
// The box CalcFitBox would show for the current image (mode 0, not widened).
void GetFitModelBox(Box* box);
// The width and depth of the model limits.
void GetModelSpan(double* dx, double* dy);
// The plane box of the image rectangle widened by 10 pixels on every side.
void GetImageModelBox(Box* box);
// The plane box of pane 0, shrunk by a tenth of a pixel on every side.
void GetPaneModelBox(Box* box);
// The mapping of pane 0 into a w x h target (pictures, prints, rendering): target X = x sx + ox,
// Y = y sy + oy, s the mean scale.
void FitPaneToSize(double w, double h, double* sx, double* sy, double* s, double* ox, double* oy);

// ---- Points and segments ----

// Pixel of a plane point by the top entry (pane 1..3: by that pane's entry), rounded half away from
// zero and clamped to -32767..32767 keeping its sign.
void ModelToPix(int16_t* h, int16_t* v, double x, double y);
void ModelToPanePix(int16_t pane, int16_t* h, int16_t* v, double x, double y);
// A segment to pixels, clipped to the image widened by 10 pixels; all four -32767 when nothing is left.
void ClipSegToImage(double x1, double y1, double x2, double y2, int16_t* hA, int16_t* vA, int16_t* hB,
                    int16_t* vB);
// The segment drawn through the drawing procedures' line slot.
void DrawSegToPix(double x1, double y1, double x2, double y2);
void DrawSegToPane(int16_t pane, double x1, double y1, double x2, double y2);
// Fills the pixel rectangle of two plane corners (each coordinate truncated) with a pattern.
void FillModelRect(const tb::Pattern* pat, double x1, double y1, double x2, double y2);

// ---- The window's zoom and pan ----

// A zoom rectangle in the 3D window's port pixels: the view zoomed into it (or out of it).
void Zoom3DView(bool zoomIn, const tb::Rect* rect);
// A drag of (dh, dv) port pixels: the view moved with it.
void Pan3DViewBy(double dh, double dv);
