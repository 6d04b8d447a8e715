#include "windows/report_win.h"

#include <cstdio>

#include "base/cursors.h"
#include "base/reserve_block.h"
#include "dialogs/error_alerts.h"
#include "platform/toolbox/windows.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr WinKind kReportWinKind = 42;

// The memory figure a fresh report starts with: what the system has free. (The largest block is not
// probed: that would allocate up to the whole free memory each time the window opens.)
void WriteMemoryReport(tb::WindowPtr report) {
  char line[64];
  std::snprintf(line, sizeof line, "Free memory: %ld K", static_cast<long>(GetFreeMem() / 1024));
  AppendTextWin(report, line, true);
}

}  // namespace

bool Has3DWin() { return FindWin(27) != nullptr || FindWin(28) != nullptr; }

bool ReportWinInUse() {
  const int16_t mode = GetReportMode();
  return mode == kReportWindow || mode == kReportBoth;
}

void ShowReportWin() {
  ClearReportWrittenFlag();
  tb::WindowPtr report = FindWin(kReportWinKind);
  if (!ReportWinInUse()) {
    if (report != nullptr) CloseOneWin(report, true);
    return;
  }
  if (!Has3DWin()) return;
  if (report != nullptr) {
    // A fresh text: the new handle gets the date line again.
    NewTextWinTE(report, kReportWinKind);
    return;
  }
  tb::WindowPtr front = CurWin();
  report = OpenWinOfKind(nullptr, nullptr, kReportWinKind, nullptr);
  if (report == nullptr) return;
  WriteMemoryReport(report);
  // The report comes forward by itself when a line arrives (BeepOnReport); until then the window the
  // user works in keeps the front.
  if (front != nullptr && front != report && GetWinListIndex(front) >= 0) {
    tb::ShowWindow(report);
    ActivateWin(front, false);
  }
}

void BeepOnReport() {
  if (!ReportWinInUse() || ReportWrittenFlag() == 0) return;
  ClearReportWrittenFlag();
  tb::WindowPtr report = FindWin(kReportWinKind);
  if (report == nullptr || GetTextLength(report) <= 0) return;
  Beep(1);
  ActivateWin(report, true);
}
