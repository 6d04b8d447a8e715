#include "base/report_lines.h"

namespace {
ReportProcs gProcs = {nullptr, nullptr, nullptr, nullptr};
}  // namespace

int16_t SetReportProcs(ReportTextProc errorMsg, ReportTextProc statusLine, ReportTextProc reportLine,
                       ReportContinueProc continueTest) {
  gProcs = ReportProcs{errorMsg, statusLine, reportLine, continueTest};
  return 0;
}

ReportProcs GetReportProcs() { return gProcs; }

int16_t PutStatusMsg(const char* text) {
  if (gProcs.statusLine != nullptr) gProcs.statusLine(text != nullptr ? text : "");
  return -1111;
}
