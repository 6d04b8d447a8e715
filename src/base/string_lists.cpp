/*
 * Fetches user texts from resources into 256-byte buffers and puts parameters into them. The list
 * readers end in a shared fallback that names the missing item, whereas the error-code lookup
 * leaves its buffer empty so that callers can choose another text. Parameter substitution builds
 * its result through the appending routine, which enforces the size limit.
 */
#include "base/string_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/intl.h"

namespace {

constexpr size_t kBufSize = 256;

void PutFallback(char* buf, tb::OSType type, int16_t id, int16_t item) {
  std::snprintf(buf, kBufSize, "%c%c%c%c-%d/%d\n", static_cast<char>(type >> 24), static_cast<char>(type >> 16),
                static_cast<char>(type >> 8), static_cast<char>(type), static_cast<int>(id), static_cast<int>(item));
}

}  // namespace

bool GetIndStr(char* buf, int16_t listId, int16_t item) {
  if (buf == nullptr) return false;
  tb::getindstring(buf, listId, item);
  // An empty item cannot be told from a missing one here, so both get the fallback. GetResListText
  // differs: an empty string inside its list is a valid result.
  if (buf[0] != 0) return true;
  PutFallback(buf, tb::FourCC("STR#"), listId, item);
  return false;
}

bool GetResListText(char* buf, tb::OSType type, int16_t id, int16_t item) {
  if (buf == nullptr) return false;
  buf[0] = 0;
  tb::Handle h = tb::GetResource(type, id);
  if (h != nullptr && *h != nullptr) {
    int32_t size = tb::GetHandleSize(h);
    const char* p = *h;
    int32_t off = 0;
    // Each pass steps behind one terminator. For item 3 of "ab", "c", "def" the offset goes 0, 3,
    // 5. A string without a terminator moves it to size, which ends the search as not found.
    for (int16_t n = 1; n < item && off < size; ++n) {
      const void* zero = std::memchr(p + off, 0, static_cast<size_t>(size - off));
      off = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - p) + 1 : size;
    }
    if (off < size) {
      // The last string may run to the end of the resource without a terminator; its length is
      // then what remains.
      const void* zero = std::memchr(p + off, 0, static_cast<size_t>(size - off));
      size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - (p + off))
                        : static_cast<size_t>(size - off);
      if (len > kBufSize - 1) len = kBufSize - 1;
      std::memcpy(buf, p + off, len);
      buf[len] = 0;
      return true;
    }
  }
  PutFallback(buf, type, id, item);
  return false;
}

bool GetStrfText(char* buf, int16_t id, int16_t item) { return GetResListText(buf, tb::FourCC("STRf"), id, item); }
bool GetMstrText(char* buf, int16_t id, int16_t item) { return GetResListText(buf, tb::FourCC("MSTR"), id, item); }

int16_t OSErrTextItem(int16_t err) {
  // The ranges and single codes together fill items 1 to 42 without gaps: -33 to -54 give 1 to 22,
  // and -120 to -124 give 25 to 29. The list's order must match.
  if (err <= -33 && err >= -54) return static_cast<int16_t>(-32 - err);
  if (err <= -120 && err >= -124) return static_cast<int16_t>(-95 - err);
  switch (err) {
    case -60: return 23;
    case -61: return 24;
    case -903: return 30;
    case -907: return 31;
    case -910: return 32;
    case -915: return 33;
    case -601: return 34;
    case -97: return 35;
    case -98: return 36;
    case -2802: return 37;
    case -2804: return 38;
    case -2813: return 39;
    case -2814: return 40;
    case -2817: return 41;
    case -108: return 42;
    default: return 0;
  }
}

bool GetOSErrText(int16_t err, char* buf) {
  if (buf == nullptr) return false;
  buf[0] = 0;
  int16_t item = OSErrTextItem(err);
  if (item == 0) return false;
  // Read directly rather than through GetIndStr, whose fallback text would hide that the item is
  // missing.
  tb::getindstring(buf, kOSErrTextList, item);
  return buf[0] != 0;
}

size_t CutAtCharBoundary(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t n = limit;
  // Never end on the first byte of a double-byte character.
  if (n > 0 && tb::CharByte(text, static_cast<int16_t>(std::min<size_t>(n - 1, 32767))) == tb::smFirstByte) --n;
  return n;
}

void AppendTextCut(char* out, const char* text) {
  constexpr size_t kRoom = 256;
  if (text == nullptr) return;
  const size_t used = std::strlen(out);
  // One byte is reserved for the terminator, so a text of 255 bytes is full and further appends do
  // nothing.
  if (used >= kRoom - 1) return;
  const size_t n = CutAtCharBoundary(text, std::strlen(text), kRoom - 1 - used);
  std::memcpy(out + used, text, n);
  out[used + n] = 0;
}

void SubstParamText(const char* text, const char* p0, const char* p1, const char* p2, const char* p3, char* out) {
  if (out == nullptr) return;
  // out is cleared before anything is read, so neither text nor a parameter may share its buffer.
  out[0] = 0;
  const char* params[4] = {p0, p1, p2, p3};
  char one[2] = {0, 0};
  for (const char* s = text != nullptr ? text : ""; *s != 0; ++s) {
    // "Save ^1?" with p1 "Plan" gives "Save Plan?". Parameters are not scanned for carets
    // themselves, and ^4 is copied literally.
    if (s[0] == '^' && s[1] >= '0' && s[1] <= '3') {
      AppendTextCut(out, params[s[1] - '0']);
      ++s;
    } else {
      one[0] = *s;
      AppendTextCut(out, one);
    }
  }
}
