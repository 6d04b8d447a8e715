/*
 * Puts wrappers in front of the entries of the export's sink table. The constructor saves the
 * installed table in gProgram and installs a copy with the wrappers; each wrapper logs its call,
 * then passes the same arguments to the saved entry, so the export still happens. The destructor
 * puts the saved table back. The saved table and the texts are shared by the whole process, so one
 * recorder must be gone before the next is made.
 */
#include "support/dxf_sink_recorder.h"

#include "base/standin_calls.h"

namespace {

DxfSinks gProgram{};
std::vector<ExportedText> gRecordedTexts;

void RecBeg(bool flag, bool insert) {
  // Both flags go into one logged number, flag as 1 and insert as 2, so true and true log 3.
  RecordStandInCall("BegExpElem", (flag ? 1 : 0) | (insert ? 2 : 0));
  gProgram.begExpElem(flag, insert);
}
void RecEnd() {
  RecordStandInCall("EndExpElem");
  gProgram.endExpElem();
}
void RecLine(int16_t pen, Coord beg, Coord end, int16_t lineType) {
  RecordStandInCall("DxfLine", lineType);
  gProgram.dxfLine(pen, beg, end, lineType);
}
void RecArc(Coord c, double r, double b, double e, bool filled, int16_t pen, int16_t lineType) {
  RecordStandInCall("DxfArc", filled);
  gProgram.dxfArc(c, r, b, e, filled, pen, lineType);
}
void RecPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points) {
  RecordStandInCall("DxfPutPolyline", count);
  gProgram.dxfPutPolyline(pen, lineType, count, points);
}
void RecSolid(const Coord corners[3], int16_t pen) {
  RecordStandInCall("DxfSolid", pen);
  gProgram.dxfSolid(corners, pen);
}
void RecHotspot(int16_t pen, Coord pt) {
  RecordStandInCall("DxfHotspot", pen);
  gProgram.dxfHotspot(pen, pt);
}
void RecFillBlock() {
  RecordStandInCall("DxfNewFillBlock");
  gProgram.dxfNewFillBlock();
}
void RecSolidPoly(int16_t fillPen, int32_t n, const Coord* coords, const int32_t* ends) {
  RecordStandInCall("DxfSolidPoly", fillPen);
  gProgram.dxfSolidPoly(fillPen, n, coords, ends);
}
void RecPolyArcs(int16_t pen, int16_t lineType, int32_t n, const Coord* coords, const int32_t* ends, int32_t nArcs,
                 const PolyArc* arcs) {
  RecordStandInCall("DxfPolyArcs", pen);
  gProgram.dxfPolyArcs(pen, lineType, n, coords, ends, nArcs, arcs);
}
void RecPoly(int16_t pen, int16_t lineType, int32_t n, const Coord* coords, const int32_t* ends) {
  RecordStandInCall("DxfPoly", pen);
  gProgram.dxfPoly(pen, lineType, n, coords, ends);
}
void RecText(const char* text, int16_t pen, Coord origin, int16_t font, double size, double width, double angle,
             uint8_t face, int16_t anchor, int16_t alignment) {
  RecordStandInCall("DxfPutText", pen);
  // A null text is kept as an empty string, because a std::string cannot be built from null; the
  // program's entry still gets the pointer as it came.
  gRecordedTexts.push_back({"DxfPutText", text != nullptr ? text : "", origin, size, angle, alignment});
  gProgram.dxfPutText(text, pen, origin, font, size, width, angle, face, anchor, alignment);
}

void RecLabel(int32_t index) {
  RecordStandInCall("DxfPutLabel", index);
  gProgram.dxfPutLabel(index);
}
void RecWinDim(int32_t index) {
  RecordStandInCall("DxfPutWinDim", index);
  gProgram.dxfPutWinDim(index);
}

}  // namespace

DxfSinkRecorder::DxfSinkRecorder() {
  // Saved before anything is replaced, since the wrappers call through gProgram.
  gProgram = GetDxfSinks();
  gRecordedTexts.clear();
  // Starting from a copy keeps any entry without a wrapper as the program set it.
  DxfSinks rec = gProgram;
  rec.begExpElem = RecBeg;
  rec.endExpElem = RecEnd;
  rec.dxfLine = RecLine;
  rec.dxfArc = RecArc;
  rec.dxfPutPolyline = RecPolyline;
  rec.dxfSolid = RecSolid;
  rec.dxfHotspot = RecHotspot;
  rec.dxfNewFillBlock = RecFillBlock;
  rec.dxfSolidPoly = RecSolidPoly;
  rec.dxfPolyArcs = RecPolyArcs;
  rec.dxfPoly = RecPoly;
  rec.dxfPutText = RecText;
  rec.dxfPutLabel = RecLabel;
  rec.dxfPutWinDim = RecWinDim;
  SetDxfSinks(rec);
}

DxfSinkRecorder::~DxfSinkRecorder() {
  SetDxfSinks(gProgram);
  gRecordedTexts.clear();
}

// This refers to the shared list, which is emptied when the recorder goes or a new one is made, so
// texts needed later must be copied.
const std::vector<ExportedText>& DxfSinkRecorder::Texts() { return gRecordedTexts; }
