/*
 * Swaps the QZL writer's sink table for one whose entries log the call, keep the text if there is
 * one, and then call the same entry of the saved table with the same arguments. The constructor
 * must save the table before it installs its own, and recorders must not overlap, or the saved
 * entries would be the recording ones and call themselves.
 */
#include "support/qzl_sink_recorder.h"

#include "base/standin_calls.h"
#include "plandraw/export_sinks.h"

namespace {

QzlSinks gQzlProgram{};
std::vector<std::string> gQzlTexts;

// The table starts empty, not as a copy of the program's, so a new entry in QzlSinks needs its
// function here too or it stays null while a recorder lives.
QzlSinks Recording() {
  QzlSinks s{};
  s.qzlPutLine = [](const Line* line) {
    RecordStandInCall("QZLPutLine");
    gQzlProgram.qzlPutLine(line);
  };
  s.qzlPutPolyline = [](int16_t pen, int16_t lineType, int32_t count, const Coord* points, int16_t step) {
    RecordStandInCall("QZLPutPolyline", count);
    gQzlProgram.qzlPutPolyline(pen, lineType, count, points, step);
  };
  s.qzlPutArc = [](int16_t pen, int16_t lineType, double ratio, Coord centre, double r, double beg, double end) {
    RecordStandInCall("QZLPutArc");
    gQzlProgram.qzlPutArc(pen, lineType, ratio, centre, r, beg, end);
  };
  s.qzlPutCircle = [](const Arc* circle) {
    RecordStandInCall("QZLPutCircle");
    gQzlProgram.qzlPutCircle(circle);
  };
  s.qzlPutSpline = [](const Spline* spline, const Coord* points, const SplineDir* items, int32_t count) {
    RecordStandInCall("QZLPutSpline", count);
    gQzlProgram.qzlPutSpline(spline, points, items, count);
  };
  s.qzlPutPolyFill = [](int16_t contourPen, int16_t fillPen, int16_t lineType, int16_t fillInd, int32_t nContours,
                        const Coord* coords, const int32_t* ends, int32_t nArcs, const PolyArc* arcs) {
    RecordStandInCall("QZLPutPolyFill", fillInd);
    gQzlProgram.qzlPutPolyFill(contourPen, fillPen, lineType, fillInd, nContours, coords, ends, nArcs, arcs);
  };
  s.qzlPutPolygon = [](int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                       int32_t nArcs, const PolyArc* arcs) {
    // The contour ends start with a 0 entry, so the one at nContours is the total number of
    // points: one closed square with ends 0, 5 logs 5. Null ends or no contours log 0.
    RecordStandInCall("QZLPutPolygon", ends != nullptr && nContours > 0 ? ends[nContours] : 0);
    gQzlProgram.qzlPutPolygon(pen, lineType, nContours, coords, ends, nArcs, arcs);
  };
  s.qzlPutPicture = [](int32_t memo, double angle, Coord anchor, Coord corner, bool mirrored) {
    RecordStandInCall("QZLPutPicture", memo);
    gQzlProgram.qzlPutPicture(memo, angle, anchor, corner, mirrored);
  };
  s.qzlPutNoteText = [](int16_t kind, const Note& note, const char* text) {
    RecordStandInCall("QZLPutNoteText", kind);
    gQzlTexts.emplace_back(text != nullptr ? text : "");
    gQzlProgram.qzlPutNoteText(kind, note, text);
  };
  s.qzlPutTextBlock = [](const Word& word, const TextBoxRec& box, const char* chars, int32_t len,
                         const int16_t* starts, int32_t startCount) {
    RecordStandInCall("QZLPutTextBlock", word.head.state);
    // The block is cut by its length, as the characters need not end with a terminator.
    gQzlTexts.emplace_back(chars != nullptr && len > 0 ? std::string(chars, static_cast<size_t>(len)) : "");
    gQzlProgram.qzlPutTextBlock(word, box, chars, len, starts, startCount);
  };
  s.qzlPutSymbol = [](int16_t kind, int32_t elemInd) {
    // Packs both numbers into the one logged value: kind 2 with element 37 gives 200037. The two
    // can be told apart as long as the element index stays below 100000.
    RecordStandInCall("QZLPutSymbol", kind * 100000 + elemInd);
    gQzlProgram.qzlPutSymbol(kind, elemInd);
  };
  return s;
}

}  // namespace

QzlSinkRecorder::QzlSinkRecorder() {
  gQzlProgram = GetQzlSinks();
  gQzlTexts.clear();
  SetQzlSinks(Recording());
}

// The texts are left in place and can still be read until the next recorder empties them.
QzlSinkRecorder::~QzlSinkRecorder() { SetQzlSinks(gQzlProgram); }

const std::vector<std::string>& QzlSinkRecorder::Texts() { return gQzlTexts; }
