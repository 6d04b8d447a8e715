#include "platform/emulation/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace emu {
namespace {

constexpr const char* kLockName = "lock";
// A run's folder is made under this prefix and takes its name only once its lock is held.
constexpr const char* kMakingPrefix = "making-";
// A folder still being made is left alone by the orphan scan unless it is older than this: the
// run that made it ended before it could take its name.
constexpr time_t kMakingStaleSeconds = 3600;

std::string gBaseName = "Murvidax Temporary";
std::string gRunFolder;
int gLockFd = -1;
bool gAtExitSet = false;
RunFolderProbe gProbe = nullptr;
int64_t gTestFreeBytes = -1;

bool HasPrefix(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, size_t n, const std::string& b) {
  if (n != b.size() || a.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// The base name, or the base name with two more characters (a suffix "-1" ...).
bool IsBaseNameOrSuffixed(const std::string& name) {
  if (SameNoCase(name, name.size(), gBaseName)) return true;
  return name.size() == gBaseName.size() + 2 && SameNoCase(name, gBaseName.size(), gBaseName);
}

bool IsOwnRealFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// True while some run holds the lock file of the folder.
bool LockIsHeld(const std::string& folder) {
  int fd = open((folder + "/" + kLockName).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

// A folder that is ours alone: made with mode 0700 when missing; an existing one must be a real
// folder (not a link) owned by this user, and is narrowed to 0700.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

bool EnsureFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DisposeAtExit() { DisposeRunTempFolder(); }

bool RemoveEntryAt(int dirFd, const char* name);

// Removes the items of the open folder fd (taking it over), except the run's lock file and the "@"
// items (with their side files) when asked to keep them.
bool RemoveItemsOf(int fd, bool keepLock, bool keepAt) {
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (keepLock && std::strcmp(e->d_name, kLockName) == 0) continue;
    if (keepAt && (e->d_name[0] == '@' || std::strncmp(e->d_name, "._@", 3) == 0)) continue;
    if (!RemoveEntryAt(dirfd(d), e->d_name)) ok = false;
  }
  closedir(d);
  return ok;
}

// Removes the entry `name` of the open folder `dirFd`; folders are opened without following links, so
// a link swapped in for a folder is only ever unlinked.
bool RemoveEntryAt(int dirFd, const char* name) {
  if (unlinkat(dirFd, name, 0) == 0) return true;
  if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
  int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = RemoveItemsOf(fd, false, false);
  if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0) ok = false;
  return ok;
}

}  // namespace

std::string GetTempParentPath() {
  std::string base;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.cache";
  }
  if (!EnsureFolder(base)) return {};
  std::string parent = base + "/murvidax";
  return EnsurePrivateFolder(parent) ? parent : std::string();
}

void SetRunFolderBaseName(const std::string& name) {
  // A name that could leave the parent or is empty keeps the default.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
      HasPrefix(name.c_str(), kMakingPrefix)) {
    return;
  }
  gBaseName = name;
}

const std::string& GetRunFolderBaseName() { return gBaseName; }

int16_t CreateRunFolder() {
  if (!gRunFolder.empty()) return 0;
  std::string parent = GetTempParentPath();
  if (parent.empty()) return -120;  // the parent folder cannot be had
  std::string tail = std::to_string(getpid()) + "-XXXXXX";
  std::string making = parent + "/" + kMakingPrefix + tail;
  if (mkdtemp(making.data()) == nullptr) return -5000;
  if (gProbe != nullptr) gProbe(making);
  std::string lockPath = making + "/" + kLockName;
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    RemoveHostTree(making);
    return -5000;
  }
  if (gProbe != nullptr) gProbe(making);
  // The base name, then "-1" ... "-9" and on through the following characters up to "-a" (':' is
  // left out: no name of the system may hold it).
  std::vector<std::string> names{gBaseName};
  for (char c = '1'; c <= 'a'; ++c) {
    if (c != ':') names.push_back(gBaseName + "-" + c);
  }
  for (const std::string& name : names) {
    std::string run = parent + "/" + name;
    if (renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, run.c_str(), RENAME_NOREPLACE) == 0) {
      gLockFd = fd;
      gRunFolder = run;
      if (!gAtExitSet) {
        gAtExitSet = true;
        std::atexit(DisposeAtExit);
      }
      return 0;
    }
    if (errno != EEXIST && errno != ENOTEMPTY) break;
  }
  close(fd);
  RemoveHostTree(making);
  return -1;
}

