// Model coordinates (doubles, metres) on drawing windows (16-bit QuickDraw pixels), and the small
// geometric routines of the drawing code.
//
// The screen mapping of the live drawing port maps a pixel (h, v) to x = h * scaleH + originX and
// y = originY - v * scaleV. Every conversion to 16-bit pixels rounds half away from zero and clamps
// to +-gPixLimit, so a value far outside the window lands on the limit and never wraps.
//
// Corner orders: BoxToCorners runs (xMin, yMin), (xMax, yMin), (xMax, yMax), (xMin, yMax);
// BoxToCornersCW runs (xMin, yMin), (xMin, yMax), (xMax, yMax), (xMax, yMin). Anchor codes 1 to 9
// name top-left, top-centre, top-right, middle-left, centre, middle-right, bottom-left,
// bottom-centre, bottom-right of an unrotated box.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// The four doubles of the live drawing port's mapping.
struct ScreenMappingRec {
  double scaleH;   // model units (metres) per pixel, horizontally
  double scaleV;   // and vertically
  double originX;  // model x at pixel column 0
  double originY;  // model y at pixel row 0 (the top edge)
};
ScreenMappingRec& ScreenMapping();
void ResetScreenMapping();  // one model unit per pixel, origin at (0, 0)
void SetScreenMapping(double scaleH, double scaleV, double originX, double originY);
void GetScreenMapping(double* scaleH, double* scaleV, double* originX, double* originY);
void PixToModelH(int16_t h, double* x);
void PixToModelV(int16_t v, double* y);
// The current window's model units per pixel along x.
double WinScaleX();
// The visible model box of the current window, as the window transform set it.
Box GetVisibleModelBox();


// Widens the box about its centre to the width/height ratio of the rectangle.
void FitBoxToRect(Box* box, const tb::Rect* rect);

double PixToX(int16_t h);
double PixToY(int16_t v);
int16_t XToPix(double x);
int16_t YToPix(double y);
int32_t XToPixL(double x);
int32_t YToPixL(double y);
double XToPixReal(double x);
double YToPixReal(double y);
tb::Point XYToPt(double x, double y);
tb::Point CoordToPt(Coord c);
Coord PtToCoord(tb::Point pt);
Coord PtToCoordL(const tb::Point* pt);
void BoxToPixRect(tb::Rect* rect, double xMin, double yMin, double xMax, double yMax);
void PixRectToBox(const tb::Rect* rect, Box* box);
void PixRectToCorners(const tb::Rect* rect, Coord corners[4]);
void CoordsToPts(const Coord coords[4], tb::Point pts[4]);
// True when both points fall on the same 32-bit pixel position.
bool SameScreenPt(const Coord* a, const Coord* b);

// A pixel coordinate clamped to +-gPixLimit.
int16_t ClampPix(int32_t x);
// Rectangles and points with every value clamped to +-gPixLimit.
void SetPixRect(tb::Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
int16_t SetPixPt(tb::Point* pt, int32_t h, int32_t v);  // returns the clamped v
void LocalToGlobalRect(tb::Rect* rect);

void BoxToCorners(Coord corners[4], const Box* box);
void BoxToCornersCW(Coord corners[4], const Box* box);
void CornersToBox(Box* box, const Coord corners[4]);  // the inverse of BoxToCorners
// BoxToCornersCW, each corner turned about the centre when |angle| >= 0.0001.
void RotateCorners(const Box* box, const Coord* centre, double angle, Coord corners[4]);
// Anchor point 1..9 of the box whose BoxToCornersCW corners (possibly rotated) are given; other codes
// leave *out unchanged.
void ShapeAnchorPoint(Coord* out, const Coord corners[4], int16_t anchor);
tb::Point RotatePixPt(tb::Point centre, tb::Point pt, double sinA, double cosA);



// Region code of a point: left 1, right 2, above 4, below 8.
int16_t RectOutCode(int16_t h, int16_t v, const tb::Rect* rect);
// Clips the pixel segment (h1, v1)-(h2, v2) to the rectangle; false when it lies outside.
bool ClipLineToRect(int16_t* h1, int16_t* v1, int16_t* h2, int16_t* v2, const tb::Rect* rect);

// The pen of the temporary line (set by the input code; drawn by DrawTempLine,
// plandraw/feedback_lines.h); 0 or less draws nothing.
void SetTempLinePen(int16_t pen);
int16_t GetTempLinePen();
