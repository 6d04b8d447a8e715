// The receivers of the exchange passes that run the plan drawers with their own draw target: the
// Pagemonde drawing writer (target 5) and the DXF/DWG export (target 4).
//
// The Pagemonde writer is not built yet: each of its calls is noted in the stand-in log
// (base/standin_calls.h) under its name, with the element type or the flag as its value. The DXF/DWG
// receivers are the drawers' names of the collector's operations (addons/dxf_collector.h).
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

// Pagemonde: the group of the element whose primitives follow (rec: its record copy); automatic groups
// inside it.
void PutPQBegGroup(ElemTypeCode type, const void* rec);
void PutPQBegAutoGroup();
void PutPQEndAutoGroup();

// Pagemonde primitives of the drafting elements (records as the element drawers hold them; marker
// records may be nil).
void PutPQLineRec(const Line* line);
void PutPQMarkerLine(const Line* line, const Arrow* markers);
void PutPQArc(const Arc* arc, const Arrow* markers);
void PutPQCircle(const Arc* circle);
// A polygon fill (desc: pens, fill and counts; coords from index 1, contour ends from 0) with its
// contour; also the filled marker shapes with the solid fill.
void PQPutPolyFill(const PolySubRec* desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs, int32_t flags);
void PutPQSpline(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count);
// A hotspot and a placed picture of the Pagemonde drawing.
void PutPQHotspot(const Hot* hot);
void PutPQPicture(const PictObj* pict);

// DXF/DWG entities: an arc (circles pass 0 and 2 pi; with filled a solid sector, or a solid disc when
// both angles are 0), a polyline and a filled triangle.
void DxfLine(int16_t pen, Coord beg, Coord end, int16_t lineType);
void DxfArc(Coord centre, double radius, double begAng, double endAng, bool filled, int16_t pen, int16_t lineType);
void DxfPutPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points);
void DxfSolid(const Coord corners[3], int16_t pen);
// A hotspot of the DXF/DWG export.
void DxfHotspot(int16_t pen, Coord pt);
// The export option that brackets the primitives of each fill, column and wall as one element.
uint8_t& DxfElemBracket();

// Clears the export option.
void ResetExchangeSinks();

// DXF/DWG fills: a new anonymous block for the fill's hatch, a polygon as a solid area, and contours
// with or without their arcs.
void DxfNewFillBlock();
void DxfSolidPoly(int16_t fillPen, int32_t nContours, const Coord* coords, const int32_t* ends);
void DxfPolyArcs(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                 int32_t nArcs, const PolyArc* arcs);
void DxfPoly(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends);
