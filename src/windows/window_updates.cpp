#include "windows/window_updates.h"

namespace {

tb::GrafPtr gCurWin = nullptr;
WindowUpdateCalls gCalls;

}  // namespace

tb::GrafPtr CurWin() { return gCurWin; }
void SetCurWin(tb::GrafPtr win) { gCurWin = win; }

void DrawCtlBoxItem() { ++gCalls.ctlBoxItem; }
void MarkDocChanged() { ++gCalls.docChanged; }
void StampDocModDate(bool plan) { gCalls.modDates.push_back(plan); }

const WindowUpdateCalls& GetWindowUpdateCalls() { return gCalls; }

void ResetWindowUpdates() {
  gCurWin = nullptr;
  gCalls = WindowUpdateCalls{};
}
