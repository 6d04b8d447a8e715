// Polygon services shared by the element drawers: clipping a polygon to a rectangle, the hatch line
// families of vector fills with their dash patterns, a polygon as a QuickDraw region (filled solid),
// a filled polygon handed to the plotter, and the frame polygon of a text.
//
// Fill polygons are 1-based Coord arrays whose contours repeat their first point, with a contour-end
// array whose entry 0 is 0 and entry k the last point of contour k (FillPolygon). Fill attributes
// (kind 3) are read from their bytes by ReadHatchFill, which checks every family and every dash part
// against the record's length and refuses non-finite numbers: a fill it refuses is drawn without
// hatch.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// A polygon of a fill: coords[1 .. nPoints], ends[0 .. nContours] (ends[0] = 0).
struct FillPolygon {
  const Coord* coords;
  const int32_t* ends;
  int32_t nPoints;
  int32_t nContours;
};
// Whether the contour ends are usable: ends[0] 0, rising, the last not above nPoints.
bool IsFillPolygonSound(const FillPolygon& poly);

// Clipping. coords holds points 0 .. *lastInd (16 bytes each), closing from the last back to point 0.
// Clipped in place against the right, left, top and bottom edges of the box in this order; points on
// an edge stay. *lastInd becomes the number of points left minus one; a polygon without a point
// strictly inside one of the edges becomes empty (last index 0). A handle that cannot be resized, or
// holds fewer points than *lastInd says, is left as it was.
void ClipPolyToRect(int32_t* lastInd, tb::Handle coords, const Box* box);
// The pass of one edge on a point list (edge 0 right x <= v, 1 left x >= v, 2 top y <= v, 3 bottom
// y >= v). An empty result means the polygon vanished.
void ClipPolyEdge(std::vector<Coord>& pts, int16_t edge, double value);

// One family of hatch lines of a fill attribute, read out of the record.
struct HatchFamily {
  double freq;                 // line spacing in units of the fill's spacing
  double dir;                  // direction added to the fill's angle (radians)
  double offX;                 // offset of the family's lines, in units of the fill's spacing
  double offY;
  std::vector<double> parts;   // dash parts in units of the fill's spacing; odd ones (1st, 3rd...) drawn
};
struct HatchFill {
  uint16_t flags;              // bit 0: spacings are model lengths
  double spacing;              // hSpac
  double angle;                // hAngle
  std::vector<HatchFamily> families;
};
// Reads a fill record of size bytes (the smaller of its length field and size counts). False, with
// out->families empty, when the record is shorter than a fill, hLineNumb is negative or its
// families or their parts reach past the record, or a number of the hatch is not finite.
bool ReadHatchFill(const void* rec, int32_t size, HatchFill* out);

// Where hatch segments go.
struct HatchOutput {
  int16_t pen = 1;                  // the pen of the lines
  int16_t lineType = 1;             // the line type of the lines (1 solid)
  int16_t pixWidth = 1;             // the pen's width in pixels
  bool collect = false;             // append model segments to segList instead of drawing
  tb::Handle* segList = nullptr;    // model segments (AddSegToList), collect mode
  int32_t* segCount = nullptr;
  tb::Handle* pixSegs = nullptr;    // pixel ends of drawn segments (Point pairs), may be nil
  int32_t* pixCount = nullptr;
  bool poll = false;                // poll the user break after each piece
  double lengthSum = 0.0;           // the inside lengths of every scan line, summed
  bool interrupted = false;         // a break stopped the drawing
};

// Appends a model segment (32 bytes) to a handle holding *count of them, growing it by 100 entries
// whenever fewer than 10 are free. The memory error of a failed resize (the count unchanged).
tb::OSErr AddSegToList(tb::Handle* list, int32_t* count, Coord a, Coord b);

// The scan line of one hatch line at height y of the hatch frame. framePts holds the polygon's points
// already turned into the frame (same indexing as poly). Counts the crossings (a vertex where the
// contour passes through the line once, one where it turns back not at all), adds the inside lengths
// to out->lengthSum and, with a family, draws the inside pieces with its dash pattern: frame point
// (x, y) is origin + (x cos - y sin, x sin + y cos) in the plan. unit is the length of one unit of the
// fill's spacing. Returns the number of crossings.
int32_t DrwHatchScanLine(const FillPolygon& framePoly, double y, const HatchFamily* family, double unit,
                         Coord origin, double cosT, double sinT, HatchOutput* out);

// One hatch line family: theta = fill angle + family direction + extraAngle about origin (nil: (0, 0));
// line spacing m = spacing x (1 with the model flag, else the plan's scale denominator) x scale x
// family frequency. A spacing not above 1e-9 draws nothing. On the screen a spacing below 1.5
// pixels fills the polygon solid with the pen instead. False when a user break stopped it.
bool DrwHatchFamily(const FillPolygon& poly, const HatchFill& fill, const HatchFamily& family,
                    const Coord* origin, double extraAngle, double scale, HatchOutput* out);

// Regions.
// The region of the polygon (odd-even: holes are cut out), each contour framed clipped to the visible
// box. An empty contour or a memory failure beeps once and ends the region there. Nil without memory
// for the region.
tb::RgnHandle PolyToRgn(const FillPolygon& poly);
// The same region made in rgn, which held any region before (a caller that fills one polygon after
// another keeps one handle for them instead of making and disposing one per polygon).
void PolyToRgnIn(const FillPolygon& poly, tb::RgnHandle rgn);
// The same with the pixels of the polygon's points given (pix[i] is CurPixMapper().Pt(coords[i]) for
// i in 1 .. nPoints, or null): a caller that turns the points into pixels for other uses too does so
// once.
void PolyToRgnIn(const FillPolygon& poly, tb::RgnHandle rgn, const tb::Point* pix);
// The region filled in the colour of the pen, then disposed.
void FillPolySolid(const FillPolygon& poly, int16_t pen);

// The polygon as a filled plotter polygon of style 100 with the plot pen data of pen 124; false (and
// the operation aborted) when the plotter failed.
bool PlotFilledPoly(int32_t nContours, const Coord* coords, const int32_t* ends);

// The frame of a text drawn at the pixel origin turned by the angle of (cosA, sinA): a parallelogram of
// the text's advance at the current text size and the port's font size, every offset rounded half
// away from zero. A new polygon (the caller kills it); nil without memory.
tb::PolyHandle TextFramePoly(const char* text, int16_t length, tb::Point origin, double cosA, double sinA);
