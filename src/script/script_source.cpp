/*
 * Feeds script text to the compiler and carries its messages to the host. SetRunSource puts a text
 * handle into the run block, and from then on open, read and close work on that handle; with a
 * null handle they go to the part file functions. OpenScriptSource comes first, since it rewinds
 * the text, then ReadScriptLine until it gives kEndOfText, then CloseScriptSource. The text and
 * report functions fetch their host slot anew at each call, and the count of PRINT lines is kept
 * in the run block.
 */
#include "script/script_source.h"

#include <cstring>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "script/part_files.h"
#include "script/keywords.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace qzlsrc {

namespace {

constexpr int32_t kSampleSize = 256;
constexpr int16_t kReportFullNote = 26;  // the report is full: the rest of the run's lines are left out

}  // namespace

// The handle is kept, not copied, so the caller's text must stay alive while the run reads it. A
// null text switches back to the part file.
void SetRunSource(tb::Handle text, int16_t kind) {
  RunBlock* b = GetRunBlock();
  if (b == nullptr) return;
  b->srcHandle = text;
  b->srcKind = kind;
  b->srcInMemory = text != nullptr ? 1 : 0;
  b->srcLength = text != nullptr ? GetHdlSize(text) : 0;
  b->srcPos = 0;
  b->srcEnd = b->srcLength;
}

void GetRunSource(tb::Handle* text, int16_t* kind) {
  RunBlock* b = GetRunBlock();
  if (text != nullptr) *text = b != nullptr ? b->srcHandle : nullptr;
  if (kind != nullptr) *kind = b != nullptr ? b->srcKind : 0;
}

int16_t OpenScriptSource(const QZLSource* source, int32_t* length, int16_t* kind) {
  RunBlock* b = GetRunBlock();
  if (b == nullptr) return -1;
  if (b->srcInMemory) {
    // Kinds 0 and 6 are refused for a text in memory, as is a handle whose block is gone.
    if (b->srcKind == 0 || b->srcKind == 6 || b->srcLength < 0 || b->srcHandle == nullptr ||
        *b->srcHandle == nullptr) {
      return -1;
    }
    if (kind != nullptr) *kind = b->srcKind;
    if (length != nullptr) *length = b->srcLength;
    b->srcPos = 0;
    b->srcEnd = b->srcLength;
  } else {
    // The host hands the first bytes of the script; the reader needs none of them, since any line
    // end is read as one.
    char first[kSampleSize] = {};
    if (OpenPartScript(source, length, kind, b->env.ScriptKind, first) < 0) return -1;
  }
  return 0;
}

int32_t ReadScriptLine(char* buffer, int32_t size) {
  RunBlock* b = GetRunBlock();
  if (b == nullptr || buffer == nullptr || size < 1) return -1;
  if (!b->srcInMemory) return ReadPartScriptLine(buffer, size);
  if (b->srcHandle == nullptr || *b->srcHandle == nullptr) return kEndOfText;
  // The text's size may have changed since it was handed in; never read past its block.
  int32_t end = b->srcEnd;
  int32_t have = GetHdlSize(b->srcHandle);
  if (end > have) end = have;
  return ReadTextLine(*b->srcHandle, end, &b->srcPos, buffer, size);
}

int16_t CloseScriptSource() {
  RunBlock* b = GetRunBlock();
  if (b != nullptr && !b->srcInMemory) ClosePartScript();
  return 0;
}

int16_t StoreScriptCode(const QZLSource* source, tb::Handle code, int32_t used, int16_t flag, int16_t* status) {
  RunBlock* b = GetRunBlock();
  if (status != nullptr) *status = 0;
  if (b == nullptr || b->srcInMemory) return 0;
  int16_t r = PutPartCode(source, code, used, flag, b->env.ScriptKind, status);
  // A positive result goes through to the caller; a failure becomes -1.
  return r < 0 ? -1 : r;
}

int16_t LoadScriptCode(const QZLSource* source, tb::Handle* code) {
  RunBlock* b = GetRunBlock();
  if (code != nullptr) *code = nullptr;
  // Here 0 comes with a null code handle, so the result alone does not show that code was loaded.
  if (b == nullptr || b->srcInMemory) return 0;
  return GetPartCode(source, code, b->env.ScriptKind);
}

