#include "platform/emulation/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace emu {
namespace {

constexpr const char* kLockName = "lock";
constexpr const char* kRunPrefix = "run-";

std::string gRunFolder;
int gLockFd = -1;
bool gAtExitSet = false;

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
  std::string templ = parent + "/" + kRunPrefix + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) return {};
  std::string lockPath = templ + "/" + kLockName;
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    RemoveHostTree(templ);
    return {};
  }
  gLockFd = fd;
  gRunFolder = templ;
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
  while (dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, kRunPrefix, std::strlen(kRunPrefix)) != 0) continue;
    std::string path = parent + "/" + e->d_name;
    if (path == gRunFolder) continue;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    int fd = open((path + "/" + kLockName).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    bool orphan = true;
    if (fd >= 0) {
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) orphan = false;  // a live run holds it
      close(fd);
    }
    if (orphan) out.push_back(path);
  }
  closedir(d);
  return out;
}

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
