// The selection state that belongs with each window's database: the selection list, the marks
// handle, the mark-state bytes and the selection-changed byte, and (through the drawing and input
// code) the feedback point lists, the selection feedback picture and the snap grid.
//
// Those last three belong to the plan drawing and the input tools, which install their procedures
// with SetSelStateProcs; a null procedure is skipped.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "database/window_services.h"

struct SelStateProcs {
  void (*initFeedbackLists)();
  void (*disposeFeedbackLists)();
  void (*initSnapGrid)();
  void (*clearSnapGrid)();       // forgets the grid without disposing it (another window owns it)
  void (*disposeSnapGrid)();
  void (*newSelFeedback)(WinRef window);  // the selection feedback picture and region
  void (*disposeSelFeedback)();
  void (*clearSelGWorld)();
};
void SetSelStateProcs(const SelStateProcs& procs);
const SelStateProcs& GetSelStateProcs();

struct SelStateRec {
  WinRef window;         // the window the selection belongs to
  int16_t kind;
  uint8_t changed;       // the selection changed
  uint8_t markState[3];  // 1 after a reset
  int32_t markCount;
  tb::Handle marks;      // the marks handle, empty after a reset
};
SelStateRec& CurSelState();

// A new selection state for a window: 3D and picture windows (kinds 27, 28, 30, 31) get a cleared
// list and snap grid (kind 27 also a snap grid and a selection list); every other kind gets
// feedback lists, a snap grid and a selection list with its feedback picture. What was in use was
// saved by the window code and is let go of, not disposed. Returns true.
bool NewSelState(WinRef ctxWindow, int16_t kind);
void DisposeSelState();
void ResetSelState(WinRef ctxWindow, int16_t kind, bool setContext);