int16_t GetKeywordText(int16_t n, char* text) {
  if (text == nullptr) return -1;
  text[0] = 0;
  GetStrfTextProc proc = HostSlots().GetStrfText;
  if (proc == nullptr || !proc(text, kKeywordListId, n)) return -1;
  return 0;
}

void GetMessageText(int16_t id, char* text) {
  if (text == nullptr) return;
  text[0] = 0;
  GetIndStrProc proc = HostSlots().GetIndStr;
  if (id == 0 || proc == nullptr) return;
  int16_t list;
  int32_t item;
  if (id < -1000) {
    list = 10025;
    // Each list counts its items from 1: id -1001 is item 1 of list 10025, id -5 item 5 of 10020,
    // and id 1001 item 1 of 10028.
    item = -1000 - id;
  } else if (id < 0) {
    list = 10020;
    item = -id;
  } else if (id <= 1000) {
    list = 10023;
    item = id;
  } else {
    list = 10028;
    item = id - 1000;
  }
  proc(text, list, static_cast<int16_t>(item));
  // The last of the 256 bytes is forced to zero whatever the host wrote; a shorter buffer would be
  // written past its end.
  text[kSampleSize - 1] = 0;
}

int16_t ReportErrorAt(const QZLSource* source, const char* text, int32_t firstLine, int32_t lastLine,
                      int16_t extra) {
  PutErrorProc proc = HostSlots().PutError;
  if (proc == nullptr) return -1;
  // The suffix is stripped from a copy, which leaves the caller's descriptor as it was.
  QZLSource copy = {};
  if (source != nullptr) copy = *source;
  StripTmpSuffix(&copy);
  proc(&copy, 0, text != nullptr ? text : "", firstLine, lastLine, extra);
  return -1;
}

int16_t ReportWarningAt(const QZLSource* source, const char* text, int32_t firstLine, int32_t lastLine) {
  PutWarningProc proc = HostSlots().PutWarning;
  if (proc == nullptr) return 0;
  QZLSource copy = {};
  if (source != nullptr) copy = *source;
  StripTmpSuffix(&copy);
  return proc(&copy, 0, text != nullptr ? text : "", firstLine, lastLine) < 0 ? -1 : 0;
}

int16_t PrintReportLine(const char* text) {
  RunBlock* b = GetRunBlock();
  if (b == nullptr || b->env.CheckMode != 0 || HostSlots().PutReportLine == nullptr) return 0;
  // A script printing in an endless loop would fill the report until the instruction budget ends the
  // run.
  if (b->reportLines > kMaxReportLines) return 0;
  // The counter is raised here: values 0 to 9999 print, 10000 gives the warning and becomes 10001,
  // and from then on the test above drops the line without counting.
  if (b->reportLines++ == kMaxReportLines) return ReportQZLWarning(kReportFullNote) < 0 ? -1 : 0;
  HostSlots().PutReportLine(text != nullptr ? text : "");
  return 0;
}

int16_t ShowRunStop(const void* position) {
  ShowStopPositionProc proc = HostSlots().ShowStopPosition;
  return proc != nullptr ? proc(GetScriptKind(), position) : 0;
}

}  // namespace qzlsrc

bool IsScriptTextBlank(tb::Handle text, int16_t flag) {
  (void)flag;
  if (text == nullptr || *text == nullptr) return true;
  const int32_t size = GetHdlSize(text);
  const char* p = *text;
  // Any character but a blank or a line end is a statement, unless it is the '!' of a comment, which
  // runs to the end of its line.
  for (int32_t i = 0; i < size; ++i) {
    const char c = p[i];
    // The skip stops on the comment's last character, so the loop's own step lands on the line end
    // and the next line is examined as usual.
    if (c == '!') {
      while (i + 1 < size && p[i + 1] != '\r' && p[i + 1] != '\n') ++i;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') {
      return false;
    }
  }
  return true;
}
