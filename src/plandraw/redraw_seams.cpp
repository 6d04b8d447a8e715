/*
 * Stands in for input feedback and library-part services: the feedback functions just log their
 * names, while the user origin comes from the coordinate input.
 */
#include "plandraw/redraw_seams.h"

#include "base/standin_calls.h"
#include "tools/coord_input.h"

namespace {

int32_t gUsedPart = 0;

}  // namespace

void HideTextCaret() { RecordStandInCall("HideTextCaret"); }
void ShowTextCaret() { RecordStandInCall("ShowTextCaret"); }
void RedrawTempLine() { RecordStandInCall("RedrawTempLine"); }
void RedrawPolyInput() { RecordStandInCall("RedrawPolyInput"); }
void RedrawGuideFeedback() { RecordStandInCall("RedrawGuideFeedback"); }
void RedrawOpeningFeedback() { RecordStandInCall("RedrawOpeningFeedback"); }

Coord gUserOrigin() {
  const Coord3D& o = CoordInput().userOrigin;
  return Coord{o.x, o.y};
}

// Index 0 answers false even while gUsedPart is 0, so the reset state means no used part.
bool IsLibPartUsed(int32_t partIndex) { return partIndex > 0 && partIndex == gUsedPart; }
void SetLibPartUsed(int32_t partIndex) { gUsedPart = partIndex; }

void ResetRedrawSeams() {
  gUsedPart = 0;
}
