/*
 * Holds what the fuzz targets share: the name lookup for targets and seed makers, a scratch
 * folder, host file access and a headless screen. Targets register while static objects are
 * initialised, and the replay program looks them up later by name. The scratch folder is made on
 * first request, and its path is then kept for the whole process.
 */
#include "fuzz_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"

namespace mxfuzz {

namespace {

// A local static is built on the first call, so registration works whatever order the source files
// are initialised in.
std::map<std::string, TargetFn>& Registry() {
  static std::map<std::string, TargetFn> targets;
  return targets;
}

std::map<std::string, SeedFn>& SeedRegistry() {
  static std::map<std::string, SeedFn> seeds;
  return seeds;
}

std::string& ScratchPath() {
  static std::string path;
  return path;
}

void RemoveScratch() {
  if (!ScratchPath().empty()) emu::RemoveHostTree(ScratchPath());
}

}  // namespace

// The result is there so that MX_FUZZ_TARGET can call this from a static initialiser. A name
// registered twice keeps the later function.
bool RegisterTarget(const char* name, TargetFn fn) {
  Registry()[name] = fn;
  return true;
}

bool RegisterSeeds(const char* name, SeedFn fn) {
  SeedRegistry()[name] = fn;
  return true;
}

SeedFn FindSeeds(const std::string& name) {
  auto it = SeedRegistry().find(name);
  return it == SeedRegistry().end() ? nullptr : it->second;
}

TargetFn FindTarget(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

const std::string& ScratchDir() {
  if (ScratchPath().empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/mxfuzzXXXXXX";
    // mkdtemp replaces the X characters in place, so templ holds the real path afterwards.
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    ScratchPath() = templ;
    // Registered after the path string was built, so at exit it runs before that string is
    // destroyed.
    std::atexit(RemoveScratch);
  }
  return ScratchPath();
}

bool WriteHostFile(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    // A short write continues with the rest; a result of 0 counts as failure, or the loop might
    // never end.
    if (n <= 0) {
      close(fd);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Some write errors only show up on closing.
  return close(fd) == 0;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

AnsweringScreen::AnsweringScreen() {
  ok_ = tb::StartHeadless(128, 96);
  if (!ok_) return;
  tb::InitGraf(nullptr);
  tb::InitWindows();
  tb::InitDialogs(nullptr);
  tb::SetWatchdogLimit(2000);
  tb::ClearModalLog();
}

AnsweringScreen::~AnsweringScreen() {
  if (!ok_) return;
  tb::ResetDialogManager();
  tb::ResetWindowManager();
  tb::StopHeadless();
  tb::ClearModalLog();
}

void ScratchFolder(int16_t* vRefNum, int32_t* dirID) {
  static int16_t vol = 0;
  static int32_t dir = 0;
  // A dir of 0 means not looked up yet; later calls reuse the stored ids.
  if (dir == 0 && tb::HostPathToDirID(ScratchDir(), &vol, &dir) != tb::noErr) std::abort();
  *vRefNum = vol;
  *dirID = dir;
}

}  // namespace mxfuzz
