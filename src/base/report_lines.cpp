/*
 * Turns numbered string-list items into finished messages and hands them to the installed
 * procedures. A builder fetches an item as a format, has it checked and filled into a 256-byte
 * buffer, and passes the text to PutErrorMsg, PutStatusMsg or PutReportLine, where the installed
 * text procedures are called. The reports on runs and frame ranges are sequences of such lines,
 * written in a fixed order. Procedures, hooks and counters are plain globals shared by all the
 * functions here, and ResetReportLines sets them back together.
 */
#include "base/report_lines.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/date_texts.h"
#include "base/file_layer.h"
#include "base/string_lists.h"

namespace {

// The result of PutErrorMsg and PutStatusMsg. ReportOSError also takes it as input, where it means
// that nothing more is to be said.
constexpr int16_t kSilent = -1111;
constexpr int16_t kUserBreak = -2222;
constexpr size_t kBufSize = 256;
// Full script messages per run; one closing message follows them, and then PutScriptMsg stays
// silent until ResetScriptMsgs.
constexpr int32_t kScriptMsgLimit = 5;

ReportProcs gProcs = {nullptr, nullptr, nullptr, nullptr};
AddOnFlagsProc gAddOnFlags = nullptr;
int32_t gRunMsgs = 0;
// Counts what PutScriptMsg put out over several runs: ResetScriptMsgs leaves it alone,
// ClearMsgTotal sets it to 0.
int32_t gTotalMsgs = 0;
int32_t gMessageCount = 0;  // error messages and report lines since the last reset
bool gFramesOpen = false;
int32_t gQuietDepth = 0;  // nesting of BeginQuietReport
ReportWinClosedProc gReportWinClosed = nullptr;

// The most values one format takes.
constexpr size_t kMaxValues = 8;

// True when the format's conversions are, in order, at most the given kinds, each of the kind given
// ('d' takes d i u x X o c; 'g' takes e E f F g G; 's' takes s), with no '*', no %n, no length
// modifier and no more than kMaxValues conversions.
bool FormatFits(const char* fmt, const char* kinds) {
  size_t k = 0;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // A doubled percent sign prints itself and takes no value, so k stays where it is.
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // The end of the text must be caught before the strchr tests below, because strchr also finds
    // the terminating zero and would accept a lone '%' at the end.
    if (*p == 0 || k >= kMaxValues) return false;
    char want = kinds[k];
    // More conversions than values: printf would read an argument that was not passed.
    if (want == 0) return false;
    // Length modifiers and '*' are refused here without a test of their own, since the character
    // after flags, width and precision must already be the conversion letter.
    if (want == 'd' && !std::strchr("diuxXoc", *p)) return false;
    if (want == 'g' && !std::strchr("eEfFgG", *p)) return false;
    if (want == 's' && *p != 's') return false;
    ++k;
  }
  // Fewer conversions than values are accepted: "Error %d" fits the kinds "ds", and the string is
  // simply not used.
  return true;
}

