/*
 * Converts line ends in two ways, depending on whether the text can grow. Towards CR it never gets
 * longer, so it is converted in place and the handle then cut to size. Towards CR LF it can, so
 * CreateDOSText counts first and allocates the exact size.
 */
#include "platform/emulation/te_text.h"

#include <cstring>

#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"

namespace emu {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Gives -1 for a terminated text whose length does not fit int32_t; both callers turn that into
// nullptr.
int32_t LengthOf(const char* text, int32_t length) {
  if (length >= 0) return length;
  const size_t n = std::strlen(text);
  return n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}

}  // namespace

void ForceCalText(tb::TEHandle hTE) { tb::TEForceCalText(hTE); }

tb::Handle CreateTEWText(const char* text, int32_t length, int32_t* newLength) {
  if (text == nullptr) return nullptr;
  const int32_t n = LengthOf(text, length);
  if (n < 0) return nullptr;
  tb::Handle h = tb::NewHandle(n);
  if (h == nullptr) return nullptr;
  if (n > 0) std::memcpy(*h, text, static_cast<size_t>(n));
  // The bytes a, CR, LF, b become a, CR, b: m is 3 and the handle gives up one byte.
  const auto m = static_cast<int32_t>(n > 0 ? tb::ToCRLineEnds(*h, static_cast<size_t>(n)) : 0);
  tb::SetHandleSize(h, m);
  if (newLength != nullptr) *newLength = m;
  return h;
}

tb::OSErr MakeTEWHandle(tb::Handle text) {
  if (text == nullptr) return tb::paramErr;
  const int32_t n = tb::GetHandleSize(text);
  if (n <= 0) return tb::noErr;
  const auto m = static_cast<int32_t>(tb::ToCRLineEnds(*text, static_cast<size_t>(n)));
  tb::SetHandleSize(text, m);
  return tb::MemError();
}

tb::Handle CreateDOSText(const char* text, int32_t length, int32_t* newLength) {
  if (text == nullptr) return nullptr;
  const int32_t n = LengthOf(text, length);
  if (n < 0) return nullptr;
  int64_t grown = n;
  for (int32_t i = 0; i < n; ++i) {
    // A CR as the last byte counts as lone. The copy loop must use this same test, or it would
    // write past the handle. For a, CR, b, CR, LF the size grows from 5 to 6.
    if (text[i] == kCR && (i + 1 >= n || text[i + 1] != kLF)) ++grown;
  }
  if (grown > INT32_MAX) return nullptr;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(grown));
  if (h == nullptr) return nullptr;
  char* out = *h;
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    out[m++] = text[i];
    if (text[i] == kCR && (i + 1 >= n || text[i + 1] != kLF)) out[m++] = kLF;
  }
  if (newLength != nullptr) *newLength = m;
  return h;
}

void ValidateIME(int16_t) {}

}  // namespace emu
