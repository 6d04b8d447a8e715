#include "platform/emulation/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace emu {
namespace {

constexpr const char* kLockName = "lock";
constexpr const char* kRunPrefix = "run-";
// A run's folder is made under this prefix and takes its "run-" name only once its lock is held.
constexpr const char* kMakingPrefix = "making-";
// A folder still being made is left alone by the orphan scan unless it is older than this: the
// run that made it ended before it could take its name.
constexpr time_t kMakingStaleSeconds = 3600;

std::string gRunFolder;
int gLockFd = -1;
bool gAtExitSet = false;
RunFolderProbe gProbe = nullptr;

bool HasPrefix(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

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

std::string GetRunTempFolderPath() {
  if (!gRunFolder.empty()) return gRunFolder;
  std::string parent = GetTempParentPath();
  if (parent.empty()) return {};
  // The folder is made under a name the orphan scan does not take for a run, gets its lock, and only
  // then takes its run name in one rename: a "run-" folder is never seen without its lock held, so
  // another starting copy cannot take a live run's folder for the remains of a crash.
  std::string tail = std::to_string(getpid()) + "-XXXXXX";
  std::string making = parent + "/" + kMakingPrefix + tail;
  if (mkdtemp(making.data()) == nullptr) return {};
  if (gProbe != nullptr) gProbe(making);
  std::string lockPath = making + "/" + kLockName;
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    RemoveHostTree(making);
    return {};
  }
  if (gProbe != nullptr) gProbe(making);
  std::string run = parent + "/" + kRunPrefix + making.substr(parent.size() + 1 + std::strlen(kMakingPrefix));
  if (renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, run.c_str(), RENAME_NOREPLACE) != 0) {
    close(fd);
    RemoveHostTree(making);
    return {};
  }
  gLockFd = fd;
  gRunFolder = run;
  if (!gAtExitSet) {
    gAtExitSet = true;
    std::atexit(DisposeAtExit);
  }
  return gRunFolder;
}

std::vector<std::string> FindOrphanedRunFolders() {
  std::vector<std::string> out;
  std::string parent = GetTempParentPath();
  if (parent.empty()) return out;
  DIR* d = opendir(parent.c_str());
  if (d == nullptr) return out;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    bool isRun = HasPrefix(e->d_name, kRunPrefix);
    bool isMaking = HasPrefix(e->d_name, kMakingPrefix);
    if (!isRun && !isMaking) continue;
    std::string path = parent + "/" + e->d_name;
    if (path == gRunFolder) continue;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    // A folder being made may not have its lock yet: only an old one is the remains of a run.
    if (isMaking && now - st.st_mtime < kMakingStaleSeconds) continue;
    if (!LockIsHeld(path)) out.push_back(path);  // a live run holds its lock
  }
  closedir(d);
  return out;
}

void SetRunFolderProbe(RunFolderProbe probe) { gProbe = probe; }

void DisposeRunTempFolder() {
  if (gRunFolder.empty()) return;
  RemoveHostTree(gRunFolder);
  if (gLockFd >= 0) close(gLockFd);
  gLockFd = -1;
  gRunFolder.clear();
}

// Removes the entry `name` of the open folder `dirFd`; folders are opened without following links, so
// a link swapped in for a folder is only ever unlinked.
static bool RemoveEntryAt(int dirFd, const char* name) {
  if (unlinkat(dirFd, name, 0) == 0) return true;
  if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
  int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!RemoveEntryAt(fd, e->d_name)) ok = false;
  }
  closedir(d);
  if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0) ok = false;
  return ok;
}

bool RemoveHostTree(const std::string& path) {
  if (path.empty()) return false;
  return RemoveEntryAt(AT_FDCWD, path.c_str());
}

}  // namespace emu
