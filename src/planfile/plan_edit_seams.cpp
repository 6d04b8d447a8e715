#include "planfile/plan_edit_seams.h"

#include "base/standin_calls.h"

void PlanEditCmd(int16_t code) { RecordStandInCall("PlanEditCmd", code); }