std::string GetRunTempFolderPath() {
  if (gRunFolder.empty()) CreateRunFolder();
  return gRunFolder;
}

std::vector<std::string> FindRunFolderCandidates() {
  std::vector<std::string> out;
  std::string parent = GetTempParentPath();
  if (parent.empty()) return out;
  DIR* d = opendir(parent.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (!IsBaseNameOrSuffixed(name)) continue;
    std::string path = parent + "/" + name;
    if (path == gRunFolder || !IsOwnRealFolder(path)) continue;
    out.push_back(path);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

bool TryLockRunFolder(const std::string& path, int* lockFd) {
  if (lockFd != nullptr) *lockFd = -1;
  if (path == gRunFolder || !IsOwnRealFolder(path)) return false;
  int fd = open((path + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  if (lockFd != nullptr) {
    *lockFd = fd;
  } else {
    close(fd);
  }
  return true;
}

void ReleaseRunFolderLock(int lockFd) {
  if (lockFd >= 0) close(lockFd);
}

bool AdoptRunFolder(const std::string& path, int lockFd) {
  if (!gRunFolder.empty() || lockFd < 0) return false;
  gRunFolder = path;
  gLockFd = lockFd;
  if (!gAtExitSet) {
    gAtExitSet = true;
    std::atexit(DisposeAtExit);
  }
  return true;
}

bool ClearRunFolderItems(const std::string& path, bool keepAt) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  return RemoveItemsOf(fd, true, keepAt);
}

std::vector<std::string> FindOrphanedRunFolders() {
  std::vector<std::string> out;
  for (const std::string& path : FindRunFolderCandidates()) {
    if (!LockIsHeld(path)) out.push_back(path);  // a live run holds its lock
  }
  std::string parent = GetTempParentPath();
  if (parent.empty()) return out;
  DIR* d = opendir(parent.c_str());
  if (d == nullptr) return out;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    if (!HasPrefix(e->d_name, kMakingPrefix)) continue;
    std::string path = parent + "/" + e->d_name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    // A folder being made may not have its lock yet: only an old one is the remains of a run.
    if (now - st.st_mtime < kMakingStaleSeconds) continue;
    if (!LockIsHeld(path)) out.push_back(path);
  }
  closedir(d);
  return out;
}

void SetRunFolderProbe(RunFolderProbe probe) { gProbe = probe; }

void DisposeRunTempFolder(bool keepAt) {
  if (gRunFolder.empty()) return;
  if (keepAt) {
    ClearRunFolderItems(gRunFolder, true);
  } else {
    RemoveHostTree(gRunFolder);
  }
  if (gLockFd >= 0) close(gLockFd);
  gLockFd = -1;
  gRunFolder.clear();
}

bool RemoveHostTree(const std::string& path) {
  if (path.empty()) return false;
  return RemoveEntryAt(AT_FDCWD, path.c_str());
}

bool GetTempVolumeSpace(uint32_t* freeBytes, bool* writable) {
  std::string parent = GetTempParentPath();
  if (parent.empty()) return false;
  struct statvfs vs {};
  if (statvfs(parent.c_str(), &vs) != 0) return false;
  // Free bytes in 64 bits, then clamped: a large volume never wraps to a small count.
  const uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
  const uint64_t blocks = vs.f_bavail;
  uint64_t real = (unit != 0 && blocks > UINT64_MAX / unit) ? UINT64_MAX : blocks * unit;
  if (gTestFreeBytes >= 0) real = static_cast<uint64_t>(gTestFreeBytes);
  if (freeBytes != nullptr) *freeBytes = real > 4294967295u ? 4294967295u : static_cast<uint32_t>(real);
  if (writable != nullptr) *writable = (vs.f_flag & ST_RDONLY) == 0 && access(parent.c_str(), W_OK) == 0;
  return true;
}

void SetTempVolumeSpaceForTest(int64_t freeBytes) { gTestFreeBytes = freeBytes; }

}  // namespace emu
