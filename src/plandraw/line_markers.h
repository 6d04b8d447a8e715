// Line-end markers: circles, ticks, slashes and arrowheads at the ends of lines, arcs, splines and
// dimension lines. This module works out where a marker sits and which way it points, how far the
// element is cut back so that it stops at a closed marker's base, and draws the marker on every
// target (the screen with its display-list record, the DXF/DWG collector, the layout writer and the
// plotter).
//
// Marker types 20 to 41, each with a shortening S = M x factor (M the marker size as a model length):
//   20 open circle, 21 circle with a cross, 22 filled circle (factor 0.5);
//   23, 27, 31, 35 slashes at 15, 30, 45, 60 degrees (1.866025, 0.866025, 0.5, 0.288675);
//   24, 28, 32, 36 open, 25, 29, 33, 37 closed and 26, 30, 34, 38 filled arrowheads of 30, 60, 90 and
//   120 degrees (the same factors); 39 a perpendicular tick (0); 40 a circle with a cross and two
//   filled quarters (0.5); 41 the lines of a 90-degree head (0.5).
// Only 20, 22, 25, 26, 29, 30, 33, 34, 37, 38 and 41 cut the element back.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

// One end of a marker record: pen (a marker is drawn only when it is above 0), type and size in
// paper millimetres.
struct MarkerDesc {
  uint8_t pen;
  uint8_t type;
  double size;
};

// Where one marker sits, filled here and read by the element drawers.
struct MarkerGeom {
  Coord dir;       // unit vector from the tip into the element
  double shorten;  // S: how far the element is cut back at this end
  double length;   // M: the marker size as a model length
  Coord base;      // the element's new end (the tip when nothing is cut)
};

// The descriptor of the begin (end 1) or end (end 2) marker of a marker record.
MarkerDesc ArrowEndDesc(const Arrow& arrow, int16_t end);
// True when the record puts a drawable marker on that end: the end is named by the record's ends
// value (1 begin, 2 end, 3 both) and the marker's pen is above 0.
bool HasEndMarker(const Arrow& arrow, int16_t end);

// The shortening factor of a type (0 for 39 and for unknown types).
double MarkerFactor(uint8_t type);
// True for the types that cut the element back.
bool MarkerCutsBack(uint8_t type);

// M = size x the model length of a paper millimetre, S = M x the type's factor. Unknown types leave
// the geometry as it was.
void MarkerLength(const MarkerDesc& desc, MarkerGeom* geom);
// The base: tip + S x dir for the types cut back, else the tip.
void MarkerBase(const MarkerDesc& desc, MarkerGeom* geom, Coord tip);

// The two markers of a straight line from begin to end. False (nothing set) for a line shorter than
// 0.0001. When the two shortenings do not fit on the line, both markers point outward and their
// bases return to the tips, so the line keeps its full length.
bool LineMarkers(const Arrow& arrow, MarkerGeom* begGeom, Coord begin, Coord end, MarkerGeom* endGeom);
// The same for an arc running counter-clockwise from its begin to its end point about its centre.
// False for a radius below 0.0001.
bool ArcMarkers(const Arrow& arrow, const Arc& arc, MarkerGeom* begGeom, MarkerGeom* endGeom);
// The same for an open spline of count points over the parameter range [*t0, *t1]; the range is
// trimmed to the bases of the markers that cut back. When the trimmed range would be empty both
// markers point outward and the range is kept whole.
void SplineMarkers(const Arrow& arrow, MarkerGeom* begGeom, MarkerGeom* endGeom, Coord** points,
                   SplineDir** dirs, double* t0, double* t1);

// Draws one marker whose tip is tip with the marker pen; layer goes into the line and circle records
// drawn. While recording with an element index other than 0 a 48-byte display-list record of the
// marker opcode holds the drawn lines in pixels (removed instead while removing). The callers pass
// the circle and marker opcodes 37/41 (begin) and 38/42 (end) for straight lines, 39/43 and 40/44
// for arcs, splines and angle dimensions.
void DrwMarker(const MarkerDesc& desc, const MarkerGeom& geom, int16_t layer, Coord tip, int32_t index,
               uint8_t circOpcode, uint8_t markOpcode);

// The filled parts of the markers on the current target (screen, DXF/DWG, layout writer, plotter).
void FillMarkerTriangle(Coord tip, Coord corner1, Coord corner2, uint8_t pen, int16_t penWidth);
void FillMarkerDisc(uint8_t pen, const MarkerDesc& desc, Coord centre, double radius);
// The quarter disc between the directions angle - pi/2 and angle (radians, counter-clockwise).
void FillMarkerQuarter(uint8_t pen, const MarkerDesc& desc, Coord centre, double radius, double angle);

// A model point in plotter units: (x - xMin) x 1000, (y - yMin) x 1000 of the current zoom rectangle.
Coord ModelToPlotUnits(Coord pt);
