#include "support/pq_sink_recorder.h"

#include <cstring>

#include "base/standin_calls.h"

namespace {

// Has to be filled before the recording entries are installed, since they call through it without
// a check.
PagemondeSinks gPQProgram{};
std::vector<ExportedText> gPQTexts;

void RecBegGroup(ElemTypeCode type, const void* rec) {
  RecordStandInCall("PutPQBegGroup", type);
  gPQProgram.putPQBegGroup(type, rec);
}
void RecBegAuto() {
  RecordStandInCall("PutPQBegAutoGroup");
  gPQProgram.putPQBegAutoGroup();
}
void RecEndAuto() {
  RecordStandInCall("PutPQEndAutoGroup");
  gPQProgram.putPQEndAutoGroup();
}
void RecLine(const Line* line) {
  RecordStandInCall("PutPQLineRec");
  gPQProgram.putPQLineRec(line);
}
void RecMarkerLine(const Line* line, const Arrow* markers) {
  RecordStandInCall("PutPQMarkerLine", markers != nullptr);
  gPQProgram.putPQMarkerLine(line, markers);
}
void RecArc(const Arc* arc, const Arrow* markers) {
  RecordStandInCall("PutPQArc", markers != nullptr);
  gPQProgram.putPQArc(arc, markers);
}
void RecCircle(const Arc* circle) {
  RecordStandInCall("PutPQCircle");
  gPQProgram.putPQCircle(circle);
}
void RecFill(const PolySubRec* desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs, int32_t flags) {
  // The point count comes from the descriptor, so a null one is logged as 0 and still passed on.
  RecordStandInCall("PQPutPolyFill", desc != nullptr ? desc->pointCount : 0);
  gPQProgram.pqPutPolyFill(desc, coords, ends, arcs, flags);
}
void RecSpline(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count) {
  RecordStandInCall("PutPQSpline", count);
  gPQProgram.putPQSpline(spline, points, items, count);
}
void RecHotspot(const Hot* hot) {
  RecordStandInCall("PutPQHotspot");
  gPQProgram.putPQHotspot(hot);
}
void RecPicture(const PictObj* pict) {
  RecordStandInCall("PutPQPicture");
  gPQProgram.putPQPicture(pict);
}
void RecNote(const char* text, const Note& note) {
  RecordStandInCall("PutPQNoteText", note.head.state);
  gPQTexts.push_back({"PutPQNoteText", text != nullptr ? text : "", note.pos, note.size, note.angle, 0});
  gPQProgram.putPQNoteText(text, note);
}
// The characters are taken by their length, not up to a terminator; null characters or a length of
// zero or less keep an empty text. The position kept is the first corner, or the word's anchor
// when no corners come.
void RecText(const Word& word, const Coord corners[4], const char* chars, int32_t textLen) {
  RecordStandInCall("PutPQText", word.head.state);
  std::string text;
  if (chars != nullptr && textLen > 0) text.assign(chars, static_cast<size_t>(textLen));
  gPQTexts.push_back({"PutPQText", text, corners != nullptr ? corners[0] : word.anchor, word.textSize, word.angle, 0});
  gPQProgram.putPQText(word, corners, chars, textLen);
}
void RecDerived(int16_t layer, bool flag) {
  RecordStandInCall("PutPQSetDerivedLayer", flag ? 1 : 0);
  gPQProgram.pqSetDerivedLayer(layer, flag);
}
void RecReset() {
  RecordStandInCall("PutPQResetLayer");
  gPQProgram.pqResetLayer();
}

}  // namespace

PQSinkRecorder::PQSinkRecorder() {
  gPQProgram = GetPagemondeSinks();
  gPQTexts.clear();
  // Starting from a copy leaves an entry that is not replaced below pointing at the program's own
  // function.
  PagemondeSinks rec = gPQProgram;
  rec.putPQBegGroup = RecBegGroup;
  rec.putPQBegAutoGroup = RecBegAuto;
  rec.putPQEndAutoGroup = RecEndAuto;
  rec.putPQLineRec = RecLine;
  rec.putPQMarkerLine = RecMarkerLine;
  rec.putPQArc = RecArc;
  rec.putPQCircle = RecCircle;
  rec.pqPutPolyFill = RecFill;
  rec.putPQSpline = RecSpline;
  rec.putPQHotspot = RecHotspot;
  rec.putPQPicture = RecPicture;
  rec.putPQNoteText = RecNote;
  rec.putPQText = RecText;
  rec.pqSetDerivedLayer = RecDerived;
  rec.pqResetLayer = RecReset;
  SetPagemondeSinks(rec);
}

PQSinkRecorder::~PQSinkRecorder() {
  SetPagemondeSinks(gPQProgram);
  gPQTexts.clear();
}

const std::vector<ExportedText>& PQSinkRecorder::Texts() { return gPQTexts; }
