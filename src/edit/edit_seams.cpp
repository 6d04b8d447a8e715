/*
 * Forwards to TrimElemToRoofs with its fourth argument fixed at true.
 */
#include "edit/edit_seams.h"

#include "edit/trim_to_roofs.h"

void FitElemToRoofs(int32_t wall, int32_t wall2, int32_t column, int16_t mode, bool flag) {
  (void)mode;
  TrimElemToRoofs(wall, wall2, column, true, flag);
}
