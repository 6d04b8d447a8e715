/*
 * Keeps a document record (title, file name, number, file location) behind each window that has
 * one and builds the window's title from it. Setters change the record and then compose the title
 * through ComposeAndSet. Windows of kinds without a record borrow that of the window they are
 * linked to. UpdDocTitles passes the names of a kind 20 or 50 window on to dependent windows that
 * have no file of their own.
 */
#include "windows/doc_titles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/string_lists.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/window_menu.h"
#include "windows/window_seams.h"

namespace {

constexpr int16_t kTitleList = 504;
// Longest name in bytes without the closing zero, so buffers filled by CopyCut need 32 bytes.
constexpr int32_t kNameMax = 31;

// The pointer leads into the handle's block, so it should not be relied on across calls that may
// move or replace that block. Callers copy the record or fetch it again. Null when the window has
// no record.
WinDocRec* DocOf(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr && r->docRec != nullptr ? reinterpret_cast<WinDocRec*>(*r->docRec) : nullptr;
}

void CopyCut(char* dst, const char* src) {
  // The length is limited before copying, so a source longer than 31 bytes is cut and still ends
  // in a zero; a null source gives an empty string.
  const size_t n = src != nullptr ? strnlen(src, kNameMax) : 0;
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = 0;
}

void ListText(int16_t index, char* out) {
  char text[256] = {};
  GetIndStr(text, kTitleList, index);
  CopyCut(out, text);
}

// Windows of these kinds never get a record from NewWinDocRec. GetWinFileName and GetWinDocKind
// look at a linked window for them.
bool NoDocRecKind(WinKind kind) {
  return kind < 16 || kind == 21 || kind == 22 || kind == 24 || kind == 28 || kind == 39 ||
         (kind >= 45 && kind <= 49) || kind == 51 || kind == 57;
}

void ComposeAndSet(tb::WindowPtr window, const WinDocRec& d) {
  char title[256] = {};
  MakeWinTitle(GetWinKind(window), d.number, d.fileName, d.title, title, sizeof title);
  unsigned char p[256] = {};
  const auto n = static_cast<uint8_t>(std::min<size_t>(std::strlen(title), 255));
  p[0] = n;
  std::memcpy(p + 1, title, n);
  unsigned char cur[256] = {};
  tb::GetWTitle(window, cur);
  // The title is set only when its length or bytes differ, so repeated updates with the same text
  // leave the window alone.
  if (cur[0] != p[0] || std::memcmp(cur + 1, p + 1, p[0]) != 0) tb::SetWTitle(window, p);
}

// Turns a zero-terminated text into a length-prefixed one. max may be at most 255, and out needs
// max + 1 bytes.
void SetTitleFrom(const char* text, size_t max, unsigned char* out) {
  size_t n = 0;
  while (n < max && text[n] != '\0') ++n;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

}  // namespace

// Only kinds 30 and 36 are numbered; others get 0. Gaps are not filled: with windows 1 and 3 open
// the next is 4, and with none open it is 1.
int16_t NextWinNumber(WinKind kind) {
  if (kind != 30 && kind != 36) return 0;
  int16_t highest = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    const tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) != kind) continue;
    if (const WinDocRec* d = DocOf(w)) highest = std::max(highest, d->number);
  }
  return static_cast<int16_t>(highest + 1);
}

void NewWinDocRec(WinKind kind, tb::WindowPtr window, const char* fileName, int16_t docKind, int16_t* number,
                  const char* title, char* titleOut, int32_t room) {
  int16_t num = number != nullptr ? *number : 0;
  // 0 asks for the next number, and the result goes back through number. The caller gets the
  // number and the title text even for a kind that keeps no record.
  if (num == 0) num = NextWinNumber(kind);
  if (number != nullptr) *number = num;
  WinDocRec d{};
  d.docKind = docKind;
  if (title == nullptr || title[0] == '\0') {
    ListText(14, d.title);
  } else {
    CopyCut(d.title, title);
  }
  if (fileName == nullptr || fileName[0] == '\0') {
    ListText(15, d.fileName);
  } else {
    CopyCut(d.fileName, fileName);
  }
  // A negative number still goes to MakeWinTitle, but the record keeps 0.
  if (num >= 0) d.number = num;
  if (titleOut != nullptr && room > 0) MakeWinTitle(kind, num, fileName, d.title, titleOut, room);
  WinRec* r = GetWinRec(window);
  if (NoDocRecKind(kind) || r == nullptr) return;
  tb::Handle h = tb::NewHandleClear(sizeof(WinDocRec));
  if (h == nullptr) return;  // the window stays without a document record
  std::memcpy(*h, &d, sizeof d);
  // Fetched again because the allocation may have moved the window's record.
  r = GetWinRec(window);
  r->docRec = h;
}

