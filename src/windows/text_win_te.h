// Small reads of a text window's TextEdit record shared by the text window modules: its bytes, its
// lines and the first line it shows. Unstyled records only (every line is lineHeight high).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/toolbox/textedit.h"
#include "windows/text_win_doc.h"

namespace textwin {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

inline tb::TERec& TE(const TextDoc* d) { return **d->te; }
inline const char* TEBytes(const tb::TERec& t) { return t.hText != nullptr && *t.hText != nullptr ? *t.hText : ""; }
inline int32_t LineHeight(const tb::TERec& t) { return std::max<int32_t>(1, t.lineHeight); }

inline bool TEEndsWithCR(const tb::TERec& t) { return t.teLength > 0 && TEBytes(t)[t.teLength - 1] == kCR; }

// The lines TextEdit shows (the empty line behind a final CR included).
inline int32_t TEShownLines(const tb::TERec& t) { return t.nLines + ((t.nLines == 0 || TEEndsWithCR(t)) ? 1 : 0); }

// The first line of the slice in view.
inline int32_t TEFirstVisible(const tb::TERec& t) {
  return std::max<int32_t>(0, (int32_t{t.viewRect.top} - t.destRect.top) / LineHeight(t));
}

}  // namespace textwin
