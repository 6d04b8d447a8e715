/*
 * Settles the text of a note alert and logs it with its numbers; separately, fills the parameter
 * markers of a text.
 */
#include "dialogs/note_alerts.h"

#include <cstring>

#include "base/string_lists.h"

namespace {

std::vector<NoteAlertCall> gLog;

}  // namespace

void NoteAlertIndPlain(int16_t listId, int16_t item, const char* text) {
  char buf[256];
  if (text != nullptr) {
    // strncpy writes no terminator when text has 255 characters or more, hence the zero set by
    // hand.
    std::strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
  } else {
    GetIndStr(buf, listId, item);
  }
  gLog.push_back({listId, item, buf});
}

const std::vector<NoteAlertCall>& GetNoteAlertLog() { return gLog; }
void ClearNoteAlertLog() { gLog.clear(); }

void SubstParamText(const char* text, const char* p0, const char* p1, const char* p2, const char* p3,
                    char* out) {
  if (out == nullptr) return;
  const char* params[4] = {p0, p1, p2, p3};
  size_t n = 0;
  auto put = [&](char c) {
    if (n < 255) out[n++] = c;
  };
  for (const char* s = text != nullptr ? text : ""; *s != 0; ++s) {
    // Other uses of ^, such as ^4, are copied unchanged. Inserted text is not searched again, so a
    // ^1 inside p0 stays.
    if (s[0] == '^' && s[1] >= '0' && s[1] <= '3') {
      for (const char* p = params[s[1] - '0']; p != nullptr && *p != 0; ++p) put(*p);
      ++s;
    } else {
      put(*s);
    }
  }
  out[n] = 0;
}
