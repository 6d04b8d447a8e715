#include "program/program_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <dirent.h>

#include "base/folder_lists.h"
#include "base/screen_mapping.h"
#include "geom/view_projections.h"
#include "planfile/prefs_blocks.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/backend/png_dump.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dde.h"
#include "shell/main_loop.h"
#include "views3d/view_xforms.h"
#include "shell/menu_bar.h"
#include "shell/app/prefs_file.h"
#include "shell/app/program_entry.h"
#include "support/test_library.h"
#include "shell/run_state.h"
#include "support/test_output.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/text_win_doc.h"
#include "windows/view_prefs.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace e2e {
namespace {

constexpr int kHungExit = 86;        // the child's status when the program waited for input for ever
constexpr int kNoLoopExit = 87;      // the program never reached its main loop
constexpr int kStartWarningItemContinue = 2;
constexpr int16_t kStartDocDlg = 910;
constexpr int32_t kMaxBeginTries = 200000;

// The child's side.
int gFindingsFd = -1;
Scenario gScenario = nullptr;
RunOptions gOptions;
std::string gScreenPng;
int32_t gBeginTries = 0;
std::deque<std::function<void()>> gSteps;  // stable addresses for the script's call steps

void WriteAll(int fd, const std::string& s) {
  size_t at = 0;
  while (at < s.size()) {
    const ssize_t n = write(fd, s.data() + at, s.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// Keys and values travel one per line; line breaks and tabs inside them are escaped.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A step looks at the program only once it has handled every input the steps before gave: taken
// every event they posted, been told of the mouse's last move, and asked for input again since (a
// program that still has a click queued, or has not yet seen where the mouse went, has not yet done
// what that input asks). Nor does it run while an operation polls for the user's break (a click or
// a key of a user comes after what the program showed, not in the middle of a command): it waits
// until the operation is over, however many polls that takes.
int32_t gDeferrals = 0;
constexpr int32_t kMaxDeferrals = 20000;
void RunStep(void* data) {
  if (LoopState().longOperation != 0) {
    tb::ScriptCallFirst(RunStep, data);
    return;
  }
  if (!tb::LastInputHandled() && gDeferrals < kMaxDeferrals) {
    ++gDeferrals;
    tb::ScriptCallFirst(RunStep, data);
    return;
  }
  // Gone on regardless: the number of mouse and key events still queued (0 when only a mouse move
  // was not yet seen, as inside a dialog that reads the mouse without asking for events).
  if (gDeferrals >= kMaxDeferrals) {
    Finding("input never handled",
            tb::CountQueuedEvents(tb::mDownMask | tb::mUpMask | tb::keyDownMask | tb::keyUpMask | tb::autoKeyMask));
  }
  gDeferrals = 0;
  (*static_cast<std::function<void()>*>(data))();
}

void OnWatchdog(const char* message) {
  NoteModals();
  Finding("hung", message);
  DumpScreen();
  _exit(kHungExit);
}

// A modal dialog of the program in front (the Dialog Manager's window, outside the window list).
tb::DialogPtr ModalInFront() {
  tb::WindowPtr front = tb::FrontWindow();
  return GetWinKind(front) == kWinKindDialog ? reinterpret_cast<tb::DialogPtr>(front) : nullptr;
}

tb::Point Mid(const tb::Rect& r) {
  return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

// The first step of every run: waits until the main loop runs, answers the start-up warning on the
// way by a click on its Continue button, then hands over to the scenario. Unless the options leave
// it to the scenario, the start-up document dialog gets OK when it comes, and the scenario begins
// once the start is over (with documents named on the command line it begins as the loop runs, so
// that it can answer what opening them asks).
void Begin() {
  if (gBeginTries++ == 0) {
    tb::SetWatchdogLimit(gOptions.idlePolls);
    tb::SetWatchdogProc(OnWatchdog);
    // The start-up document dialog comes once the main loop takes the start's open request.
    if (gOptions.answerStartDocDialog) tb::AnswerModal(kStartDocDlg, {tb::ClickItem(1)});
    if (!gOptions.answerStartWarning) {
      gScenario();
      return;
    }
  }
  if (gBeginTries > kMaxBeginTries) {
    Finding("never reached the main loop", "");
    DumpScreen();
    _exit(kNoLoopExit);
  }
  if (tb::DialogPtr d = ModalInFront(); d != nullptr) {
    if (reinterpret_cast<tb::DialogPeek>(d)->resID == kStartDocDlg) {
      if (!gOptions.answerStartDocDialog) return gScenario();
      Pause(1);  // its answer is under way
      Then(Begin);
      return;
    }
    tb::Rect r{};
    if (tb::GetDialogItemGlobalRect(d, kStartWarningItemContinue, &r)) {
      Finding("start warning answered", "");
      ClickAt(Mid(r));
    }
    Then(Begin);
    return;
  }
  const bool startEnds = gOptions.answerStartDocDialog && gOptions.arguments.empty();
  if (LoopState().nesting < 1 || (startEnds && StartupRunning())) {
    Pause(1);
    Then(Begin);
    return;
  }
  if (startEnds) {
    // The click that answered the start-up document dialog is not to make the scenario's first click
    // a double click.
    Pause(tb::GetDblTime() + 1);
    Then(gScenario);
    return;
  }
  gScenario();
}

void StartProc(void*) { Then(Begin); }

}  // namespace

bool ClickModalItem(int16_t item) {
  tb::DialogPtr d = ModalInFront();
  tb::Rect r{};
  if (d == nullptr || !tb::GetDialogItemGlobalRect(d, item, &r)) {
    Finding("missing dialog item", item);
    return false;
  }
  ClickAt(Mid(r));
  Pause(tb::GetDblTime() + 1);
  return true;
}

namespace {

[[noreturn]] void ChildMain(const std::string& home, Scenario scenario, const RunOptions& options, int fd) {
  gFindingsFd = fd;
  gScenario = scenario;
  gOptions = options;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  // The user's data folder (add-ons a user installed) lies in the run's HOME too.
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  // The link folder of the run's own: a run is never taken for a running copy of another's.
  mkdir((home + "/run").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  tb::SetHeadlessStartProc(StartProc, nullptr);
  std::vector<const char*> argv{"murvidax", "--headless"};
  for (const std::string& a : options.arguments) argv.push_back(a.c_str());
  const int status = ProgramMain(static_cast<int>(argv.size()), argv.data());
  Finding("program returned", status);
  close(fd);
  _exit(status & 0xFF);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  return out;
}

template <typename T>
T ValueAt(const std::string& bytes, size_t at) {
  T v{};
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// Replaces the library folder list in the preferences file that a run left in home by a list of the
// folders, each entered by its full path. The list is the state section's fourth item: after the
// file's header, the start flags, the start choice block (its length and bytes) and the two plan
// view blocks, as a section (id, length, bytes). False with the reason when the file is not found or
// not laid out so.
bool SetPrefsLibraryFolders(const std::string& home, const std::vector<std::string>& folders, std::string* why) {
  const std::string dir = home + "/config/murvidax";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    *why = "no preferences folder " + dir;
    return false;
  }
  std::string path, bytes;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name.compare(0, 2, "._") == 0) continue;
    const std::string candidate = ReadFile(dir + "/" + name);
    if (candidate.size() < sizeof(PrefsFileHeader)) continue;
    const auto header = ValueAt<PrefsFileHeader>(candidate, 0);
    if (header.byteOrder == kPrefsByteOrder && header.version == kPrefsVersion) {
      path = dir + "/" + name;
      bytes = candidate;
    }
  }
  closedir(d);
  if (path.empty()) {
    *why = "no preferences file in " + dir;
    return false;
  }
  size_t at = sizeof(PrefsFileHeader) + 4;
  if (at + 4 > bytes.size()) return *why = "short preferences file", false;
  at += 4 + static_cast<size_t>(ValueAt<int32_t>(bytes, at)) + 2 * kPlanViewBlockSize;
  if (at + 6 > bytes.size() || ValueAt<int16_t>(bytes, at) != kLibFolderSectId) {
    return *why = "no library folder section in " + path, false;
  }
  const auto oldLength = static_cast<size_t>(ValueAt<int32_t>(bytes, at + 2));
  if (at + 6 + oldLength > bytes.size()) return *why = "library folder section too long", false;
  tb::Handle list = NewDirList();
  for (const std::string& f : folders) AddDirListItem(list, 0, 0, 0, f.c_str());
  const std::string listBytes(*list, static_cast<size_t>(tb::GetHandleSize(list)));
  tb::DisposeHandle(list);
  const auto newLength = static_cast<int32_t>(listBytes.size());
  std::string out = bytes.substr(0, at + 2);
  out.append(reinterpret_cast<const char*>(&newLength), 4);
  out += listBytes;
  out += bytes.substr(at + 6 + oldLength);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
  return true;
}

void QuitAtOnce() { QuitByMenu(); }

}  // namespace

std::string RunResult::Get(const std::string& key) const {
  for (auto it = findings.rbegin(); it != findings.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  return "";
}

bool RunResult::Has(const std::string& key) const {
  for (const auto& f : findings) {
    if (f.first == key) return true;
  }
  return false;
}

int64_t RunResult::Int(const std::string& key, int64_t missing) const {
  if (!Has(key)) return missing;
  return std::strtoll(Get(key).c_str(), nullptr, 10);
}

double RunResult::Real(const std::string& key, double missing) const {
  if (!Has(key)) return missing;
  return std::strtod(Get(key).c_str(), nullptr);
}

std::vector<std::string> RunResult::All(const std::string& key) const {
  std::vector<std::string> out;
  for (const auto& f : findings) {
    if (f.first == key) out.push_back(f.second);
  }
  return out;
}

std::string RunResult::Describe() const {
  std::ostringstream o;
  if (timedOut) o << "the run was killed after its time limit; ";
  if (exited) o << "exit status " << exitStatus << "; ";
  if (signal != 0) o << "ended by signal " << signal << "; ";
  if (exitStatus == kHungExit) o << "(the program kept waiting for input after the script ended) ";
  if (exitStatus == kNoLoopExit) o << "(the program never reached its main loop) ";
  o << "findings:";
  for (const auto& f : findings) o << "\n  " << f.first << " = " << f.second;
  const size_t tail = errText.size() > 3000 ? errText.size() - 3000 : 0;
  if (!errText.empty()) o << "\nstandard error (tail):\n" << errText.substr(tail);
  if (!screenPng.empty()) o << "\nscreen: " << screenPng;
  return o.str();
}

bool IsAlert(const std::string& modal) {
  if (modal.size() < 3 || modal[1] != ' ') return false;
  return std::string("ASNCM").find(modal[0]) != std::string::npos;
}

bool ModalIs(const std::string& modal, char kind, int id) {
  return modal.rfind(std::string(1, kind) + " " + std::to_string(id) + " ", 0) == 0;
}

RunResult RunProgram(const std::string& name, Scenario scenario, const RunOptions& options) {
  if (!options.libraryFolders.empty()) {
    RunOptions first = options;
    first.libraryFolders.clear();
    RunResult prefs = RunProgram(name + "-prefs", QuitAtOnce, first);
    std::string why;
    if (!prefs.exited || prefs.exitStatus != 0) {
      prefs.errText = "the run that writes the preferences failed\n" + prefs.errText;
      return prefs;
    }
    if (!SetPrefsLibraryFolders(prefs.home, options.libraryFolders, &why)) {
      prefs.errText = why;
      prefs.exited = false;
      return prefs;
    }
    first.home = prefs.home;
    return RunProgram(name, scenario, first);
  }
  RunResult result;
  std::string tmpl = TestOutputPath("program-" + SafeName(name) + "-XXXXXX");
  if (!options.home.empty()) {
    tmpl = options.home;
  } else if (mkdtemp(tmpl.data()) == nullptr) {
    result.errText = "the run's folder cannot be made";
    return result;
  }
  result.home = tmpl;
  mkdir((result.home + "/config").c_str(), 0700);
  mkdir((result.home + "/cache").c_str(), 0700);
  result.screenPng = result.home + "/screen.png";
  const std::string errPath = result.home + "/stderr.txt";
  int fds[2];
  if (pipe(fds) != 0) {
    result.errText = "no pipe";
    return result;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) {
      dup2(err, 2);
      dup2(err, 1);
      close(err);
    }
    gScreenPng = result.screenPng;
    ChildMain(result.home, scenario, options, fds[1]);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    result.errText = "fork failed";
    return result;
  }
  // Read findings until the child closes its end, or the time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  std::string buffer;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (result.timedOut) {
    kill(pid, SIGKILL);
  }
  int status = 0;
  // The child may still be ending (its folders removed, its sanitizer report written).
  for (;;) {
    const pid_t w = waitpid(pid, &status, result.timedOut ? 0 : WNOHANG);
    if (w == pid) break;
    if (w < 0) break;
    if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(30)) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  std::istringstream lines(buffer);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    result.findings.emplace_back(Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1)));
  }
  result.errText = ReadFile(errPath);
  struct stat st {};
  if (stat(result.screenPng.c_str(), &st) != 0) result.screenPng.clear();
  return result;
}

