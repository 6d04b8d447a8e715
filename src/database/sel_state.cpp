/*
 * Sets up, resets and tears down the selection state of one window at a time, held in gState
 * together with the current selection list. Setup and teardown both finish in ResetSelState, which
 * brings list, marks and state bytes back to their empty values. The drawing side is reached only
 * through the procedures in gProcs, which start out null.
 */
#include "database/sel_state.h"

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/selection.h"

namespace {

SelStateProcs gProcs{};
SelStateRec gState{nullptr, 0, 0, {1, 1, 1}, 0, nullptr};

bool IsImageKind(int16_t kind) { return kind == 27 || kind == 28 || kind == 30 || kind == 31; }

void Call(void (*proc)()) {
  if (proc != nullptr) proc();
}

void NewSelList(WinRef window) {
  // Dropping the handle first makes ClearSelList allocate a new block instead of resizing the one
  // in use.
  CurSelList() = SelListRec{nullptr, 0, 0};
  ClearSelList();
  if (gProcs.newSelFeedback != nullptr) gProcs.newSelFeedback(window);
}

}  // namespace

void SetSelStateProcs(const SelStateProcs& procs) { gProcs = procs; }
const SelStateProcs& GetSelStateProcs() { return gProcs; }
SelStateRec& CurSelState() { return gState; }

bool NewSelState(WinRef ctxWindow, int16_t kind) {
  if (IsImageKind(kind)) {
    CurSelList() = SelListRec{nullptr, 0, 0};
    Call(gProcs.clearSnapGrid);
    if (kind == 27) {
      Call(gProcs.initSnapGrid);
      NewSelList(ctxWindow);
    }
  } else {
    Call(gProcs.initFeedbackLists);
    Call(gProcs.initSnapGrid);
    NewSelList(ctxWindow);
  }
  gState.marks = NewHdl(0);
  ResetSelState(ctxWindow, kind, true);
  return true;
}

void DisposeSelState() {
  Call(gProcs.disposeFeedbackLists);
  Call(gProcs.disposeSnapGrid);
  DisposeSelListHdl();
  Call(gProcs.disposeSelFeedback);
  KillHandle(&gState.marks);
  ResetSelState(nullptr, 0, true);
}

void ResetSelState(WinRef ctxWindow, int16_t kind, bool setContext) {
  gState.changed = 0;
  if (setContext) {
    gState.window = ctxWindow;
    gState.kind = kind;
  }
  SelListRec& list = CurSelList();
  // Without a block only the counters are reset, because ClearSelList would allocate one again
  // after DisposeSelState.
  if (list.items != nullptr) {
    ClearSelList();
  } else {
    list.count = 0;
    list.capacity = 0;
  }
  Call(gProcs.clearSelGWorld);
  gState.markState[0] = gState.markState[1] = gState.markState[2] = 1;
  gState.markCount = 0;
  if (gState.marks != nullptr) SetHandleSizeErr(gState.marks, 0);
}