// Formats fmt with the values described by kinds into out (256 bytes), conversion by conversion so that
// printf only ever sees a single checked value; a format that does not fit its values is copied as it
// stands.
void VFormatFitting(char* out, const char* fmt, const char* kinds, va_list ap) {
  if (!FormatFits(fmt, kinds)) {
    size_t n = strnlen(fmt, kBufSize - 1);
    // memmove, because out and fmt may be the same buffer.
    std::memmove(out, fmt, n);
    out[n] = 0;
    return;
  }
  // Every value is passed as the format's conversion expects it: ints widened for 'd'.
  const void* args[kMaxValues] = {};
  int ints[kMaxValues] = {};
  double reals[kMaxValues] = {};
  size_t n = std::strlen(kinds);
  if (n > kMaxValues) n = kMaxValues;
  // The values are fetched in the order of kinds before the format is walked, so that each va_arg
  // has the type the caller passed, even for values the format leaves out.
  for (size_t i = 0; i < n; ++i) {
    if (kinds[i] == 's') {
      const char* s = va_arg(ap, const char*);
      // A null string prints as empty text; handing null to %s is undefined.
      args[i] = s ? s : "";
    } else if (kinds[i] == 'g') {
      reals[i] = va_arg(ap, double);
    } else {
      ints[i] = static_cast<int>(va_arg(ap, int32_t));
    }
  }
  // Collected apart from out, so that fmt stays readable to its end when both are the same buffer.
  std::string text;
  size_t k = 0;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      text += *p++;
      continue;
    }
    if (p[1] == '%') {
      text += '%';
      p += 2;
      continue;
    }
    const char* start = p++;
    while (*p && !std::strchr("diuxXocseEfFgG", *p)) ++p;
    // The spec runs from the '%' through the conversion letter, for example "%5.1f". FormatFits
    // has made sure that a letter follows, so p is not at the terminator here.
    std::string spec(start, static_cast<size_t>(p - start + 1));
    ++p;
    // A single value is cut at 255 bytes, before the cut of the whole text below.
    char piece[kBufSize];
    if (kinds[k] == 's') std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<const char*>(args[k]));
    else if (kinds[k] == 'g') std::snprintf(piece, sizeof piece, spec.c_str(), reals[k]);
    else std::snprintf(piece, sizeof piece, spec.c_str(), ints[k]);
    text += piece;
    ++k;
  }
  // 255 bytes and the terminator just fill the caller's 256.
  if (text.size() > kBufSize - 1) text.resize(kBufSize - 1);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

bool VFormatIndStr(char* out, int16_t listId, int16_t item, const char* kinds, va_list ap) {
  char fmt[kBufSize];
  if (!GetIndStr(fmt, listId, item)) {
    // For a missing item fmt holds the fallback text; it is copied and not formatted, so no value
    // is looked for in it.
    std::memcpy(out, fmt, std::strlen(fmt) + 1);
    return false;
  }
  VFormatFitting(out, fmt, kinds, ap);
  return true;
}

// With no kinds given, an item that holds a conversion comes out as it stands, while a "%%" in an
// item without conversions becomes "%".
void ItemText(char* out, int16_t listId, int16_t item) { FormatIndStr(out, listId, item, ""); }

void AppendText(char* buf, const char* text) {
  size_t have = std::strlen(buf);
  if (text == nullptr || have >= kBufSize - 1) return;
  // The count given to strncat leaves out the terminator: with 250 bytes in buf at most 5 more are
  // added.
  std::strncat(buf, text, kBufSize - 1 - have);
}

void ItemLine(int16_t listId, int16_t item) {
  char text[kBufSize];
  ItemText(text, listId, item);
  PutReportLine(text);
}

}  // namespace

int16_t SetReportProcs(ReportTextProc errorMsg, ReportTextProc statusLine, ReportTextProc reportLine,
                       ReportContinueProc continueTest) {
  gProcs = ReportProcs{errorMsg, statusLine, reportLine, continueTest};
  return 0;
}

ReportProcs GetReportProcs() { return gProcs; }

int16_t PutErrorMsg(const char* text) {
  // Counted even while no procedure is installed, so the count tells of messages produced, not of
  // messages shown.
  ++gMessageCount;
  if (gProcs.errorMsg != nullptr) gProcs.errorMsg(text != nullptr ? text : "");
  return kSilent;
}

int16_t PutErrorMsgOk(const char* text) {
  PutErrorMsg(text);
  return 0;
}

// Status lines do not add to gMessageCount, unlike error messages and report lines.
int16_t PutStatusMsg(const char* text) {
  if (gProcs.statusLine != nullptr) gProcs.statusLine(text != nullptr ? text : "");
  return kSilent;
}

void PutReportLine(const char* text) {
  ++gMessageCount;
  if (gProcs.reportLine != nullptr) gProcs.reportLine(text != nullptr ? text : "");
}