void GetWinFileName(tb::WindowPtr window, char* fileName, char* title) {
  if (fileName != nullptr) fileName[0] = '\0';
  if (title != nullptr) title[0] = '\0';
  const WinDocRec* d = DocOf(window);
  if (d == nullptr) {
    // Without a record of its own the window takes its linked window's names; an unlinked kind 22
    // window falls back to the kind 20 window. If that has no record either, both outputs stay
    // empty.
    tb::WindowPtr owner = GetLinkedWin(window);
    if (owner == nullptr && GetWinKind(window) == 22) owner = FindWin(20);
    d = DocOf(owner);
  }
  if (d == nullptr) return;
  if (fileName != nullptr) CopyCut(fileName, d->fileName);
  if (title != nullptr) CopyCut(title, d->title);
}

void GetWinTitleName(WinKind kind, tb::WindowPtr window, char* out) {
  out[0] = '\0';
  if (window == nullptr) return;
  // Kind 30 gives the title from the record, without what MakeWinTitle adds; other kinds give the
  // title the window shows. out needs 256 bytes: up to 255 characters and the zero.
  if (kind == 30) {
    char title[32] = "";
    GetWinFileName(window, nullptr, title);
    std::snprintf(out, 256, "%s", title);
    return;
  }
  unsigned char p[256] = {};
  tb::GetWTitle(window, p);
  std::memcpy(out, p + 1, p[0]);
  out[p[0]] = '\0';
}

void RestoreWinTitle(tb::WindowPtr window) {
  if (const WinDocRec* d = DocOf(window)) ComposeAndSet(window, *d);
}

// An empty title or file name is replaced by the default text and clears hasFile, as no real file
// stands behind it. Giving both names leaves hasFile as it was; UpdWinDocSpec is what sets it.
void SetWinDocTitle(tb::WindowPtr window, const char* fileName, const char* title) {
  const WinKind kind = GetWinKind(window);
  WinDocRec* d = DocOf(window);
  if (kind <= 14 || d == nullptr) return;
  if (title == nullptr || title[0] == '\0') {
    ListText(14, d->title);
    d->hasFile = 0;
  } else {
    char t[256];
    // The extension goes before the cut to 31 bytes. Cutting first could leave part of it: a
    // 29-character name with a four-character extension would keep two characters of it.
    std::snprintf(t, sizeof t, "%s", title);
    // The plan-like extensions (file kinds 10, 11, 12, 13, 7, 8) are not shown.
    StripFileKindExt(t);
    CopyCut(d->title, t);
  }
  if (fileName == nullptr || fileName[0] == '\0') {
    ListText(15, d->fileName);
    d->hasFile = 0;
  } else {
    CopyCut(d->fileName, fileName);
  }
  const WinDocRec copy = *d;
  ComposeAndSet(window, copy);
  if (kind == 30 || kind == 36 || kind == 43 || kind == 44 || kind == 50) SetWinMenuName(window, copy.title);
}

void SetPlanWinTitle(int16_t storyId) {
  // The id serves only as a gate here: from 9000 on the title stays as it is, below that it is
  // composed again from the unchanged record.
  if (storyId >= 9000) return;
  tb::WindowPtr plan = FindWin(20);
  const WinDocRec* d = DocOf(plan);
  if (d == nullptr) return;
  const WinDocRec copy = *d;
  ComposeAndSet(plan, copy);
}

void UpdDocTitles(tb::WindowPtr window) {
  const WinKind kind = GetWinKind(window);
  const WinDocRec* src = DocOf(window);
  if (src == nullptr || (kind != 20 && kind != 50)) return;
  // Copied because the loop changes other windows' records and titles while these names are still
  // needed.
  const WinDocRec from = *src;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    const tb::WindowPtr w = GetWinListWindow(i);
    const WinKind k = GetWinKind(w);
    bool takes = false;
    if (kind == 20) {
      // Under a kind 20 window, kinds 23, 27 and 36 to 39 follow without a link, while 30 and 31
      // must be linked to it. Under kind 50 each dependent must be linked.
      takes = k == 23 || k == 27 || (k >= 36 && k <= 39) || ((k == 30 || k == 31) && GetLinkedWin(w) == window);
    } else {
      takes = GetLinkedWin(w) == window &&
              (k == 21 || k == 24 || k == 28 || k == 31 || (k >= 45 && k <= 49) || k == 51 || k == 30);
    }
    // A window with hasFile set keeps its own names.
    if (takes && !GetWinDocFlags(w, nullptr)) SetWinDocTitle(w, from.fileName, from.title);
  }
}

