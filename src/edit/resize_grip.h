// The grip of a resize: which selected element and which of its points the reference point grabbed,
// in a fixed order of priority (ends of straight elements, ends of curved ones, points on curved
// bodies, library-part hotspots, picture and text-box corners), and the input of where that point goes.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// What the search found. gripClass 0: nothing; 1 a straight end; 2 a curved end (or a circle's
// quadrant point); 3 a point on a curved body; 4 a hotspot, a picture or a text-box corner; 5 a section line's
// point.
struct ResizeGrip {
  int16_t gripClass = 0;
  ElemTypeCode type = 0;
  int32_t index = 0;
  // 1 begin, 2 end (walls, lines, arcs); 1..4 circle points at 0, 90, 180, 270 degrees; the hotspot
  // index; 0..3 a picture or text-box corner; a section line's first point 0, last point 10, depth line -3, the
  // midpoint of segment k 11 + k.
  int16_t point = 0;
  int16_t xOpp = -1, yOpp = -1;  // hotspot opposites
  Coord fixed{};                 // where the input starts from
  Coord centre{};                // curved grips
  double radius = 0.0;
  uint8_t clockwise = 0;
  bool oneAxis = false;          // the input keeps to one direction (axis, a unit vector)
  Coord axis{};
};

// The grip search over the editable, ungrouped items of the selection list for the clicked point
// (pt3D: a 3D window's clicked point, whose x and y are used).
ResizeGrip FindResizeGrip(Coord clicked, const Coord3D* pt3D);

// Finds the grip and runs its point input: true with *out the point given; a click that meets no
// grip beeps and gives false. Sets the edit transformation's clockwise flag for curved grips.
bool InputResizeGrip(Coord* out, const Coord3D* pt3D, Coord clicked, Coord3D* out3D);

// A guide line from the clicked point to each corner of the 4-point input polygon other than the
// clicked and the fixed point (nothing when the polygon does not have exactly 4 points).
void AddBoxGuides(Coord clicked, Coord fixed, const Coord3D* clicked3D, const Coord3D* fixed3D);

// The point's distance from the circle's centre equals its radius within 0.0001.
bool IsOnCircle(Coord pt, const Circ* circ);
