// The script source layer: the compiler reads a script line by line through it, from a library part
// file or from a text handed in memory; it also fetches keyword and message texts and
// forwards errors, warnings, PRINT lines and debugger stops to the host's slots.
//
// A text in memory is never written back: nothing is stored with the part and no stored code is
// loaded, so every run compiles it. A missing host slot is never an error here.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "script/host_env.h"

namespace qzlsrc {

constexpr int32_t kEndOfText = -1010;

void SetRunSource(tb::Handle text, int16_t kind);
void GetRunSource(tb::Handle* text, int16_t* kind);
// 0, or -1 when the source cannot be opened.
int16_t OpenScriptSource(const QZLSource* source, int32_t* length, int16_t* kind);
// The next line without its line end, terminated: its length, kEndOfText, or the reader's failure.
int32_t ReadScriptLine(char* buffer, int32_t size);
int16_t CloseScriptSource();
int16_t StoreScriptCode(const QZLSource* source, tb::Handle code, int32_t used, int16_t flag, int16_t* status);
int16_t LoadScriptCode(const QZLSource* source, tb::Handle* code);

// Item n of keyword list 10010; 0, or -1 when the slot is missing or has no such item.
int16_t GetKeywordText(int16_t n, char* text);
// The text of a message id (256 bytes): lists 10020 (-1000..-1), 10025 (below -1000), 10023 (1..1000),
// 10028 (above 1000). Empty for id 0 or without the slot.
void GetMessageText(int16_t id, char* text);
// PutError with the descriptor (".TMP" dropped from the name); always -1.
int16_t ReportErrorAt(const QZLSource* source, const char* text, int32_t firstLine, int32_t lastLine,
                      int16_t extra);
// PutWarning likewise; -1 when it answers a negative result, else 0.
int16_t ReportWarningAt(const QZLSource* source, const char* text, int32_t firstLine, int32_t lastLine);
// A PRINT line, unless the run only checks the script; 0. A run reports at most kMaxReportLines
// lines: the next one is replaced by one warning that the rest is left out, and later ones are dropped.
constexpr int32_t kMaxReportLines = 10000;
int16_t PrintReportLine(const char* text);
int16_t ShowRunStop(const void* position);

}  // namespace qzlsrc

// True when the text holds no statement: it is nil or empty, or each of its lines (ended by CR or LF)
// is empty, blank or a comment starting with '!'. flag is kept for its callers and not used.
bool IsScriptTextBlank(tb::Handle text, int16_t flag);
