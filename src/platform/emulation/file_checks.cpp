/*
 * Asks the file system about a Windows-style path before anything is written there. Both checks go
 * through WinPathToHost first, so a relative path or one with a ".." part is refused. They create
 * nothing and reserve no space.
 */
#include "platform/emulation/file_checks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "platform/emulation/paths.h"

namespace emu {
namespace {

constexpr uint64_t kScratchRoom = 16ull * 1024 * 1024;

bool IsFolder(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

tb::Boolean CanSaveFile(const char* path) {
  std::string host;
  if (path == nullptr || !WinPathToHost(path, &host)) return tb::kFalse;
  const size_t slash = host.rfind('/');
  // The root alone has no file name to save under.
  if (slash == std::string::npos || slash + 1 >= host.size()) return tb::kFalse;
  const std::string folder = slash == 0 ? "/" : host.substr(0, slash);
  if (!IsFolder(folder) || access(folder.c_str(), W_OK) != 0) return tb::kFalse;
  // An existing file must be writable too; a folder of that name cannot be saved over.
  struct stat st;
  if (stat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || access(host.c_str(), W_OK) != 0) return tb::kFalse;
  }
  return tb::kTrue;
}

int16_t OutDriveSpace(const char* path) {
  std::string host;
  if (path == nullptr || !WinPathToHost(path, &host) || !IsFolder(host)) return -43;
  struct statvfs vfs;
  if (statvfs(host.c_str(), &vfs) != 0) return -43;
  // f_bavail counts the blocks open to ordinary users in units of f_frsize; widening first keeps
  // the product in 64 bits.
  const uint64_t room = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return room >= kScratchRoom ? 0 : -34;
}

}  // namespace emu
