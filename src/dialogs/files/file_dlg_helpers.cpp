/*
 * Supplies the checks and text work that the Open and Save dialogs lean on: telling a file's kind
 * by extension and then by content, turning paths into file references, cleaning suggested names,
 * and placing or resizing dialog windows. A path is normally split into volume, folder and name by
 * the emulation layer, matched against the kind table, and opened briefly to test its header.
 * State is shared through file-level variables: the kind table, the option kinds, the current
 * folder and the output flag. They must be set before the functions that read them run, and two
 * functions return static buffers that their next call overwrites.
 */
#include "dialogs/files/file_dlg_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/fs_queries.h"
#include "base/platform_helpers.h"
#include "base/system_utils.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_services.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/file_find.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/modules.h"
#include "shell/temp_folder.h"

// Slots 0 and 1 have a special role in KindInTypeList: a plan kind there stands for its whole
// class, so the order of the entries matters.
int16_t DlgKindTable[kDlgKindMax + 1 + 1] = {};

namespace {

constexpr size_t kPathRoom = emu::kMaxPathText;  // 260 with the zero
// While set, CleanDlgFileName cuts names at 22 characters instead of 27.
bool gKindOutputRunning = false;
int16_t gOptionKinds[kMaxDlgOptionKinds] = {};  // the option kinds of the Open dialog with a New button
int gOptionKindCount = 0;
// There is one current folder for all dialogs, which is why GetDlgCurFolder ignores its window
// argument. Empty means none was set or the one given was too long.
char gCurFolder[kPathRoom] = "";

// The length test comes first because the subtraction that finds the tail would wrap round for a
// text shorter than the ending.
bool EndsWithNoCase(const std::string& s, const std::string& end) {
  return end.size() <= s.size() && w32::lstrcmpiA(s.c_str() + (s.size() - end.size()), end.c_str()) == 0;
}


// An open file of the path for reading; 0 when it cannot be opened.
int16_t OpenPath(const char* path) {
  // The caller owns the reference returned and must close it with FSClose.
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 name;
  if (path == nullptr || std::strlen(path) >= kPathRoom || !emu::InsertFile(path, &vol, &dir, name)) return 0;
  int16_t ref = 0;
  return tb::HOpen(vol, dir, name, tb::fsRdPerm, &ref) == tb::noErr ? ref : 0;
}

// Reads exactly n bytes from the start; false for a short file.
bool ReadStart(int16_t ref, void* buf, int32_t n) {
  // Rewinding makes each read independent of the ones before it, so the tests can share one open
  // file.
  if (tb::SetFPos(ref, tb::fsFromStart, 0) != tb::noErr) return false;
  int32_t count = n;
  return tb::FSRead(ref, &count, buf) == tb::noErr && count == n;
}

// Reads up to n bytes from the start; the count read.
int32_t ReadSome(int16_t ref, void* buf, int32_t n) {
  if (tb::SetFPos(ref, tb::fsFromStart, 0) != tb::noErr) return 0;
  int32_t count = n;
  const tb::OSErr err = tb::FSRead(ref, &count, buf);
  // Reaching the end of the file is no failure here: a file of 100 bytes asked for 260 gives 100.
  return err == tb::noErr || err == tb::eofErr ? count : 0;
}

// The top byte is widened to unsigned before the shift, since a byte of 0x80 or more would
// otherwise run into the sign bit of an int. Bytes D7 CD C6 9A give 0x9AC6CDD7.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

// The path is a folder (a link to one counts: the File Manager follows it).
bool IsFolder(const char* path) {
  int16_t vol = 0;
  int32_t dir = 0;
  // The search below wants a name without a closing backslash; a lone "\" is kept so that the text
  // never becomes empty.
  std::string p = path;
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  w32::WIN32_FIND_DATAA fd{};
  w32::HANDLE h = w32::FindFirstFileA(p.c_str(), &fd);
  if (h == w32::INVALID_HANDLE_VALUE) return false;
  w32::FindClose(h);
  // The search has shown only that an entry of this name exists; whether it can be entered as a
  // folder is decided here.
  return emu::InsertDirectory(p.c_str(), &vol, nullptr, &dir) != 0;
}

// Both ends count: 4100 and 5100 fit, 4099 and 5101 do not.
bool PlanVersionFits(int32_t v) { return v >= 4100 && v <= 5100; }

// The content test of an open file.
bool ContentFits(int16_t ref, int16_t kind) {
  // The size follows the largest read below, the 260 bytes of the text test; a larger read needs a
  // larger buffer.
  uint8_t head[260];
  const FileDlgServices& s = GetFileDlgServices();
  // The plan kinds are not told apart here: a readable head with a version in range fits every
  // kind from 7 to 15.
  if (kind >= 7 && kind <= 15) {
    int32_t version = 0;
    int16_t type = 0;
    uint16_t order = 0;
    char name[32];
    return s.readPlanHead(ref, &version, &type, &order, name) == 0 && PlanVersionFits(version);
  }
  switch (kind) {
    case 20: {
      int32_t version = 0;
      int16_t type = 0;
      uint16_t order = 0;
      char name[32];
      // A plan module: picture data (header word 2), or a whole plan of the current format (word 0)
      // as the 3D window saves its drawing as a plan of lines.
      return s.readPlanHead(ref, &version, &type, &order, name) == 0 &&
             (type == 2 || (type == 0 && PlanVersionFits(version)));
    }
    // The number is stored low byte first, so the file must start with the bytes 50 C3 (0xC350 is
    // 50000).
    case 21: return ReadStart(ref, head, 2) && (head[0] | (head[1] << 8)) == 50000;
    case 28: {
      // Text is recognised by a line end within its first 260 bytes. An empty file fails, and so
      // does one whose first line end comes later.
      const int32_t n = ReadSome(ref, head, 260);
      return std::memchr(head, '\r', static_cast<size_t>(n)) != nullptr || std::memchr(head, '\n', static_cast<size_t>(n)) != nullptr;
    }
    case 50: return ReadStart(ref, head, 2) && head[0] == 0x42 && head[1] == 0x4D;
    // TIFF files come in two byte orders: "II" with 42 stored low byte first, or "MM" with 42
    // stored high byte first.
    case 52:
      return ReadStart(ref, head, 4) && ((head[0] == 0x49 && head[1] == 0x49 && head[2] == 42 && head[3] == 0) ||
                                          (head[0] == 0x4D && head[1] == 0x4D && head[2] == 0 && head[3] == 0x2A));
    case 53: return ReadStart(ref, head, 2) && head[0] == 0xFF && head[1] == 0xD8;
    case 54: return ReadStart(ref, head, 4) && std::memcmp(head, "GIF8", 4) == 0;
    // The signature of an enhanced metafile lies at offset 40, so the first 44 bytes must be
    // there; a shorter file fails.
    case 55: return ReadStart(ref, head, 44) && Le32(head + 40) == 0x464D4520u;
    case 63: return ReadStart(ref, head, 4) && Le32(head) == 0x9AC6CDD7u;
    // A kind without a test of its own accepts any file that could be opened, so for these the
    // extension alone decides.
    default: return true;
  }
}

// With fullPath the name is taken as it stands; otherwise it is joined to the current folder, with
// a backslash added only where the folder lacks one ("C:\" stays as it is).
void FolderPathOf(w32::HWND dialog, const char* name, bool fullPath, std::string* path) {
  if (fullPath) {
    *path = name;
    return;
  }
  char folder[kPathRoom];
  GetDlgCurFolder(dialog, folder, sizeof folder);
  *path = folder;
  if (path->empty() || path->back() != '\\') *path += '\\';
  *path += name;
}

}  // namespace

