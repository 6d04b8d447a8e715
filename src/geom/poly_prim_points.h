// Stored polygons flattened into the point lists that prism, slab and roof primitives take: arcs
// become the points of the polygon that stands in for them, and every contour ends with a repeat of
// its first point marked -1.
//
// Status of an entry: 15 an ordinary point; 79 (bit 0x40 on) a point inside an arc or at a soft
// joint, where the outline turns by less than about 11.5 degrees; an inserted joint point carries
// its neighbour's status less bit 1 (13 from 15); -1 the closing point of a contour. Soft joints and
// inserted points appear only in polygons that hold an arc.
//
// The point map (optional) gives, per stored point (1-based), the index of the first entry made for
// it; for a contour's last point, the index of its closing entry.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

struct PrimPoints {
  std::vector<double> x, y;
  std::vector<int16_t> status;
  std::vector<int32_t> map;  // point count + 1 entries, entry 0 unused; empty when not asked for
  int32_t Count() const { return static_cast<int32_t>(x.size()); }
};

constexpr int16_t kPrimPtPlain = 15;
constexpr int16_t kPrimPtSoft = 0x40;
constexpr int16_t kPrimPtClose = -1;

// Results.
constexpr int16_t kPolyPointsOk = 0;
constexpr int16_t kPolyPointsNoMem = -1111;
constexpr int16_t kPolyPointsBad = -1;  // the stored polygon's counts, contour ends or arcs do not fit

// The arc resolution for a radius: the segments of a full circle whose chords stay within 0.02 of
// the arc, at least 36 and at most 360.
int32_t ArcResolForRadius(double radius);

// Flattens a polygon given by its arrays: coords[0..nPoints] (entry 0 unused), ends[0..nContours]
// (contour c runs from ends[c - 1] + 1 to ends[c], its last point repeating its first), arcs[0..nArcs).
// Every contour end and arc begin is checked against the point count first. kPolyPointsOk, or one of
// the failures with out emptied.
int16_t FlattenPolyPoints(const Coord* coords, int32_t nPoints, const int32_t* ends, int32_t nContours,
                          const PolyArc* arcs, int32_t nArcs, bool withMap, PrimPoints* out);
