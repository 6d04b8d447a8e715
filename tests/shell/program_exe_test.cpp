// The program as a process: its exit status and messages without a national library and without a
// screen, and the end of a headless run on SIGTERM, which leaves no temporary folder behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace {

class ProgramProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mx_program_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    std::filesystem::create_directories(root_ + "/res");
    std::filesystem::create_directories(root_ + "/cache");
    std::filesystem::create_directories(root_ + "/config");
    std::filesystem::create_directories(root_ + "/data");
    exe_ = tb::GetProgramFolderPath() + "/murvidax";
    ASSERT_TRUE(std::filesystem::exists(exe_)) << exe_;
    buildRes_ = tb::GetProgramResourcePath();
  }
  void TearDown() override { emu::RemoveHostTree(root_); }

  // Starts the program with the arguments and a private environment; its process id.
  pid_t Start(const std::vector<std::string>& args, const std::string& resourceDir) {
    const std::string err = root_ + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) dup2(fd, 2);
      setenv("MX_RESOURCE_DIR", resourceDir.c_str(), 1);
      setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
      setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(exe_.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(exe_.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }

  int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Stderr() {
    std::ifstream in(root_ + "/stderr.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The run folders in the private temporary parent.
  int CountRunFolders() {
    int n = 0;
    const std::string parent = root_ + "/cache/murvidax";
    if (!std::filesystem::exists(parent)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(parent)) {
      if (e.path().filename().string().rfind("run-", 0) == 0) ++n;
    }
    return n;
  }

  std::string root_, exe_, buildRes_;
};

TEST_F(ProgramProcess, WithoutANationalLibraryItSaysSoAndEndsWith254) {
  std::filesystem::copy_file(buildRes_ + "/murvidax.rsrc", root_ + "/res/murvidax.rsrc");
  EXPECT_EQ(Wait(Start({"--headless"}, root_ + "/res")), 254);
  EXPECT_NE(Stderr().find("The national support library is missing or has incorrect version"), std::string::npos)
      << Stderr();
  EXPECT_EQ(CountRunFolders(), 0);
}

TEST_F(ProgramProcess, WithoutAScreenItSaysSoAndEndsWith1) {
  EXPECT_EQ(Wait(Start({}, buildRes_)), 1);
  EXPECT_FALSE(Stderr().empty()) << "a message on standard error";
}

TEST_F(ProgramProcess, HeadlessRunEndsOnSigtermWithStatus0AndNoTemporaryFolder) {
  const pid_t pid = Start({"--headless"}, buildRes_);
  // The run's temporary folder exists once the start has chosen it.
  for (int i = 0; i < 600 && CountRunFolders() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(CountRunFolders(), 1) << Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0) << Stderr();
  EXPECT_EQ(CountRunFolders(), 0);
}

}  // namespace