// Groups the plan kinds that stand for one another in a type list; 0 means the kind belongs to no
// group and must be matched by itself.
int16_t KindClass(int16_t kind) {
  switch (kind) {
    case 7: case 8: case 9: case 66: return 1;  // 66: a plan saved for the previous version
    case 11: case 13: case 15: return 2;
    case 10: case 12: case 14: return 3;
    default: return 0;
  }
}

bool KindInTypeList(int16_t kind, int16_t n) {
  // A kind below 1 or a count outside the table means there is no list to hold the kind against,
  // so nothing is refused.
  if (kind < 1 || n < 1 || n > kDlgKindMax) return true;
  // A plan entry at the head of the list admits its whole class: with 7 in slot 0, kinds 8, 9 and
  // 66 pass too. Slot 1 does the same for class 2, so 11 there admits 13 and 15.
  if (KindClass(DlgKindTable[0]) == 1 && KindClass(kind) == 1) return true;
  if (n > 1 && KindClass(DlgKindTable[1]) == 2 && KindClass(kind) == 2) return true;
  // "All image files" stands for the picture kinds whose patterns it lists.
  const bool picture = kind == 50 || kind == 52 || kind == 53 || kind == 54 || kind == 55 || kind == 63;
  for (int i = 0; i < n; ++i) {
    if (DlgKindTable[i] == kind || (picture && DlgKindTable[i] == kAllPicturesKind)) return true;
  }
  return false;
}

// Works from the extension alone; the contents are left to FileMatchesKind. wanted is the number
// of DlgKindTable entries to match against. At 0 or less the lowest kind with the extension is
// taken and 1 returned, with *count left at 0. Otherwise the result counts all kinds that share
// the extension, *count those also in the list, and *kind is the last of these. If three kinds
// share it and two are listed, the result is 3 and *count 2.
int16_t RecogniseFileKind(const char* path, int16_t* kind, int16_t wanted, int16_t* count) {
  if (kind != nullptr) *kind = 0;
  if (count != nullptr) *count = 0;
  if (path == nullptr) return 0;
  const char* slash = std::strrchr(path, '\\');
  const char* name = slash != nullptr ? slash + 1 : path;
  // The dot is searched for in the last part of the path only, so a dot in a folder name is not
  // mistaken for an extension.
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return 0;
  // Library part files (".esm") are told apart by their header, which the library reader gives; the
  // dialogs here do not open them.
  if (w32::lstrcmpiA(dot, ".esm") == 0) return 0;
  int16_t fits = 0;
  for (int16_t k = 4; k <= 75; ++k) {
    char ext[16];
    // The kind's extension is compared from its dot on, as dot points at the "." itself. Kinds
    // without an extension are passed over.
    if (!GetFileKindExt(k, ext) || ext[0] == '\0' || w32::lstrcmpiA(ext, dot) != 0) continue;
    if (wanted <= 0) {
      if (kind != nullptr) *kind = k;
      return 1;
    }
    ++fits;
    if (KindInTypeList(k, wanted)) {
      if (count != nullptr) ++*count;
      if (kind != nullptr) *kind = k;
    }
  }
  return fits;
}

