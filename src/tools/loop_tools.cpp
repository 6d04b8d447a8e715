#include "tools/loop_tools.h"

#include "base/standin_calls.h"

namespace {
LoopToolState gTools;
}  // namespace

LoopToolState& LoopTools() { return gTools; }
void ResetLoopTools() { gTools = LoopToolState{}; }

void DoToolClick(const Coord&) { RecordStandInCall("DoToolClick", gTools.tool); }
void DoToolSecondClick(const Coord&) { RecordStandInCall("DoToolSecondClick", gTools.tool); }
void ModifierFeedback() { RecordStandInCall("ModifierFeedback"); }
void DrawRubberLine(const Coord&, const Coord&) { RecordStandInCall("DrawRubberLine"); }
void DrawRubberShape(const Coord&, const Coord&) { RecordStandInCall("DrawRubberShape"); }
void SetFeedbackCursors(const int16_t kinds[6]) { RecordStandInCall("SetFeedbackCursors", kinds[0]); }
void SetToolCursorKinds(int16_t which) { RecordStandInCall("SetToolCursorKinds", which); }
void SetInputMethod(int16_t method) { RecordStandInCall("SetInputMethod", method); }
void EndGuideFeedback() { RecordStandInCall("EndGuideFeedback"); }
void ResetPassToolFlags() {}
void TrackToolCursor() { ++gTools.trackCount; }
void InputContextOption() { RecordStandInCall("InputContextOption"); }
void FinishRunningFeedback() { RecordStandInCall("FinishRunningFeedback"); }
void Show3DCursor(bool on) { RecordStandInCall("Show3DCursor", on ? 1 : 0); }
void StartRubberBand(const Coord&) { RecordStandInCall("StartRubberBand"); }
void FinishRubberBand(const Coord&) { RecordStandInCall("FinishRubberBand"); }
int16_t SnapCursorPt(int32_t* index) {
  if (index != nullptr) *index = gTools.snapIndex;
  return gTools.snapKind;
}
