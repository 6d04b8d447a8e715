#include "windows/text_win_cmds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/date_texts.h"
#include "base/error_alerts.h"
#include "tools/cursor_track.h"
#include "windows/window_startup.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr int32_t kAppendBuffer = 500;
constexpr int32_t kLogWinTrimAt = 10240;
constexpr int32_t kLogWinTrimBy = 2048;

// The report procedures' line appender: the line goes to the report window when there is one.
bool AppendReportLine(const char* line) {
  tb::WindowPtr report = FindWin(42);
  return report != nullptr && AppendTextWin(report, line, true);
}

}  // namespace

void InitTextWins() {
  WindowCursors().textWindow = TextCursorKind;
  SetReportWinProc(AppendReportLine);
}

void FormatDateStamp(bool withLeadingNewline, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  uint32_t now = 0;
  tb::GetDateTime(&now);
  char date[256] = {}, time[256] = {};
  GetDateTimeStr(now, 1, date, time);
  std::snprintf(buffer, static_cast<size_t>(size), withLeadingNewline ? "\n%s  %s" : "%s  %s", date, time);
}

bool AppendTextWin(tb::WindowPtr window, const char* text, bool addLineEnd) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr || text == nullptr) return false;
  const size_t raw = std::strlen(text);
  if (raw > static_cast<size_t>(INT32_MAX - 2)) return false;
  const int32_t n = static_cast<int32_t>(raw) + (addLineEnd ? 1 : 0);
  char small[kAppendBuffer + 2];
  tb::Handle big = nullptr;
  char* copy = small;
  if (n > kAppendBuffer) {
    big = tb::NewHandle(n);
    if (big == nullptr) return false;
    tb::HLock(big);
    copy = *big;
  }
  std::memcpy(copy, text, raw);
  if (addLineEnd) copy[raw] = kLF;
  std::replace(copy, copy + n, kLF, kCR);
  const WinKind kind = GetWinKind(window);
  if (kind == 35) {
    NoteTextEdits(doc, true, false);
    if ((*doc)->length >= kLogWinTrimAt) DeleteTextRange(doc, 0, kLogWinTrimBy, true, false, false);
  }
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  SetTextDocSel(d->length, d->length, doc, false, false, false);
  d->undoPos = d->length;
  d->undoCount = n;
  d->undoFresh = 0;
  tb::SetHandleSize(d->undoText, 0);
  const bool ok = InsertTextDoc(copy, n, doc, d->te);
  if (big != nullptr) tb::DisposeHandle(big);
  if (!ok) return false;
  NoteTextEdits(doc, true, false);
  SetTextDocSel(d->length, d->length, doc, false, true, false);
  UpdTextWinScrollBars(window, false);
  return true;
}