// Failing to build the path or open the file counts as no match. The file is open only during the
// test and is closed whatever the outcome.
bool FileMatchesKind(w32::HWND dialog, char* name, int16_t kind, bool fullPath) {
  if (name == nullptr) return false;
  std::string path;
  FolderPathOf(dialog, name, fullPath, &path);
  if (path.size() >= kPathRoom) return false;
  // A folder matches every kind, so true does not by itself mean that there is a file to open.
  if (IsFolder(path.c_str())) return true;
  const int16_t ref = OpenPath(path.c_str());
  if (ref == 0) return false;
  const bool fits = ContentFits(ref, kind);
  tb::FSClose(ref);
  return fits;
}

// Reads the name stored inside a plan or plan module, as opposed to its file name. The result
// points to a static buffer that the next successful call overwrites; null means another kind, an
// unreadable file or a head that does not qualify.
const char* GetFileInnerName(w32::HWND dialog, const char* name, int16_t kind) {
  static char inner[32];
  if (name == nullptr || !((kind >= 7 && kind <= 15) || kind == 20)) return nullptr;
  std::string path;
  FolderPathOf(dialog, name, false, &path);
  if (path.size() >= kPathRoom) return nullptr;
  const int16_t ref = OpenPath(path.c_str());
  if (ref == 0) return nullptr;
  int32_t version = 0;
  int16_t type = 0;
  uint16_t order = 0;
  char stored[32] = "";
  const bool read = GetFileDlgServices().readPlanHead(ref, &version, &type, &order, stored) == 0;
  tb::FSClose(ref);
  stored[31] = '\0';
  bool ok = false;
  // Stricter than ContentFits: the version must be in range, the type must not be 2, and versions
  // below 4180 need the order mark as well. Version 4150 without the mark gives null; 4200 without
  // it gives the name.
  if (read && kind != 20) ok = PlanVersionFits(version) && type != 2 && (order == 0x5757 || version >= 4180);
  if (read && kind == 20) {
    // For a plan module the mark is required at every version. Type 2 then takes version 200 or
    // anything from 1000 up, type 0 the usual plan range.
    ok = order == 0x5757 && ((type == 2 && (version >= 1000 || version == 200)) || (type == 0 && PlanVersionFits(version)));
  }
  if (!ok) return nullptr;
  std::memcpy(inner, stored, sizeof inner);
  inner[31] = '\0';
  return inner;
}

// True means the opening may go on. When GetSaveFilePath answers true for the file, the user is
// asked with alert 828, and only button 1 continues. A path that cannot be resolved gives false
// without an alert.
bool CheckPlanBeforeOpen(const char* path) {
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 name;
  if (path == nullptr || !emu::InsertFile(path, &vol, &dir, name)) return false;
  if (GetSaveFilePath(vol, dir, name, nullptr, nullptr)) {
    char cname[64];
    PNameToC(cname, name);
    return DoAlertText(828, kCautionAlertKind, cname, nullptr, nullptr, true) == 1;
  }
  return true;
}

// Each step runs only while ok still holds: the form of the path, the kind by extension, the
// contents, the location, and last the file reference. Any failure ends in the same alert, and
// kind and fileRef are then left untouched.
bool OpenDocByPath(const char* path, int16_t* kind, int16_t* fileRef) {
  const char* slash = path != nullptr ? std::strrchr(path, '\\') : nullptr;
  const char* name = slash != nullptr ? slash + 1 : path;
  int16_t k = 0;
  // The length limit here is what lets the path be copied into the fixed buffer below. The name
  // may have at most 31 characters and must contain a dot, since the kind comes from the
  // extension.
  bool ok = path != nullptr && std::strlen(path) < kPathRoom && std::strlen(name) < 32 && std::strchr(name, '.') != nullptr;
  if (ok) ok = RecogniseFileKind(path, &k, 0, nullptr) != 0 && k != 0;
  char copy[kPathRoom];
  if (ok) {
    std::strcpy(copy, path);
    ok = FileMatchesKind(nullptr, copy, k, true);
  }
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 pname;
  if (ok) ok = emu::InsertFile(path, &vol, &dir, pname) != 0;
  int16_t ref = 0;
  if (ok) {
    // The kind's folder is set first because MakeFileRef is given only the kind and a name. The
    // folder stays changed even if making the reference then fails.
    SetDirRefLoc(k, vol, dir);
    char cname[64];
    PNameToC(cname, pname);
    ok = MakeFileRef(k, cname, &ref) == 0;
  }
  if (!ok) {
    char text[300];
    char err[256] = "";
    // The text of error -43 (file not found) is shown whichever step failed.
    GetErrorText(err, -43);
    std::snprintf(text, sizeof text, "%s\r%s", path != nullptr ? emu::PathForDisplay(path).c_str() : "", err);
    StopAlertPath(text, true);
    return false;
  }
  if (kind != nullptr) *kind = k;
  if (fileRef != nullptr) *fileRef = ref;
  return true;
}

bool GetRecentFile(int16_t item, int16_t* kind, int16_t* fileRef) {
  const int32_t plans = GetRecentCount(true), others = GetRecentCount(false);
  char path[kRecentPathSize] = "";
  bool got = false;
  if (item >= 1 && item <= plans) {
    got = GetRecentPath(true, item, path);
  } else if (item > plans) {
    // Items count on from the plans, and a separator takes one number when both lists have
    // entries. With 3 plans and 2 others, item 4 is the separator (index 0, refused) and item 5
    // gives 5 - 3 - 1 = 1, the first of the others. Without plans, item 1 is that first entry.
    const int32_t index = item - plans - (plans > 0 && others > 0 ? 1 : 0);
    got = index >= 1 && GetRecentPath(false, index, path);
  }
  // A stored path is untrusted: it opens only as a file of a known kind whose contents fit.
  return got && OpenDocByPath(path, kind, fileRef);
}

