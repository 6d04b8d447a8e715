#include "dialogs/error_alerts.h"

#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "settings/work_prefs.h"

namespace {

constexpr int16_t kAlertTextList = 708;
constexpr int16_t kMemFullItem = 4;
constexpr int16_t kFileNamedStr = 831;
constexpr size_t kLineMax = 511;

uint8_t gMissedMsg = 0;
uint8_t gReportWritten = 0;
uint8_t gIndent = 0;
ReportWinProc gReportWin = nullptr;

void StrText(char* buf, int16_t id) {
  buf[0] = 0;
  tb::StringHandle s = tb::GetString(id);
  if (s != nullptr && *s != nullptr) tb::CopyPascalStringToC(*s, buf);
}

bool AppendToReportWin(const char* line) { return gReportWin != nullptr && gReportWin(line); }

}  // namespace

// The live mode is the preference itself: what the preferences file brought at start is the mode the
// run reports by, and a mode set while the program runs is what the preferences keep at quit. Only
// the two low bits count (a preference read from a file may hold anything).
int16_t GetReportMode() { return static_cast<int16_t>(WorkPrefs().reportMode & 3); }
void SetReportMode(int16_t mode) { WorkPrefs().reportMode = static_cast<int16_t>(mode & 3); }
uint8_t MissedMsgFlag() { return gMissedMsg; }
void ClearMissedMsgFlag() { gMissedMsg = 0; }
uint8_t ReportWrittenFlag() { return gReportWritten; }
void ClearReportWrittenFlag() { gReportWritten = 0; }
void SetReportIndent(bool on) { gIndent = on ? 1 : 0; }
uint8_t ReportIndent() { return gIndent; }
void SetReportWinProc(ReportWinProc proc) { gReportWin = proc; }

bool GetErrorText(char* buf, int16_t err) {
  if (buf == nullptr) return false;
  buf[0] = 0;
  switch (err) {
    case -1108: StrText(buf, 836); return true;
    case -1008: StrText(buf, 830); return true;
    case -1003: tb::getindstring(buf, kAlertTextList, kMemFullItem); return true;
    case -1001: return true;
    default: return GetOSErrText(err, buf);
  }
}

void ErrorAlert(int16_t listId, int16_t item, int16_t err) {
  char text[256];
  GetErrorText(text, err);
  StopAlertInd(listId, item, text, err, false);
}

void ErrorAlertStr(int16_t strId, int16_t err) { ErrorAlert(0, strId, err); }

void ErrorAlertFile(int16_t listId, int16_t item, int16_t err, const char* fileName) {
  if (fileName == nullptr || *fileName == 0) return ErrorAlert(listId, item, err);
  char named[256] = "", line[256] = "", text[256] = "";
  StrText(line, kFileNamedStr);
  if (line[0] == 0) std::snprintf(line, sizeof line, "%s", "^0");
  SubstParamText(line, fileName, nullptr, nullptr, nullptr, named);
  GetErrorText(text, err);
  // The file's line, then the error's (each cut to what the alert's text holds).
  char both[256] = "";
  AppendTextCut(both, named);
  if (text[0] != 0) {
    AppendTextCut(both, "\r");
    AppendTextCut(both, text);
  }
  StopAlertInd(listId, item, both, false);
}

void MemFullAlert(tb::Handle h) {
  Beep(1);
  if (h != nullptr) tb::SetHandleSize(h, 0);
  StopAlertInd(kAlertTextList, kMemFullItem, nullptr, 0, false);
  SetMemFullFlag();
}

void ReportMessage(const char* text) {
  if (MessagesOff()) return;
  if (text == nullptr) text = "";
  const int16_t mode = GetReportMode();
  if (mode == kNoReports) {
    gMissedMsg = 1;
    return;
  }
  bool placed = false;
  if (mode == kReportWindow || mode == kReportBoth) {
    if (AppendToReportWin(text)) {
      gReportWritten = 1;
      placed = true;
    }
  }
  if (mode == kReportAlerts || mode == kReportBoth) CautionAlertText(text);
  if (!placed) PutReportWinLine(text);
}

void ReportLine(const char* text) {
  if (text == nullptr) text = "";
  const int16_t mode = GetReportMode();
  if (mode == kReportAlerts || mode == kReportBoth) StopAlertText(text);
  PutReportWinLine(text);
}

void PutReportWinLine(const char* text) {
  char line[kLineMax + 1];
  std::snprintf(line, sizeof line, "%s%s", gIndent ? "    " : "", text != nullptr ? text : "");
  // A line placed in the report window is signalled (BeepOnReport brings the window forward), unless
  // it is written quietly.
  if (AppendToReportWin(line)) {
    if (!ReportIsQuiet()) gReportWritten = 1;
    return;
  }
  char debug[kLineMax + 3];
  std::snprintf(debug, sizeof debug, "==%s", line);
  WriteDebugMsg(debug);
}

bool ReportContinue(const char* text) { return WriteDebugMsg(text); }

void InstallReportProcs() { SetReportProcs(ReportMessage, ReportLine, PutReportWinLine, ReportContinue); }

void ResetErrorAlerts() {
  SetReportMode(kReportBoth);
  gMissedMsg = 0;
  gReportWritten = 0;
  gIndent = 0;
  gReportWin = nullptr;
}
