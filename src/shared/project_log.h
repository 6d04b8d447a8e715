// The project log and the project report of a shared project.
//
// Every event of the project leaves a short line of a fixed form in the log (block 5 of the
// administration file) and a readable entry in the report, a text file beside the project plan that
// every member can open in the report window (kind 40). Entries are only ever appended; a report
// keeps the line ends of whoever wrote it first (carriage return and line feed, or carriage return
// alone).
//
// The report file is read from a folder every member writes: it is opened without following a
// symbolic link, and its text is split into lines of at most 512 characters before it is shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// Log line kinds.
enum class LogKind { SignIn, SignInLeader, SignInFull, SignOut, Send, Removed, Broken, Clear };

// The log line of an event: "<name>: (<EVENT>) <date> <time>\n".
std::string LogLine(LogKind kind, const char* name, uint32_t when);
// Appends a line to the log handle; false when it cannot grow (or there is no handle).
bool AppendLog(tb::Handle log, const char* line);

// The event routines: the report entry, then the log line. False when the log line could not be
// appended (the callers go on).
bool LogSignIn(tb::Handle log, const char* name, bool leader, bool fullAccess, int32_t serial, uint32_t when);
bool LogSignOut(tb::Handle log, const char* name, int32_t serial, int32_t sends, uint32_t when);
// A send with its addressee (nil: none chosen), the sends beyond what the copy expected (0: none)
// and the send's comment (nil: none).
bool LogSend(tb::Handle log, const char* name, const char* addressee, int32_t serial, int32_t sends,
             int32_t excess, const char* comment, uint32_t when);
bool LogRemoved(tb::Handle log, const char* name, uint32_t when);
bool LogBroken(tb::Handle log, const char* name, uint32_t when);
bool LogClear(tb::Handle log, const char* name, uint32_t when);

// Appends a text and/or one line to the report file of the current project (a line beginning with
// a tab gets four blanks instead), in the file's line-end form, and refreshes an open report window.
// noErr, or the error (item 12 of string list 557 is shown then).
int16_t AppendToReport(const char* text, const char* line);
// The same on the report file of a project folder (a host path), without refreshing or telling.
int16_t AppendToReportIn(const std::string& folder, const char* projectName, const char* text, const char* line);
// The report file's text with its lines ended by carriage returns (lines split at CR, CR LF or LF,
// at most 512 characters each, a line of "!" alone dropped, zero bytes removed). False when it
// cannot be read.
bool ReadReportText(const std::string& folder, const char* projectName, std::string* text);

// The report window: read anew into the open window, or opened when create is set. Nil when it is
// not open afterwards.
tb::WindowPtr ShowReport(bool create);
// Sharing > Project Report: opens or refreshes the report window; outside a shared project it beeps.
void ShowReportCommand();
// Sharing > Add Remark to Report: the text asked for by the remark dialog, appended as a remark of
// the current member (else the administrator, else "???").
void AddReportRemark();
// An event of the palette or of linked views: the entry of item of string list 552 for the member at
// the current member index, with the text for items 11 and 12. Nothing outside a shared project.
void LogEvent(const char* text, int16_t item);
