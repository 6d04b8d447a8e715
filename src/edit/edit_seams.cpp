#include "edit/edit_seams.h"

#include "base/standin_calls.h"

void PolyEditCmd(int16_t mode) { RecordStandInCall("PolyEditCmd", mode); }
void FitElemToRoofs(int32_t wall, int32_t wall2, int32_t column, int16_t mode, bool flag) {
  (void)mode;
  RecordStandInCall("FitElemToRoofs", wall != 0 ? wall : wall2 != 0 ? 100000 + wall2 : 200000 + column);
  (void)flag;
}
void LineTransformCmd(int16_t cmdId) { RecordStandInCall("LineTransformCmd", cmdId); }
void ArrangeSelCmd(int16_t cmdId) { RecordStandInCall("ArrangeSelCmd", cmdId); }