bool IsFolderOutputKind(int16_t kind) { return kind == 20 || kind == 32 || kind == 50 || kind == 53; }
bool IsOptionKind(int16_t kind) { return (kind >= 22 && kind <= 28) || (kind >= 70 && kind <= 74); }

// Tells whether option kind o may be offered for a file of kind k. Kinds 70 to 74 go only with
// themselves; kinds 22 to 28 go with any of 22 to 28; every other kind goes with 22 to 27. It
// expects o to be an option kind already and does not check that.
bool OptionKindFits(int16_t k, int16_t o) {
  const bool oGroup = o >= 70 && o <= 74;
  if (k >= 70 && k <= 74) return o == k;
  if (IsOptionKind(k)) return !oGroup;
  return !oGroup && o != 28;
}

bool GetOptionKindLabel(int16_t optionKind, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 20) return false;
  // Kind 22 and any kind not listed below take this label. The string numbers do not run in step
  // with the kinds: 24 has 32271 and 23 has 32272.
  uint32_t id = 32270;
  switch (optionKind) {
    case 23: id = 32272; break;
    case 24: id = 32271; break;
    case 25: id = 32273; break;
    case 26: id = 32274; break;
    case 27: id = 32275; break;
    case 28: id = 32276; break;
    // 70 gives 32277 and 74 gives 32281.
    case 70: case 71: case 72: case 73: case 74: id = static_cast<uint32_t>(32277 + optionKind - 70); break;
    default: break;
  }
  // Cleared first, so that a failed load leaves an empty text and not the caller's old one.
  buffer[0] = '\0';
  return w32::LoadStringA(nullptr, id, buffer, size) > 0;
}

// Call this before adding the option kinds of a new dialog; otherwise they are appended to those
// of the last one.
void ClearDlgOptionKinds() { gOptionKindCount = 0; }

// 0 is refused because DlgOptionKindAt returns it for "no such entry". Duplicates are not filtered
// out, and a full list gives false.
bool AddDlgOptionKind(int16_t optionKind) {
  if (optionKind == 0 || gOptionKindCount >= kMaxDlgOptionKinds) return false;
  gOptionKinds[gOptionKindCount++] = optionKind;
  return true;
}

int DlgOptionKindCount() { return gOptionKindCount; }
int16_t DlgOptionKindAt(int index) { return index >= 0 && index < gOptionKindCount ? gOptionKinds[index] : 0; }

// Rebuilds the combo for the kind now chosen in the type list. *optionKind is in-out: it stays
// when its row is still offered, else it changes to match the row selected.
void FillOptionCombo(w32::HWND combo, w32::HWND newButton, int16_t kind, int16_t* optionKind) {
  if (optionKind == nullptr) return;
  // Set ahead of the combo test, so the button is updated in a dialog without a combo too. It
  // compares with the option kind as passed in.
  if (newButton != nullptr) w32::EnableWindow(newButton, IsOptionKind(kind) && kind == *optionKind ? 1 : 0);
  if (combo == nullptr) return;
  w32::SendMessageA(combo, w32::CB_RESETCONTENT, 0, 0);
  w32::LRESULT shown = w32::CB_ERR;
  for (int i = 0; i < gOptionKindCount; ++i) {
    const int16_t o = gOptionKinds[i];
    char label[64] = "";
    if (!OptionKindFits(kind, o) || !GetOptionKindLabel(o, label, sizeof label)) continue;
    const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(label));
    if (row == w32::CB_ERR) continue;
    // Kinds that do not fit are skipped, so a row number is no index into gOptionKinds; the kind
    // travels with the row as its item data.
    w32::SendMessageA(combo, w32::CB_SETITEMDATA, static_cast<w32::WPARAM>(row), o);
    if (o == *optionKind) shown = row;
  }
  if (shown == w32::CB_ERR) {
    // The row shown and the option kind agree: the first row's kind (the first option kind when
    // none fits).
    shown = 0;
    // An empty combo answers CB_ERR, and then the first registered option kind is taken, or 0 when
    // there is none.
    const w32::LRESULT first = w32::SendMessageA(combo, w32::CB_GETITEMDATA, 0, 0);
    *optionKind = first != w32::CB_ERR ? static_cast<int16_t>(first) : DlgOptionKindAt(0);
  }
  w32::SendMessageA(combo, w32::CB_SETCURSEL, static_cast<w32::WPARAM>(shown), 0);
}

void SetKindOutputRunning(bool on) { gKindOutputRunning = on; }

// Cleans name in place: refused characters are replaced, then the kind's extension is removed,
// then the length is cut. The extension has to go before the cut, or a part of it could remain at
// the end. name must be a buffer of kPathRoom bytes, because its last byte is written at once;
// copy, when given, receives the result.
void CleanDlgFileName(int16_t kind, char* name, char* copy) {
  if (name == nullptr) return;
  name[kPathRoom - 1] = '\0';
  for (char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!IsFileNameChar(c)) *p = c == '*' ? '#' : '_';
  }
  char ext[16] = "";
  if (kind > 0 && GetFileKindExt(kind, ext) && ext[0] != '\0') {
    const size_t n = std::strlen(name), e = std::strlen(ext);
    // One extension is removed, whatever its case. A name that is nothing but the extension is
    // kept, so the result does not become empty here.
    if (n > e && w32::lstrcmpiA(name + (n - e), ext) == 0) name[n - e] = '\0';
  }
  // 27 characters leave room for a dot and three letters within the 31 that a file name may have.
  const size_t limit = gKindOutputRunning ? 22 : 27;
  if (std::strlen(name) > limit) name[limit] = '\0';
  if (copy != nullptr) std::strcpy(copy, name);
}

