// Lists of plan polygons with holes cut by straight lines: the part on the kept side of one line, the
// part inside an axis-parallel box (the 3D window's drawing clips its polygons with it) and the part
// inside the strip between two parallel lines (the hatching of cut faces).
//
// A polygon list holds, as everywhere in the geometry library, 1-based points whose contours repeat
// their first point, a contour-end list (entry 0 is 0, entry m the last point of contour m) and a
// polygon-end list (entry 0 is 0, entry k the last contour of polygon k; a polygon's first contour
// is its outline, the others are holes). Polygons may come in either orientation.
//
// A line is (a, b, c): a point is removed when a x + b y - c > 0.00001 and kept otherwise.
//
// The list is held by a move-only holder: a cut takes the caller's lists and gives back either the
// very same lists (nothing to cut, or a refused cut) or new ones, so that no caller is ever left
// holding lists that were released.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "geom/polygon_cut.h"

struct PolyList {
  std::vector<int32_t> polyEnds{0};
  std::vector<int32_t> contourEnds{0};
  std::vector<Coord> points{Coord{0.0, 0.0}};

  PolyList() = default;
  PolyList(PolyList&&) = default;
  PolyList& operator=(PolyList&&) = default;
  PolyList(const PolyList&) = delete;
  PolyList& operator=(const PolyList&) = delete;

  int32_t PolyCount() const { return static_cast<int32_t>(polyEnds.size()) - 1; }
  int32_t ContourCount() const { return static_cast<int32_t>(contourEnds.size()) - 1; }
  int32_t PointCount() const { return static_cast<int32_t>(points.size()) - 1; }
  // Appends one contour (its points, the first not repeated) to the last polygon, or as the outline
  // of a new polygon.
  void AddContour(const std::vector<Coord>& pts, bool newPolygon);
};

// Results of CutPolyByLineKeep.
constexpr int16_t kKeepAll = 1;      // everything kept: out holds the input's own lists
constexpr int16_t kKeepNothing = 2;  // nothing kept: out is empty
constexpr int16_t kKeepCut = 3;      // out holds new lists
// A refused cut answers kCutRefusedLimits (-2: more than 32766 contours or 16382 points, or lists
// that do not hold together) or -1111 (memory short, reported); out then holds the input's lists.

// Cuts every polygon of the list by the line and keeps the kept side. With a sink, the pieces of the
// line inside each polygon are sent to it (the caller's four values passed through).
int16_t CutPolyByLineKeep(const double* line, PolyList&& in, PolyList* out, const CutSegSink* sink = nullptr);

// What a cut gives when nothing is kept, and when everything is.
void KeepNothing2D(PolyList* out);
void KeepAll2D(PolyList&& in, PolyList* out);

// Clips to the box x1 <= x <= x2, y1 <= y <= y2 (box as xMin, yMin, xMax, yMax). True when nothing
// is left (out empty); false otherwise, out holding the input's lists when the box holds them whole.
// A refused cut ends the clipping with what was left after the cuts before it.
bool ClipPolyToBox(const Box& box, PolyList&& in, PolyList* out);

// Clips to the strip a x + b y <= c1 and -(a x + b y) <= c2. The sink, when given, receives the pieces
// of both lines inside the polygons, with v4 set to 1 for the first line and 2 for the second.
bool ClipPolyToStrip(PolyList&& in, double a, double b, double c1, double c2, PolyList* out,
                     const CutSegSink* sink = nullptr);