int32_t ReportMessageCount() { return gMessageCount; }
void ResetReportMessageCount() { gMessageCount = 0; }

bool AskReportContinue(const char* text) {
  if (gProcs.continueTest == nullptr) return true;
  return gProcs.continueTest(text != nullptr ? text : "");
}

// Only out and fmt may be null; kinds must be a string, and the values after it must match it in
// number and type.
void FormatFitting(char* out, const char* fmt, const char* kinds, ...) {
  if (out == nullptr) return;
  if (fmt == nullptr) fmt = "";
  va_list ap;
  va_start(ap, kinds);
  VFormatFitting(out, fmt, kinds, ap);
  va_end(ap);
}

bool FormatIndStr(char* out, int16_t listId, int16_t item, const char* kinds, ...) {
  va_list ap;
  va_start(ap, kinds);
  bool found = VFormatIndStr(out, listId, item, kinds != nullptr ? kinds : "", ap);
  va_end(ap);
  return found;
}

int16_t ReportError(int16_t item, int32_t number) {
  char text[kBufSize];
  FormatIndStr(text, kErrorTextList, item, "d", number);
  return PutErrorMsg(text);
}

// The extra text is appended after formatting, so percent signs in it are harmless; a null extra
// leaves the item text alone.
int16_t ReportErrorStr(int16_t item, const char* extra) {
  char text[kBufSize];
  ItemText(text, kErrorTextList, item);
  AppendText(text, extra);
  return PutErrorMsg(text);
}

// Writes to the report window instead of the error procedure, yet returns -1111 like the error
// builders.
int16_t ReportLineNum(int16_t item, int32_t number) {
  char text[kBufSize];
  FormatIndStr(text, kErrorTextList, item, "d", number);
  PutReportLine(text);
  return kSilent;
}

// Takes its text from the status list but sends it as an error message; ReportMsgInd sends the
// same items to the status line.
int16_t ErrorMsgInd(int16_t item) {
  char text[kBufSize];
  ItemText(text, kStatusTextList, item);
  return PutErrorMsg(text);
}

int16_t ReportMsgInd(int16_t item) {
  char text[kBufSize];
  ItemText(text, kStatusTextList, item);
  return PutStatusMsg(text);
}

int16_t ReportMsgNum(int16_t item, int32_t number) {
  char text[kBufSize];
  FormatIndStr(text, kStatusTextList, item, "d", number);
  return PutStatusMsg(text);
}

int16_t ReportOSError(int16_t item, int16_t osErr) {
  if (item == kSilent || item == kUserBreak) return item;
  char errText[kBufSize];
  GetOSErrText(osErr, errText);
  char text[kBufSize];
  // The format must name the number before the text; an item with the two reversed fails the check
  // and appears unformatted.
  FormatIndStr(text, kStatusTextList, item, "ds", static_cast<int32_t>(osErr), errText);
  return PutStatusMsg(text);
}

void ReportAnimError(int16_t code) {
  if (code == 0 || code == kUserBreak) {
    ItemLine(kRunTextList, 6);
    return;
  }
  char text[kBufSize];
  FormatIndStr(text, kRunTextList, 19, "d", static_cast<int32_t>(code));
  PutReportLine(text);
}

void ReportTimeLine(int32_t clock, int16_t item) {
  char text[kBufSize];
  ItemText(text, kRunTextList, item);
  // The item text serves as the lead-in, and the date and time are added behind it.
  AppendDateTime(static_cast<uint32_t>(clock), text);
  PutReportLine(text);
}

int16_t ReportStartTime(int32_t clock) {
  ReportTimeLine(clock, 1);
  return 0;
}

void StartTimeText(int16_t item, int32_t* clock, char* buf) {
  // The clock is read once, so the stored start and the time in the text agree; the start is
  // stored even when no text is wanted.
  int32_t now = GetTime();
  if (clock != nullptr) *clock = now;
  if (buf == nullptr) return;
  ItemText(buf, kRunTextList, item);
  AppendDateTime(static_cast<uint32_t>(now), buf);
}

