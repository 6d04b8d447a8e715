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

// Sets the mapping of a window: 3D windows from the 3D view transform, picture windows one pixel per
// unit with y running up from the bottom edge, other windows so that the zoom box (or, with none,
// the last box of the window's zoom history) fills the pixel rectangle. Also sets PixPerMM.
void SetWindowTransform(const tb::Rect* rect, const Box* zoomBox, tb::GrafPtr window);
// Pixels per millimetre of paper at the current scale.
double GetPixPerMM();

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

// The drawn box of the view state: nothing happens while drawing is captured into a picture or
// printed; the first addition after a reset copies, later ones widen.
void AddToDrawnBox(const Box* box);
// AddToDrawnBox for many boxes in a row, while nothing else changes the drawn box, the window whose box
// it is, or the capture and print state: those are read once.
class DrawnBoxWidener {
 public:
  DrawnBoxWidener();
  void Add(const Box& box) {
    if (frozen_) return;
    if (*valid_ == 0) {
      *box_ = box;
      *valid_ = 1;
      return;
    }
    Box& d = *box_;
    if (box.xMin < d.xMin) d.xMin = box.xMin;
    if (box.yMin < d.yMin) d.yMin = box.yMin;
    if (box.xMax > d.xMax) d.xMax = box.xMax;
    if (box.yMax > d.yMax) d.yMax = box.yMax;
  }

 private:
  bool frozen_;
  Box* box_;
  uint8_t* valid_;
};
void ResetDrawnBox();  // the drawn box holds nothing
void ExtendDrawnBox(const Box* box);
void AddPtToDrawnBox(const Coord* pt);
void AddPtsToDrawnBox(int32_t n, const Coord* pts);

// Grid snapping; the point is then clamped into the view box unless an input of kind 1 to 5 runs.
void SnapToGrid(Coord* pt);
void SnapToPatternGrid(Coord* pt);

// Region code of a point: left 1, right 2, above 4, below 8.
int16_t RectOutCode(int16_t h, int16_t v, const tb::Rect* rect);
// Clips the pixel segment (h1, v1)-(h2, v2) to the rectangle; false when it lies outside.
bool ClipLineToRect(int16_t* h1, int16_t* v1, int16_t* h2, int16_t* v2, const tb::Rect* rect);

// A 1 x 1 gray XOR frame in black on white; the port's colours and pen are kept.
void FrameRectBW(const tb::Rect* rect);
// The pen of the temporary line (set by the input code); 0 or less draws nothing.
void SetTempLinePen(int16_t pen);
int16_t GetTempLinePen();
// Draws the temporary line in its pen's colour, or erases it (white pattern; the pen becomes 0).
void DrawTempLine(bool erase, const Coord* a, const Coord* b);
