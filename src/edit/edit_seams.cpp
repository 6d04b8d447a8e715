#include "edit/edit_seams.h"

#include "base/standin_calls.h"

void ElemOptionClickCmd(int16_t state, int32_t kind, int32_t) { RecordStandInCall(state == 12 ? "ElemOptCmdClick" : "ElemOptClick", kind); }
void EditClickCmd(const Coord&, bool shift) { RecordStandInCall("EditClickCmd", shift ? 1 : 0); }
void PolyEditCmd(int16_t mode) { RecordStandInCall("PolyEditCmd", mode); }
void PointEditCmd() { RecordStandInCall("PointEditCmd"); }
void LineTransformCmd(int16_t cmdId) { RecordStandInCall("LineTransformCmd", cmdId); }
void ArrangeSelCmd(int16_t cmdId) { RecordStandInCall("ArrangeSelCmd", cmdId); }
