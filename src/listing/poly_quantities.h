// The quantities of a polygon element with a thickness for the listings: a slab, a fill or a new roof
// (its perimeter, area, volume, the area and perimeter of its holes, its number of edges). For a
// sloped roof the area is the sloped surface and the perimeter is measured along the roof plane,
// with the edge trims of the roof entering the volume.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// roof: only for new roofs (a slope below 0.0001 degrees measures like a slab). layoutEntry: the
// column entry whose decimals round a scan-line area. Every output may be nil. A POLY block whose
// contour ends do not lie within its points gives zeros; an arc whose begin names no point of the
// polygon is taken as a straight edge.
void CalcPolyQty(const PolySubRec* poly, const NewRoof* roof, double thickness, int16_t layoutEntry, double* perimeter,
                 double* area, double* volume, double* holesArea, int32_t* edges, double* holesPerimeter);
// The perimeter of the contours (points 1-based, contour ends checked by the caller), the edges
// counted; with a sloped roof measured along the roof plane, with the trim volume of its edges.
double CalcPolyPerim(const Coord* points, const int32_t* ends, const PolyArc* arcs, int32_t contourCount,
                     int32_t arcCount, const NewRoof* roof, double* trimVolume, int32_t* edges, double* holesPerimeter);
// The area the contours cover, by horizontal scan lines over the points turned by 2 degrees, rounded
// to the layout entry's decimals (at most 3).
double CalcPolyAreaScan(const Coord* points, const int32_t* ends, int32_t contourCount, int16_t layoutEntry);
