/*
 * Logs each text command and appends its text to one shared list, one entry per call even for a
 * null text, until the reset empties it.
 */
#include "primitives/qzl_text_sinks.h"

#include "base/standin_calls.h"

namespace {

std::vector<std::string> gTexts;

}  // namespace

void QZLPutNoteText(int16_t kind, const Note&, const char* text) {
  RecordStandInCall("QZLPutNoteText", kind);
  gTexts.emplace_back(text != nullptr ? text : "");
}

void QZLPutText(const Word& word, const Coord*, const char* chars, int32_t textLen) {
  RecordStandInCall("QZLPutText", word.head.state);
  // The length bounds the copy, so no terminating zero is needed.
  gTexts.emplace_back(chars != nullptr && textLen > 0 ? std::string(chars, static_cast<size_t>(textLen)) : "");
}

const std::vector<std::string>& GetQZLTexts() { return gTexts; }
void ResetQZLTextSinks() { gTexts.clear(); }