RunResult ProgramTest::Run(Scenario scenario, const RunOptions& options) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "run";
  runs_.push_back(RunProgram(name, scenario, options));
  return runs_.back();
}

void ProgramTest::TearDown() {
  for (const RunResult& r : runs_) {
    // A step that had to go on while clicks or keys of the steps before still waited in the queue
    // looked at the program too early: what it found is not what the input did.
    if (r.Int("input never handled", 0) > 0) ADD_FAILURE() << "input was still queued when a step ran\n" << r.Describe();
    if (r.home.empty()) continue;
    if (HasFailure()) {
      std::printf("the run's folder is kept: %s\n", r.home.c_str());
    } else {
      emu::RemoveHostTree(r.home);
    }
  }
}

// ---- Inside the program ----

void Then(std::function<void()> fn) {
  gSteps.push_back(std::move(fn));
  tb::ScriptCall(RunStep, &gSteps.back());
}

namespace {

constexpr int kMaxUpdateWaits = 500;

// One poll more while an update waits (the step is asked again at the program's next poll for input).
void AfterUpdatesWithin(const std::function<void()>& fn, int left) {
  Then([fn, left] {
    tb::EventRecord e{};
    if (tb::EventAvail(tb::updateMask, &e)) {
      if (left > 0) return AfterUpdatesWithin(fn, left - 1);
      Finding("updates never drawn", "");
    }
    fn();
  });
}

}  // namespace

