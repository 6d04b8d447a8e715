// Error texts, the error alerts, the memory-full alert and the four report procedures.
//
// Which way a message goes is decided by the report mode: 0 no messages, 1 alerts only, 2 report
// window only, 3 both. The mode is the report-mode preference (settings/work_prefs.h), 3 from the
// factory: it comes from the preferences at start and goes back into them at quit. The report window (window kind 42) belongs to the
// windows subsystem, which installs an appender with SetReportWinProc; without one there is no report
// window and report lines go to the debug sink, which discards them.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kNoReports = 0;
constexpr int16_t kReportAlerts = 1;
constexpr int16_t kReportWindow = 2;
constexpr int16_t kReportBoth = 3;

int16_t GetReportMode();
void SetReportMode(int16_t mode);
// Set by ReportMessage in report mode 0; the event loop and the file readers test and clear it.
uint8_t MissedMsgFlag();
void ClearMissedMsgFlag();
// Set when a message or a report line reached the report window; BeepOnReport tests and clears it.
uint8_t ReportWrittenFlag();
void ClearReportWrittenFlag();
// While set, every report-window line is indented by four blanks.
void SetReportIndent(bool on);
uint8_t ReportIndent();

// Appends a line (with a line end) to the report window; false when there is none or it failed.
using ReportWinProc = bool (*)(const char* line);
void SetReportWinProc(ReportWinProc proc);

// The text of an error code into buf (256 bytes, cleared first): -1108 'STR ' 836, -1008 'STR ' 830,
// -1003 item 4 of list 708, -1001 empty (all four true); other codes through GetOSErrText.
bool GetErrorText(char* buf, int16_t err);
// The stop alert with the item of the string list (0: the 'STR ' resource of that id) and the text of
// the error code.
void ErrorAlert(int16_t listId, int16_t item, int16_t err);
void ErrorAlertStr(int16_t strId, int16_t err);
// ErrorAlert about a file: the list's text, a line naming the file (STR 831 with the name for ^0;
// left out when fileName is nil or empty), then the text of the error code.
void ErrorAlertFile(int16_t listId, int16_t item, int16_t err, const char* fileName);
// Beeps, gives up the handle's memory (its size becomes 0), shows the memory-full alert and raises
// MemFullFlag.
void MemFullAlert(tb::Handle h);

// The report procedures, in the order of the report-procedure table.
void ReportMessage(const char* text);
void ReportLine(const char* text);
void PutReportWinLine(const char* text);
bool ReportContinue(const char* text);
// Installs the four procedures above as the report procedures.
void InstallReportProcs();

// The developer diagnostics sink: discards the text and answers true (defined with the record store,
// which names it too).
bool WriteDebugMsg(const char* text);

// Report mode 3, all flags clear, no report window.
void ResetErrorAlerts();
