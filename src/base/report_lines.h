// The four report procedures through which computing modules write messages, and the builders of the
// program's standard messages from the string lists of the national texts: numbered error texts
// (2005), OS-error and status texts (2006), run and timing texts (2015), statistics (2016) and
// frame ranges (2021).
//
// The application installs an error-message procedure, a status-line procedure, a report-line
// procedure and a continue test once; until then every slot is nil and the messages go nowhere.
// Every builder returns -1111 so that a failing routine can pass the builder's result on as its own.
//
// A builder fetches its item and uses it as a printf format for the values it names. The format is
// checked against those values first (conversions in order and of the right kinds, no '*' widths and
// no %n); an item that does not fit its values is passed on unformatted, never given to printf.
// A missing item passes its fallback text ("STR#-2005/7" ...) unchanged. Texts are cut at 255 bytes.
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

constexpr int16_t kErrorTextList = 2005;
constexpr int16_t kStatusTextList = 2006;
constexpr int16_t kRunTextList = 2015;
constexpr int16_t kStatsTextList = 2016;
constexpr int16_t kFrameTextList = 2021;

// Stores the four slots (any may be nil); returns 0.
int16_t SetReportProcs(ReportTextProc errorMsg, ReportTextProc statusLine, ReportTextProc reportLine,
                       ReportContinueProc continueTest);
ReportProcs GetReportProcs();

int16_t PutErrorMsg(const char* text);    // -1111
int16_t PutErrorMsgOk(const char* text);  // 0
int16_t PutStatusMsg(const char* text);   // -1111
void PutReportLine(const char* text);
// The number of error messages and report lines written since the last reset (a check tells by it
// whether its runs wrote messages).
int32_t ReportMessageCount();
void ResetReportMessageCount();
// The continue test's answer; true (go on) while none is installed.
bool AskReportContinue(const char* text);

// Formats item `item` of string list `listId` into out (256 bytes) with the values described by
// kinds ('d' an int32, 'g' a double, 's' a C string; at most 8), as described above. True when the item was found.
bool FormatIndStr(char* out, int16_t listId, int16_t item, const char* kinds, ...);
// The same for a format text from elsewhere (a message of a host): checked against the values first;
// a format that does not fit is copied unformatted. out holds 256 bytes (fmt may be out).
void FormatFitting(char* out, const char* fmt, const char* kinds, ...);

int16_t ReportError(int16_t item, int32_t number);
int16_t ReportErrorStr(int16_t item, const char* text);
int16_t ReportLineNum(int16_t item, int32_t number);
int16_t ErrorMsgInd(int16_t item);
int16_t ReportMsgInd(int16_t item);
int16_t ReportMsgNum(int16_t item, int32_t number);
// Items -1111 and -2222 are returned at once without a message; else the item with the error number
// and its text goes to the status line and the result is -1111.
int16_t ReportOSError(int16_t item, int16_t osErr);
// The result of an animation run on a line of its own: 0 and the user's break (-2222) give the
// separator line (list 2015 item 6), any other code item 19 with the code.
void ReportAnimError(int16_t code);

// Times: clock values are GetTime seconds.
void ReportTimeLine(int32_t clock, int16_t item);
int16_t ReportStartTime(int32_t clock);
void StartTimeText(int16_t item, int32_t* clock, char* buf);
// The time from start to end: item n with hours, minutes and seconds when there are hours, item n+1
// with minutes and seconds when there are minutes, else item n+2 with the seconds.
void FormatElapsed(int32_t start, int32_t end, int16_t item, char* buf);
int16_t ReportElapsed(int16_t level, int32_t start, int32_t end, bool startLine, bool separator);
void ReportRunStats(int16_t level, int32_t start, bool separator, int32_t a, int32_t b, int32_t c, int32_t d,
                    int32_t e, int32_t f, int32_t g);
void ReportRunEnd(int16_t level, int32_t start, bool separator);

// Frame-range runs of renderings and movies. The add-on query of the add-on manager is reached
// through a hook (nil: no add-on claims the key).
using AddOnFlagsProc = bool (*)(int32_t addOnKey);
void SetAddOnFlagsProc(AddOnFlagsProc proc);
void ReportFramesBegin(int32_t addOnKey, const char* title, int32_t first, int32_t last, int32_t clock);
void ReportFramesEnd(int32_t first, int32_t last, int32_t done, const char* text, int32_t start);
bool FramesReportOpen();

// Quiet report lines: lines written between BeginQuietReport and EndQuietReport go where every
// report line goes, but do not signal that the report was written, so the report window takes them
// without coming to the front (the lines of the passes that run while the user works in a 3D
// window). The calls nest; error messages are never quiet.
void BeginQuietReport();
void EndQuietReport();
bool ReportIsQuiet();
// Whether the user has the report window closed (or hidden), asked through a hook the window layer
// installs; false while none is installed (the lines then go wherever the report procedures send them).
using ReportWinClosedProc = bool (*)();
void SetReportWinClosedProc(ReportWinClosedProc proc);
bool ReportWinClosed();

// Script messages: the name is length-prefixed (at most 31 characters are used).
void ResetScriptMsgs();
void PutScriptMsg(const unsigned char* name, int32_t number1, int32_t number2);
int16_t PutScriptMsgArg(const unsigned char* name, int32_t number1, int32_t number2, int32_t extra);
void ClearMsgTotal();
int32_t GetMsgTotal();

// No procedures, no open frame report, message counts 0, not quiet, no report-window hook.
void ResetReportLines();