void AfterUpdates(std::function<void()> fn) { AfterUpdatesWithin(fn, kMaxUpdateWaits); }

void Finding(const std::string& key, const std::string& value) {
  if (gFindingsFd < 0) return;
  WriteAll(gFindingsFd, Escape(key) + "\t" + Escape(value) + "\n");
}

void Finding(const std::string& key, int64_t value) { Finding(key, std::to_string(value)); }

void FindingReal(const std::string& key, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  Finding(key, std::string(text));
}

void NoteModals() {
  static size_t noted = 0;
  const std::vector<tb::ModalRecord>& log = tb::GetModalLog();
  for (; noted < log.size(); ++noted) {
    const tb::ModalRecord& m = log[noted];
    std::string text = std::string(1, m.kind) + " " + std::to_string(m.id) + " item " + std::to_string(m.item);
    for (const std::string& p : m.params) {
      if (!p.empty()) text += " [" + p + "]";
    }
    Finding("modal", text);
  }
}

void DumpScreen() {
  if (!gScreenPng.empty()) tb::WriteScreenPNG(gScreenPng.c_str());
}

void MoveTo(tb::Point global) { tb::ScriptMouseMove(global); }

void ClickAt(tb::Point global) { tb::ScriptClick(global); }

// The SDL backend's key codes (virtual key codes of the keyboard's keys) for the characters it
// posts; characters it has no key code for carry 0x7F.
uint8_t SdlKeyCodeOf(uint8_t ch) {
  static constexpr uint8_t kLetters[26] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};
  if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  switch (ch) {
    case 13: return 36;
    case 9: return 48;
    case ' ': return 49;
    case 8: return 51;
    case 27: return 53;
    case 28: return 123;
    case 29: return 124;
    case 31: return 125;
    case 30: return 126;
    case 127: return 117;
    default: return 0x7F;
  }
}

