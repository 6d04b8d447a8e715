/*
 * Handles text held as Windows-1252 bytes: case and accent folding, comparison, conversion between
 * Pascal and C strings, to and from UTF-8, and line ends. The comparisons send both sides through
 * FoldByte, which combines the accent and upper-case mappings one byte at a time. The UTF-8
 * conversions meet in a pair of inverse lookups over one table of code points. No state is kept
 * between calls; several functions rewrite the caller's buffer in place, and those that change its
 * length never need more room than the text already had.
 */
#include "platform/toolbox/intl.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/resources.h"

namespace tb {
namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; the five undefined bytes map to the C1 control of
// the same value so that every byte survives a round trip.
constexpr uint16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t CodePointOf(unsigned char c) { return (c >= 0x80 && c <= 0x9F) ? kHigh1252[c - 0x80] : c; }

// The inverse of CodePointOf, or -1 when no byte stands for the code point. Code points 0x80 to
// 0x9F go through the table too: 0x81 is found there, but 0x80 is not, since that byte means
// 0x20AC.
int ByteOfCodePoint(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Folds one byte to one byte, so lengths never change. With both flags off, 0xE9 (é) becomes 'e'
// and then 'E'.
unsigned char FoldByte(unsigned char c, bool caseSens, bool diacSens) {
  if (!diacSens) c = Win1252StripDiacritic(c);
  if (!caseSens) c = Win1252Upper(c);
  return c;
}

}  // namespace

unsigned char Win1252Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // The capitals lie 32 below. 0xF7 is left out because it is the division sign, with the
  // multiplication sign 32 below it; 0xFF has its capital at 0x9F and is handled in the switch.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

unsigned char Win1252Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xD7 is the multiplication sign, not a letter, and 0xDF (ß) lies past the range and keeps its
  // value.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

unsigned char Win1252StripDiacritic(unsigned char c) {
  if (c < 0x80) return c;
  // Base letters of 0xC0..0xFF; 0 keeps the byte (Æ, Ð, ×, Þ, ß, æ, ð, ÷, þ).
  static const char kBase[] =
      "AAAAAA\0CEEEEIIII\0NOOOOO\0OUUUUY\0\0"
      "aaaaaa\0ceeeeiiii\0nooooo\0ouuuuy\0y";
  if (c >= 0xC0) {
    // 0xE9 gives index 41, the tenth character of the second row, which is 'e'.
    char b = kBase[c - 0xC0];
    return b ? static_cast<unsigned char>(b) : c;
  }
  switch (c) {
    case 0x8A: return 'S';
    case 0x8E: return 'Z';
    case 0x9A: return 's';
    case 0x9E: return 'z';
    case 0x9F: return 'Y';
    default: return c;
  }
}

Boolean EqualString(ConstStringPtr str1, ConstStringPtr str2, Boolean caseSens, Boolean diacSens) {
  if (str1 == nullptr || str2 == nullptr) return str1 == str2;
  // Folding keeps lengths, so strings of different length cannot match.
  if (str1[0] != str2[0]) return kFalse;
  for (int i = 1; i <= str1[0]; ++i) {
    if (FoldByte(str1[i], caseSens, diacSens) != FoldByte(str2[i], caseSens, diacSens)) return kFalse;
  }
  return kTrue;
}

Boolean equalstring(const char* str1, const char* str2, Boolean caseSens, Boolean diacSens) {
  if (str1 == nullptr || str2 == nullptr) return str1 == str2;
  const auto* a = reinterpret_cast<const unsigned char*>(str1);
  const auto* b = reinterpret_cast<const unsigned char*>(str2);
  // Zero folds to itself and no other byte folds to zero. A shorter string therefore fails at its
  // terminator, and neither side is read past its end.
  for (;; ++a, ++b) {
    if (FoldByte(*a, caseSens, diacSens) != FoldByte(*b, caseSens, diacSens)) return kFalse;
    if (*a == 0) return kTrue;
  }
}

void UppercaseText(Ptr textPtr, int16_t length, ScriptCode) {
  if (textPtr == nullptr) return;
  for (int16_t i = 0; i < length; ++i) {
    textPtr[i] = static_cast<char>(Win1252Upper(static_cast<unsigned char>(textPtr[i])));
  }
}

void UpperString(StringPtr theString, Boolean diacSens) {
  if (theString == nullptr) return;
  for (int i = 1; i <= theString[0]; ++i) theString[i] = FoldByte(theString[i], false, diacSens);
}

void upperstring(char* theString, Boolean diacSens) {
  if (theString == nullptr) return;
  for (auto* p = reinterpret_cast<unsigned char*>(theString); *p; ++p) *p = FoldByte(*p, false, diacSens);
}

// Answers 0 for equal and 1 for different, not an order. Lengths are checked before pointers, so
// two empty texts are equal even when the pointers are null.
int16_t IUMagIDPString(const void* aPtr, const void* bPtr, int16_t aLen, int16_t bLen, Handle) {
  if (aLen != bLen) return 1;
  if (aLen <= 0) return 0;
  if (aPtr == nullptr || bPtr == nullptr) return 1;
  const auto* a = static_cast<const unsigned char*>(aPtr);
  const auto* b = static_cast<const unsigned char*>(bPtr);
  for (int16_t i = 0; i < aLen; ++i) {
    if (FoldByte(a[i], false, false) != FoldByte(b[i], false, false)) return 1;
  }
  return 0;
}

int16_t IUEqualString(ConstStringPtr aStr, ConstStringPtr bStr) {
  if (aStr == nullptr || bStr == nullptr) return aStr == bStr ? 0 : 1;
  return IUMagIDPString(aStr + 1, bStr + 1, aStr[0], bStr[0], nullptr);
}

// Orders by folded byte value, and a prefix comes before the longer string: "abc" against "ABD"
// gives -1 at the third character. A null string counts as empty.
int16_t IUCompPString(ConstStringPtr aStr, ConstStringPtr bStr, Handle) {
  int la = aStr ? aStr[0] : 0;
  int lb = bStr ? bStr[0] : 0;
  for (int i = 1; i <= la && i <= lb; ++i) {
    unsigned char a = FoldByte(aStr[i], false, false);
    unsigned char b = FoldByte(bStr[i], false, false);
    if (a != b) return a < b ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

int16_t CharacterByteType(const char*, int16_t, ScriptCode) { return smSingleByte; }
int16_t CharByte(const char*, int16_t) { return smSingleByte; }

int32_t GetScriptManagerVariable(int16_t selector) {
  switch (selector) {
    case smVersion: return 0x0710;
    case smSysScript: return smRoman;
    case smRegionCode: return 0;
    default: return 0;
  }
}

// Works in the caller's buffer: the length byte takes the room of the terminator, so the text is
// no longer zero-terminated. Anything past 255 characters is cut off.
StringPtr c2pstr(char* aStr) {
  if (aStr == nullptr) return nullptr;
  size_t n = std::strlen(aStr);
  if (n > 255) n = 255;
  std::memmove(aStr + 1, aStr, n);
  aStr[0] = static_cast<char>(n);
  return reinterpret_cast<StringPtr>(aStr);
}

// The length is read first because the move overwrites it. The terminator lands in the byte freed
// at the end.
char* p2cstr(StringPtr aStr) {
  if (aStr == nullptr) return nullptr;
  size_t n = aStr[0];
  std::memmove(aStr, aStr + 1, n);
  aStr[n] = 0;
  return reinterpret_cast<char*>(aStr);
}

// The destination needs room for the text and a length byte, at most 256 bytes. The length is
// written last, so converting a string onto itself does not destroy its first character before the
// move.
void CopyCStringToPascal(const char* src, StringPtr dst) {
  if (dst == nullptr) return;
  size_t n = src ? std::strlen(src) : 0;
  if (n > 255) n = 255;
  if (n) std::memmove(dst + 1, src, n);
  dst[0] = static_cast<unsigned char>(n);
}

// The destination needs one byte more than the text for the terminator, at most 256.
void CopyPascalStringToC(ConstStringPtr src, char* dst) {
  if (dst == nullptr) return;
  size_t n = src ? src[0] : 0;
  if (n) std::memmove(dst, src + 1, n);
  dst[n] = 0;
}

std::string Win1252ToUtf8(const char* text, size_t length) {
  std::string out;
  out.reserve(length + length / 4);
  for (size_t i = 0; i < length; ++i) {
    uint32_t cp = CodePointOf(static_cast<unsigned char>(text[i]));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes are enough, as the largest code point in the table is 0x2122. The euro sign
      // 0x20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string Win1252ToUtf8(const std::string& text) { return Win1252ToUtf8(text.data(), text.size()); }

// The lossy flag reports replaced characters only; bytes that are not valid UTF-8 are kept as they
// are and do not set it.
std::string Utf8ToWin1252(const std::string& text, char replacement, bool* lossy) {
  std::string out;
  out.reserve(text.size());
  bool replaced = false;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    }
    // A sequence cut off by the end of the text is invalid, and the continuation bytes are not
    // read then.
    bool valid = len > 0 && i + len <= n;
    for (size_t k = 1; valid && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 would decode to 0, below the minimum 0x80 for two bytes, so both bytes are kept
    // separately.
    if (valid && len > 1 && cp < kMin[len]) valid = false;  // overlong forms
    if (!valid) {
      // Not UTF-8: keep the byte as a Windows-1252 character of its own.
      out += static_cast<char>(c);
      // Advances by one byte only, so a valid sequence starting right after the bad byte is still
      // recognised.
      ++i;
      continue;
    }
    int b = ByteOfCodePoint(cp);
    if (b < 0) {
      out += replacement;
      replaced = true;
    } else {
      out += static_cast<char>(b);
    }
    i += len;
  }
  if (lossy) *lossy = replaced;
  return out;
}

// Rewrites in place, which works because n never gets ahead of i. "a\r\nb\n" shrinks from 5 to 4
// characters, "a\rb\r". No terminator is added, so the caller must use the returned length.
size_t ToCRLineEnds(char* text, size_t length) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    text[n++] = c == '\n' ? '\r' : c;
  }
  return n;
}

// Replaces characters one for one, so a CR LF pair turns into two line feeds.
void ToLFLineEnds(std::string* text) { std::replace(text->begin(), text->end(), '\r', '\n'); }

Handle GetIntlResource(int16_t theID) {
  if (theID != 0) return nullptr;
  return GetResource(FourCC("itl0"), 0);
}

}  // namespace tb
