// The report window (kind 42): the text window that collects the report lines of long and batch
// operations. It follows the report mode: in modes 2 (report window) and 3 (both) it is kept while a
// 3D window runs, and a report line written while it is not open is kept and opens it at the main
// loop's next report signal, so that no report is lost; in modes 0 (none) and 1 (alerts) it is closed.
#pragma once

#include "platform/toolbox/types.h"

// A 3D window (the plan's, 27, or a library part's, 28) is open.
bool Has3DWin();
// Report mode 2 or 3: report lines go to the report window.
bool ReportWinInUse();
// Brings the report window in line with the report mode: closes it (with the save question) in modes 0
// and 1; in modes 2 and 3, while a 3D window (27 or 28) exists, opens it with the date line and the
// memory figures and any kept lines, or starts an open one with a fresh text. The window in front
// stays in front. Clears the report-written flag, unless kept lines are still to be signalled.
void ShowReportWin();
// The report procedures' line appender: the line goes into the report window; without one, in modes
// 2 and 3, it is kept for the window that BeepOnReport opens. False when the line went nowhere.
bool AppendReportWinLine(const char* line);
// The user has no report window in sight: none is open, or it is hidden (closed while a 3D window
// runs). The report procedures ask it through their hook.
bool ReportWinClosedNow();
// Drops the kept lines.
void ResetReportWin();
// The main loop's hook: after a report line was written (modes 2 and 3), kept lines open the report
// window with them, then one beep and the report window comes to the front; the report-written flag is
// cleared.
void BeepOnReport();