void PressKey(uint8_t charCode) { tb::ScriptType(charCode, SdlKeyCodeOf(charCode)); }

void TypeText(const std::string& text) {
  for (char c : text) PressKey(static_cast<uint8_t>(c));
}

void CommandKey(char letter) {
  tb::ScriptKeyDown(0, tb::kCommandKeyCode);
  PressKey(static_cast<uint8_t>(letter));
  tb::ScriptKeyUp(tb::kCommandKeyCode);
}

void Pause(uint32_t ticks) { tb::ScriptWait(ticks); }

tb::Point GlobalOf(tb::WindowPtr window, tb::Point local) {
  if (window == nullptr) return local;
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(reinterpret_cast<tb::GrafPtr>(window));
  tb::LocalToGlobal(&local);
  tb::SetPort(old);
  return local;
}

bool VisibleContentPoint(tb::WindowPtr window, tb::Point* out) {
  if (window == nullptr || out == nullptr) return false;
  tb::Rect g{};
  GetWinGlobalRect(window, &g);
  for (int16_t v = static_cast<int16_t>(g.top + 30); v < g.bottom - 20; v = static_cast<int16_t>(v + 10)) {
    for (int16_t h = static_cast<int16_t>(g.left + 20); h < g.right - 20; h = static_cast<int16_t>(h + 10)) {
      tb::WindowPtr hit = nullptr;
      if (tb::FindWindow(tb::Point{v, h}, &hit) == tb::inContent && hit == window) {
        *out = tb::Point{v, h};
        return true;
      }
    }
  }
  return false;
}

bool ToolButtonPoint(int16_t tool, tb::Point* global) {
  tb::WindowPtr box = PaletteWin(kToolboxPalette);
  if (box == nullptr) return false;
  const ToolEntry e = GetToolEntry(tool);
  if (tb::EmptyRect(&e.rect)) return false;
  *global = GlobalOf(box, Mid(e.rect));
  return true;
}

bool PlanPoint(Coord model, tb::Point* global) {
  tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
  if (plan == nullptr || GetWinClass(GetWinKind(plan)) != 1) return false;
  const tb::Point local = CoordToPt(model);
  const tb::Rect area = GetWinDrawRect(plan, 0);
  if (!tb::PtInRect(local, &area)) return false;
  *global = GlobalOf(plan, local);
  return true;
}

bool ZoomOutBox(tb::Point* first, tb::Point* second) {
  tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
  if (plan == nullptr || GetWinClass(GetWinKind(plan)) != 1) return false;
  const tb::Rect r = GetWinDrawRect(plan, 0);
  const int16_t ch = static_cast<int16_t>((r.left + r.right) / 2), cv = static_cast<int16_t>((r.top + r.bottom) / 2);
  const int16_t dh = static_cast<int16_t>((r.right - r.left) / 6), dv = static_cast<int16_t>((r.bottom - r.top) / 6);
  *first = GlobalOf(plan, tb::Point{static_cast<int16_t>(cv - dv), static_cast<int16_t>(ch - dh)});
  *second = GlobalOf(plan, tb::Point{static_cast<int16_t>(cv + dv), static_cast<int16_t>(ch + dh)});
  return true;
}

bool PlanShows(const std::vector<Coord>& points) {
  tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
  tb::Point p{};
  for (const Coord& c : points) {
    // A point under a palette is not seen either: a click there lands on the palette.
    tb::WindowPtr hit = nullptr;
    if (!PlanPoint(c, &p) || tb::FindWindow(p, &hit) != tb::inContent || hit != plan) return false;
  }
  return true;
}

void ZoomOutUntilShown(std::vector<Coord> points, std::function<void()> next, int tries) {
  constexpr int16_t kViewMenu = 133, kZoomOutItem = 7;
  tb::Point a{}, b{};
  if (PlanShows(points) || tries >= 8) return next();
  if (!ZoomOutBox(&a, &b) || !ScriptMenuChoice(kViewMenu, kZoomOutItem)) return QuitByMenu();
  Then([a, b, points, next, tries] {
    ClickAt(a);
    Pause(tb::GetDblTime() + 2);
    MoveTo(b);
    Pause(2);
    Then([b, points, next, tries] {
      ClickAt(b);
      Pause(tb::GetDblTime() + 2);
      Then([points, next, tries] { AfterUpdates([points, next, tries] { ZoomOutUntilShown(points, next, tries + 1); }); });
    });
  });
}

namespace {

// The colour of a screen pixel without its alpha byte; white for a point off the screen.
uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFF00u;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

}  // namespace

namespace {
int16_t Window3DMenuItem() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == 27 && e->menuId == 134) return e->item;
  }
  return 0;
}
}  // namespace

bool Open3DWindowInFront(std::function<void()> next, std::function<void()> firstTaken) {
  const int16_t item = Window3DMenuItem();
  if (item <= 0 || !ScriptMenuChoice(134, item)) return false;
  Then([next, firstTaken] {
    Then([next, firstTaken] {
      if (firstTaken) firstTaken();
      if (CurWin() == FindWin(27)) return next();
      const int16_t again = Window3DMenuItem();
      if (again <= 0 || !ScriptMenuChoice(134, again)) return next();
      Then([next] { Then(next); });
    });
  });
  return true;
}

