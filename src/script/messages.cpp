/*
 * Turns a message id into text, adds the script position and hands both to the host as an error or
 * a warning. A negative id is stored in the run's error record as GetQZLMessage fetches its text,
 * so the record is filled before the host hears of the error. Where a number or a name is put into
 * an error text, the record is written a second time with the finished text. Position and record
 * come from the interpreter's state, and either may be absent.
 */
#include "script/messages.h"

#include <cstring>

#include "base/report_lines.h"
#include "base/string_compare.h"
#include "script/interp_state.h"
#include "script/run_block.h"
#include "script/script_source.h"

namespace {

constexpr int32_t kTextSize = 256;

// The current script position: the running script's source and the statement's lines.
QZLWhere CurrentWhere() {
  QZLWhere w = {};
  if (const QZLState* s = GetQZLState()) w.source = s->source;
  if (const RunLinePos* p = GetRunLinePos()) {
    w.firstLine = p->firstLine;
    w.lastLine = p->lastLine;
  }
  return w;
}

// Without a record this does nothing. mainWhere starts equal to where and is changed only inside a
// called script, when callDepth is above 0.
void RecordError(int16_t id, const char* text) {
  QZLErrRec* e = GetQZLErrRec();
  const QZLState* s = GetQZLState();
  if (e == nullptr) return;
  e->code = id;
  if (e->text != nullptr) {
    size_t n = strnlen(text, kErrTextSize - 1);
    // memmove allows text to overlap the record's own buffer, and n leaves room for the closing 0.
    std::memmove(e->text, text, n);
    e->text[n] = 0;
  }
  e->depth = s != nullptr ? s->callDepth : 0;
  e->where = CurrentWhere();
  e->mainWhere = e->where;
  if (s != nullptr && s->callDepth > 0) {
    // The main script (cache entry 1) with the lines of the CALL saved in the current frame.
    const CodeCacheEntry* main = reinterpret_cast<const CodeCacheEntry*>(DynArrItemPtr(&s->CodeCache, 1));
    if (main != nullptr && s->CodeCache.count >= 1) e->mainWhere.source = main->source;
    const QZLValue* first = ValueAt(s->varBase + kFrameFirstLine);
    const QZLValue* last = ValueAt(s->varBase + kFrameLastLine);
    // Saved line numbers are whole numbers the engine wrote itself; anything else reads as 0.
    auto line = [](const QZLValue* v) {
      // The range is tested before the cast because converting a double outside int32_t is
      // undefined; 12.0 gives 12, while NaN fails the comparison and gives 0.
      return v != nullptr && v->value >= 0.0 && v->value <= 2147483647.0 ? static_cast<int32_t>(v->value) : 0;
    };
    e->mainWhere.firstLine = line(first);
    e->mainWhere.lastLine = line(last);
  }
}

int16_t SendError(const char* text) {
  const QZLErrRec* e = GetQZLErrRec();
  QZLWhere w = CurrentWhere();
  return qzlsrc::ReportErrorAt(&w.source, text, w.firstLine, w.lastLine, e != nullptr ? e->loadCode : 0);
}

int16_t SendWarning(const char* text) {
  QZLWhere w = CurrentWhere();
  return qzlsrc::ReportWarningAt(&w.source, text, w.firstLine, w.lastLine);
}

}  // namespace

void GetQZLMessage(int16_t id, char* text) {
  if (text == nullptr) return;
  qzlsrc::GetMessageText(id, text);
  if (id < 0) RecordError(id, text);
}

int16_t ReportQZLError(int16_t id) {
  if (id == 0 || id == -1) return id;
  char text[kTextSize];
  GetQZLMessage(id, text);
  return SendError(text);
}

int16_t ReportQZLErrorNum(int16_t id, int32_t number) {
  if (id == 0 || id == -1) return id;
  char text[kTextSize];
  GetQZLMessage(id, text);
  // text is both format and result here. For a negative id the record still holds the unfilled
  // message until RecordError replaces it below.
  FormatFitting(text, text, "d", number);
  if (id < 0) RecordError(id, text);
  return SendError(text);
}

int16_t ReportQZLErrorStr(int16_t id, const char* arg) {
  if (id == 0 || id == -1) return id;
  char text[kTextSize];
  GetQZLMessage(id, text);
  FormatFitting(text, text, "s", arg != nullptr ? arg : "");
  if (id < 0) RecordError(id, text);
  return SendError(text);
}

int16_t ReportQZLWarning(int16_t id) {
  if (id == 0 || id == kMsgSilent) return id;
  if (HostSlots().PutWarning == nullptr) return 0;
  char text[kTextSize];
  // An error's text given as a warning (CUTPLANE's surplus arguments) leaves the error record alone.
  qzlsrc::GetMessageText(id, text);
  return SendWarning(text);
}

int16_t ReportQZLWarningStr(int16_t id, const char* arg) {
  if (id == 0 || id == kMsgSilent) return id;
  if (HostSlots().PutWarning == nullptr) return 0;
  char text[kTextSize];
  GetQZLMessage(id, text);
  FormatFitting(text, text, "s", arg != nullptr ? arg : "");
  return SendWarning(text);
}

int16_t UnescapeOrWarn(const char* text, char* buffer, int16_t mode, int16_t font) {
  // An unknown escape only warns; the result is 0 either way, so the caller sees no failure.
  if (UnescapeQZLStr(text, buffer, mode, font) != 0) ReportQZLWarning(22);
  return 0;
}
