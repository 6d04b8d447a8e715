// The program on a real display: the executable under a virtual X server of its own, driven as a
// user drives it (xdotool's keys and clicks) and seen through the X server's screen (xwd). The first
// start shows the start-up warning and then the start-up document dialog, Return answers each and
// goes on to the plan window, the idle program rests, Ctrl+Q quits with its preferences written, and
// a termination signal ends it also while the warning is up. A new user's first steps with real keys
// and clicks: values typed into the control box taken or refused without locking the menus, a
// selected wall moved by Edit > Drag and put back by Undo, an open menu closed by Escape without
// running the keys typed meanwhile, a placed text seen where it was placed and the plan after it
// equal to what View > Redraw draws, pixel for pixel. Without Xvfb, xdotool or
// xwd the tests are skipped and say what is missing (scripts/setup installs them).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace sdl_smoke_test {

namespace {

using Clock = std::chrono::steady_clock;

bool OnPath(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A screenshot of the display (xwd's dump of the root window) as RGB rows.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadXwd(const std::string& path, Shot* shot) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 100) return false;
  auto be = [&](size_t i) { return static_cast<uint32_t>(d[i] << 24 | d[i + 1] << 16 | d[i + 2] << 8 | d[i + 3]); };
  const uint32_t headerSize = be(0), byteOrder = be(28), bitsPerPixel = be(44), bytesPerLine = be(48),
                 colours = be(76);
  shot->width = static_cast<int>(be(16));
  shot->height = static_cast<int>(be(20));
  // The server dumps 24-bit pixels packed in three bytes or padded to four.
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  const size_t bytes = bitsPerPixel / 8;
  if (headerSize > d.size() || colours > d.size() / 12) return false;
  const size_t base = headerSize + static_cast<size_t>(colours) * 12;
  if (shot->width <= 0 || shot->height <= 0 || shot->width > 16384 || shot->height > 16384 ||
      bytesPerLine < static_cast<uint32_t>(shot->width) * bytes ||
      base + static_cast<size_t>(bytesPerLine) * shot->height > d.size()) {
    return false;
  }
  shot->rgb.resize(static_cast<size_t>(shot->width) * shot->height * 3);
  for (int y = 0; y < shot->height; ++y) {
    for (int x = 0; x < shot->width; ++x) {
      const uint8_t* p = &d[base + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * bytes];
      uint8_t* o = &shot->rgb[(static_cast<size_t>(y) * shot->width + x) * 3];
      // The red, green and blue bytes of the pixel's value (least significant byte first or last).
      const uint8_t* v = byteOrder == 0 ? p : p + bytes - 3;
      if (byteOrder == 0) o[0] = v[2], o[1] = v[1], o[2] = v[0];
      else o[0] = v[0], o[1] = v[1], o[2] = v[2];
    }
  }
  return true;
}

// The CPU time the process has used, in clock ticks of /proc (user and system).
long CpuTicks(pid_t pid) {
  std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  // The name (field 2) is in parentheses and may hold blanks: skip past its closing one.
  std::getline(in, field, ')');
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

class SDLProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed: the program cannot be tried on a display";
    }
    char tmpl[] = "/tmp/mx_sdl_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"/home", "/config", "/cache", "/data"}) std::filesystem::create_directories(root_ + d);
    exe_ = tb::GetProgramFolderPath() + "/murvidax";
    ASSERT_TRUE(std::filesystem::exists(exe_)) << exe_;
    StartServer();
    ASSERT_FALSE(display_.empty()) << "no X server could be started on this machine (Xvfb did not report a display)";
  }
  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (!root_.empty()) emu::RemoveHostTree(root_);
  }

  // Xvfb picks a free display number and writes it when it accepts clients.
  void StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(fds[0]);
      const int devnull = ::open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  void StartProgram() {
    program_ = fork();
    if (program_ == 0) {
      const int err = ::open((root_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) dup2(err, 2);
      setenv("HOME", (root_ + "/home").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
      setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
      // A link folder of its own: no other program of the tests is taken for a running copy.
      mkdir((root_ + "/run").c_str(), 0700);
      setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
      setenv("DISPLAY", display_.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      // The desktop libraries under SDL keep allocations to the end of the process.
      setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
      execl(exe_.c_str(), exe_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Runs a command of the X tools on the test's display; false when it failed. Its output in *out.
  bool X(const std::string& command, std::string* out = nullptr) {
    const std::string file = root_ + "/x.txt";
    const std::string line = "DISPLAY=" + display_ + " " + command + " >" + file + " 2>/dev/null";
    const bool ok = std::system(line.c_str()) == 0;
    if (out != nullptr) *out = ReadText(file);
    return ok;
  }

  // Waits up to seconds for the test; false when it never held.
  template <typename Test>
  static bool WaitFor(double seconds, Test test) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < end) {
      if (test()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return test();
  }

  // The program's exit status within seconds; -1 when it did not end (or ended by a signal).
  int WaitExit(double seconds) {
    int status = 0;
    const bool ended = WaitFor(seconds, [&] { return waitpid(program_, &status, WNOHANG) == program_; });
    if (!ended) return -1;
    program_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The program's window, found and focused for the keys that follow; its place on the
  // display in left_, top_, width_, height_.
  bool FocusWindow() {
    const std::string find = "xdotool search --sync --onlyvisible --name '^Murvidax$'";
    std::string geometry;
    if (!WaitFor(60, [&] { return X("timeout 5 " + find + " getwindowgeometry --shell", &geometry); })) return false;
    auto value = [&](const char* key) {
      const size_t at = geometry.find(std::string(key) + "=");
      return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + std::strlen(key) + 1);
    };
    left_ = value("X"), top_ = value("Y"), width_ = value("WIDTH"), height_ = value("HEIGHT");
    return width_ > 0 && height_ > 0 && X("timeout 10 " + find + " windowfocus --sync");
  }

  // The display now.
  bool Grab(Shot* shot) {
    const std::string dump = root_ + "/shot.xwd";
    return X("xwd -root -silent -out " + dump) && ReadXwd(dump, shot);
  }

  // Text on a light ground in the program's window below its menu bar: black pixels between two
  // light ones on their row (the strokes of the screen font), which the program's desktop pattern
  // has none of. A dialog whose items are drawn has hundreds of them; its frame alone none.
  int TextPixels(const Shot& shot) const {
    auto light = [&](int x, int y) {
      const uint8_t* p = shot.At(x, y);
      return p[0] == p[1] && p[1] == p[2] && p[0] >= 190;
    };
    auto black = [&](int x, int y) {
      const uint8_t* p = shot.At(x, y);
      return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    int n = 0;
    for (int y = std::max(0, top_ + 20); y < std::min(shot.height, top_ + height_); ++y) {
      for (int x = std::max(1, left_ + 1); x < std::min(shot.width - 1, left_ + width_ - 1); ++x) {
        n += black(x, y) && light(x - 1, y) && light(x + 1, y) ? 1 : 0;
      }
    }
    return n;
  }

  // White pixels in the program's window (the plan window's drawing area is white).
  int WhitePixels(const Shot& shot) const {
    int n = 0;
    for (int y = std::max(0, top_); y < std::min(shot.height, top_ + height_); ++y) {
      for (int x = std::max(0, left_); x < std::min(shot.width, left_ + width_); ++x) {
        const uint8_t* p = shot.At(x, y);
        n += p[0] == 255 && p[1] == 255 && p[2] == 255 ? 1 : 0;
      }
    }
    return n;
  }

  // A dialog's place on the program's screen: its DLOG rectangle (top, left, bottom, right).
  struct DlgRect {
    int top, left, bottom, right;
  };

  // Whether a dialog with that rectangle is on the display: the dark line of its frame runs along
  // all four sides just outside it. The program's screen starts 20 pixels below the window's top
  // (window y = screen y + 20); another dialog, the plan window or the palettes have no frame there.
  bool DialogUp(const Shot& shot, const DlgRect& r) const {
    const int top = top_ + 20 + r.top - 1, bottom = top_ + 20 + r.bottom;
    const int left = left_ + r.left - 1, right = left_ + r.right;
    if (top < 0 || left < 0 || bottom >= shot.height || right >= shot.width) return false;
    auto dark = [&](int x, int y) {
      const uint8_t* p = shot.At(x, y);
      return p[0] < 64 && p[1] < 64 && p[2] < 64;
    };
    // Nineteen of twenty pixels along each side: a palette or the pointer may cover a few.
    auto row = [&](int y) {
      int n = 0;
      for (int x = left; x <= right; ++x) n += dark(x, y) ? 1 : 0;
      return n * 20 >= (right - left + 1) * 19;
    };
    auto column = [&](int x) {
      int n = 0;
      for (int y = top; y <= bottom; ++y) n += dark(x, y) ? 1 : 0;
      return n * 20 >= (bottom - top + 1) * 19;
    };
    return row(top) && row(bottom) && column(left) && column(right);
  }

  // Answers the dialog with that rectangle by a key, as a user does once it is seen: waits (up to
  // 60 s) until it is on the display, presses the key in the focused window and waits until it is
  // gone. A key that the program has not taken after 10 s (the window had not the focus yet) is
  // pressed again, at most three times. False when the dialog never came or never went.
  bool AnswerDialog(const DlgRect& r, const std::string& key, Shot* shot) {
    if (!WaitFor(60, [&] { return Grab(shot) && DialogUp(*shot, r); })) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!FocusWindow()) return false;
      X("xdotool key --clearmodifiers " + key);
      if (WaitFor(10, [&] { return Grab(shot) && !DialogUp(*shot, r); })) return true;
    }
    return false;
  }

  // The start-up document dialog that follows the warning at every start until it is told not to
  // come again: Return keeps its choice, a new plan.
  bool AnswerStartDocDialog(Shot* shot) { return AnswerDialog(kStartDocDlg, "Return", shot); }

  static constexpr DlgRect kStartWarning{80, 100, 400, 560};
  static constexpr DlgRect kStartDocDlg{90, 120, 360, 600};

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

  // Moves the pointer to a place of the program's window (relative to its top left corner) and
  // clicks there, the clicks far enough apart not to make a double click; the place on the display
  // in *screen. False when the window or the pointer's place could not be had.
  bool ClickWindow(int x, int y, int* screenX = nullptr, int* screenY = nullptr) {
    const std::string find = "xdotool search --onlyvisible --name '^Murvidax$'";
    std::string id;
    if (!X("timeout 10 " + find, &id) || id.empty()) return false;
    id = id.substr(0, id.find('\n'));
    if (!X("xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y))) return false;
    std::string where;
    if (!X("xdotool getmouselocation --shell", &where)) return false;
    auto value = [&](const char* key) {
      const size_t at = where.find(std::string(key) + "=");
      return at == std::string::npos ? -1 : std::atoi(where.c_str() + at + std::strlen(key) + 1);
    };
    if (screenX != nullptr) *screenX = value("X");
    if (screenY != nullptr) *screenY = value("Y");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool clicked = X("xdotool click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    return clicked;
  }

  // Of n points evenly along the middle four fifths of a segment on the display, those with a black
  // pixel within reach pixels across the segment.
  static int DarkAlong(const Shot& shot, int x0, int y0, int x1, int y1, int n, int reach) {
    int dark = 0;
    const bool across = std::abs(x1 - x0) >= std::abs(y1 - y0);  // horizontal: search up and down
    for (int i = 0; i < n; ++i) {
      const double t = 0.1 + 0.8 * i / (n - 1);
      const int x = static_cast<int>(x0 + t * (x1 - x0)), y = static_cast<int>(y0 + t * (y1 - y0));
      bool found = false;
      for (int d = -reach; d <= reach && !found; ++d) {
        const int px = across ? x : x + d, py = across ? y + d : y;
        if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
        const uint8_t* c = shot.At(px, py);
        found = c[0] < 64 && c[1] < 64 && c[2] < 64;
      }
      dark += found ? 1 : 0;
    }
    return dark;
  }

  // The pixels of a rectangle of the program's window (relative to its top left corner).
  std::vector<uint8_t> Region(const Shot& shot, int x0, int y0, int x1, int y1) const {
    std::vector<uint8_t> out;
    for (int y = top_ + y0; y < top_ + y1; ++y) {
      for (int x = left_ + x0; x < left_ + x1; ++x) {
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
        const uint8_t* p = shot.At(x, y);
        out.insert(out.end(), p, p + 3);
      }
    }
    return out;
  }

  // The pixels that differ between two regions of one size (all of them when the sizes differ).
  static size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 3;
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
    return n;
  }

  // The places (relative to the window) where two regions of one size taken at x0, y0 with width w differ.
  static std::string DiffPlaces(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int w) {
    std::string out;
    if (a.size() != b.size()) return "sizes differ";
    for (size_t i = 0; i + 2 < a.size() && out.size() < 400; i += 3) {
      if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
      const size_t k = i / 3;
      out += " (" + std::to_string(x0 + static_cast<int>(k % w)) + "," + std::to_string(y0 + static_cast<int>(k / w)) + ")";
    }
    return out;
  }

  // Dark pixels in a rectangle of the program's window.
  int DarkIn(const Shot& shot, int x0, int y0, int x1, int y1) const {
    const std::vector<uint8_t> r = Region(shot, x0, y0, x1, y1);
    int n = 0;
    for (size_t i = 0; i + 2 < r.size(); i += 3) n += r[i] < 64 && r[i + 1] < 64 && r[i + 2] < 64 ? 1 : 0;
    return n;
  }

  // Moves the pointer to a place of the program's window without clicking (away from what a test
  // looks at: the program shows help tags where the pointer rests).
  bool PointerTo(int x, int y) {
    std::string id;
    if (!X("timeout 10 xdotool search --onlyvisible --name '^Murvidax$'", &id) || id.empty()) return false;
    id = id.substr(0, id.find('\n'));
    const bool moved = X("xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return moved;
  }

  // Keys typed into the focused window (xdotool's key names, or text), then time to take them.
  void Keys(const std::string& keys) {
    X("xdotool key --clearmodifiers --delay 80 " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
  }
  void Type(const std::string& text) {
    X("xdotool type --clearmodifiers --delay 100 \"" + text + "\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // From the start to the new plan's window: the warning and the start-up document dialog answered.
  void StartToPlan() {
    StartProgram();
    ASSERT_TRUE(FocusWindow()) << "no program window on " << display_ << "; " << ReadText(root_ + "/stderr.txt");
    Shot shot;
    ASSERT_TRUE(WaitFor(30, [&] { return Grab(&shot) && TextPixels(shot) > 300; })) << "the start-up warning did not come up";
    ASSERT_TRUE(AnswerDialog(kStartWarning, "Return", &shot)) << "Return does not close the start-up warning";
    ASSERT_TRUE(AnswerStartDocDialog(&shot)) << "the start-up document dialog did not come or did not go";
    ASSERT_TRUE(WaitFor(60, [&] { return Grab(&shot) && WhitePixels(shot) > width_ * height_ / 3; })) << "no plan window";
    ASSERT_TRUE(FocusWindow());
  }

  // Ctrl+Q, the question whether to save answered by its button that does not save: the exit status.
  int QuitWithoutSaving() {
    if (!FocusWindow()) return -1;
    X("xdotool key --clearmodifiers ctrl+q");
    int status = WaitExit(10);
    if (status == -1) {
      X("xdotool key --clearmodifiers ctrl+d");
      status = WaitExit(60);
    }
    return status;
  }

  // Places in the program's window: the toolbox buttons down its left edge, the menu titles, the
  // control box's first value (the walls' top with the wall tool), a rest for the pointer in the plan.
  static constexpr int kToolX = 14, kArrowY = 81, kWallY = 125, kTextY = 433;
  static constexpr int kCtlValue[4] = {765, 104, 870, 120};
  static constexpr int kRestX = 900, kRestY = 650;
  // A part of the plan window's drawing area the tests compare (left, top, right, bottom), the rest
  // for the pointer outside it.
  static constexpr int kPlanArea[4] = {120, 160, 860, 620};

  std::string root_, exe_, display_;
  pid_t server_ = -1, program_ = -1;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

TEST_F(SDLProgram, StartsGoesOnFromTheWarningRestsWhileIdleAndQuitsByCtrlQ) {
  StartProgram();
  ASSERT_TRUE(FocusWindow()) << "no program window on " << display_ << "; " << ReadText(root_ + "/stderr.txt");
  // The start-up warning of a first start, its texts and buttons drawn.
  Shot shot;
  int text = 0;
  EXPECT_TRUE(WaitFor(30, [&] { return Grab(&shot) && (text = TextPixels(shot)) > 300; }))
      << "the start-up warning shows no text (" << text << " text pixels)";
  ASSERT_TRUE(AnswerDialog(kStartWarning, "Return", &shot)) << "Return does not close the start-up warning";
  // Then the start-up document dialog: Return starts with a new plan, whose white drawing area
  // fills most of the window.
  ASSERT_TRUE(AnswerStartDocDialog(&shot)) << "the start-up document dialog did not come or did not go";
  int white = 0;
  EXPECT_TRUE(WaitFor(60, [&] { return Grab(&shot) && (white = WhitePixels(shot)) > width_ * height_ / 3; }))
      << "no plan window after Return (" << white << " white pixels)";
  // Idle, the program waits for input instead of polling for it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long before = CpuTicks(program_);
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const long used = CpuTicks(program_) - before;
  const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
  const double share = static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  EXPECT_LT(share, 0.10) << "idle for " << seconds << " s, the program used " << share * 100 << "% of a core";
  // Ctrl+Q is File > Quit: the program ends normally, writes its preferences and removes its
  // temporary folder.
  ASSERT_TRUE(FocusWindow());
  X("xdotool key --clearmodifiers ctrl+q");
  EXPECT_EQ(WaitExit(60), 0) << ReadText(root_ + "/stderr.txt");
  EXPECT_FALSE(std::filesystem::is_empty(root_ + "/config")) << "the preferences are written";
  EXPECT_EQ(CountRunFolders(), 0);
}

TEST_F(SDLProgram, ATerminationSignalEndsItWhileTheStartUpWarningIsUp) {
  StartProgram();
  ASSERT_TRUE(FocusWindow()) << ReadText(root_ + "/stderr.txt");
  Shot shot;
  ASSERT_TRUE(WaitFor(30, [&] { return Grab(&shot) && TextPixels(shot) > 300; })) << "the start-up warning did not come up";
  kill(program_, SIGTERM);
  EXPECT_EQ(WaitExit(60), 0) << ReadText(root_ + "/stderr.txt");
  EXPECT_EQ(CountRunFolders(), 0) << "the temporary folder is removed at the quit";
}

// The wall tool chosen by a click on its toolbox button, two walls drawn by clicks in the plan window:
// the display shows them.
TEST_F(SDLProgram, TheWallToolChosenInTheToolboxDrawsTwoWallsByClicks) {
  StartProgram();
  ASSERT_TRUE(FocusWindow()) << "no program window on " << display_ << "; " << ReadText(root_ + "/stderr.txt");
  Shot shot;
  ASSERT_TRUE(WaitFor(30, [&] { return Grab(&shot) && TextPixels(shot) > 300; })) << "the start-up warning did not come up";
  ASSERT_TRUE(AnswerDialog(kStartWarning, "Return", &shot)) << "Return does not close the start-up warning";
  ASSERT_TRUE(AnswerStartDocDialog(&shot)) << "the start-up document dialog did not come or did not go";
  ASSERT_TRUE(WaitFor(60, [&] { return Grab(&shot) && WhitePixels(shot) > width_ * height_ / 3; })) << "no plan window";
  ASSERT_TRUE(FocusWindow());
  // The toolbox runs down the left edge of the screen below the menu bar (20 pixels): the wall tool
  // is its third button.
  ASSERT_TRUE(ClickWindow(14, 125));
  // A single wall from each pair of clicks (the tool's first method), on white ground.
  struct Segment {
    int x0, y0, x1, y1;
  };
  const Segment clicks[2] = {{300, 400, 600, 400}, {660, 450, 660, 650}};
  Segment onScreen[2]{};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(ClickWindow(clicks[i].x0, clicks[i].y0, &onScreen[i].x0, &onScreen[i].y0));
    ASSERT_TRUE(Grab(&shot));
    if (i == 0) {
      for (const Segment& s : clicks) {
        const Segment g{left_ + s.x0, top_ + s.y0, left_ + s.x1, top_ + s.y1};
        EXPECT_EQ(DarkAlong(shot, g.x0, g.y0, g.x1, g.y1, 20, 4), 0) << "the ground is white before the walls";
      }
    }
    ASSERT_TRUE(ClickWindow(clicks[i].x1, clicks[i].y1, &onScreen[i].x1, &onScreen[i].y1));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(Grab(&shot));
  for (int i = 0; i < 2; ++i) {
    const Segment& s = onScreen[i];
    EXPECT_EQ(DarkAlong(shot, s.x0, s.y0, s.x1, s.y1, 20, 4), 20)
        << "wall " << i + 1 << " from (" << s.x0 << ", " << s.y0 << ") to (" << s.x1 << ", " << s.y1 << ")";
  }
  // Ctrl+Q quits; the changed plan is not saved.
  ASSERT_TRUE(FocusWindow());
  X("xdotool key --clearmodifiers ctrl+q");
  int status = WaitExit(10);
  if (status == -1) {
    // The question whether to save the changes: its button that does not save.
    X("xdotool key --clearmodifiers ctrl+d");
    status = WaitExit(60);
  }
  EXPECT_EQ(status, 0) << ReadText(root_ + "/stderr.txt");
}

// With the wall tool: 8'6 typed and Return shows the walls' top as 8'-6"; 9 shows another value;
// 8.5 (decimal feet) the same as 8'6; a click into the value, "abc" and Return: refused, the value as
// it was, the field out of its typing and the menu bar as before (nothing dimmed); then walls are
// drawn by clicks as ever and Ctrl+Q quits.
TEST_F(SDLProgram, TypedValuesAreTakenOrRefusedAndNothingLocks) {
  StartToPlan();
  Shot shot;
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  const std::vector<uint8_t> menus = Region(shot, 0, 0, width_, 19);
  ASSERT_TRUE(ClickWindow(kToolX, kWallY));
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  auto value = [&] {
    EXPECT_TRUE(PointerTo(kRestX, kRestY));
    EXPECT_TRUE(Grab(&shot));
    return Region(shot, kCtlValue[0], kCtlValue[1], kCtlValue[2], kCtlValue[3]);
  };
  const std::vector<uint8_t> before = value();
  Type("8'6");
  Keys("Return");
  const std::vector<uint8_t> feetInches = value();
  EXPECT_GT(Differing(feetInches, before), 0u) << "8'6 is not shown as the walls' top";
  Type("9");
  Keys("Return");
  EXPECT_GT(Differing(value(), feetInches), 0u) << "9 is not shown as the walls' top";
  Type("8.5");
  Keys("Return");
  const std::vector<uint8_t> decimal = value();
  EXPECT_EQ(Differing(decimal, feetInches), 0u) << "8.5 is not shown as 8'-6\"";
  EXPECT_EQ(Differing(Region(shot, 0, 0, width_, 19), menus), 0u) << "the menu bar changed after a value was taken";
  // Letters into the clicked value: refused.
  ASSERT_TRUE(ClickWindow((kCtlValue[0] + kCtlValue[2]) / 2, (kCtlValue[1] + kCtlValue[3]) / 2));
  Type("abc");
  Keys("Return");
  EXPECT_EQ(Differing(value(), decimal), 0u) << "the refused value does not show the value as it was";
  EXPECT_EQ(Differing(Region(shot, 0, 0, width_, 19), menus), 0u) << "menus dimmed after a refused value";
  // Nothing locks: a wall by two clicks.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(ClickWindow(300, 400, &x0, &y0));
  ASSERT_TRUE(ClickWindow(600, 400, &x1, &y1));
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  EXPECT_EQ(DarkAlong(shot, x0, y0, x1, y1, 20, 4), 20) << "no wall drawn after the refused value";
  EXPECT_EQ(QuitWithoutSaving(), 0) << ReadText(root_ + "/stderr.txt");
}

// A wall drawn, selected by a click with the arrow, Edit > Drag by Ctrl+D with a click on the wall
// and one 90 pixels lower: the wall is drawn there and nothing is left where it was nor of the band;
// Undo puts it back. Then a menu opened by a click on its title, Ctrl+W (Close) pressed while it is
// open and Escape: the menu is gone and the plan window stays. Last the text tool: a click, "Hall" and
// the keypad's Enter place a text whose ink shows there; the plan then equals, pixel for pixel, what
// View > Redraw draws, before and after the pointer moves over it.
TEST_F(SDLProgram, DragUndoAMenuClosedByEscapeAndAPlacedText) {
  StartToPlan();
  Shot shot;
  ASSERT_TRUE(ClickWindow(kToolX, kWallY));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(ClickWindow(300, 400, &x0, &y0));
  ASSERT_TRUE(ClickWindow(600, 400, &x1, &y1));
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  ASSERT_EQ(DarkAlong(shot, x0, y0, x1, y1, 20, 4), 20) << "the wall was not drawn";
  const int drop = 90;
  ASSERT_EQ(DarkAlong(shot, x0, y0 + drop, x1, y1 + drop, 20, 4), 0) << "the ground below the wall is not white";
  // Selected by the arrow, moved by Edit > Drag.
  ASSERT_TRUE(ClickWindow(kToolX, kArrowY));
  ASSERT_TRUE(ClickWindow(450, 400));
  ASSERT_TRUE(FocusWindow());
  Keys("ctrl+d");
  ASSERT_TRUE(ClickWindow(450, 400));
  ASSERT_TRUE(ClickWindow(450, 400 + drop));
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  EXPECT_EQ(DarkAlong(shot, x0, y0 + drop, x1, y1 + drop, 20, 4), 20) << "the wall is not drawn where it was dragged";
  EXPECT_EQ(DarkAlong(shot, x0, y0, x1, y1, 20, 4), 0) << "ink is left where the wall was";
  const int mx = (x0 + x1) / 2;
  EXPECT_EQ(DarkAlong(shot, mx, y0 + 8, mx, y0 + drop - 8, 10, 1), 0) << "the drag's band is left on the screen";
  ASSERT_TRUE(FocusWindow());
  Keys("ctrl+z");
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  EXPECT_EQ(DarkAlong(shot, x0, y0, x1, y1, 20, 4), 20) << "Undo did not put the wall back";
  EXPECT_EQ(DarkAlong(shot, x0, y0 + drop, x1, y1 + drop, 20, 4), 0) << "Undo left the moved wall drawn";

  // The File menu opened, Ctrl+W pressed while it is open, Escape.
  ASSERT_TRUE(Grab(&shot));
  const std::vector<uint8_t> closed = Region(shot, 0, 0, 300, 300);
  ASSERT_TRUE(ClickWindow(20, 9));
  ASSERT_TRUE(Grab(&shot));
  ASSERT_GT(Differing(Region(shot, 0, 0, 300, 300), closed), 0u) << "the File menu did not open";
  Keys("ctrl+w");
  Keys("Escape");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(Grab(&shot));
  EXPECT_EQ(Differing(Region(shot, 0, 0, 300, 300), closed), 0u) << "Escape did not close the menu";
  EXPECT_GT(WhitePixels(shot), width_ * height_ / 3) << "the Ctrl+W typed while the menu was open closed the plan";

  // A text: the text tool, a click, "Hall" and the keypad's Enter.
  ASSERT_TRUE(ClickWindow(kToolX, kTextY));
  ASSERT_TRUE(ClickWindow(300, 250));
  Type("Hall");
  Keys("KP_Enter");
  ASSERT_TRUE(Grab(&shot));
  EXPECT_GT(DarkIn(shot, 290, 240, 380, 275), 30) << "no text to be seen where it was placed";
  EXPECT_EQ(DarkIn(shot, 300, 200, 380, 238), 0) << "ink above the text's line";
  // The pointer moved over the plan and away: the plan shows what View > Redraw draws, pixel for
  // pixel, and so it does after the redraw and another move over the plan (no mark of the input is
  // left or inverted back in where the text was started).
  ASSERT_TRUE(PointerTo(500, 300));
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  const std::vector<uint8_t> placed = Region(shot, kPlanArea[0], kPlanArea[1], kPlanArea[2], kPlanArea[3]);
  ASSERT_TRUE(ClickWindow(388, 9));
  ASSERT_TRUE(ClickWindow(414, 31));
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  EXPECT_GT(DarkIn(shot, 290, 240, 380, 275), 30) << "no text to be seen where it was placed after View > Redraw";
  const std::vector<uint8_t> redrawn = Region(shot, kPlanArea[0], kPlanArea[1], kPlanArea[2], kPlanArea[3]);
  EXPECT_EQ(Differing(placed, redrawn), 0u) << "the plan after placing the text is not what View > Redraw draws:"
                                           << DiffPlaces(placed, redrawn, kPlanArea[0], kPlanArea[1], kPlanArea[2] - kPlanArea[0]);
  ASSERT_TRUE(PointerTo(500, 300));
  ASSERT_TRUE(PointerTo(kRestX, kRestY));
  ASSERT_TRUE(Grab(&shot));
  const std::vector<uint8_t> moved = Region(shot, kPlanArea[0], kPlanArea[1], kPlanArea[2], kPlanArea[3]);
  EXPECT_EQ(Differing(moved, redrawn), 0u) << "a move over the plan after View > Redraw changed it:"
                                          << DiffPlaces(moved, redrawn, kPlanArea[0], kPlanArea[1], kPlanArea[2] - kPlanArea[0]);
  EXPECT_EQ(QuitWithoutSaving(), 0) << ReadText(root_ + "/stderr.txt");
}

}  // namespace

}  // namespace sdl_smoke_test