bool Model3DPixel(tb::WindowPtr window, double x, double y, double z, tb::Point* local) {
  if (window == nullptr || local == nullptr) return false;
  if (!ProjCoord3DVis(&x, &y, &z)) return false;
  int16_t h = 0, v = 0;
  ModelToPix(&h, &v, x, y);
  *local = tb::Point{static_cast<int16_t>(v + window->portRect.top), static_cast<int16_t>(h + window->portRect.left)};
  return true;
}

uint32_t WindowPixel(tb::WindowPtr window, tb::Point local) {
  if (window == nullptr) return 0xFFFFFF00u;
  return ScreenPixel(GlobalOf(window, local));
}

int64_t InkInWindow(tb::WindowPtr window, const tb::Rect& local) {
  if (window == nullptr) return -1;
  const tb::Point tl = GlobalOf(window, tb::Point{local.top, local.left});
  int64_t n = 0;
  for (int32_t v = 0; v < local.bottom - local.top; ++v) {
    for (int32_t h = 0; h < local.right - local.left; ++h) {
      const tb::Point p{static_cast<int16_t>(tl.v + v), static_cast<int16_t>(tl.h + h)};
      if (ScreenPixel(p) != 0xFFFFFF00u) ++n;
    }
  }
  return n;
}

int64_t PixelsUnlikeBackground(tb::WindowPtr window, const tb::Rect& local) {
  if (window == nullptr) return -1;
  const tb::Point tl = GlobalOf(window, tb::Point{local.top, local.left});
  std::map<uint32_t, int64_t> counts;
  int64_t total = 0;
  for (int32_t v = 0; v < local.bottom - local.top; ++v) {
    for (int32_t h = 0; h < local.right - local.left; ++h) {
      ++counts[ScreenPixel(tb::Point{static_cast<int16_t>(tl.v + v), static_cast<int16_t>(tl.h + h)})];
      ++total;
    }
  }
  int64_t most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return total - most;
}

int64_t InkIn(Coord a, Coord b) {
  tb::Point pa{}, pb{};
  if (!PlanPoint(a, &pa) || !PlanPoint(b, &pb)) return -1;
  int64_t n = 0;
  for (int16_t v = std::min(pa.v, pb.v); v <= std::max(pa.v, pb.v); ++v) {
    for (int16_t h = std::min(pa.h, pb.h); h <= std::max(pa.h, pb.h); ++h) {
      if (ScreenPixel(tb::Point{v, h}) != 0xFFFFFF00u) ++n;
    }
  }
  return n;
}

namespace {

// The pixels of the current plan window's drawing area that the window shows itself (no other window
// over them), with their global places.
struct PlanPixels {
  std::vector<tb::Point> places;
  std::vector<uint32_t> colours;
};

PlanPixels ReadPlanPixels() {
  PlanPixels out;
  tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
  if (plan == nullptr || GetWinClass(GetWinKind(plan)) != 1) return out;
  const tb::Rect area = GetWinDrawRect(plan, 0);
  tb::RgnHandle vis = plan->visRgn;
  for (int16_t v = area.top; v < area.bottom; ++v) {
    for (int16_t h = area.left; h < area.right; ++h) {
      const tb::Point local{v, h};
      if (vis == nullptr || !tb::PtInRgn(local, vis)) continue;
      const tb::Point global = GlobalOf(plan, local);
      out.places.push_back(global);
      out.colours.push_back(ScreenPixel(global));
    }
  }
  return out;
}

}  // namespace

void ComparePlanWithRedraw(std::function<void(int64_t differing)> next) {
  static std::function<void(int64_t)> gNext;
  static PlanPixels gBefore;
  gNext = std::move(next);
  Then([] {
    gBefore = ReadPlanPixels();
    if (gBefore.places.empty()) return gNext(-1);
    if (!gScreenPng.empty()) {
      const std::string before = gScreenPng.substr(0, gScreenPng.find_last_of('/') + 1) + "redraw-before.png";
      tb::WriteScreenPNG(before.c_str());
    }
    constexpr int16_t kViewMenu = 133, kRedrawItem = 1;
    if (!ScriptMenuChoice(kViewMenu, kRedrawItem)) {
      Finding("no redraw item", "");
      return gNext(-1);
    }
    AfterUpdates([] {
      int64_t differing = 0;
      tb::Rect box{32767, 32767, -32768, -32768};
      for (size_t i = 0; i < gBefore.places.size(); ++i) {
        const tb::Point p = gBefore.places[i];
        if (ScreenPixel(p) == gBefore.colours[i]) continue;
        ++differing;
        box.left = std::min(box.left, p.h);
        box.top = std::min(box.top, p.v);
        box.right = std::max(box.right, p.h);
        box.bottom = std::max(box.bottom, p.v);
      }
      if (differing > 0) {
        Finding("redraw differs", std::to_string(box.left) + " " + std::to_string(box.top) + " " +
                                      std::to_string(box.right) + " " + std::to_string(box.bottom));
      }
      gNext(differing);
    });
  });
}

