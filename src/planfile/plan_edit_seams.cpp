/*
 * Keeps one set of procedure pointers and passes each clipboard command on to it, skipping a null
 * pointer.
 */
#include "planfile/plan_edit_seams.h"

namespace {

PlanEditSeams gSeams{};

}  // namespace

void SetPlanEditSeams(const PlanEditSeams& seams) { gSeams = seams; }

void PlanEditCmd(int16_t code) {
  if (gSeams.cutCopyClear != nullptr) gSeams.cutCopyClear(code);
}

void PasteToPlan() {
  if (gSeams.pasteClipboard != nullptr) gSeams.pasteClipboard();
}