void FormatElapsed(int32_t start, int32_t end, int16_t item, char* buf) {
  auto s = static_cast<int32_t>(std::difftime(static_cast<time_t>(end), static_cast<time_t>(start)));
  // 3725 seconds give h = 1, m = 125 / 60 = 2 and sec = 5, shown with the item itself; 125 seconds
  // give 2 and 5 with item + 1; 45 seconds use item + 2. The three items must therefore stand next
  // to each other in the list.
  int32_t h = s / 3600;
  int32_t m = (s - 3600 * h) / 60;
  int32_t sec = s - 3600 * h - 60 * m;
  if (h > 0) {
    FormatIndStr(buf, kRunTextList, item, "ddd", h, m, sec);
  } else if (m > 0) {
    FormatIndStr(buf, kRunTextList, static_cast<int16_t>(item + 1), "dd", m, sec);
  } else {
    FormatIndStr(buf, kRunTextList, static_cast<int16_t>(item + 2), "d", sec);
  }
}

// Levels above 1 add the clock times; the elapsed time is written at every level.
int16_t ReportElapsed(int16_t level, int32_t start, int32_t end, bool startLine, bool separator) {
  if (startLine && level > 1) ReportStartTime(start);
  if (separator) ItemLine(kRunTextList, 6);
  if (level > 1) ReportTimeLine(end, 2);
  char text[kBufSize];
  // Uses item 3, 4 or 5, depending on the length of the run.
  FormatElapsed(start, end, 3, text);
  PutReportLine(text);
  return 0;
}

void ReportRunStats(int16_t level, int32_t start, bool separator, int32_t a, int32_t b, int32_t c, int32_t d,
                    int32_t e, int32_t f, int32_t g) {
  int32_t now = GetTime();
  // Below level 1 only runs of at least a minute are reported. The same reading of the clock is
  // passed on as the end time, so the test and the printed duration agree.
  if (level < 1 && now - start < 60) return;
  char text[kBufSize];
  ItemLine(kRunTextList, 7);
  FormatIndStr(text, kStatsTextList, 8, "d", g);
  PutReportLine(text);
  FormatIndStr(text, kStatsTextList, 1, "ddd", a, b, f);
  PutReportLine(text);
  // The second statistics line is left out when none of its three values is above 0.
  if (c > 0 || d > 0 || e > 0) {
    FormatIndStr(text, kStatsTextList, 2, "ddd", c, d, e);
    PutReportLine(text);
  }
  ReportElapsed(level, start, now, true, separator);
  ItemLine(kRunTextList, 7);
}

void ReportRunEnd(int16_t level, int32_t start, bool separator) {
  int32_t now = GetTime();
  if (level < 1 && now - start < 60) return;
  if (level > 1) ReportStartTime(start);
  // The start time was written just above, so startLine is false to keep it from appearing twice.
  ReportElapsed(level, start, now, false, separator);
  if (level > 1) ItemLine(kRunTextList, 7);
}

void SetAddOnFlagsProc(AddOnFlagsProc proc) { gAddOnFlags = proc; }

void ReportFramesBegin(int32_t addOnKey, const char* title, int32_t first, int32_t last, int32_t clock) {
  char text[kBufSize];
  ItemLine(kFrameTextList, 1);
  if (gAddOnFlags != nullptr && gAddOnFlags(addOnKey)) ItemLine(kFrameTextList, 11);
  ItemText(text, kFrameTextList, 3);
  AppendText(text, title);
  PutReportLine(text);
  ReportTimeLine(clock, 14);
  if (first == last) FormatIndStr(text, kFrameTextList, 4, "d", first);
  else FormatIndStr(text, kFrameTextList, 5, "ddd", first, last, last - first + 1);
  PutReportLine(text);
  ItemLine(kRunTextList, 7);
  // Set after the last heading line, so a report procedure called for the heading still sees the
  // report as closed; ReportFramesEnd likewise clears it after its last line.
  gFramesOpen = true;
}