bool InfoBoxChoicePoint(int16_t ref, int16_t k, tb::Point* global) {
  tb::WindowPtr box = PaletteWin(kInfoBoxPalette);
  if (box == nullptr) return false;
  for (int16_t item = kInfoFirstMethodItem; item <= kInfoSecondMethodItem; ++item) {
    const InfoBoxItem& it = GetInfoBoxItem(item);
    if (!it.shown || (it.ref != ref && it.ref != ref + 1)) continue;
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect r{};
    tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(box), item, &type, &h, &r);
    const tb::Rect cell = InfoBoxCellRect(r, it.min, it.max, k);
    if (tb::EmptyRect(&cell)) return false;
    *global = GlobalOf(box, Mid(cell));
    return true;
  }
  return false;
}

bool PaletteItemPoint(int16_t palette, int16_t item, tb::Point* global) {
  tb::WindowPtr box = PaletteWin(palette);
  if (box == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(box), item, &type, &h, &r);
  if (tb::EmptyRect(&r)) return false;
  if (palette == kInfoBoxPalette && !GetInfoBoxItem(item).shown) return false;
  *global = GlobalOf(box, Mid(r));
  return true;
}

bool ClickInfoBoxChoice(int16_t ref, int16_t k) {
  tb::Point p{};
  if (!InfoBoxChoicePoint(ref, k, &p)) {
    Finding("no method choice", k);
    return false;
  }
  ClickAt(p);
  Pause(tb::GetDblTime() + 1);
  return true;
}

// A menu cannot be chosen while a modal dialog that the test did not answer is up (the program beeps
// at the clicks, as it does for a user): the choice is noted as refused, with the dialog's id.
bool ModalBlocksMenus() {
  const int16_t id = tb::UnansweredModalId();
  if (id < 0) return false;
  Finding("menu choice under a modal dialog", id);
  return true;
}

bool ScriptMenuChoice(int16_t menuId, int16_t item) {
  if (ModalBlocksMenus()) return false;
  tb::Rect title{};
  if (!tb::GetMenuTitleRect(menuId, &title)) return false;
  tb::MenuHandle menu = GetSlotMenu(MenuSlotOf(menuId));
  // Menus outside the program's numbering of slots (the text windows' Edit menu 230) by their id.
  if (menu == nullptr) menu = tb::GetMenuHandle(menuId);
  tb::Rect itemRect{};
  if (menu == nullptr || !tb::GetPopUpItemRect(menu, 3, static_cast<int16_t>(title.left + 3), 0, item, &itemRect)) {
    return false;
  }
  tb::ScriptMouseMove(Mid(title));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(Mid(itemRect));
  tb::ScriptMouseUp();
  return true;
}

bool ScriptSubmenuChoice(int16_t menuId, int16_t parentItem, int16_t subMenuId, int16_t item) {
  if (ModalBlocksMenus()) return false;
  tb::Rect title{};
  if (!tb::GetMenuTitleRect(menuId, &title)) return false;
  tb::MenuHandle menu = GetSlotMenu(MenuSlotOf(menuId));
  tb::MenuHandle sub = tb::GetMenuHandle(subMenuId);
  tb::Rect parentRect{}, itemRect{};
  if (menu == nullptr || sub == nullptr ||
      !tb::GetPopUpItemRect(menu, 3, static_cast<int16_t>(title.left + 3), 0, parentItem, &parentRect)) {
    return false;
  }
  // The submenu opens beside its item, its first item level with it (as the Menu Manager places it).
  if (!tb::GetPopUpItemRect(sub, parentRect.top, static_cast<int16_t>(parentRect.right + 3), 0, item, &itemRect)) {
    return false;
  }
  tb::ScriptMouseMove(Mid(title));
  tb::ScriptMouseDown();
  // Each place is held for some polls (one script step each): the program polls a few times between
  // taking the press and tracking the menu, and the tracking must see the item that opens the submenu.
  auto hold = [] {
    for (int i = 0; i < 12; ++i) tb::ScriptWait(1);
  };
  tb::ScriptMouseMove(Mid(parentRect));
  hold();
  tb::ScriptMouseMove(tb::Point{Mid(parentRect).v, static_cast<int16_t>(parentRect.right + 8)});
  hold();
  tb::ScriptMouseMove(Mid(itemRect));
  hold();
  tb::ScriptMouseUp();
  return true;
}

bool ClickTool(int16_t tool) {
  tb::Point p{};
  if (!ToolButtonPoint(tool, &p)) {
    Finding("missing tool button", tool);
    return false;
  }
  ClickAt(p);
  // The toolbox waits for a second click on the button (the tool's settings) for the double-click
  // time; the next input comes after it.
  Pause(tb::GetDblTime() + 1);
  return true;
}

bool ClickPlan(Coord model) {
  tb::Point p{};
  if (!PlanPoint(model, &p)) {
    char text[96];
    std::snprintf(text, sizeof text, "%g, %g", model.x, model.y);
    Finding("plan point off the window", text);
    return false;
  }
  ClickAt(p);
  // Two clicks on one place must not make a double click.
  Pause(tb::GetDblTime() + 1);
  return true;
}

bool DoubleClickPlan(Coord model) {
  tb::Point p{};
  if (!PlanPoint(model, &p)) {
    char text[96];
    std::snprintf(text, sizeof text, "%g, %g", model.x, model.y);
    Finding("plan point off the window", text);
    return false;
  }
  ClickAt(p);
  ClickAt(p);
  Pause(tb::GetDblTime() + 1);
  return true;
}

