#include "planfile/plan_edit_seams.h"

#include "base/standin_calls.h"
#include "edit/delete_elems.h"

void PlanEditCmd(int16_t code) {
  if (code == 8) {
    DeleteSelection();
    return;
  }
  RecordStandInCall("PlanEditCmd", code);
}
void PasteToPlan() { RecordStandInCall("PasteToPlan"); }
