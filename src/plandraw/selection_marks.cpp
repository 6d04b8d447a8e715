#include "plandraw/selection_marks.h"

#include "base/memory_blocks.h"
#include "database/selection.h"

namespace {

int16_t gMarkState = 0;
SelMarkCalls gCalls;

}  // namespace

void SuspendSelMarks() {
  gMarkState = -1;
  ++gCalls.suspend;
}

void ResumeSelMarks() {
  gMarkState = 0;
  ++gCalls.resume;
}

int16_t GetSelMarkState() { return gMarkState; }

void FlushSelMarks() { ++gCalls.flush; }
void UpdSelMarks() { ++gCalls.update; }
void RedrawSelMarks() { ++gCalls.redraw; }

void ShowSelMarks() {
  ++gCalls.show;
  ClearSelList();
}

void DrawNewSelMarks(int32_t pos) { gCalls.newMarks.push_back(pos); }
void DrawSelMarksFrom(int32_t first, int32_t last) { gCalls.marksFrom.emplace_back(first, last); }

void DeselectSelEntry(int32_t pos) {
  SelItem* item = GetSelItemPtr(pos);
  if (item == nullptr) return;
  item->kind = 0;
  gCalls.deselected.push_back(pos);
}

void DeselectSelEntries(tb::Handle flags) {
  if (flags == nullptr) return;
  int32_t size = GetHdlSize(flags);
  int32_t count = SelListCount();
  for (int32_t pos = 1; pos <= count && pos < size; ++pos) {
    if ((*flags)[pos] != 0) DeselectSelEntry(pos);
  }
}

void DropHiddenSelItems() { ++gCalls.dropHidden; }

const SelMarkCalls& GetSelMarkCalls() { return gCalls; }

void ResetSelMarkCalls() {
  gCalls = SelMarkCalls{};
  gMarkState = 0;
}
