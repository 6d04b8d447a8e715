// Shared objects through the library calls: a full path opens the file with dlopen, its exported
// names resolve, the last release unmaps it; files that are no shared object or are missing fail with
// their errors. The module's resources are read from its resource fork without loading its code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/emulation/module_res.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/modules.h"

namespace shared_objects_test {

namespace {

std::string SampleAddOn() {
  const char* dir = std::getenv("MX_SAMPLE_ADDONS");
  return dir == nullptr ? std::string() : std::string(dir) + "/sample_service.so";
}

// Whether the process maps a file of that path.
bool IsMapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
  }
  return false;
}

TEST(SharedObjects, AFullPathOpensTheSharedObjectAndTheLastReleaseUnmapsIt) {
  const std::string path = SampleAddOn();
  ASSERT_FALSE(path.empty()) << "MX_SAMPLE_ADDONS is not set";
  ASSERT_FALSE(IsMapped(path));
  const int before = w32::CountLoadedModules();
  w32::HMODULE m = w32::LoadLibraryA(path.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(IsMapped(path));
  EXPECT_NE(w32::GetProcAddress(m, "SetMXEnvAddrs"), nullptr);
  EXPECT_NE(w32::GetProcAddress(m, "GetExportedFuncAddrs"), nullptr);
  w32::SetLastError(0);
  EXPECT_EQ(w32::GetProcAddress(m, "NoSuchEntry"), nullptr);
  EXPECT_EQ(w32::GetLastError(), w32::ERROR_PROC_NOT_FOUND);
  // The same path by its Windows form is the same module, counted twice.
  const std::string win = emu::HostPathToWin(path);
  w32::HMODULE again = w32::LoadLibraryA(win.c_str());
  EXPECT_EQ(again, m);
  EXPECT_EQ(w32::CountLoadedModules(), before + 1);
  EXPECT_TRUE(w32::FreeLibrary(again));
  EXPECT_TRUE(IsMapped(path)) << "one load is still held";
  EXPECT_TRUE(w32::FreeLibrary(m));
  EXPECT_FALSE(IsMapped(path));
  EXPECT_EQ(w32::CountLoadedModules(), before);
}

TEST(SharedObjects, MissingFilesAndFilesOfAnotherKindFailWithTheirErrors) {
  char tmpl[] = "/tmp/mx_so_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::ofstream(dir + "/plain.so") << "not a shared object";
  struct Case {
    std::string path;
    uint32_t error;
  };
  const Case cases[] = {
      {dir + "/missing.so", w32::ERROR_MOD_NOT_FOUND},
      {dir, w32::ERROR_MOD_NOT_FOUND},  // a folder
      {dir + "/plain.so", w32::ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    w32::SetLastError(0);
    EXPECT_EQ(w32::LoadLibraryA(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(w32::GetLastError(), c.error) << c.path;
  }
  emu::RemoveHostTree(dir);
}

TEST(SharedObjects, ResourcesComeFromTheResourceForkWithoutLoadingTheCode) {
  const std::string path = SampleAddOn();
  ASSERT_FALSE(path.empty());
  const int32_t files = tb::CountOpenResFiles();
  const int16_t cur = tb::CurResFile();
  const int16_t res = emu::OpenModuleRes(path);
  ASSERT_GT(res, 0);
  EXPECT_EQ(tb::CurResFile(), cur) << "the current resource file stays";
  EXPECT_FALSE(IsMapped(path)) << "no code is loaded to read resources";
  tb::Handle info = emu::GetMacResource(res, tb::FourCC("MXNF"), "#32500");
  ASSERT_NE(info, nullptr);
  EXPECT_GE(tb::GetHandleSize(info), 40);
  int32_t version = 0;
  std::memcpy(&version, *info, 4);
  EXPECT_EQ(version, 11);
  tb::DisposeHandle(info);
  for (const char* name : {"#32501", "#", "#12x", "#99999", "no such name"}) {
    EXPECT_EQ(emu::GetMacResource(res, tb::FourCC("MXNF"), name), nullptr) << name;
  }
  emu::CloseModuleRes(res);
  EXPECT_EQ(tb::CountOpenResFiles(), files);
  EXPECT_EQ(emu::OpenModuleRes("/no/such/file.so"), -1);
  EXPECT_EQ(emu::OpenModuleRes("relative.so"), -1);
}

}  // namespace

}  // namespace shared_objects_test
