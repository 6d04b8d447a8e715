// A test binary run by hand, without the environment ctest gives it and with a home of its own:
// the program's start and quit inside it keep their settings, cache and run folders in a temporary
// folder of the run, which is gone afterwards; nothing lands in the home's .config or .cache.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/ui_fixture.h"
#include "shell/app/program_entry.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"

extern char** environ;

namespace hand_run_test {

namespace {

int gPasses = 0;

// The first idle pass chooses the File menu's last item (Quit).
void QuitAtOnce() {
  if (++gPasses > 20000) {
    SetLeaveLoop(true);
    return;
  }
  if (gPasses != 1) return;
  tb::MenuHandle file = GetSlotMenu(MenuSlotOf(kFileMenuId));
  tb::Rect title{};
  tb::Rect item{};
  if (file == nullptr || !tb::GetMenuTitleRect(kFileMenuId, &title) ||
      !tb::GetPopUpItemRect(file, 3, static_cast<int16_t>(title.left + 3), 0, tb::CountMItems(file), &item)) {
    SetLeaveLoop(true);
    return;
  }
  tb::ScriptMouseMove(uitest::Mid(title));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(uitest::Mid(item));
  tb::ScriptMouseUp();
}

bool Under(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.rfind(folder + "/", 0) == 0;
}

// What the parent starts: the program run in this binary as the hand run set it up.
TEST(HandRun, DISABLED_TheProgramStartsAndQuitsInTheRunsOwnFolders) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name << " is not set";
    EXPECT_FALSE(Under(value, home)) << name << " lies in the home: " << value;
    std::printf("%s=%s\n", name, value);
  }
  gPasses = 0;
  SetMainLoopIdleProc(QuitAtOnce);
  const char* argv[] = {"murvidax", "--headless"};
  const int status = ProgramMain(2, argv);
  SetMainLoopIdleProc(nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_LT(gPasses, 20000) << "the program did not quit";
  // The start wrote its settings where the run points it.
  const std::string config = std::string(std::getenv("XDG_CONFIG_HOME")) + "/murvidax";
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_directory(config, ec)) << config;
  std::fflush(stdout);
}

TEST(HandRun, ATestBinaryRunByHandLeavesTheUsersFoldersAlone) {
  char tmpl[] = "/tmp/mx_hand_run_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  const std::string home = root + "/home";
  std::filesystem::create_directories(home);

  // The environment of a shell: this one without what ctest and the test framework's sharding set.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_", 0) == 0 || entry.rfind("MX_", 0) == 0 || entry.rfind("GTEST_", 0) == 0 ||
        entry.rfind("HOME=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("HOME=" + home);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out = root + "/stdout.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    char filter[] = "--gtest_filter=HandRun.DISABLED_TheProgramStartsAndQuitsInTheRunsOwnFolders";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter, disabled, nullptr};
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(out);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  EXPECT_NE(said.find("1 test"), std::string::npos) << said;

  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(home + "/.config", ec)) << "the run wrote into the home's settings";
  EXPECT_FALSE(std::filesystem::exists(home + "/.cache", ec)) << "the run wrote into the home's cache";
  // The folders the run used are gone with it.
  const size_t at = said.find("XDG_CONFIG_HOME=");
  ASSERT_NE(at, std::string::npos) << said;
  const std::string config = said.substr(at + 16, said.find('\n', at) - at - 16);
  EXPECT_FALSE(config.empty());
  EXPECT_FALSE(std::filesystem::exists(config, ec)) << config << " is left behind";
  std::filesystem::remove_all(root, ec);
}

}  // namespace

}  // namespace hand_run_test
