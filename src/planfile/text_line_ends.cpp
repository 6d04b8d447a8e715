/*
 * Converts texts between line-end conventions and character sets. Each conversion runs through the
 * same two steps: SplitLines cuts the bytes into lines without their ends, and Rebuild joins them
 * with the target's ends, translating characters on the way. The public functions differ in where
 * the text lives: a handle resized in place, a new pointer block, or a file overwritten. Detection
 * is separate and goes by the first line end alone.
 */
#include "planfile/text_line_ends.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "base/string_lists.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr uint16_t kOwnWord = 0x5757;  // 'WW'
constexpr uint16_t kMacWord = 0x4D4D;  // 'MM'
constexpr int16_t kDocNameList = 10007;
constexpr char kDocNameDefault[] = "! Document name: ";

// Splits the text into lines at CR, CRLF or LF; a line longer than the limit is broken.
std::vector<std::string> SplitLines(const char* text, int32_t length, int32_t limit) {
  std::vector<std::string> lines;
  std::string line;
  // Tells whether an unfinished line is pending, so a final line end adds no empty line: "a\r"
  // gives one line, "a\rb" two, and "\r\r" two empty ones.
  bool open = false;
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // The pair is consumed as one end; otherwise its line feed would add an empty line.
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    // Dropped before the limit test, so zero bytes do not count towards the line length.
    if (c == '\0') continue;
    // The break waits for the next character. With a limit of 512, a line of exactly 512 stays
    // whole and one of 513 becomes 512 and 1. A limit of 0 turns breaking off.
    if (limit > 0 && static_cast<int32_t>(line.size()) == limit) {
      lines.push_back(line);
      line.clear();
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string Rebuild(const std::vector<std::string>& lines, uint16_t source, bool lineFeed) {
  std::string out;
  // Taken by value, because the translation changes the characters in place.
  for (std::string l : lines) {
    if (!l.empty() && source != kOwnWord) TranslateCharsFrom(l.data(), static_cast<int32_t>(l.size()), static_cast<int16_t>(source));
    out += l;
    // The last line gets an end even if it had none: "a\nb" becomes "a\r\nb\r\n" with lineFeed
    // set.
    out += '\r';
    if (lineFeed) out += '\n';
  }
  return out;
}

uint16_t FirstLineEnd(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == '\r') return i + 1 < length && text[i + 1] == '\n' ? kOwnWord : kMacWord;
    if (text[i] == '\n') return kMacWord;
  }
  return kOwnWord;
}

}  // namespace

int16_t ConvertScriptText(tb::Handle text, bool propText, uint16_t target) {
  if (text == nullptr || *text == nullptr) return 0;
  const int32_t length = tb::GetHandleSize(text);
  // The source is not passed in but assumed to be the opposite of the target.
  const uint16_t source = target == kOwnWord ? kMacWord : kOwnWord;
  const std::string out = Rebuild(SplitLines(*text, length, kScriptLineMax), source, target == kOwnWord && !propText);
  // The result is complete before the handle is resized, so a failed resize leaves the text as it
  // was. The handle is dereferenced again afterwards, because resizing may move the block.
  tb::SetHandleSize(text, static_cast<int32_t>(out.size()));
  if (tb::MemError() != tb::noErr) return tb::memFullErr;
  if (!out.empty()) std::memcpy(*text, out.data(), out.size());
  return 0;
}

tb::Ptr ConvertTextLineEnds(const char* text, int32_t length, uint16_t source, uint16_t target, bool noLineFeed,
                            int32_t* outLength) {
  const std::string out =
      Rebuild(SplitLines(text, length > 0 ? length : 0, 0), source, target == kOwnWord && !noLineFeed);
  tb::Ptr p = tb::NewPtr(static_cast<int32_t>(out.size()));
  // On this exit *outLength is not written.
  if (p == nullptr) return nullptr;
  if (!out.empty()) std::memcpy(p, out.data(), out.size());
  if (outLength != nullptr) *outLength = static_cast<int32_t>(out.size());
  return p;
}

uint16_t DetectLineEnds(tb::Handle text) {
  if (text == nullptr || *text == nullptr) return kOwnWord;
  return FirstLineEnd(*text, tb::GetHandleSize(text));
}

uint16_t DetectFileLineEnds(int16_t volume, int32_t folderId, const unsigned char* name) {
  int16_t ref = 0;
  if (tb::HOpenDF(volume, folderId, name, tb::fsRdPerm, &ref) != tb::noErr) return kOwnWord;
  char buf[4096];
  int32_t n = sizeof buf;
  const int16_t err = tb::FSRead(ref, &n, buf);
  tb::FSClose(ref);
  // A file shorter than the buffer ends with eofErr and is still examined, up to the n bytes read.
  // A first line end beyond 4096 bytes is not seen, and the own word is returned.
  if (err != tb::noErr && err != tb::eofErr) return kOwnWord;
  return FirstLineEnd(buf, n);
}

int16_t ConvertTextFile(int16_t volume, int32_t folderId, const unsigned char* name, tb::OSType creator,
                        tb::OSType type, uint16_t target, bool noLineFeed) {
  (void)creator;
  int16_t ref = 0;
  int16_t err = tb::HOpenDF(volume, folderId, name, tb::fsRdWrPerm, &ref);
  if (err != tb::noErr) return err;
  int32_t size = 0;
  err = tb::GetEOF(ref, &size);
  std::vector<char> data(static_cast<size_t>(size > 0 ? size : 0));
  if (err == 0 && size > 0) {
    int32_t n = size;
    err = tb::FSRead(ref, &n, data.data());
    if (err == 0 && n != size) err = tb::eofErr;
  }
  std::string out;
  if (err == 0) {
    const uint16_t source = target == kOwnWord ? kMacWord : kOwnWord;
    out = Rebuild(SplitLines(data.data(), size, kScriptLineMax), source, target == kOwnWord && !noLineFeed);
    const bool textType = type == 0x54455854u || type == 0x444F4441u;  // 'TEXT', 'DODA'
    char prefix[256] = {};
    if (!GetStrfText(prefix, kDocNameList, 1) || prefix[0] == '\0') std::strcpy(prefix, kDocNameDefault);
    if (textType && target == kOwnWord) {
      // The name carries its length in its first byte. For a file named Beam the default prefix
      // gives "! Document name: Beam" as the first line.
      out = prefix + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\r\n" + out;
    } else if (textType && out.compare(0, std::strlen(prefix), prefix) == 0) {
      // For the other platform the document-name line goes.
      const size_t cr = out.find('\r', std::strlen(prefix));
      // The line is removed only if at most 33 characters follow the prefix. With the default
      // prefix of 17 characters, the carriage return may stand at index 50 at the latest.
      if (cr != std::string::npos && cr <= std::strlen(prefix) + 33) out.erase(0, cr + 1);
    }
  }
  if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, 0);
  if (err == 0) {
    int32_t n = static_cast<int32_t>(out.size());
    err = tb::FSWrite(ref, &n, out.data());
  }
  // The new text may be shorter than the old, so the end of file is moved up to cut off what
  // remains of it.
  if (err == 0) err = tb::SetEOF(ref, static_cast<int32_t>(out.size()));
  tb::FSClose(ref);
  // Any failure after the open deletes the file, even one in reading; a failed open returned
  // earlier and leaves it alone.
  if (err != 0) tb::HDelete(volume, folderId, name);
  return err;
}