// Adds "-" and the story name, for three kinds only. The buffer must hold 28 bytes, as the result
// can reach 27 characters.
void AddStorySuffix(int16_t kind, char* name) {
  if (name == nullptr || (kind != 32 && kind != 60 && kind != 61)) return;
  char story[32] = "";
  GetFileDlgServices().storyName(story);
  story[31] = '\0';
  // An unnamed story adds nothing (a lone "-" would tell nothing).
  const size_t n = std::strlen(name);
  // The suffix goes on whole or not at all. A name of 20 characters and a story of 5 make 26 and
  // fit; a story of 8 would make 29, and the name stays unchanged.
  if (story[0] == '\0' || n + 1 + std::strlen(story) > 27) return;
  name[n] = '-';
  std::strcpy(name + n + 1, story);
}

namespace {

bool InPlanGroup(int16_t kind) { return kind == 7 || kind == 11 || kind == 28 || kind == 66; }

void DropExtension(char* text) {
  // A backslash after the last dot means the dot belongs to a folder: "C:\a.b\plan" is left alone.
  if (char* dot = std::strrchr(text, '.'); dot != nullptr && std::strchr(dot, '\\') == nullptr) *dot = '\0';
}

}  // namespace

// Suggests a new name when the type chosen changes. Without force this happens only when the
// change crosses the border of the plan group: from 7 to 32 the name is replaced, from 7 to 11 it
// is kept and false returned. If no window is found, name becomes empty and the result is still
// true.
bool GetDefaultSaveName(int16_t previousKind, int16_t kind, char* path, char* name, bool force, tb::WindowPtr window) {
  if (name == nullptr) return false;
  if (!force && InPlanGroup(previousKind) == InPlanGroup(kind)) return false;
  tb::WindowPtr from = InPlanGroup(kind) && window != nullptr ? window : GetFileDlgServices().curWin();
  char fileName[32] = "", title[32] = "";
  if (from != nullptr) GetFileDlgServices().winFileName(from, fileName, title);
  fileName[31] = '\0';
  // Trailing blanks go before the extension does, so that they do not end up inside it.
  size_t n = std::strlen(fileName);
  while (n > 0 && fileName[n - 1] == ' ') fileName[--n] = '\0';
  DropExtension(fileName);
  std::strcpy(name, fileName);
  if (path != nullptr) DropExtension(path);
  return true;
}

