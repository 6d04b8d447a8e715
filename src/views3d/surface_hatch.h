// Extra line output of the 3D drawing in model-plane coordinates: one 3D segment projected and
// clipped (DrawSeg3D), the vector hatch of a material laid over a model polygon through the body's
// texture mapping (HatchPolygon3D), the marks of the global and user origins (DrawOriginMarks,
// AddOriginMarksExtent) and the frames of texture mappings (DrawTexFrame).
//
// How the drawing pass calls it: it fills a Line3DOut whose proc sets the pass's output line record
// to the pen it is given (0: keeps the pen the pass set) and hands the line to its own line callback
// (the window's line drawer, or a target's lineProc); the offsets are already added. The polygon
// output pass calls HatchPolygon3D for each polygon it hatches, with the polygon's points turned back
// into model coordinates; the body drawers call DrawTexFrame for the texture-frame method; the window
// update calls DrawOriginMarks after drawing, with the window's port current and the screen mapping
// set; the fitting of the view widens its box with AddOriginMarksExtent.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// A line sink of the 3D drawing: pen 0 keeps the current pen; a negative result stops the caller.
struct Line3DOut {
  int16_t (*proc)(void* ctx, int16_t pen, double x1, double y1, double x2, double y2);
  void* ctx;
};

// Projects p1-p2 through the current view projection and hands it to out in pen: nothing (0) when
// neither end is visible; a segment with one end behind the eye is cut at the near limit first; with
// a clip box (model plane) the projected line is clipped to it and dropped when nothing is left. The
// offsets are added. The result of out's proc, or 0.
int16_t DrawSeg3D(const Box* clipBox, const Line3DOut& out, int16_t pen, const Coord3D& p1, const Coord3D& p2,
                  double offsetX, double offsetY);

// The vector pattern of the material of polygon pgon (0-based within the body's polygons, primary
// arrays) laid over the polygon through the body's texture mapping, in the material's fill pen (the
// body's pen when it has none). points (model coordinates) are 1-based, point 0 unused; ends[0] is 0
// and ends[k] the last point of contour k; contours repeat their first point. Pattern lengths are
// taken as lengths on the surface. Returns the first negative result of out, else 0.
int16_t HatchPolygon3D(int32_t body, int32_t pgon, int32_t nContours, const int32_t* ends, int32_t nPoints,
                       const Coord3D* points, const Box* clipBox, double offsetX, double offsetY, const Line3DOut& out);

// The step of the origin marks' ticks for a model whose plan extent has this diagonal: 0.1 below 1.5,
// 1 below 15, else 10.
double OriginTickStep(double diagonal);
// The origin marks for the model limits' plan diagonal through out: one mark for both origins when the
// model transformation is the identity, else the global and the user origin's marks. Each mark is
// three axis lines of two steps with a tick at every step, the axes in the pens nearest to dark blue,
// dark red and dark green. Each mark's pixel label position goes to labelProc (may be nil) with its
// text ("G", "L" or "G,L").
int16_t DrawOriginMarksTo(const Line3DOut& out, void (*labelProc)(void* ctx, double x, double y, const char* text),
                          void* labelCtx);
// DrawOriginMarksTo into the current port through the drawing layer's screen mapping, with the labels.
void DrawOriginMarks();
// Widens a model-plane box by the projected axis ends of the origin marks (the step from the box's
// diagonal), plus and minus one step.
void AddOriginMarksExtent(Box* box);

// The texture mapping frame of body (primary arrays; first and last its vertex range) through out in
// the current pen: the box of the body's vertices when the body has no mapping of its own or automatic
// axes, else the frame spanned by its mapping's axes (cylinders and spheres: the box about the axis).
// Deleted, hidden and placeholder bodies draw nothing. The first negative result of out, else 0.
int16_t DrawTexFrame(int32_t body, int32_t first, int32_t last, const Box* clipBox, double offsetX, double offsetY,
                     const Line3DOut& out);
// The 12 edges of the axis-parallel box between two corners, each once.
int16_t DrawBoxEdges(const Coord3D& lo, const Coord3D& hi, const Box* clipBox, double offsetX, double offsetY,
                     const Line3DOut& out);
// The 12 edges of the parallelepiped with this origin and edge vectors, each once.
int16_t DrawFrameEdges(const Coord3D& origin, const Coord3D& a, const Coord3D& b, const Coord3D& c, const Box* clipBox,
                       double offsetX, double offsetY, const Line3DOut& out);
