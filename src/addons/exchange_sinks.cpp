#include "addons/exchange_sinks.h"

#include <cstring>

#include "base/standin_calls.h"

void PutPQBegGroup(ElemTypeCode type, const void* rec) {
  ElemHead head{};
  if (rec != nullptr) std::memcpy(&head, rec, sizeof head);
  if (head.state < 0) return;  // a deleted element opens no group
  RecordStandInCall("PutPQBegGroup", type);
}

void PutPQBegAutoGroup() { RecordStandInCall("PutPQBegAutoGroup"); }
void PutPQEndAutoGroup() { RecordStandInCall("PutPQEndAutoGroup"); }
void BegExpElem(bool flag, bool insertFillBlocks) { RecordStandInCall("BegExpElem", (flag ? 1 : 0) | (insertFillBlocks ? 2 : 0)); }
void EndExpElem() { RecordStandInCall("EndExpElem"); }

namespace {
uint8_t gDxfElemBracket = 0;
}

void PutPQLineRec(const Line*) { RecordStandInCall("PutPQLineRec"); }
void PutPQMarkerLine(const Line*, const Arrow* markers) { RecordStandInCall("PutPQMarkerLine", markers != nullptr); }
void PutPQArc(const Arc*, const Arrow* markers) { RecordStandInCall("PutPQArc", markers != nullptr); }
void PutPQCircle(const Arc*) { RecordStandInCall("PutPQCircle"); }
void PutPQSpline(const Spline*, const Coord*, const SplineDir*, int32_t count) { RecordStandInCall("PutPQSpline", count); }
void PQPutPolyFill(const PolySubRec* desc, const Coord*, const int32_t*, const PolyArc*, int32_t) {
  RecordStandInCall("PQPutPolyFill", desc != nullptr ? desc->pointCount : 0);
}
void DxfLine(int16_t, Coord, Coord, int16_t lineType) { RecordStandInCall("DxfLine", lineType); }
void DxfArc(Coord, double, double, double, bool filled, int16_t, int16_t) { RecordStandInCall("DxfArc", filled); }
void DxfPutPolyline(int16_t, int16_t, int32_t count, const Coord*) { RecordStandInCall("DxfPutPolyline", count); }
void DxfSolid(const Coord*, int16_t pen) { RecordStandInCall("DxfSolid", pen); }
void DxfHotspot(int16_t pen, Coord) { RecordStandInCall("DxfHotspot", pen); }
void PutPQHotspot(const Hot*) { RecordStandInCall("PutPQHotspot"); }
void PutPQPicture(const PictObj*) { RecordStandInCall("PutPQPicture"); }
uint8_t& DxfElemBracket() { return gDxfElemBracket; }
void ResetExchangeSinks() { gDxfElemBracket = 0; }
void DxfNewFillBlock() { RecordStandInCall("DxfNewFillBlock"); }
void DxfSolidPoly(int16_t fillPen, int32_t, const Coord*, const int32_t*) { RecordStandInCall("DxfSolidPoly", fillPen); }
void DxfPolyArcs(int16_t pen, int16_t, int32_t, const Coord*, const int32_t*, int32_t, const PolyArc*) {
  RecordStandInCall("DxfPolyArcs", pen);
}
void DxfPoly(int16_t pen, int16_t, int32_t, const Coord*, const int32_t*) { RecordStandInCall("DxfPoly", pen); }