// Builds the path from the program's folder and its file name with the extension exchanged for
// ".hlp". True means such a file exists; when it is merely absent, buffer still holds the path
// that was tried.
bool GetHelpFilePath(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  int16_t volume = 0;
  int32_t folderId = 0;
  GetAppFolder(&volume, &folderId);
  char folder[kPathRoom] = "";
  char app[32] = "";
  if (!emu::GetDirectory(volume, folderId, folder) || GetAppFileName(app, nullptr) == 0 || app[0] == '\0') {
    buffer[0] = '\0';
    return false;
  }
  std::string path = folder;
  if (path.empty() || path.back() != '\\') path += '\\';
  std::string file = app;
  if (const size_t dot = file.find_last_of('.'); dot != std::string::npos) file.resize(dot);
  path += file + ".hlp";
  // The extra 1 is the closing zero; a path that does not fit is refused whole instead of being
  // cut.
  if (path.size() + 1 > size || path.size() >= kPathRoom) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  w32::WIN32_FIND_DATAA fd{};
  w32::HANDLE h = w32::FindFirstFileA(buffer, &fd);
  if (h == w32::INVALID_HANDLE_VALUE) return false;
  w32::FindClose(h);
  return (fd.dwFileAttributes & w32::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsNetworkFolder(int16_t volume, int32_t folderId) {
  char path[kPathRoom] = "";
  // A folder that cannot be resolved counts as not being on a network.
  if (!emu::GetDirectory(volume, folderId, path)) return false;
  return emu::IsOnNetworkVolume(path);
}

// All three buffers are written on success: folder becomes the full path, name the file name with
// one extension, base the name without it. folder must have room for kPathRoom bytes.
bool BuildSavePath(char* folder, char* name, const char* ext, char* base) {
  if (folder == nullptr || name == nullptr || ext == nullptr || base == nullptr) return false;
  std::string f = folder, n = name;
  if (f.empty() || f.back() != '\\') f += '\\';
  // With an empty extension every name would count as ending in it and the loop would never
  // shorten the name, so the step is skipped. Otherwise repeated extensions are all removed
  // ("a.ext.ext" gives "a"), and a name that is only the extension becomes empty.
  if (!std::string(ext).empty()) {
    while (EndsWithNoCase(n, ext) && n.size() > std::strlen(ext)) n.erase(n.size() - std::strlen(ext));
    if (EndsWithNoCase(n, ext)) n.clear();
  }
  // Tested before anything is written, so a path that is too long leaves the caller's buffers
  // unchanged.
  if (f.size() + n.size() + std::strlen(ext) >= kPathRoom) return false;
  std::strcpy(base, n.c_str());
  n += ext;
  std::strcpy(name, n.c_str());
  f += n;
  std::strcpy(folder, f.c_str());
  return true;
}

// Climbs from the folder through its parents until it meets the temporary folder; that folder
// itself counts as inside.
bool IsInTempFolder(const char* path) {
  int16_t vol = 0;
  int32_t dir = 0;
  if (path == nullptr) return false;
  std::string p = path;
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  if (!emu::InsertDirectory(p.c_str(), &vol, nullptr, &dir)) return false;
  int16_t tempVol = 0;
  int32_t tempDir = 0;
  if (TempFolderDirRef() == 0) return false;
  GetDirRefLoc(TempFolderDirRef(), &tempVol, &tempDir);
  if (vol != tempVol) return false;
  for (int hops = 0; hops < 256; ++hops) {
    if (dir == tempDir) return true;
    int32_t parent = 0;
    // Folder 2 is the root of a volume, so a parent below 2 means the climb has passed the top.
    // The limit of 256 steps ends it in any case.
    if (GetParentDirID(vol, dir, &parent) != 0 || parent == dir || parent < 2) return false;
    dir = parent;
  }
  return false;
}

void SetDlgCurFolder(const char* folder) {
  if (folder == nullptr || std::strlen(folder) >= sizeof gCurFolder) {
    gCurFolder[0] = '\0';
    return;
  }
  std::strcpy(gCurFolder, folder);
}

// A folder that does not fit gives an empty text; a buffer of 3 bytes or fewer is left untouched.
void GetDlgCurFolder(w32::HWND, char* buffer, size_t size) {
  if (buffer == nullptr || size <= 3) return;
  if (std::strlen(gCurFolder) >= size) {
    buffer[0] = '\0';
    return;
  }
  std::strcpy(buffer, gCurFolder);
}

// The path returned always ends in a backslash and lies in a static buffer that the next call
// overwrites. Null means that the kind has no folder or that the folder no longer exists.
const char* GetKindFolderPath(int16_t kind) {
  static char path[kPathRoom];
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(kind, &vol, &dir);
  if (dir == 0 || !emu::GetDirectory(vol, dir, path)) return nullptr;
  const size_t n = std::strlen(path);
  // Room is needed for the added backslash as well as the closing zero.
  if (n == 0 || (path[n - 1] != '\\' && n + 1 >= sizeof path)) return nullptr;
  if (path[n - 1] != '\\') std::strcat(path, "\\");
  return IsFolder(path) ? path : nullptr;
}

// 1 for empty, 0 for not empty, -1 when the folder cannot be listed; the last must not be treated
// as empty. Entries starting with a dot, "." and ".." among them, do not count.
int16_t IsFolderEmpty(const char* path) {
  if (path == nullptr) return -1;
  std::string pattern = path;
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += "*.*";
  w32::WIN32_FIND_DATAA fd{};
  w32::HANDLE h = w32::FindFirstFileA(pattern.c_str(), &fd);
  if (h == w32::INVALID_HANDLE_VALUE) {
    return w32::GetLastError() == w32::ERROR_FILE_NOT_FOUND || w32::GetLastError() == w32::ERROR_NO_MORE_FILES ? 1 : -1;
  }
  int16_t result = 1;
  do {
    if (fd.cFileName[0] != '.') result = 0;
  } while (result == 1 && w32::FindNextFileA(h, &fd));
  w32::FindClose(h);
  return result;
}

// Works depth first, as a folder can be deleted only once it is empty. The first failure stops it
// and gives false; what was deleted before that stays deleted. With removeFolder false the folder
// itself remains.
bool EmptyFolderTree(const char* path, bool removeFolder) {
  if (path == nullptr) return false;
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  int16_t vol = 0;
  int32_t dir = 0;
  // Checked before anything is deleted; the volume and folder found here also address the files
  // deleted below.
  if (!emu::InsertDirectory(folder.c_str(), &vol, nullptr, &dir)) return false;
  w32::WIN32_FIND_DATAA fd{};
  w32::HANDLE h = w32::FindFirstFileA((folder + "\\*.*").c_str(), &fd);
  bool ok = true;
  if (h != w32::INVALID_HANDLE_VALUE) {
    do {
      if (fd.cFileName[0] == '.') continue;
      // The listing reports a link as an item of its own (never as the folder it names), so a
      // link is deleted as a file and what it points to stays.
      if (fd.dwFileAttributes & w32::FILE_ATTRIBUTE_DIRECTORY) {
        ok = EmptyFolderTree((folder + "\\" + fd.cFileName).c_str(), true);
      } else {
        tb::Str63 pname;
        const size_t n = std::min<size_t>(std::strlen(fd.cFileName), 63);
        pname[0] = static_cast<unsigned char>(n);
        std::memcpy(pname + 1, fd.cFileName, n);
        ok = tb::HDelete(vol, dir, pname) == tb::noErr;
      }
    } while (ok && w32::FindNextFileA(h, &fd));
    w32::FindClose(h);
  }
  if (ok && removeFolder) {
    // The folder is deleted by name from its parent. For "\Temp" the only backslash is at 0, so
    // the parent is "\" and not an empty text.
    const size_t at = folder.find_last_of('\\');
    int16_t pvol = 0;
    int32_t pdir = 0;
    const std::string parent = at == 0 ? "\\" : folder.substr(0, at);
    const std::string leaf = folder.substr(at + 1);
    tb::Str63 pname;
    const size_t n = std::min<size_t>(leaf.size(), 63);
    pname[0] = static_cast<unsigned char>(n);
    std::memcpy(pname + 1, leaf.data(), n);
    ok = emu::InsertDirectory(parent.c_str(), &pvol, nullptr, &pdir) && tb::HDelete(pvol, pdir, pname) == tb::noErr;
  }
  return ok;
}

void FilterNameField(w32::HWND dialog, int control, int32_t* caret) {
  w32::HWND field = w32::GetDlgItem(dialog, control);
  char text[kPathRoom];
  w32::GetWindowTextA(field, text, sizeof text);
  std::string kept;
  int32_t first = -1;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    if (IsFileNameChar(static_cast<unsigned char>(text[i]))) {
      kept += text[i];
    } else if (first < 0) {
      first = static_cast<int32_t>(i);
    }
  }
  // Leaving the field alone when nothing was refused matters: setting the text of an edit field
  // moves its caret and sends another change message. The call made for that message finds nothing
  // to remove and ends here.
  if (first < 0) return;
  w32::SetWindowTextA(field, kept.c_str());
  w32::MessageBeep(0);
  if (caret != nullptr) *caret = -1;
}

// Looks at the last part of the path only: 31 characters pass, 32 bring up message dialog 166. A
// null path is refused with the same message.
bool CheckDlgNameLen(const char* path) {
  const char* slash = path != nullptr ? std::strrchr(path, '\\') : nullptr;
  const char* name = slash != nullptr ? slash + 1 : path;
  if (name != nullptr && std::strlen(name) < 32) return true;
  RunMsgDialog(nullptr, 166, 32513);
  return false;
}

namespace {

// The dialog centred over its owner (the screen without one), kept on the screen.
void CentreDlgOverOwner(w32::HWND dialog, w32::HWND owner) {
  w32::RECT o{}, w{}, screen{};
  // Without a usable owner the dialog is centred over the frame window.
  if (owner == nullptr || !w32::GetWindowRect(owner, &o)) owner = w32::GetFrameWindow();
  if (!w32::GetWindowRect(owner, &o) || !w32::GetWindowRect(dialog, &w)) return;
  const int32_t width = w.right - w.left, height = w.bottom - w.top;
  int32_t x = o.left + ((o.right - o.left) - width) / 2;
  int32_t y = o.top + ((o.bottom - o.top) - height) / 2;
  if (w32::GetWindowRect(w32::GetFrameWindow(), &screen)) {
    // The right and bottom edges are applied first and the left and top last, so a dialog larger
    // than the screen keeps its top left corner in view. On a screen from 0 to 800, a dialog 300
    // wide placed at 650 moves back to 500.
    x = std::max(screen.left, std::min(x, screen.right - width));
    y = std::max(screen.top, std::min(y, screen.bottom - height));
  }
  w32::SetWindowPos(dialog, nullptr, x, y, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER);
}

// lParam: the owner window.
w32::INT_PTR MsgDialogProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (message == w32::WM_INITDIALOG) {
    CentreDlgOverOwner(dialog, reinterpret_cast<w32::HWND>(lParam));
    tb::SysBeep(1);
    return 1;
  }
  if (message == w32::WM_COMMAND) {
    const int id = w32::LOWORD(wParam);
    // The standard OK, Cancel, Yes and No buttons end the dialog with their own number, which
    // RunMsgDialog returns; other controls leave it open.
    if (id == 1 || id == 2 || id == 6 || id == 7) w32::EndDialog(dialog, id);
    return 1;
  }
  return 0;
}

}  // namespace

