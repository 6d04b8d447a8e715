// The program as a process: its exit status and messages without a national library and without a
// screen, and the end of a headless run on SIGTERM, which leaves no temporary folder behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/win32/system_info.h"

namespace program_exe_test {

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

  // Starts the program with the arguments and a private environment; its process id. A display
  // name makes it show its window there.
  pid_t Start(const std::vector<std::string>& args, const std::string& resourceDir, const std::string& display = "") {
    const std::string err = root_ + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) dup2(fd, 2);
      const int outFd = ::open((root_ + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (outFd >= 0) dup2(outFd, 1);
      setenv("MX_RESOURCE_DIR", resourceDir.c_str(), 1);
      setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
      setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
      // A link folder of its own: no other program of the tests is taken for a running copy.
      mkdir((root_ + "/run").c_str(), 0700);
      setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
        // The desktop libraries under SDL keep allocations to the end of the process.
        setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
      }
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

  std::string Stderr() { return ReadText(root_ + "/stderr.txt"); }
  std::string Stdout() { return ReadText(root_ + "/stdout.txt"); }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path);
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
      if (e.is_directory() && e.path().filename().string().rfind("making-", 0) != 0) ++n;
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

TEST_F(ProgramProcess, CommandLinesThatAreNotRunSayWhyAndEndAtOnce) {
  const std::string missing = root_ + "/no such plan.pln";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, "Usage: murvidax", ""},
      {{"-h", "--headless"}, 0, "Usage: murvidax", ""},
      {{"--headless", "--no-such-option"}, 2, "", "murvidax: unknown option --no-such-option\nUsage: murvidax"},
      {{"--headless", missing}, 1, "", "murvidax: cannot open \"" + missing + "\": No such file or directory"},
      {{"--headless", root_}, 1, "", "it is a folder, not a plan file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(Wait(Start(c.args, buildRes_)), c.status);
    if (!c.out.empty()) { EXPECT_NE(Stdout().find(c.out), std::string::npos) << Stdout(); }
    if (c.out.empty()) { EXPECT_EQ(Stdout(), ""); }
    if (!c.err.empty()) { EXPECT_NE(Stderr().find(c.err), std::string::npos) << Stderr(); }
    if (c.err.empty()) { EXPECT_EQ(Stderr(), ""); }
    EXPECT_EQ(CountRunFolders(), 0) << "nothing of a run was started";
  }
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

// A screenshot of an X display (xwd's dump of the root window), as rows of RGB pixels.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadXwd(const std::string& path, Shot* shot) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be = [&](size_t i) {
    return static_cast<uint32_t>(d[i] << 24 | d[i + 1] << 16 | d[i + 2] << 8 | d[i + 3]);
  };
  if (d.size() < 100) return false;
  const uint32_t headerSize = be(0), byteOrder = be(28), bytesPerLine = be(48);
  const uint32_t colours = be(76);
  shot->width = static_cast<int>(be(16));
  shot->height = static_cast<int>(be(20));
  const size_t base = headerSize + static_cast<size_t>(colours) * 12;
  // 24-bit visuals store each pixel in 32 bits (bytes per line = 4 x width).
  if (shot->width <= 0 || shot->height <= 0 || bytesPerLine < static_cast<uint32_t>(shot->width) * 4 ||
      base + static_cast<size_t>(bytesPerLine) * shot->height > d.size()) {
    return false;
  }
  shot->rgb.resize(static_cast<size_t>(shot->width) * shot->height * 3);
  for (int y = 0; y < shot->height; ++y) {
    for (int x = 0; x < shot->width; ++x) {
      const uint8_t* p = &d[base + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * 4];
      uint8_t* o = &shot->rgb[(static_cast<size_t>(y) * shot->width + x) * 3];
      if (byteOrder == 0) {
        o[0] = p[2], o[1] = p[1], o[2] = p[0];
      } else {
        o[0] = p[1], o[1] = p[2], o[2] = p[3];
      }
    }
  }
  return true;
}

bool OnPath(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The menu bar: a row mostly in the menu colour with dark title text within it.
bool ShowsMenuBar(const Shot& shot) {
  const w32::COLORREF c = w32::GetSysColor(w32::COLOR_MENU);
  const uint8_t menu[3] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8 & 0xFF),
                           static_cast<uint8_t>(c >> 16 & 0xFF)};
  for (int y = 0; y + 20 < shot.height; ++y) {
    int run = 0;
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = shot.At(x, y);
      run += (std::abs(p[0] - menu[0]) < 8 && std::abs(p[1] - menu[1]) < 8 && std::abs(p[2] - menu[2]) < 8) ? 1 : 0;
    }
    if (run < 400) continue;
    // Titles below this edge: dark pixels within the next rows.
    int dark = 0;
    for (int v = y; v < y + 20; ++v) {
      for (int x = 0; x < shot.width; ++x) dark += shot.At(x, v)[0] < 64 && shot.At(x, v)[1] < 64 ? 1 : 0;
    }
    if (dark > 50) return true;
  }
  return false;
}

TEST_F(ProgramProcess, OnADisplayTheWindowShowsTheMenuBar) {
  if (!OnPath("Xvfb") || !OnPath("xwd")) GTEST_FAIL() << "Xvfb and xwd are not installed (scripts/setup installs them)";
  const std::string display = ":" + std::to_string(60 + getpid() % 300);
  const pid_t server = fork();
  if (server == 0) {
    // The server writes nowhere the test runner reads: a server holding the runner's output open
    // would keep the runner waiting after the test.
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  // The server ends with the test on every path, a failed assertion included.
  struct ServerGuard {
    pid_t pid;
    ~ServerGuard() {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
  } guard{server};
  const std::string dump = root_ + "/shot.xwd";
  const std::string grab = "xwd -root -silent -display " + display + " -out " + dump + " 2>/dev/null";
  bool serverUp = false;
  for (int i = 0; i < 100 && !serverUp; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    serverUp = std::system(grab.c_str()) == 0;
  }
  if (!serverUp) GTEST_FAIL() << "Xvfb did not start on " << display;
  // A user who saw the start-up warning before: the preferences written at that run's end keep its
  // flags, so the warning does not come up again in front of the window.
  const pid_t first = Start({"--headless"}, buildRes_);
  for (int i = 0; i < 600 && CountRunFolders() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(first, SIGTERM);
  ASSERT_EQ(Wait(first), 0) << Stderr();
  const pid_t pid = Start({}, buildRes_, display);
  Shot shot;
  bool shown = false;
  for (int i = 0; i < 60 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shown = std::system(grab.c_str()) == 0 && ReadXwd(dump, &shot) && ShowsMenuBar(shot);
  }
  kill(pid, SIGTERM);
  const int status = Wait(pid);
  EXPECT_TRUE(shown) << "no menu bar on the display; " << Stderr();
  EXPECT_EQ(status, 0) << Stderr();
}

}  // namespace

}  // namespace program_exe_test