void SetWinDocKind(tb::WindowPtr window, int16_t docKind) {
  if (WinDocRec* d = DocOf(window)) d->docKind = docKind;
}

int16_t GetWinDocKind(tb::WindowPtr window) {
  WinKind k = GetWinKind(window);
  if (k <= 15) return -1;
  // These kinds have no record, so the answer comes from the window they are linked to; -1 when
  // there is none.
  if (k == 21 || k == 24 || k == 28 || (k >= 45 && k <= 49) || k == 51) window = GetLinkedWin(window);
  const WinDocRec* d = DocOf(window);
  return d != nullptr ? d->docKind : -1;
}

void SetWinDocExtra(tb::WindowPtr window, int16_t extra) {
  if (WinDocRec* d = DocOf(window)) d->extra = extra;
}

int16_t GetWinDocExtra(tb::WindowPtr window) {
  const WinDocRec* d = DocOf(window);
  return d != nullptr ? d->extra : 0;
}

bool GetWinDocFlags(tb::WindowPtr window, bool* hasFile2) {
  const WinDocRec* d = DocOf(window);
  if (hasFile2 != nullptr) *hasFile2 = d != nullptr && d->hasFile2 != 0;
  return d != nullptr && d->hasFile != 0;
}

void SetWinDocFlag2(tb::WindowPtr window, bool value) {
  if (WinDocRec* d = DocOf(window)) d->hasFile2 = value ? 1 : 0;
}

void UpdWinDocSpec(tb::WindowPtr window, bool clear) {
  WinDocRec* d = DocOf(window);
  if (d == nullptr) return;
  if (clear) {
    d->hasFile = d->hasFile2 = 0;
    return;
  }
  int16_t vRefNum = 0;
  int32_t dirId = 0;
  // When no current file is known for this document kind, the old location and flags stay
  // untouched.
  if (!GetCurFileRef(d->docKind, &vRefNum, &dirId)) return;
  // Fetched again, as the pointer from before the GetCurFileRef call may no longer be valid.
  d = DocOf(window);
  d->vRefNum = vRefNum;
  d->dirId = dirId;
  d->hasFile = d->hasFile2 = 1;
}

bool GetWinDocInfo(tb::WindowPtr window, int16_t* docKind) {
  const WinDocRec* d = DocOf(window);
  // The kind is reported even when the result is false. True needs both a stored file and a
  // location that is still valid.
  if (docKind != nullptr) *docKind = d != nullptr ? d->docKind : -1;
  if (d == nullptr || d->hasFile == 0) return false;
  return IsFileLocationValid(d->docKind, d->vRefNum, d->dirId);
}

void SetProjectName(const char* name) {
  tb::Handle rec = PlanLocationRecord();
  if (rec == nullptr || name == nullptr || tb::GetHandleSize(rec) != kPlanLocationSize) return;
  // Clearing all 64 bytes first removes the rest of a longer old name and leaves a closing zero
  // after at most 63 copied bytes. The record beyond them is not touched.
  std::memset(*rec, 0, 64);
  std::memcpy(*rec, name, std::min<size_t>(std::strlen(name), 63));
}

void GetProjectName(char* out) {
  if (out == nullptr) return;
  std::memset(out, 0, 64);
  tb::Handle rec = PlanLocationRecord();
  if (rec == nullptr || tb::GetHandleSize(rec) < 64) return;
  // out must hold 64 bytes; the last stays zero from the clearing above, so the name is ended even
  // if the record's is not.
  std::memcpy(out, *rec, 63);
}

bool GetWinDocSpec(tb::WindowPtr window, int16_t* vRefNum, int32_t* dirId, unsigned char* name) {
  const WinDocRec* d = DocOf(window);
  // Unlike GetWinDocInfo, this does not check that the location still exists. On false the outputs
  // are left as they were.
  if (d == nullptr || d->hasFile == 0) return false;
  if (vRefNum != nullptr) *vRefNum = d->vRefNum;
  if (dirId != nullptr) *dirId = d->dirId;
  if (name != nullptr) SetTitleFrom(d->fileName, kNameMax, name);
  return true;
}