// Returns 1 with the final target in target, 0 when path is no link, and -1 when it does not
// exist, leads nowhere, loops or gives too long a path. target is written only with 1.
int ResolveShortCut(const char* path, char* target, size_t size) {
  std::string host;
  if (path == nullptr || target == nullptr || size == 0 || !emu::WinPathToHost(path, &host)) return -1;
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return -1;
  if (!S_ISLNK(st.st_mode)) return 0;
  std::string cur = host;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    char link[4096];
    const ssize_t n = readlink(cur.c_str(), link, sizeof link - 1);
    if (n <= 0) return -1;
    link[n] = '\0';
    // A relative link counts from the folder that holds it: "/a/b/link" reading "../c" gives
    // "/a/b/../c". The remaining dots are resolved by realpath at the end of the chain.
    const std::string next = link[0] == '/' ? std::string(link) : cur.substr(0, cur.rfind('/') + 1) + link;
    if (lstat(next.c_str(), &st) != 0) return -1;  // the link leads nowhere
    if (S_ISLNK(st.st_mode)) {
      cur = next;
      continue;
    }
    // realpath allocates the text it returns, so it is freed as soon as the path has been
    // converted.
    char* real = realpath(next.c_str(), nullptr);
    if (real == nullptr) return -1;
    const std::string win = emu::HostPathToWin(real);
    std::free(real);
    if (win.empty() || win.size() > kPathRoom - 1 || win.size() >= size) return -1;
    std::memcpy(target, win.c_str(), win.size() + 1);
    return 1;
  }
  return -1;  // a loop, or too many links one after the other
}

// path is in-out: a link to a file is replaced by its target, which needs room for kPathRoom
// bytes. A link to a folder leaves path as it was and sets *isFolder, and no kind is tested. A
// failed link only beeps, while contents of the wrong kind show message 169.
bool ResolveDlgShortcut(w32::HWND dialog, char* path, int16_t kind, bool* isFolder) {
  if (isFolder != nullptr) *isFolder = false;
  if (path == nullptr) return false;
  char target[kPathRoom];
  const int resolved = ResolveShortCut(path, target, sizeof target);
  if (resolved < 0) {
    w32::MessageBeep(0);
    return false;
  }
  if (resolved > 0) {
    std::string host;
    struct stat st {};
    if (emu::WinPathToHost(target, &host) && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (isFolder != nullptr) *isFolder = true;
      return true;
    }
    std::memcpy(path, target, std::strlen(target) + 1);
  }
  // Applied to the target and not to the link, since a short link name can lead to a file whose
  // own name is too long.
  if (!CheckDlgNameLen(path)) return false;
  if (!FileMatchesKind(dialog, path, kind, true)) {
    RunMsgDialog(dialog, 169, 32513);
    return false;
  }
  return true;
}