namespace {

void AfterModalTry(int16_t id, int nth, std::function<void()> fn, int tries) {
  Then([id, nth, fn, tries] {
    int times = 0;
    for (const tb::ModalRecord& m : tb::GetModalLog()) times += m.id == id ? 1 : 0;
    bool up = false;
    for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w)) {
      up = up || (tb::IsDialog(w) && reinterpret_cast<tb::WindowPeek>(w)->visible != 0 &&
                  reinterpret_cast<tb::DialogPeek>(w)->resID == id);
    }
    if (times > nth && !up) return fn();
    if (tries > 400) {
      Finding("modal never ended", id);
      return QuitByMenu();
    }
    Pause(1);
    AfterModalTry(id, nth, fn, tries + 1);
  });
}

}  // namespace

void AfterModal(int16_t id, int nth, std::function<void()> fn) { AfterModalTry(id, nth, std::move(fn), 0); }

void WhenModalInFront(int16_t id, std::function<void()> fn) {
  static std::function<void(int)> wait;
  static std::function<void()> then;
  then = std::move(fn);
  wait = [id](int tries) {
    Then([id, tries] {
      tb::DialogPtr d = ModalInFront();
      if (d != nullptr && reinterpret_cast<tb::DialogPeek>(d)->resID == id) return then();
      if (tries > 400) {
        Finding("modal never shown", id);
        return QuitByMenu();
      }
      Pause(1);
      wait(tries + 1);
    });
  };
  wait(0);
}

namespace {

void AfterDialogsTry(std::function<void()> fn, int tries) {
  Then([fn, tries] {
    tb::DialogPtr d = ModalInFront();
    if (d == nullptr) return fn();
    if (tries > 400) {
      Finding("modal never ended", reinterpret_cast<tb::DialogPeek>(d)->resID);
      return QuitByMenu();
    }
    Pause(1);
    AfterDialogsTry(fn, tries + 1);
  });
}

}  // namespace

void AfterDialogs(std::function<void()> fn) { AfterDialogsTry(std::move(fn), 0); }

constexpr int16_t kSaveQuestionDlg = 698;

void QuitByMenu() {
  Then([] {
    NoteModals();
    DumpScreen();
    tb::MenuHandle file = GetSlotMenu(MenuSlotOf(kFileMenuId));
    // A changed plan asks whether to save it first: the run's plan is left unsaved.
    tb::AnswerModal(kSaveQuestionDlg, {tb::ClickItem(3)});
    if (file == nullptr || !ScriptMenuChoice(kFileMenuId, tb::CountMItems(file))) Finding("no quit item", "");
  });
}

int32_t CountLiveElems(ElemTypeCode type) {
  int32_t n = 0;
  const int32_t count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h != nullptr && h->state > 0) ++n;
  }
  return n;
}

std::string LivePlanBytes() {
  std::string all;
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    const int16_t size = GetElemRecSize(t);
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) {
      const ElemHead* h = GetElemRec(t, i);
      if (h == nullptr || h->state <= 0) continue;
      all += std::to_string(t) + ":" + std::to_string(i) + ":";
      all.append(reinterpret_cast<const char*>(h), static_cast<size_t>(size));
    }
  }
  return all;
}

int32_t FirstLiveElem(ElemTypeCode type) {
  const int32_t count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h != nullptr && h->state > 0) return i;
  }
  return 0;
}

void PlaceOpeningInWall(int16_t openingTool, std::function<void()> next) {
  static std::function<void()> gNext;
  static int16_t gTool = 0;
  gNext = std::move(next);
  gTool = openingTool;
  constexpr int16_t kWallTool = 3;
  constexpr int16_t kWallMethodRef = 1121;
  if (!ClickTool(kWallTool)) return QuitByMenu();
  Then([] {
    if (!ClickInfoBoxChoice(kWallMethodRef, 1)) return QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{5, 0})) return QuitByMenu();
      Then([] {
        if (!ClickTool(gTool)) return QuitByMenu();
        Then([] {
          if (!ClickPlan(Coord{2.5, 0})) return QuitByMenu();
          Then([] {
            // The tool may ask for the side the opening opens to.
            if (LoopState().nesting > 1 && !ClickPlan(Coord{2.5, -1})) return QuitByMenu();
            Then([] { gNext(); });
          });
        });
      });
    });
  });
}

std::string CopyTestLibrary(const std::string& prefix) {
  std::string templ = "/tmp/" + prefix + "XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) return "";
  for (const TestLibPart& part : TestLibraryParts()) {
    std::filesystem::copy_file(TestLibraryPath() + "/" + part.fileName, templ + "/" + part.fileName);
  }
  return templ;
}

constexpr int16_t kSaveDlg = 175, kOpenDlg = 172;
constexpr int16_t kSaveAsItem = 7, kOpenItem = 2;
constexpr int16_t kFileNameItem = 2003, kFileListItem = 1120;

void SavePlanAs(const std::string& name, std::function<void()> next) {
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, name), tb::ClickItem(1)});
  if (!ScriptMenuChoice(kFileMenuId, kSaveAsItem)) Finding("no save as item", "");
  AfterModal(kSaveDlg, 0, std::move(next));
}

void OpenPlanFile(const std::string& fileName, std::function<void()> next) {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, fileName)});
  if (!ScriptMenuChoice(kFileMenuId, kOpenItem)) Finding("no open item", "");
  Then([next = std::move(next)] {
    Then([next] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return QuitByMenu();
      }
      ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      AfterDialogs(next);
    });
  });
}

