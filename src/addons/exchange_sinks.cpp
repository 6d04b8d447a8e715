/*
 * Passes the drawers' primitives straight to the DXF collector, changing the argument order where
 * the two differ; nothing is buffered or checked here. The one piece of state is the option byte,
 * which DxfElemBracket hands out by reference, so a caller sets it by assignment, and which
 * ResetExchangeSinks puts back to 0.
 */
#include "addons/exchange_sinks.h"


#include "addons/dxf_collector.h"

namespace {
uint8_t gDxfElemBracket = 0;
}

// The drawers' DXF/DWG names forward to the collector.
void DxfLine(int16_t pen, Coord beg, Coord end, int16_t lineType) { PutDXFLine(pen, lineType, beg, end); }
void DxfArc(Coord centre, double radius, double begAng, double endAng, bool filled, int16_t pen, int16_t lineType) {
  PutDXFArc(pen, lineType, centre, radius, begAng, endAng, filled);
}
void DxfPutPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points) {
  PutDXFPolyline(pen, lineType, count, points, nullptr);
}
// The collector takes a corner count, so a triangle must say 3; the array holds no more.
void DxfSolid(const Coord corners[3], int16_t pen) { PutDXFSolid(pen, corners, 3); }
void DxfHotspot(int16_t pen, Coord pt) { PutDXFPoint(pen, pt); }
uint8_t& DxfElemBracket() { return gDxfElemBracket; }
void ResetExchangeSinks() { gDxfElemBracket = 0; }
void DxfNewFillBlock() { BeginAnonBlock(); }
void DxfSolidPoly(int16_t fillPen, int32_t nContours, const Coord* coords, const int32_t* ends) {
  PutDXFSolidPoly(fillPen, nContours, coords, ends);
}
void DxfPolyArcs(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                 int32_t nArcs, const PolyArc* arcs) {
  PutDXFPolyArcs(pen, lineType, nContours, coords, ends, nArcs, arcs);
}
void DxfPoly(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends) {
  PutDXFContours(pen, lineType, nContours, coords, ends);
}