namespace {

struct DropFit {
  w32::LONG width;
  int height;
};

// Called for each window of the thread. A drop list is a window of its own with the class
// "ComboLBox" and is matched to its combo by width alone. Returning 1 keeps the enumeration going.
w32::BOOL FitOneDropList(w32::HWND window, w32::LPARAM lParam) {
  const auto* fit = reinterpret_cast<const DropFit*>(lParam);
  char name[32] = "";
  w32::RECT r{};
  if (w32::GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "ComboLBox") == 0 &&
      w32::GetWindowRect(window, &r) && r.right - r.left == fit->width) {
    w32::SetWindowPos(window, nullptr, 0, 0, fit->width, fit->height, w32::SWP_NOMOVE | w32::SWP_NOZORDER | w32::SWP_NOACTIVATE);
  }
  return 1;
}

}  // namespace

void FitComboDropList(w32::HWND combo) {
  w32::RECT box{}, screen{};
  if (!w32::GetWindowRect(combo, &box) || !w32::GetWindowRect(w32::GetFrameWindow(), &screen)) return;
  const w32::LRESULT itemHeight = w32::SendMessageA(combo, w32::CB_GETITEMHEIGHT, 0, 0);
  const w32::LRESULT count = w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0);
  if (itemHeight <= 0 || count < 0) return;
  const w32::LONG below = screen.bottom - (box.bottom + 1), above = box.top - 1 - screen.top;
  // The roomier side of the box counts, less one row. On a screen from 0 to 600 with the box from
  // 100 to 120 and rows of 16, there are 479 below and 99 above: 479 / 16 - 1 = 28 rows. With 10
  // entries the list shrinks to 10 rows, or 11 in the newer shell.
  int64_t rows = std::max(below, above) / itemHeight - 1;
  if (count < rows) rows = count + (emu::IsNewShell() ? 1 : 0);
  // A list keeps one row however little room the screen leaves.
  rows = std::clamp<int64_t>(rows, 1, 32000 / itemHeight);
  DropFit fit{box.right - box.left, static_cast<int>(rows * itemHeight)};
  w32::EnumThreadWindows(w32::GetCurrentThreadId(), FitOneDropList, reinterpret_cast<w32::LPARAM>(&fit));
}

void ShortenPathText(w32::HWND control, char* path, size_t size) {
  w32::RECT client{};
  tb::WindowPtr dialog = w32::GetHWNDWindow(control);
  if (path == nullptr || dialog == nullptr || !w32::GetClientRect(control, &client)) return;
  const int32_t width = client.right - client.left;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // TextWidth measures with the font of the current port, so the dialog's port must be set while
  // the path is shortened; the caller's port is put back afterwards.
  tb::SetPort(dialog);
  ShortenPathToFit(path, size, [width](const char* text) {
    // At most 255 bytes are measured, which also keeps the count within 16 bits.
    const auto n = static_cast<int16_t>(std::min<size_t>(std::strlen(text), 255));
    return tb::TextWidth(text, 0, n) <= width;
  });
  tb::SetPort(saved);
}

// Returns the number of the button that ended the dialog, or -1 when the template is missing or
// the dialog could not run.
int RunMsgDialog(w32::HWND owner, int16_t templateId, int16_t) {
  tb::Handle h = tb::GetResource(tb::FourCC("WDLG"), templateId);
  if (h == nullptr || *h == nullptr) return -1;
  // The template is copied because the block behind a resource handle can move or be purged while
  // the dialog runs.
  const std::string bytes(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  const w32::INT_PTR r = w32::DialogBoxTemplateA(bytes.data(), bytes.size(), owner, MsgDialogProc,
                                                 reinterpret_cast<w32::LPARAM>(owner), templateId);
  return r < 0 ? -1 : static_cast<int>(r);
}

// Centres window across over and leaves 1/divisor of the spare height above it; a divisor of 1 or
// less does nothing.
void PlaceDlgOverWindow(w32::HWND window, w32::HWND over, int divisor, int16_t placementKind) {
  w32::RECT o{}, w{};
  if (divisor <= 1 || !w32::GetWindowRect(over, &o) || !w32::GetWindowRect(window, &w)) return;
  const int32_t height = o.bottom - o.top;
  // Over a wide window only the left part in the proportion 4:3 counts. Over 1920 by 1080 the
  // width used is 1440, so a dialog of 480 by 360 with divisor 3 goes to x = (1440 - 480) / 2 =
  // 480 and y = (1080 - 360) / 3 = 240.
  const int32_t width = std::min<int32_t>(o.right - o.left, height * 4 / 3);
  w32::POINT at{o.left + (width - (w.right - w.left)) / 2, o.top + (height - (w.bottom - w.top)) / divisor};
  emu::GetDialogPosition(placementKind, &at);
  w32::SetWindowPos(window, nullptr, at.x, at.y, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER);
}

void MarkAndPlaceFileDlg(w32::HWND dialog, intptr_t templateId) {
  // The template number is kept as a window property, so code that has only the window handle can
  // look it up.
  w32::SetPropA(dialog, "DLGID", reinterpret_cast<w32::HANDLE>(templateId));
  PlaceDlgOverWindow(dialog, w32::GetFrameWindow(), 3, 3);
}
