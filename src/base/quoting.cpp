/*
 * Wraps text in a quote character it does not contain, and reduces accented bytes to plain ASCII
 * through paired byte tables. Both in-place converters replace byte for byte, so text never grows;
 * a byte without a table entry becomes a filler, a space in one and an underscore in the other.
 */
#include "base/quoting.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kQuoteChars[] = {0x22, 0x27, 0x60, 0xA5};

constexpr unsigned char kFoldSource[] = {
    0xBF, 0xA1, 0xAC, 0x9E, 0x83, 0xA6, 0xAD, 0x87, 0xBE, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xAB, 0xC1, 0x96,
    0xD0, 0xBB, 0x85, 0xA0, 0xC0, 0xCB, 0xC8, 0xCD, 0xCE, 0xC3, 0xD5, 0x8C, 0x9C, 0xCF, 0xCC, 0xD3, 0xD4,
    0x97, 0xD2, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xE5, 0xFF, 0xDA, 0xDB, 0xD9, 0xB9, 0x88, 0xFA, 0xAF, 0xE4,
    0xF6, 0xBD, 0x9F, 0xB3, 0xA4, 0x8B, 0xD7, 0xDD, 0xDE, 0xB8, 0x9B, 0xFC, 0xB7, 0xF0, 0xFE};
constexpr char kFoldTarget[] = "AAAAAAAaaaaaaaCcDdEEEEeeeeIIIIiiiiNnOOOOOOOoooooooSssUUUUuuuuYYYyy";
// Source byte i maps to target character i; the target's extra byte is its terminator. Add or
// remove entries in both tables together.
static_assert(sizeof(kFoldSource) == 66 && sizeof(kFoldTarget) == 67);

constexpr unsigned char kUpperSource[] = {0xC9, 0xD1, 0xD6, 0xDC, 0x86, 0xEB, 0x87, 0xE9, 0xE8,
                                          0xED, 0xE0, 0xE2, 0xE4, 0xC7, 0xEA, 0xE3, 0xE5, 0xE7,
                                          0xB0, 0xEC, 0xEE, 0xEF, 0xA2, 0xF4, 0xF1, 0xF3, 0xC5,
                                          0xA3, 0xF6, 0xF2, 0xC4, 0xE1, 0xA7, 0xB7};
constexpr char kUpperTarget[] = "AAAAAAAAAAEEEEEIIIIOOOOOUUUUUYCCNN";
static_assert(sizeof(kUpperSource) == 34 && sizeof(kUpperTarget) == 35);

constexpr size_t kIdentLimit = 31;

// Index of c in the source bytes, -1 when absent.
int FindByte(const unsigned char* table, size_t n, unsigned char c) {
  for (size_t i = 0; i < n; i++) {
    if (table[i] == c) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Tries the candidates in order, so text holding only 0x22 gets 0x27. A space, which is no
// candidate, signals that all four occur in the text.
char PickQuoteChar(const char* text) {
  for (unsigned char q : kQuoteChars) {
    if (std::strchr(text, static_cast<char>(q)) == nullptr) return static_cast<char>(q);
  }
  return ' ';
}

bool QuoteStr(const char* text, char* buf, size_t bufSize) {
  if (bufSize == 0) return false;
  // Emptied first, so each later failure leaves an empty string; text must therefore not share
  // this buffer.
  buf[0] = 0;
  char q = PickQuoteChar(text);
  if (q == ' ') return false;
  size_t len = std::strlen(text);
  // Two quotes plus the terminator: "abc" needs 6 bytes.
  if (len + 3 > bufSize) return false;
  std::snprintf(buf, bufSize, "%c%s%c", q, text, q);
  return true;
}

void FoldAccents(char* text) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; p++) {
    // Control bytes such as tab fall through and become spaces.
    if (*p >= 32 && *p <= 127) continue;
    int i = FindByte(kFoldSource, sizeof(kFoldSource), *p);
    *p = i < 0 ? ' ' : static_cast<unsigned char>(kFoldTarget[i]);
  }
}

bool UpperNoAccents(char* text) {
  bool changed = false;
  // Cutting counts as a change, even if the remaining 31 bytes stay as they are.
  if (std::strlen(text) > kIdentLimit) {
    text[kIdentLimit] = 0;
    changed = true;
  }
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; p++) {
    unsigned char c = *p;
    // Letters and digits of the "C" character classes; the process locale plays no part.
    if (c >= 'a' && c <= 'z') {
      *p = static_cast<unsigned char>(c - 'a' + 'A');
      changed = true;
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    if (c == '$' || c == '-' || c == '_') continue;
    // A space is not in the table, so "ab c" becomes "AB_C".
    int i = FindByte(kUpperSource, sizeof(kUpperSource), c);
    *p = i < 0 ? '_' : static_cast<unsigned char>(kUpperTarget[i]);
    changed = true;
  }
  return changed;
}
