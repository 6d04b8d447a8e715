#include "windows/report_win.h"

#include <cstdio>
#include <cstring>
#include <string>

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
// The most text kept for a report window that is not open yet; lines past it go to the debug sink.
constexpr size_t kMaxPendingReport = 256 * 1024;

// Report lines written while no report window exists (report modes 2 and 3), each ended by a line
// end. The main loop's next report signal opens the window with them.
std::string gPendingReport;

// The memory figure a fresh report starts with: what the system has free. (The largest block is not
// probed: that would allocate up to the whole free memory each time the window opens.)
void WriteMemoryReport(tb::WindowPtr report) {
  char line[64];
  std::snprintf(line, sizeof line, "Free memory: %ld K", static_cast<long>(GetFreeMem() / 1024));
  AppendTextWin(report, line, true);
}

// Opens the report window started with the memory figures, the window in front staying in front.
tb::WindowPtr OpenReportWin() {
  tb::WindowPtr front = CurWin();
  tb::WindowPtr report = OpenWinOfKind(nullptr, nullptr, kReportWinKind, nullptr);
  if (report == nullptr) return nullptr;
  WriteMemoryReport(report);
  // The report comes forward by itself when a line arrives (BeepOnReport); until then the window the
  // user works in keeps the front.
  if (front != nullptr && front != report && GetWinListIndex(front) >= 0) {
    tb::ShowWindow(report);
    ActivateWin(front, false);
  }
  return report;
}

// The kept lines go into the report window, after what it holds. Without a window they are dropped:
// they must not pile up for a window that cannot be opened.
void FlushPendingReport(tb::WindowPtr report) {
  if (report != nullptr && !gPendingReport.empty()) {
    // The kept text ends with a line end already.
    gPendingReport.pop_back();
    AppendTextWin(report, gPendingReport.c_str(), true);
  }
  gPendingReport.clear();
  gPendingReport.shrink_to_fit();
}

}  // namespace

bool Has3DWin() { return FindWin(27) != nullptr || FindWin(28) != nullptr; }

bool ReportWinInUse() {
  const int16_t mode = GetReportMode();
  return mode == kReportWindow || mode == kReportBoth;
}

void ShowReportWin() {
  // Lines kept for a report window that is not open yet keep their signal: the report still has to
  // come forward.
  if (!ReportWinInUse() || gPendingReport.empty()) ClearReportWrittenFlag();
  tb::WindowPtr report = FindWin(kReportWinKind);
  if (!ReportWinInUse()) {
    FlushPendingReport(nullptr);
    if (report != nullptr) CloseOneWin(report, true);
    return;
  }
  if (!Has3DWin()) return;
  if (report != nullptr) {
    // A fresh text: the new handle gets the date line again.
    NewTextWinTE(report, kReportWinKind);
    return;
  }
  report = OpenReportWin();
  // Lines written before the window came follow the memory figures.
  if (report != nullptr) FlushPendingReport(report);
}

bool AppendReportWinLine(const char* line) {
  if (line == nullptr) return false;
  tb::WindowPtr report = FindWin(kReportWinKind);
  if (report != nullptr) return AppendTextWin(report, line, true);
  if (!ReportWinInUse()) return false;
  const size_t n = std::strlen(line);
  if (gPendingReport.size() + n + 1 > kMaxPendingReport) return false;
  gPendingReport.append(line, n);
  gPendingReport.push_back('\n');
  return true;
}

bool ReportWinClosedNow() {
  tb::WindowPtr report = FindWin(kReportWinKind);
  return report == nullptr || reinterpret_cast<tb::WindowPeek>(report)->visible == 0;
}

void ResetReportWin() {
  gPendingReport.clear();
  gPendingReport.shrink_to_fit();
}

void BeepOnReport() {
  if (!ReportWinInUse() || ReportWrittenFlag() == 0) return;
  ClearReportWrittenFlag();
  tb::WindowPtr report = FindWin(kReportWinKind);
  if (report == nullptr && !gPendingReport.empty()) {
    report = OpenReportWin();
    FlushPendingReport(report);
  }
  if (report == nullptr || GetTextLength(report) <= 0) return;
  Beep(1);
  ActivateWin(report, true);
}
