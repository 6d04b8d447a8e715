// The selection-mark services of plan drawing that the database calls around undo steps and when
// the selection changes.
//
// Plan drawing is not built yet: these calls keep the mark state, empty the selection entries they
// are asked to remove (the database relies on that) and count every call, so that tests can check
// what would have been drawn or erased.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

// Mark state: 0 marks are drawn, -1 suspended.
void SuspendSelMarks();
void ResumeSelMarks();
int16_t GetSelMarkState();

void FlushSelMarks();
void UpdSelMarks();
void RedrawSelMarks();
// Erases the drawn marks and empties the selection list (ClearSelList), ready for a rebuild.
void ShowSelMarks();
void DrawNewSelMarks(int32_t pos);
void DrawSelMarksFrom(int32_t first, int32_t last);
// Erases the marks of entry pos and empties the entry (kind 0); the count stays.
void DeselectSelEntry(int32_t pos);
// The same for every entry whose byte in flags (count + 1 bytes) is set.
void DeselectSelEntries(tb::Handle flags);
// Drops objects, lamps, slabs and roofs that are not shown on the current story from the selection.
void DropHiddenSelItems();

struct SelMarkCalls {
  int32_t suspend = 0;
  int32_t resume = 0;
  int32_t flush = 0;
  int32_t update = 0;
  int32_t redraw = 0;
  int32_t show = 0;
  int32_t dropHidden = 0;
  std::vector<int32_t> newMarks;                        // DrawNewSelMarks positions
  std::vector<std::pair<int32_t, int32_t>> marksFrom;   // DrawSelMarksFrom ranges
  std::vector<int32_t> deselected;                      // positions emptied, in order
};
const SelMarkCalls& GetSelMarkCalls();
void ResetSelMarkCalls();  // also mark state 0
