/*
 * Notes each 2D drawing command in the call log under its own name and draws nothing. Only a
 * count, a fill index or a picture reference goes along as a number; coordinates and pens are
 * dropped.
 */
#include "primitives/qzl_sinks.h"

#include "base/standin_calls.h"

void QZLPutLine(const Line*) { RecordStandInCall("QZLPutLine"); }
void QZLPutPolyline(int16_t, int16_t, int32_t count, const Coord*, int16_t) {
  // Leaves before the log call, so a count of 2, 0 or below adds no entry.
  if (count < 3) return;
  RecordStandInCall("QZLPutPolyline", count);
}
void QZLPutArc(int16_t, int16_t, double, Coord, double, double, double) { RecordStandInCall("QZLPutArc"); }
void QZLPutCircle(const Arc*) { RecordStandInCall("QZLPutCircle"); }
void QZLPutSpline(const Spline*, const Coord*, const SplineDir*, int32_t count) { RecordStandInCall("QZLPutSpline", count); }
void QZLPutPolyFill(int16_t, int16_t, int16_t, int16_t fillInd, int32_t, const Coord*, const int32_t*, int32_t,
                    const PolyArc*) {
  RecordStandInCall("QZLPutPolyFill", fillInd);
}
void QZLPutPicture(int32_t pictMemo, double, Coord, Coord) { RecordStandInCall("QZLPutPicture", pictMemo); }
