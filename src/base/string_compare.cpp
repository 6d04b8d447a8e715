/*
 * Compares and rewrites C strings, leaving case folding to the system and character widths to the
 * script routines. The two scanning functions first settle on a script and then ask for the type
 * of each byte they may act on, so that half of a double-byte character is not mistaken for a
 * character of its own.
 */
#include "base/string_compare.h"

#include <cstring>

#include "base/code_pages.h"
#include "platform/toolbox/intl.h"
#include "platform/win32/file_find.h"

namespace {

constexpr int16_t kUnescapeFailed = -1111;

int16_t ScriptOf(int16_t mode, int16_t fontOrScript) {
  if (mode == 1) return FontToScript(fontOrScript);
  if (mode != 0) return tb::smSystemScript;
  return fontOrScript;
}

int16_t ByteType(const char* text, size_t offset, int16_t script) {
  // The toolbox call takes a 16-bit offset; bytes beyond its range are treated as single.
  if (offset > 32767) return tb::smSingleByte;
  return tb::CharacterByteType(text, static_cast<int16_t>(offset), script);
}

}  // namespace

bool EqualStrNoCase(const char* a, const char* b) { return w32::lstrcmpiA(a, b) == 0; }
uint8_t SameStrNoCase(const char* a, const char* b) { return EqualStrNoCase(a, b) ? 1 : 0; }

int16_t CompareStrNoCase(const char* a, const char* b) {
  int r = w32::lstrcmpiA(a, b);
  // Reduced to -1, 0 or 1 before narrowing, so the sign survives in 16 bits.
  return static_cast<int16_t>(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

bool EqualStr(const char* a, const char* b) {
  // Two null strings are equal; a null and an empty string are not.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

void UpperStr(char* s) {
  if (s == nullptr) return;
  size_t n = std::strlen(s);
  while (n > 0) {
    // The toolbox takes a 16-bit length, so 70000 bytes go through as 32767, 32767 and 4466.
    int16_t chunk = static_cast<int16_t>(n > 32767 ? 32767 : n);
    tb::UppercaseText(s, chunk, tb::smSystemScript);
    s += chunk;
    n -= static_cast<size_t>(chunk);
  }
}

int16_t UnescapeQZLStr(const char* src, char* dst, int16_t mode, int16_t fontOrScript) {
  if (src == nullptr || dst == nullptr) return 0;
  int16_t script = ScriptOf(mode, fontOrScript);
  int16_t result = 0;
  size_t i = 0;
  size_t o = 0;
  while (src[i] != 0) {
    int16_t type = ByteType(src, i, script);
    // The second byte of a pair can have the value of a backslash; copying both together keeps it
    // from starting an escape.
    if (type == tb::smFirstByte && src[i + 1] != 0) {
      dst[o++] = src[i++];
      dst[o++] = src[i++];
      continue;
    }
    if (src[i] != '\\' || type != tb::smSingleByte) {
      dst[o++] = src[i++];
      continue;
    }
    char next = src[i + 1];
    if (next == '\\') {
      dst[o++] = '\\';
      i += 2;
    } else if (next == 'n' || next == 'N') {
      dst[o++] = 13;
      i += 2;
    } else if (next == 't' || next == 'T') {
      dst[o++] = 9;
      i += 2;
    } else {
      // An unknown escape: the backslash is dropped; the next character is taken in the next step.
      result = kUnescapeFailed;
      // For \q only the backslash goes and q is copied next. A backslash at the very end is
      // dropped and the loop then meets the terminator. The error code stays set, yet the rest is
      // still converted.
      ++i;
    }
  }
  dst[o] = 0;
  return result;
}

void BlankCtrlChars(char* s, int16_t mode, int16_t font, int16_t script) {
  if (s == nullptr) return;
  int16_t sc = mode == 1 ? FontToScript(font) : (mode != 0 ? tb::smSystemScript : script);
  for (size_t i = 0; s[i] != 0; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // Carriage returns are blanked too, including those UnescapeQZLStr makes from \n.
    if ((c < 32 && c != 9 && c != 10) || (c == 202 && ByteType(s, i, sc) == tb::smSingleByte)) s[i] = ' ';
  }
}
