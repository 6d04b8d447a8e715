/*
 * Finds a display title by file kind: from a plan header, from the installed library proc or from
 * the first line of a text file. The name without its extension is put in the output first and
 * replaced only when a title is found, so a failure after that point still leaves something to
 * show.
 */
#include "planfile/doc_file_titles.h"

#include <algorithm>
#include <cstring>

#include "base/string_lists.h"
#include "planfile/plan_header.h"
#include "platform/toolbox/files.h"

namespace {

constexpr int32_t kNameMax = 31;

// Nil until SetLibPartNameProc is called, so it is tested before use.
LibPartNameProc gLibPartName = nullptr;

// The extension of the name removed (from its last '.'), in place; a length-prefixed string.
void StripExt(unsigned char* p) {
  // Searching from the end removes only the last extension: "a.b.pln" becomes "a.b". A name
  // without a dot stays whole.
  for (int i = p[0]; i >= 1; --i) {
    if (p[i] == '.') {
      p[0] = static_cast<unsigned char>(i - 1);
      return;
    }
  }
}

// A title of at most 31 characters, up to the text's zero, as a length-prefixed string.
void SetTitleFrom(const char* text, unsigned char* out) {
  // The search ends after 31 bytes, so text with no zero among them is cut to 31 characters.
  const auto n = static_cast<size_t>(std::find(text, text + kNameMax, '\0') - text);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

}  // namespace

int16_t MakeDocTitle(int16_t fileKind, int16_t vRefNum, int32_t dirId, const unsigned char* name, unsigned char* out) {
  if (name == nullptr || out == nullptr) return -1;
  std::memcpy(out, name, static_cast<size_t>(name[0]) + 1);
  // With neither volume nor directory no file is opened, and the name keeps its extension.
  if (vRefNum == 0 && dirId == 0) return 0;
  StripExt(out);
  int16_t ref = 0;
  // The open needs the full name, so out must not be the same buffer as name.
  if (tb::HOpen(vRefNum, dirId, name, tb::fsRdPerm, &ref) != tb::noErr) return -1;
  int16_t result = -1;
  if (fileKind >= 7 && fileKind <= 15) {
    PlanFileHeader h{};
    // The title field must hold a zero within its own size, or the header is refused. Files of
    // another byte order pass only above version 4179.
    if (ReadPlanFileHeader(ref, &h) == 0 && h.version > 0 && h.headerRev != 2 &&
        (h.byteOrder == kByteOrderWindows || h.version > 4179) &&
        std::memchr(h.docTitle, '\0', sizeof h.docTitle) != nullptr) {
      SetTitleFrom(h.docTitle, out);
      result = 0;
    }
  } else if (fileKind == 20) {
    PlanFileHeader h{};
    // Kind 20 requires header revision 2, the very one the plan kinds above refuse.
    if (ReadPlanFileHeader(ref, &h) == 0 && h.byteOrder == kByteOrderWindows && h.headerRev == 2 &&
        (h.version >= 1000 || h.version == 200) && std::memchr(h.docTitle, '\0', sizeof h.docTitle) != nullptr) {
      SetTitleFrom(h.docTitle, out);
      result = 0;
    }
  } else if ((fileKind >= 22 && fileKind <= 27) || (fileKind >= 70 && fileKind <= 74)) {
    // A library part's title is the name in its header; the library reads it.
    char title[kNameMax + 1] = {};
    if (gLibPartName != nullptr && gLibPartName(vRefNum, dirId, name, title) == 0 && title[0] != '\0') {
      SetTitleFrom(title, out);
      result = 0;
    }
  } else if (fileKind == 28) {
    char magic[256] = {};
    char buf[33] = {};
    int32_t count = 32;
    if (GetStrfText(magic, 10007, 1) && magic[0] != '\0') {
      const auto m = static_cast<int32_t>(std::strlen(magic));
      // A full match leaves the file position just behind the magic text, where the title line
      // starts.
      int32_t got = m;
      char head[256] = {};
      if (tb::FSRead(ref, &got, head) == tb::noErr && got == m &&
          std::memcmp(head, magic, static_cast<size_t>(m)) == 0 &&
          (tb::FSRead(ref, &count, buf) == tb::noErr || count > 0)) {
        // Stops at a line end, the bytes read or 31 characters: "Walls\r\n" gives "Walls".
        size_t n = 0;
        while (n < static_cast<size_t>(count) && n < kNameMax && buf[n] != '\r' && buf[n] != '\n') ++n;
        buf[n] = '\0';
        SetTitleFrom(buf, out);
        result = 0;
      }
    }
  } else {
    // Other kinds need only open successfully; the stripped name is their title.
    result = 0;
  }
  tb::FSClose(ref);
  return result;
}

void SetLibPartNameProc(LibPartNameProc proc) { gLibPartName = proc; }

int16_t GetDocTitle(int16_t fileKind, int16_t vRefNum, int32_t dirId, const unsigned char* name, unsigned char* out) {
  return MakeDocTitle(fileKind, vRefNum, dirId, name, out);
}
