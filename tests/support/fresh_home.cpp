/*
 * Redirects three environment variables to a new folder for the life of the object, then restores
 * them and deletes the folder.
 */
#include "fresh_home.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/emulation/run_folder.h"
#include "test_output.h"

FreshHome::FreshHome(const std::string& tag) {
  std::string tmpl = TestOutputPath("home-" + tag + "-XXXXXX");
  // mkdtemp replaces the six X characters in place, so tmpl then holds the real path.
  if (mkdtemp(tmpl.data()) != nullptr) root_ = tmpl;
  mkdir((root_ + "/config").c_str(), 0700);
  mkdir((root_ + "/cache").c_str(), 0700);
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // The flags tell a variable that was unset from one that was empty.
  hadConfig_ = cfg != nullptr;
  hadCache_ = cache != nullptr;
  hadHome_ = home != nullptr;
  // Copied before the setenv calls, which may invalidate the pointers from getenv.
  if (cfg) oldConfig_ = cfg;
  if (cache) oldCache_ = cache;
  if (home) oldHome_ = home;
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
  setenv("HOME", root_.c_str(), 1);
}

FreshHome::~FreshHome() {
  if (hadConfig_) setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  if (hadCache_) setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  if (hadHome_) setenv("HOME", oldHome_.c_str(), 1);
  else unsetenv("HOME");
  if (!root_.empty()) emu::RemoveHostTree(root_);
}
