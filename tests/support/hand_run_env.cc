// A test binary run by hand, outside ctest, gets the environment ctest gives each of its entries
// wherever that is not set: settings, cache and run folders of its own, made fresh for the run in
// the system's temporary folder and removed when it ends, so that a hand run never reads or writes
// the user's own (~/.config, ~/.cache) nor waits on a run folder another instance holds; the
// committed test data, the built resources, the build folder's test output, and for the binaries
// whose entries fill new memory with a changing pattern, that pattern.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hand_run_env {

namespace {

char gRoot[4096] = {};
pid_t gOwner = 0;

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || value[0] == 0;
}

void SetIfUnset(const char* name, const std::string& value) {
  if (Unset(name) && !value.empty()) setenv(name, value.c_str(), 1);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// Only the process that made the folders removes them: a child forked by a test (a death test's)
// ends while its parent still runs in them.
void RemoveRoot() {
  if (gRoot[0] != 0 && getpid() == gOwner) nftw(gRoot, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The name of the running binary (test_database, ...).
std::string BinaryName() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void MakeFolders() {
  if (!Unset("XDG_CONFIG_HOME") && !Unset("XDG_CACHE_HOME") && !Unset("XDG_RUNTIME_DIR")) return;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  std::string root = base + "/mx-hand-run-XXXXXX";
  if (root.size() >= sizeof gRoot || mkdtemp(root.data()) == nullptr) {
    std::fprintf(stderr, "test run by hand: no temporary folder for its settings (%s); stopped\n", root.c_str());
    std::_Exit(2);
  }
  std::memcpy(gRoot, root.c_str(), root.size() + 1);
  gOwner = getpid();
  std::atexit(RemoveRoot);
  for (const char* sub : {"/config", "/cache", "/run"}) mkdir((root + sub).c_str(), 0700);
  SetIfUnset("XDG_CONFIG_HOME", root + "/config");
  SetIfUnset("XDG_CACHE_HOME", root + "/cache");
  SetIfUnset("XDG_RUNTIME_DIR", root + "/run");
}

// Before every other initialisation of the binary, so that nothing reads the variables first.
__attribute__((constructor(101))) void PointTheRunAtItsOwnFolders() {
  MakeFolders();
  SetIfUnset("MX_TEST_DATA", MX_HAND_RUN_TEST_DATA);
  SetIfUnset("MX_RESOURCE_DIR", MX_HAND_RUN_RESOURCES);
  SetIfUnset("MX_TEST_OUTPUT", MX_HAND_RUN_OUTPUT);
  // MX_HAND_RUN_FILLED lists those binaries' folders as ",database,edit,".
  const std::string name = BinaryName();
  if (name.rfind("test_", 0) == 0 && std::strstr(MX_HAND_RUN_FILLED, ("," + name.substr(5) + ",").c_str()) != nullptr) {
    SetIfUnset("MX_FILL_NEW_BYTES", "random");
  }
}

}  // namespace

}  // namespace hand_run_env
