// The four report procedures through which computing modules write messages.
//
// The application installs an error-message procedure, a status-line procedure, a report-line
// procedure and a continue test once; until then every slot is nil and the messages go nowhere.
#pragma once

#include <cstdint>

using ReportTextProc = void (*)(const char* text);
using ReportContinueProc = bool (*)(const char* text);

struct ReportProcs {
  ReportTextProc errorMsg;       // an error message
  ReportTextProc statusLine;     // a status line
  ReportTextProc reportLine;     // a line of the report window
  ReportContinueProc continueTest;  // asks whether a run may go on
};

// Stores the four slots (any may be nil); returns 0.
int16_t SetReportProcs(ReportTextProc errorMsg, ReportTextProc statusLine, ReportTextProc reportLine,
                       ReportContinueProc continueTest);
ReportProcs GetReportProcs();

// Passes a zero-terminated text to the status-line procedure when one is installed; returns -1111 so
// that a failing routine can pass the result on as its own.
int16_t PutStatusMsg(const char* text);
