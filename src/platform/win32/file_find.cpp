/*
 * Searches host folders with the Win32 find calls and Windows-1252 names. FindFirstFileA reads the
 * whole folder into a Search, and Fill then walks that list for it and for FindNextFileA, until
 * FindClose drops it. The calls report their failures through the shared gLastError. A folder
 * maker and small text helpers stand beside them.
 */
#include "platform/win32/file_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulation/paths.h"
#include "platform/toolbox/intl.h"

namespace w32 {
namespace {

// A snapshot: a file made after FindFirstFileA does not appear, and one deleted since then is
// skipped by Fill.
struct Search {
  std::string folder;  // host path
  std::string pattern;  // Windows-1252
  std::vector<std::string> names;  // disk names, sorted
  size_t next = 0;
};

// Owns the open searches. A handle is the address of its Search, which stays the same when the
// vector grows.
std::vector<std::unique_ptr<Search>> gSearches;
DWORD gLastError = 0;

unsigned char Fold(unsigned char c) { return tb::Win1252Lower(c); }

bool Match(const char* pat, const char* name) {
  // "*.*" matches every name, also names without a dot.
  if (std::strcmp(pat, "*.*") == 0) return true;
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*name) {
    if (*pat == '*') {
      starP = pat++;
      starN = name;
    } else if (*pat == '?' || (*pat && Fold(static_cast<unsigned char>(*pat)) == Fold(static_cast<unsigned char>(*name)))) {
      ++pat;
      ++name;
    } else if (starP) {
      // On a mismatch the last star takes one more character and matching resumes after it: for
      // "*.txt" and "a.b.txt" the star grows until it covers "a.b".
      pat = starP + 1;
      name = ++starN;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == 0;
}

// Seconds since 1970 become 100-nanosecond steps since 1601; a time of 0 gives 116444736000000000.
uint64_t ToFileTime(time_t t) { return (static_cast<uint64_t>(t) + 11644473600ULL) * 10000000ULL; }

// Moves past names that do not fit until one does; at the end it answers false and leaves the
// record untouched.
bool Fill(Search* s, WIN32_FIND_DATAA* out) {
  while (s->next < s->names.size()) {
    const std::string& disk = s->names[s->next++];
    std::string name = tb::Utf8ToWin1252(disk);
    if (name.size() >= MAX_PATH || !Match(s->pattern.c_str(), name.c_str())) continue;
    struct stat st {};
    // lstat describes a symbolic link itself, so a link to a folder is not marked as a directory.
    if (lstat((s->folder == "/" ? "/" + disk : s->folder + "/" + disk).c_str(), &st) != 0) continue;
    std::memset(out, 0, sizeof *out);
    out->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // Read-only means that nobody may write: mode 0444 is, 0644 is not.
    if (!S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0) out->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    // A file of 5368709120 bytes gives high 1 and low 1073741824.
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
    uint64_t ft = ToFileTime(st.st_mtim.tv_sec);
    out->ftLastWriteTime = {static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
    out->ftCreationTime = out->ftLastWriteTime;
    out->ftLastAccessTime = out->ftLastWriteTime;
    std::memcpy(out->cFileName, name.c_str(), name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* data) {
  if (lpFileName == nullptr || data == nullptr) {
    gLastError = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  std::string path(lpFileName);
  size_t sep = path.find_last_of("\\/");
  // The path needs a separator; a bare "*.txt" is refused. "\docs\*.txt" splits into "\docs\" and
  // "*.txt".
  if (sep == std::string::npos) {
    gLastError = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  auto s = std::make_unique<Search>();
  s->pattern = path.substr(sep + 1);
  std::string folderText = path.substr(0, sep + 1);
  if (s->pattern.empty() || !emu::WinPathToHost(folderText.c_str(), &s->folder)) {
    gLastError = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  DIR* d = opendir(s->folder.c_str());
  if (d == nullptr) {
    gLastError = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  // "." and ".." are listed as Windows lists them; side files are not.
  s->names.push_back(".");
  s->names.push_back("..");
  std::vector<std::string> rest;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == ".." || n.compare(0, 2, "._") == 0) continue;
    rest.push_back(n);
  }
  closedir(d);
  std::sort(rest.begin(), rest.end());
  s->names.insert(s->names.end(), rest.begin(), rest.end());
  // Without a match the Search is freed here, and there is no handle to close.
  if (!Fill(s.get(), data)) {
    gLastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  gLastError = ERROR_SUCCESS;
  // Taken before the move, which leaves s empty.
  HANDLE h = s.get();
  gSearches.push_back(std::move(s));
  return h;
}

BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data) {
  for (auto& s : gSearches) {
    // The handle is only compared, not followed, so an unknown or closed one gives an error.
    if (s.get() != h) continue;
    if (data == nullptr || !Fill(s.get(), data)) {
      gLastError = ERROR_NO_MORE_FILES;
      return 0;
    }
    gLastError = ERROR_SUCCESS;
    return 1;
  }
  gLastError = ERROR_INVALID_HANDLE;
  return 0;
}

BOOL FindClose(HANDLE h) {
  for (size_t i = 0; i < gSearches.size(); ++i) {
    if (gSearches[i].get() == h) {
      gSearches.erase(gSearches.begin() + static_cast<std::ptrdiff_t>(i));
      return 1;
    }
  }
  gLastError = ERROR_INVALID_HANDLE;
  return 0;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, void*) {
  std::string host;
  if (!emu::WinPathToHost(lpPathName, &host)) {
    gLastError = ERROR_INVALID_NAME;
    return 0;
  }
  // Makes one level: a missing parent gives ERROR_PATH_NOT_FOUND.
  if (mkdir(host.c_str(), 0755) != 0) {
    gLastError = errno == EEXIST ? ERROR_ALREADY_EXISTS
                 : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                   : ERROR_ACCESS_DENIED;
    return 0;
  }
  gLastError = ERROR_SUCCESS;
  return 1;
}

DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD code) { gLastError = code; }

// Null counts as an empty text, and a text sorts before its own extensions: "a" and "AB" give -1.
int lstrcmpiA(LPCSTR a, LPCSTR b) {
  const auto* p = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* q = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++p, ++q) {
    int x = Fold(*p);
    int y = Fold(*q);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

char* CharNextA(const char* p) {
  if (p == nullptr) return nullptr;
  // Steps one byte and stays on the closing zero.
  return const_cast<char*>(*p ? p + 1 : p);
}

// A search that ran to its end still counts until it is closed.
int CountOpenFinds() { return static_cast<int>(gSearches.size()); }

}  // namespace w32