std::string HomeFile(const std::string& name) {
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/" + name;
}

std::string NewHome(const std::string& name) {
  std::string tmpl = TestOutputPath("program-" + SafeName(name) + "-XXXXXX");
  return mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
}

std::string ProgramFolderFile(const std::string& name) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  const std::string path = exe;
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

namespace {

// The link conversation of LinkMessages; with lastReply, the data of the last request's answer
// there and each poke announcing replySize reply bytes.
int LinkConversation(const std::string& socketPath, const std::vector<std::pair<std::string, std::string>>& messages,
                     uint32_t replySize, std::vector<uint8_t>* lastReply) {
  // The socket by its name in its folder: the run's folders lie too deep for a socket address.
  const size_t slash = socketPath.find_last_of('/');
  if (slash == std::string::npos || chdir(socketPath.substr(0, slash).c_str()) != 0) return 1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socketPath.substr(slash + 1).c_str());
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return 1;
  auto put32 = [](std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // One frame out, the answer's result back (-1: none within 30 s).
  auto exchange = [&](uint32_t type, uint32_t format, const std::string& item, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> f;
    put32(&f, type);
    put32(&f, format);
    put32(&f, static_cast<uint32_t>(item.size()));
    put32(&f, static_cast<uint32_t>(data.size()));
    f.insert(f.end(), item.begin(), item.end());
    f.insert(f.end(), data.begin(), data.end());
    if (send(fd, f.data(), f.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(f.size())) return int64_t{-1};
    std::vector<uint8_t> in;
    while (in.size() < 8 || in.size() < 8 + (in[4] | in[5] << 8 | in[6] << 16 | static_cast<uint32_t>(in[7]) << 24)) {
      pollfd p{fd, POLLIN, 0};
      uint8_t buf[256];
      if (poll(&p, 1, 30000) <= 0) return int64_t{-1};
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return int64_t{-1};
      in.insert(in.end(), buf, buf + n);
    }
    if (lastReply != nullptr) lastReply->assign(in.begin() + 8, in.end());
    return static_cast<int64_t>(in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24);
  };
  const std::string service = "Murvidax";
  int result = 0;
  if (exchange(w32::XTYP_CONNECT, 0, "MXLink", std::vector<uint8_t>(service.begin(), service.end())) != 1) result = 2;
  const std::string item = "Murvidax Message";
  for (size_t k = 0; k < messages.size() && result == 0; ++k) {
    const std::string& code = messages[k].first;
    const std::string& path = messages[k].second;
    std::vector<uint8_t> m(code.begin(), code.end());
    m.resize(4, ' ');
    put32(&m, replySize);  // the reply bytes wanted
    if (!path.empty()) {
      std::vector<uint8_t> payload(256, 0);
      std::memcpy(payload.data(), path.data(), std::min<size_t>(path.size(), 255));
      m.insert(m.end(), payload.begin(), payload.end());
    }
    const int step = 2 * static_cast<int>(k + 1) + 1;
    if (exchange(w32::XTYP_POKE, w32::CF_PRIVATEFIRST, item, m) != w32::DDE_FACK) {
      result = step;
    } else if (exchange(w32::XTYP_REQUEST, w32::CF_PRIVATEFIRST, item, {}) != 1) {
      result = step + 1;
    }
  }
  close(fd);
  return result;
}

}  // namespace

int LinkMessages(const std::string& socketPath, const std::vector<std::pair<std::string, std::string>>& messages) {
  return LinkConversation(socketPath, messages, 0, nullptr);
}

int LinkReplyToFile(const std::string& socketPath, const std::string& code, uint32_t replySize,
                    const std::string& file) {
  std::vector<uint8_t> reply;
  const int r = LinkConversation(socketPath, {{code, ""}}, replySize, &reply);
  if (r != 0) return r;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return 10;
  const bool written = reply.empty() || std::fwrite(reply.data(), 1, reply.size(), f) == reply.size();
  return std::fclose(f) == 0 && written ? 0 : 10;
}

bool WriteBitmapFile(const std::string& path, int32_t w, int32_t h) {
  if (w < 1 || h < 1 || w > 4096 || h > 4096) return false;
  const int32_t row = (3 * w + 3) / 4 * 4, data = row * h;
  std::vector<uint8_t> b(54 + static_cast<size_t>(data), 0);
  auto put16 = [&](size_t at, uint16_t v) { b[at] = v & 0xFF, b[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, static_cast<uint32_t>(data));
  for (int32_t i = 0; i < data; ++i) b[54 + static_cast<size_t>(i)] = static_cast<uint8_t>(i * 20);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

std::string MissingReportText() {
  constexpr int16_t kMissingReportWin = 41;
  tb::WindowPtr report = FindWin(kMissingReportWin);
  std::string text;
  if (tb::Handle h = report != nullptr ? GetTextHandle(report) : nullptr; h != nullptr && *h != nullptr) {
    text.assign(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  }
  return text;
}

std::string TextWinText(int16_t kind) {
  tb::WindowPtr window = FindWin(kind);
  std::string text;
  if (tb::Handle h = window != nullptr ? GetTextHandle(window) : nullptr; h != nullptr && *h != nullptr) {
    text.assign(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  }
  return text;
}

std::string TextWinTitle(int16_t kind) {
  tb::WindowPtr window = FindWin(kind);
  if (window == nullptr) return std::string();
  unsigned char title[256] = {};
  tb::GetWTitle(window, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

}  // namespace e2e
