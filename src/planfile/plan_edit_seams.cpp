#include "planfile/plan_edit_seams.h"

#include "database/change_notify.h"
#include "edit/delete_elems.h"
#include "planfile/clip_commands.h"

void PlanEditCmd(int16_t code) {
  // Clear in a window that is no plan-type window (the 3D windows) deletes the selection there.
  const int16_t kind = FrontWinKind();
  if (code == kClearCmd && (kind < 20 || kind > 24)) {
    DeleteSelection();
    return;
  }
  CutCopyClear(code);
}

void PasteToPlan() { PasteClipboard(); }
