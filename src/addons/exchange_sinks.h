// The receivers of the DXF/DWG export (target 4), which runs the plan drawers with its own draw
// target: the drawers' names of the collector's operations (addons/dxf_collector.h). The Pagemonde
// writer's receivers (target 5) are in addons/pq_capture.h.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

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