void ReportFramesEnd(int32_t first, int32_t last, int32_t done, const char* extra, int32_t start) {
  int32_t now = GetTime();
  char elapsed[kBufSize];
  char text[kBufSize];
  ReportTimeLine(now, 15);
  FormatElapsed(start, now, 16, elapsed);
  PutReportLine(elapsed);
  // Tested first, so a run of a single frame lands here and not in the branch for a completed
  // range; only this branch writes the extra text.
  if (done == first) {
    FormatIndStr(text, kFrameTextList, 6, "d", first);
    PutReportLine(text);
    if (extra != nullptr) {
      ItemText(text, kFrameTextList, 9);
      AppendText(text, extra);
      PutReportLine(text);
    }
  } else if (first < done && done < last) {
    // Stopped early: with first 10, last 20 and done 14 the line gives 10, 14 and 5 frames.
    FormatIndStr(text, kFrameTextList, 7, "ddd", first, done, done - first + 1);
    PutReportLine(text);
  } else if (done >= last) {
    // A done beyond last is reported as last.
    FormatIndStr(text, kFrameTextList, 8, "ddd", first, last, last - first + 1);
    PutReportLine(text);
  } else {
    PutReportLine(elapsed);  // nothing was done: the elapsed time stands for the frame line
  }
  ItemLine(kFrameTextList, 2);
  gFramesOpen = false;
}

bool FramesReportOpen() { return gFramesOpen; }

void BeginQuietReport() { ++gQuietDepth; }
void EndQuietReport() {
  // A surplus call is ignored; a depth below 0 would make the next BeginQuietReport ineffective.
  if (gQuietDepth > 0) --gQuietDepth;
}
bool ReportIsQuiet() { return gQuietDepth > 0; }
void SetReportWinClosedProc(ReportWinClosedProc proc) { gReportWinClosed = proc; }
bool ReportWinClosed() { return gReportWinClosed != nullptr && gReportWinClosed(); }

void ResetScriptMsgs() { gRunMsgs = 0; }

void PutScriptMsg(const unsigned char* name, int32_t number1, int32_t number2) {
  // gRunMsgs 0 to 4 give the full message, 5 gives the closing item 3, and from 6 on nothing is
  // written or counted.
  if (gRunMsgs > kScriptMsgLimit) return;
  char cname[32];
  PStrToCName31(cname, name);
  char text[kBufSize];
  if (gRunMsgs < kScriptMsgLimit) FormatIndStr(text, kStatusTextList, 1, "dds", number1, number2, cname);
  else ItemText(text, kStatusTextList, 3);
  PutErrorMsg(text);
  ++gRunMsgs;
  ++gTotalMsgs;
}

// Stands outside the limit: it neither tests nor raises gRunMsgs and gTotalMsgs, though
// PutErrorMsg still counts the message. An extra of 0 means there is none and selects the shorter
// item.
int16_t PutScriptMsgArg(const unsigned char* name, int32_t number1, int32_t number2, int32_t extra) {
  char cname[32];
  PStrToCName31(cname, name);
  char text[kBufSize];
  if (extra != 0) FormatIndStr(text, kStatusTextList, 2, "ddsd", number1, number2, cname, extra);
  else FormatIndStr(text, kStatusTextList, 1, "dds", number1, number2, cname);
  return PutErrorMsg(text);
}

void ClearMsgTotal() { gTotalMsgs = 0; }
int32_t GetMsgTotal() { return gTotalMsgs; }

void ResetReportLines() {
  gProcs = ReportProcs{nullptr, nullptr, nullptr, nullptr};
  gAddOnFlags = nullptr;
  gRunMsgs = 0;
  gTotalMsgs = 0;
  gMessageCount = 0;
  gFramesOpen = false;
  gQuietDepth = 0;
  gReportWinClosed = nullptr;
}
