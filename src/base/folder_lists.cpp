/*
 * Keeps sets of folders packed in one relocatable handle. Changes follow one route: ReadList
 * decodes the handle into a vector of Entry copies, the vector is edited, and WriteList encodes it
 * back into the same handle; functions that return a new list go through NewListOf instead. Since
 * the copies own their strings, nothing points into the handle while it is resized. Whether a
 * folder still exists is asked of the File Manager queries, and paths come from the emulation
 * layer. The one piece of shared state is gLibFolders, the active library list.
 */
#include "base/folder_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/fs_queries.h"
#include "base/glyph_outlines.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"

namespace {

constexpr int32_t kCountBytes = 4;
constexpr int32_t kHeadBytes = sizeof(DirListEntryHead);

// The decoded form of one packed entry. The default values also serve as the answer for an index
// outside the list in GetDirListItem.
struct Entry {
  int16_t flags = 0;
  int32_t dirID = 0;
  int16_t vRefNum = 0;
  std::string volName;
  std::string name;
};

// Owned here: callers of ActiveLibList borrow the handle, and DisposeLibFolderList frees it.
tb::Handle gLibFolders = nullptr;

// Room for the 76-byte head, the name and its zero, as a multiple of 8. A name of 5 characters
// gives 93, rounded down to 88, of which 82 are used; a name of 8 gives 96. The result is at least
// nameLen + 81, so the terminator fits for every length.
int32_t EntrySize(size_t nameLen) { return static_cast<int32_t>((nameLen + 88) & ~size_t{7}); }

// The well-formed entries of a list, in order; the walk stops at the first entry that does not fit.
std::vector<Entry> ReadList(tb::Handle list) {
  std::vector<Entry> out;
  if (list == nullptr || *list == nullptr) return out;
  const int32_t size = GetHdlSize(list);
  if (size < kCountBytes) return out;
  int32_t count;
  std::memcpy(&count, *list, 4);
  int32_t off = kCountBytes;
  for (int32_t i = 0; i < count; ++i) {
    // One byte beyond the head is required because even an empty name has its terminating zero.
    if (size - off < kHeadBytes + 1) break;
    DirListEntryHead head;
    std::memcpy(&head, *list + off, sizeof head);
    // EntrySize(0) is 88, so a size that passes leaves a positive length for the memchr below and
    // moves the walk forward, while the upper bound keeps the whole entry inside the handle.
    if (head.size < EntrySize(0) || head.size > size - off) break;
    const char* name = *list + off + kHeadBytes;
    const void* end = std::memchr(name, 0, static_cast<size_t>(head.size - kHeadBytes));
    if (end == nullptr) break;
    const size_t len = static_cast<size_t>(static_cast<const char*>(end) - name);
    // The stored size must be exactly the one Encode would write for this name, so a list that is
    // read and written back unchanged keeps its size.
    if (len >= static_cast<size_t>(kDirListNameBytes) || EntrySize(len) != head.size) break;
    Entry e;
    e.flags = head.flags;
    e.dirID = head.dirID;
    e.vRefNum = head.vRefNum;
    // A stored volume name without a terminator is cut at 63 characters instead of being read on
    // into the folder name.
    e.volName.assign(head.volName, strnlen(head.volName, sizeof head.volName - 1));
    e.name.assign(name, len);
    out.push_back(std::move(e));
    off += head.size;
  }
  return out;
}

std::vector<char> Encode(const std::vector<Entry>& entries) {
  int32_t total = kCountBytes;
  for (const Entry& e : entries) total += EntrySize(e.name.size());
  // The zero fill supplies the terminator after each name and the padding up to the entry size;
  // the copies below write only the characters.
  std::vector<char> bytes(static_cast<size_t>(total), 0);
  const int32_t count = static_cast<int32_t>(entries.size());
  std::memcpy(bytes.data(), &count, 4);
  size_t off = kCountBytes;
  for (const Entry& e : entries) {
    DirListEntryHead head{};
    head.size = EntrySize(e.name.size());
    head.dirID = e.dirID;
    head.vRefNum = e.vRefNum;
    head.flags = e.flags;
    std::memcpy(head.volName, e.volName.data(), std::min(e.volName.size(), sizeof head.volName - 1));
    std::memcpy(bytes.data() + off, &head, sizeof head);
    std::memcpy(bytes.data() + off + kHeadBytes, e.name.data(), e.name.size());
    off += static_cast<size_t>(head.size);
  }
  return bytes;
}

// Puts the entries into the handle; false, with the handle as it was, when it cannot take them.
bool WriteList(tb::Handle list, const std::vector<Entry>& entries) {
  if (list == nullptr) return false;
  const std::vector<char> bytes = Encode(entries);
  const int32_t want = static_cast<int32_t>(bytes.size());
  if (SetHdlSize(list, want) != want) return false;
  // The handle is dereferenced only after the resize, since a relocatable block may move when its
  // size changes.
  std::memcpy(*list, bytes.data(), bytes.size());
  return true;
}

tb::Handle NewListOf(const std::vector<Entry>& entries) {
  const std::vector<char> bytes = Encode(entries);
  tb::Handle h = NewHdl(static_cast<int32_t>(bytes.size()));
  if (h == nullptr) return nullptr;
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// Cuts the text to room - 1 characters and terminates it. A null out is accepted, which lets
// callers pass on their optional outputs unchecked; room must be at least 1.
void CopyOut(const std::string& s, char* out, size_t room) {
  if (out == nullptr) return;
  const size_t n = std::min(s.size(), room - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// Whether the folder at (volume, folder id) is still named name.
bool FolderBears(int16_t vRefNum, int32_t dirID, const std::string& name) {
  char found[256];
  return GetDirName(dirID, vRefNum, found) == 0 && CompareStrNoCase(found, name.c_str()) == 0;
}

// Makes a length-prefixed copy, or refuses a name that does not fit whole. Room for a Str255 is
// 256 bytes, so at most 255 characters pass and the length fits its single byte.
bool ToPStr(const std::string& s, unsigned char* p, size_t room) {
  if (s.size() + 1 > room) return false;
  p[0] = static_cast<unsigned char>(s.size());
  std::memcpy(p + 1, s.data(), s.size());
  return true;
}

}  // namespace

tb::Handle NewDirList() { return NewListOf({}); }

void ClearDirList(tb::Handle* list) {
  if (list == nullptr) return;
  if (*list == nullptr) {
    *list = NewDirList();
    return;
  }
  WriteList(*list, {});
}

tb::Handle ActiveLibList() { return gLibFolders; }

void SetLibFolderList(tb::Handle* list) {
  // The active list itself is turned away here, because the code below would dispose it and leave
  // gLibFolders pointing at freed memory.
  if (list == nullptr || *list == nullptr || *list == gLibFolders) return;
  const std::vector<Entry> entries = ReadList(*list);
  // An existing active handle is refilled, not replaced, so a handle obtained earlier from
  // ActiveLibList remains the current one.
  if (gLibFolders == nullptr) gLibFolders = NewDirList();
  if (gLibFolders != nullptr && !WriteList(gLibFolders, entries)) WriteList(gLibFolders, {});
  // The caller gives up the list here whether or not the copy succeeded.
  DisposeHdl(*list);
  *list = nullptr;
}

tb::Handle CopyLibFolderList() {
  if (gLibFolders == nullptr) return nullptr;
  return NewListOf(ReadList(gLibFolders));
}

void DisposeLibFolderList() { KillHdl(&gLibFolders); }

int32_t CountDirList(tb::Handle list) { return static_cast<int32_t>(ReadList(list).size()); }

bool GetDirListItem(tb::Handle list, int32_t index, int16_t* flags, int32_t* dirID, int16_t* vRefNum, char* name,
                    char* volName) {
  const std::vector<Entry> entries = ReadList(list);
  const Entry none;
  const bool ok = index >= 0 && index < static_cast<int32_t>(entries.size());
  const Entry& e = ok ? entries[static_cast<size_t>(index)] : none;
  if (flags != nullptr) *flags = e.flags;
  if (dirID != nullptr) *dirID = e.dirID;
  if (vRefNum != nullptr) *vRefNum = e.vRefNum;
  CopyOut(e.name, name, kDirListNameBytes);
  CopyOut(e.volName, volName, kVolNameBytes);
  return ok;
}

int32_t FindValidDirListItem(tb::Handle list, int32_t start, int32_t* dirID, int16_t* vRefNum, char* name) {
  const std::vector<Entry> entries = ReadList(list);
  // A negative start counts as 0; a start past the end skips the loop and gives the -1 result.
  for (int32_t i = start < 0 ? 0 : start; i < static_cast<int32_t>(entries.size()); ++i) {
    const Entry& e = entries[static_cast<size_t>(i)];
    if (!FolderBears(e.vRefNum, e.dirID, e.name)) continue;
    if (dirID != nullptr) *dirID = e.dirID;
    if (vRefNum != nullptr) *vRefNum = e.vRefNum;
    CopyOut(e.name, name, kDirListNameBytes);
    return i;
  }
  if (dirID != nullptr) *dirID = 0;
  if (vRefNum != nullptr) *vRefNum = 0;
  CopyOut("", name, kDirListNameBytes);
  return -1;
}

bool IsInDirList(tb::Handle list, int16_t vRefNum, int32_t dirID) {
  for (const Entry& e : ReadList(list)) {
    if (e.vRefNum == vRefNum && e.dirID == dirID) return true;
  }
  return false;
}

int32_t AddDirListItem(tb::Handle list, int16_t flags, int32_t dirID, int16_t vRefNum, const char* name) {
  if (list == nullptr || name == nullptr || std::strlen(name) >= static_cast<size_t>(kDirListNameBytes)) return -1;
  std::vector<Entry> entries = ReadList(list);
  // Finds the first name not below the new one. Adding "Beta" to Alpha, Gamma stops at 1 and
  // inserts there; if position 1 already held "BETA", that entry is erased first and the new one
  // takes its place.
  size_t pos = 0;
  while (pos < entries.size() && CompareStrNoCase(entries[pos].name.c_str(), name) < 0) ++pos;
  if (pos < entries.size() && CompareStrNoCase(entries[pos].name.c_str(), name) == 0) {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  Entry e;
  e.flags = flags;
  e.dirID = dirID;
  e.vRefNum = vRefNum;
  e.name = name;
  // With both ids 0 the name may be a full path that belongs to no known volume, so the volume
  // name stays empty.
  if (dirID != 0 || vRefNum != 0) {
    char vol[kVolNameBytes];
    VolNameByRef(vRefNum, vol);
    e.volName = vol;
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(pos), std::move(e));
  if (!WriteList(list, entries)) return -1;
  return static_cast<int32_t>(pos);
}

int32_t DelDirListItem(tb::Handle list, int32_t index) {
  if (list == nullptr) return -1;
  std::vector<Entry> entries = ReadList(list);
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) return -1;
  entries.erase(entries.begin() + index);
  WriteList(list, entries);  // shrinking does not fail
  return index;
}

bool DirListHasAll(tb::Handle first, tb::Handle second) {
  const std::vector<Entry> a = ReadList(first);
  const std::vector<Entry> b = ReadList(second);
  if (a.empty() && b.empty()) return true;
  if (a.size() < b.size()) return false;
  // One forward pass is enough because order counts: i never moves back, and stepping past a match
  // keeps one entry of the first list from answering for two of the second. With A, B, C against
  // A, C, the match of A leaves i at 1, B is skipped and C is found; against C, A the search for A
  // runs off the end. Flags are not compared.
  size_t i = 0;
  for (const Entry& want : b) {
    while (i < a.size() && !(a[i].dirID == want.dirID && a[i].vRefNum == want.vRefNum &&
                             CompareStrNoCase(a[i].name.c_str(), want.name.c_str()) == 0 &&
                             CompareStrNoCase(a[i].volName.c_str(), want.volName.c_str()) == 0)) {
      ++i;
    }
    if (i == a.size()) return false;
    ++i;
  }
  return true;
}

void MergeDirLists(tb::Handle source, tb::Handle target) {
  for (const Entry& e : ReadList(source)) {
    bool held = false;
    // The check protects the target's own entry, since AddDirListItem would replace one of the
    // same name. The target is read again for each source entry and so includes those just added.
    for (const Entry& t : ReadList(target)) {
      if (CompareStrNoCase(t.name.c_str(), e.name.c_str()) == 0) {
        held = true;
        break;
      }
    }
    if (!held) AddDirListItem(target, e.flags, e.dirID, e.vRefNum, e.name.c_str());
  }
}

int32_t CountDirListAliases(tb::Handle list, int32_t* total) {
  std::vector<Entry> entries = ReadList(list);
  int32_t valid = 0;
  for (Entry& e : entries) {
    if (FolderBears(e.vRefNum, e.dirID, e.name)) {
      e.flags = kDirValid;
    } else {
      e.flags = 0;
      // A volume can come back under another reference number, so the stored volume name is used
      // to find its current one, and the folder id is then tried there. Any flags the caller had
      // set are overwritten by 1 or 0.
      int16_t ref = 0;
      if (FindVolByName(&ref, e.volName.c_str()) && FolderBears(ref, e.dirID, e.name)) {
        e.vRefNum = ref;
        e.flags = kDirValid;
      }
    }
    if (e.flags == kDirValid) ++valid;
  }
  WriteList(list, entries);  // the same size
  if (total != nullptr) *total = static_cast<int32_t>(entries.size());
  return valid;
}

int32_t ResolveDirList(tb::Handle list) {
  if (list == nullptr) return 0;
  std::vector<Entry> entries = ReadList(list);
  int32_t aliases = 0;
  for (Entry& e : entries) {
    tb::FSSpec spec{};
    spec.vRefNum = e.vRefNum;
    spec.parID = e.dirID;
    // An entry whose name does not fit the spec, or whose resolution fails, keeps its fields and
    // still takes part in the refresh below.
    if (!ToPStr(e.name, spec.name, sizeof spec.name)) continue;
    tb::Boolean isFolder = 0;
    tb::Boolean wasAliased = 0;
    if (tb::ResolveAliasFile(&spec, 1, &isFolder, &wasAliased) != 0) continue;
    if (wasAliased != 0) ++aliases;
    e.vRefNum = spec.vRefNum;
    e.dirID = spec.parID;
    e.name.assign(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  }
  WriteList(list, entries);
  // Must come after the write: the resolved specs carry parent ids, and this call replaces each
  // with the id of the named folder inside that parent.
  RefreshDirListIds(list);
  return aliases;
}

int32_t RefreshDirListIds(tb::Handle list) {
  std::vector<Entry> entries = ReadList(list);
  int32_t failures = 0;
  for (Entry& e : entries) {
    tb::Str255 pname;
    int32_t id = 0;
    // The stored id is passed as the parent to search in, then overwritten with the id of the
    // folder found. Entries must therefore hold parent ids when this runs. A list name may have up
    // to 259 characters, and one above 255 counts as a failure.
    if (!ToPStr(e.name, pname, sizeof pname) || GetDirID(e.vRefNum, e.dirID, pname, &id) != 0) {
      id = 0;
      ++failures;
    }
    e.dirID = id;
  }
  WriteList(list, entries);  // the same size
  return failures;
}

tb::Handle DirListToPaths(tb::Handle list) {
  std::vector<Entry> entries = ReadList(list);
  for (Entry& e : entries) {
    char path[kDirListNameBytes];
    // A zero id or volume means the place is unknown, as in an entry that already holds a path;
    // neither lookup is tried for it.
    const bool known = e.vRefNum != 0 && e.dirID != 0;
    if (known && GetDir(e.vRefNum, e.dirID, path)) {
      e.name = path;
      // Ids and volume are cleared because the path now says where the folder is; ExpandDirList
      // sets them again from it.
      e.dirID = 0;
      e.vRefNum = 0;
      e.volName.clear();
    } else if (known && emu::GetRegisteredDirectory(e.vRefNum, e.dirID, path) != 0) {
      // A folder that went away during the run keeps the path it had, marked not found: a folder
      // id means nothing to a later run and the bare name cannot be looked up, but the path can be
      // shown and found again once the folder is back.
      e.name = path;
      e.flags = 0;
      e.dirID = 0;
      e.vRefNum = 0;
      e.volName.clear();
    } else {
      e.flags = 0;
    }
  }
  return NewListOf(entries);
}

tb::Handle ExpandDirList(tb::Handle list) {
  std::vector<Entry> entries = ReadList(list);
  for (Entry& e : entries) {
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    char name[256];
    // Both steps must succeed before the entry is touched, so the full path is replaced by the
    // bare name only when ids are there to locate the folder.
    if (InsertDir(e.name.c_str(), &vRefNum, &dirID) && GetDirName(dirID, vRefNum, name) == 0) {
      e.vRefNum = vRefNum;
      e.dirID = dirID;
      e.name = name;
      char vol[kVolNameBytes];
      VolNameByRef(vRefNum, vol);
      e.volName = vol;
    } else {
      // The name stays, so the path can be tried again in a later expansion.
      e.flags = 0;
      e.dirID = 0;
      e.vRefNum = 0;
      e.volName.clear();
    }
  }
  return NewListOf(entries);
}
