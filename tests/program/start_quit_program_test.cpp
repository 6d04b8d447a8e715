// The program's start and end through the real program: a plan named on the command line is the
// start-up document; a quit with a changed plan asks whether to save it (Cancel keeps the program
// running, Don't Save ends it) and leaves no temporary files; the periodic save writes the plan's
// safety copy into the run's temporary folder, and after the process is killed a second start offers
// it and shows the plan as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "dialogs/alerts.h"
#include "dialogs/settings/preferences_dlg.h"
#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dde.h"
#include "platform/win32/host_windows.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "shell/run_state.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace start_quit_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kColumnTool = 4;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveAsItem = 7;
constexpr int16_t kSaveAsDlg = 175;
constexpr int16_t kSaveQuestion = 698;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kPreferencesItem = 18;
constexpr int16_t kPreferencesMenu = 137;
constexpr int16_t kSavingPageItem = 6;
constexpr int16_t kSaveOnItem = 75, kByTimeItem = 77, kSecondsItem = 79;
constexpr int16_t kLibListPanel = 170;
constexpr int16_t kStartWarningDlg = 614;
constexpr int16_t kStartDocDlg = 910;
constexpr int16_t kLastPlanItem = 6;
const char* const kPlanName = "startdoc.mvp";

bool Shown(const e2e::RunResult& r, const std::string& prefix) {
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

void NoteTitle(const std::string& key) {
  tb::WindowPtr plan = FindWin(20);
  if (plan == nullptr) return Finding(key + " plan window", 0);
  tb::Str255 title;
  tb::GetWTitle(plan, title);
  // The document's name, before the story the title names after " : ".
  const std::string shown(reinterpret_cast<const char*>(title + 1), title[0]);
  Finding(key + " title", shown.substr(0, shown.find(" : ")));
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Every name under a folder, with its path below it.
void FolderNames(const std::string& folder, const std::string& prefix, std::vector<std::string>* out) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    out->push_back(prefix + name);
    if (e->d_type == DT_DIR) FolderNames(folder + "/" + name, prefix + name + "/", out);
  }
  closedir(d);
}

// A column placed by a click: the plan is changed.
void PlaceColumn(Coord at, std::function<void()> next) {
  static std::function<void()> after;
  after = std::move(next);
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([at] {
    if (!e2e::ClickPlan(at)) return e2e::QuitByMenu();
    Then([] { after(); });
  });
}

// ---- A plan named on the command line ----

void SaveAPlan() {
  PlaceColumn(Coord{2, 3}, [] {
    tb::AnswerModal(kSaveAsDlg, {tb::TypeIntoItem(2003, "startdoc"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
    e2e::AfterModal(kSaveAsDlg, 0, [] {
      NoteTitle("saved");
      e2e::QuitByMenu();
    });
  });
}

// The plan names no library folders: the user is asked for them and confirms the list as it is. The
// start ends when the start-up document is open.
void LookAtTheStartPlan() {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  static std::function<void()> step;
  static int tries = 0;
  step = [] {
    if (StartupRunning() && ++tries < 500) {
      e2e::Pause(1);
      return Then(step);
    }
    e2e::NoteModals();
    Finding("start columns", e2e::CountLiveElems(kColuType));
    NoteTitle("start");
    Finding("start changed", FindWin(20) != nullptr && IsDocChanged(FindWin(20)) ? 1 : 0);
    e2e::QuitByMenu();
  };
  Then(step);
}

// The start-up document dialog with the last plan (the one that was open at the quit) chosen.
void ChooseTheLastPlan() {
  e2e::WhenModalInFront(kStartDocDlg, [] {
    Finding("start dialog", 1);
    if (!e2e::ClickModalItem(kLastPlanItem)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
      LookAtTheStartPlan();
    });
  });
}

// ---- A document handed over by another program through the link ----

// Another process, as a second start of the program is: on the running program's link socket it
// asks the program to the front ('mact') and hands over the plan ('odoc' with its full path).
int HandOverByLink(const std::string& socketPath, const std::string& plan) {
  return e2e::LinkMessages(socketPath, {{"mact", ""}, {"odoc", plan}});
}

// A second start of the program itself, as a file manager makes it for a plan a user opens: the
// program's own binary with the plan's full path and no display. It hands the plan to the running
// program and ends with 0 (without the hand-over it would end for want of a display).
bool gBySecondStart = false;
[[noreturn]] void StartAgainWith(const std::string& plan) {
  const std::string exe = tb::GetProgramFolderPath() + "/murvidax";
  execl(exe.c_str(), exe.c_str(), plan.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The program runs with a new plan; another process hands it the saved plan over the link, and the
// plan window shows that plan.
void TakeAPlanOverTheLink() {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  static pid_t client = -1;
  static std::function<void()> step;
  // The other process gets half a minute of real time (a second start loads a whole program).
  static std::chrono::steady_clock::time_point deadline;
  Then([] {
    NoteTitle("before");
    Finding("raises before", static_cast<int>(tb::GetHeadlessRaiseCount()));
    const std::string socketPath = w32::DdeBoundPath();
    Finding("link socket", socketPath);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    client = fork();
    if (client == 0) {
      if (gBySecondStart) StartAgainWith(e2e::HomeFile(kPlanName));
      _exit(HandOverByLink(socketPath, e2e::HomeFile(kPlanName)));
    }
    step = [] {
      int status = 0;
      const bool ended = client > 0 && waitpid(client, &status, WNOHANG) == client;
      if (ended) {
        Finding("client status", WIFEXITED(status) ? WEXITSTATUS(status) : 100);
        client = -1;
      }
      tb::WindowPtr plan = FindWin(20);
      tb::Str255 title{};
      if (plan != nullptr) tb::GetWTitle(plan, title);
      const bool handed = std::string(reinterpret_cast<const char*>(title + 1), title[0]).rfind("startdoc", 0) == 0;
      if ((!handed || client > 0) && std::chrono::steady_clock::now() < deadline) {
        e2e::Pause(1);
        return Then(step);
      }
      if (client > 0) {
        kill(client, SIGKILL);
        waitpid(client, nullptr, 0);
      }
      e2e::NoteModals();
      NoteTitle("handed");
      Finding("raises after", static_cast<int>(tb::GetHeadlessRaiseCount()));
      Finding("handed columns", e2e::CountLiveElems(kColuType));
      e2e::QuitByMenu();
    };
    Then(step);
  });
}

// ---- Quit with a changed plan ----

void QuitTwice() {
  PlaceColumn(Coord{2, 3}, [] {
    Finding("run folder", emu::GetRunTempFolderPath());
    // Cancel first: the program goes on with the plan as it was.
    tb::AnswerModal(kSaveQuestion, {tb::ClickItem(2)});
    tb::MenuHandle file = tb::GetMenuHandle(kFileMenu);
    if (file == nullptr || !e2e::ScriptMenuChoice(kFileMenu, tb::CountMItems(file))) Finding("no quit item", "");
    e2e::AfterModal(kSaveQuestion, 0, [] {
      Finding("after cancel columns", e2e::CountLiveElems(kColuType));
      Finding("after cancel leaving", LeaveLoopSet() ? 1 : 0);
      // Then Don't Save.
      e2e::QuitByMenu();
    });
  });
}

// ---- The periodic save and the recovery ----

void SwitchPeriodicSaveOn(std::function<void()> next) {
  static std::function<void()> after;
  after = std::move(next);
  tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(kSaveOnItem), tb::ClickItem(kByTimeItem),
                                    tb::TypeIntoItem(kSecondsItem, "1"), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPreferencesItem, kPreferencesMenu, kSavingPageItem)) {
    Finding("no preferences item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kPreferencesDlg, 0, [] { after(); });
}

// Waits (on the virtual clock) until the safety copy is there; notes it and ends the process as a
// crash would.
// The modification time of a file in nanoseconds; -1 when it is missing.
int64_t FileStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A copy written after the changes: one that was not there before, or written again since.
void WaitForSafetyCopy(int64_t before, int tries) {
  Then([before, tries] {
    const std::string copy = emu::GetRunTempFolderPath() + "/@Global.T";
    const int64_t now = FileStamp(copy);
    if ((now != -1 && now != before) || tries > 50) {
      Finding("safety copy", FileExists(copy) ? 1 : 0);
      struct stat st {};
      Finding("safety copy size", stat(copy.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1);
      Finding("killed columns", e2e::CountLiveElems(kColuType));
      Finding("killed column slots", GetElemCount(kColuType, nullptr, false));
      Finding("run folder", emu::GetRunTempFolderPath());
      kill(getpid(), SIGKILL);
      return;
    }
    e2e::Pause(30);
    WaitForSafetyCopy(before, tries + 1);
  });
}

void ChangeUntilSavedThenCrash() {
  Then([] {
    Finding("copy before the period", FileExists(emu::GetRunTempFolderPath() + "/@Global.T") ? 1 : 0);
    SwitchPeriodicSaveOn([] {
      PlaceColumn(Coord{2, 3}, [] {
        PlaceColumn(Coord{6, 3}, [] {
          struct stat st {};
          Finding("copy size before", stat((emu::GetRunTempFolderPath() + "/@Global.T").c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1);
          WaitForSafetyCopy(FileStamp(emu::GetRunTempFolderPath() + "/@Global.T"), 0);
        });
      });
    });
  });
}

// What a test does with the recovered plan before the quit (nothing when empty).
std::function<void()> gAfterRecovery;

// Runs as soon as the screen is up, with the recovery question in front: it is answered Yes by a
// click on its first button, and the start goes on (the start-up warning ends with Continue).
void AcceptRecovery() {
  static std::function<void()> step;
  static int tries = 0;
  step = [] {
    if (LoopState().nesting < 1 || StartupRunning()) {
      // Yes in the question; Continue in the start-up warning; the library folders as they are.
      tb::WindowPtr front = tb::FrontWindow();
      const int16_t id = front != nullptr && tb::IsDialog(front) ? reinterpret_cast<tb::DialogPeek>(front)->resID : 0;
      const int16_t item = id == kQuestionAlertId ? 1 : id == kStartWarningDlg ? 2 : id == kLibListPanel ? 1 : 0;
      tb::Rect yes{};
      if (item != 0 && tb::GetDialogItemGlobalRect(reinterpret_cast<tb::DialogPtr>(front), item, &yes)) {
        e2e::ClickAt(tb::Point{static_cast<int16_t>((yes.top + yes.bottom) / 2),
                               static_cast<int16_t>((yes.left + yes.right) / 2)});
        e2e::Pause(2);
        return Then(step);
      }
      if (++tries % 100 == 1) {
        tb::WindowPtr f = tb::FrontWindow();
        Finding("waiting", std::to_string(tries) + " front " +
                               (f != nullptr && tb::IsDialog(f) ? std::to_string(reinterpret_cast<tb::DialogPeek>(f)->resID) : "-"));
        e2e::NoteModals();
      }
      if (tries > 1000) {
        e2e::DumpScreen();
        return;
      }
      e2e::Pause(1);
      Then(step);
      return;
    }
    Finding("recovered columns", e2e::CountLiveElems(kColuType));
    Finding("recovered column slots", GetElemCount(kColuType, nullptr, false));
    Finding("recovered changed", FindWin(20) != nullptr && IsDocChanged(FindWin(20)) ? 1 : 0);
    if (gAfterRecovery) return gAfterRecovery();
    e2e::QuitByMenu();
  };
  Then(step);
}

// ---- Ended from outside ----

// A column placed, then a termination signal: the program ends without asking, and the changes wait
// in the safety copy for the next start.
void ChangeThenTerminate() {
  PlaceColumn(Coord{2, 3}, [] {
    Finding("run folder", emu::GetRunTempFolderPath());
    Finding("columns before", e2e::CountLiveElems(kColuType));
    kill(getpid(), SIGTERM);
    static int passes = 0;
    static std::function<void()> wait;
    wait = [] {
      if (++passes < 400) {
        e2e::Pause(1);
        return Then(wait);
      }
      Finding("still running", 1);
      e2e::DumpScreen();
    };
    Then(wait);
  });
}

// The plans go into the run's home, where the file dialogs start.
class StartQuitProgram : public e2e::ProgramTest {};

TEST_F(StartQuitProgram, APlanNamedOnTheCommandLineIsOpenedAtStart) {
  const e2e::RunResult first = Run(SaveAPlan);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("saved title"), "startdoc") << first.Describe();
  ASSERT_TRUE(FileExists(first.home + "/" + kPlanName)) << first.Describe();

  e2e::RunOptions options;
  options.home = first.home;
  options.arguments = {first.home + "/" + kPlanName};
  const e2e::RunResult second = Run(LookAtTheStartPlan, options);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("start columns"), 1) << second.Describe();
  EXPECT_EQ(second.Get("start title"), "startdoc") << second.Describe();
  EXPECT_EQ(second.Int("start changed"), 0) << second.Describe();
  EXPECT_EQ(second.errText.find("not built yet"), std::string::npos) << second.Describe();
}

TEST_F(StartQuitProgram, APlanHandedOverByAnotherProcessThroughTheLinkOpens) {
  const e2e::RunResult first = Run(SaveAPlan);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("saved title"), "startdoc") << first.Describe();

  e2e::RunOptions options;
  options.home = first.home;
  const e2e::RunResult second = Run(TakeAPlanOverTheLink, options);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_NE(second.Get("before title"), "startdoc") << second.Describe();
  EXPECT_NE(second.Get("link socket"), "") << "the running program serves the link\n" << second.Describe();
  EXPECT_EQ(second.Int("client status"), 0) << "every message was acknowledged and answered\n" << second.Describe();
  EXPECT_EQ(second.Get("handed title"), "startdoc") << second.Describe();
  EXPECT_EQ(second.Int("handed columns"), 1) << second.Describe();
  // 'mact' brought the program's window to the front.
  EXPECT_EQ(second.Int("raises after") - second.Int("raises before"), 1) << second.Describe();
}

TEST_F(StartQuitProgram, ASecondStartWithAPlanHandsItToTheRunningProgram) {
  const e2e::RunResult first = Run(SaveAPlan);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("saved title"), "startdoc") << first.Describe();

  e2e::RunOptions options;
  options.home = first.home;
  gBySecondStart = true;
  const e2e::RunResult second = Run(TakeAPlanOverTheLink, options);
  gBySecondStart = false;
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_NE(second.Get("before title"), "startdoc") << second.Describe();
  EXPECT_NE(second.Get("link socket"), "") << "the running program serves the link\n" << second.Describe();
  EXPECT_EQ(second.Int("client status"), 0) << "the second start handed the plan over and ended\n" << second.Describe();
  EXPECT_EQ(second.Get("handed title"), "startdoc") << second.Describe();
  EXPECT_EQ(second.Int("handed columns"), 1) << second.Describe();
  // 'mact' brought the program's window to the front.
  EXPECT_EQ(second.Int("raises after") - second.Int("raises before"), 1) << second.Describe();
}

TEST_F(StartQuitProgram, ThePlanOpenAtTheQuitIsTheLastPlanTheStartDialogOffers) {
  const e2e::RunResult first = Run(SaveAPlan);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("saved title"), "startdoc") << first.Describe();

  e2e::RunOptions options;
  options.home = first.home;
  options.answerStartDocDialog = false;
  const e2e::RunResult second = Run(ChooseTheLastPlan, options);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("start dialog"), 1) << second.Describe();
  EXPECT_TRUE(Shown(second, "D 910 item 1")) << second.Describe();
  EXPECT_EQ(second.Int("start columns"), 1) << "the last plan is open\n" << second.Describe();
  EXPECT_EQ(second.Get("start title"), "startdoc") << second.Describe();
  EXPECT_EQ(second.Int("start changed"), 0) << second.Describe();
}

TEST_F(StartQuitProgram, QuitWithAChangedPlanAsksAndCancelKeepsTheProgramRunning) {
  const e2e::RunResult r = Run(QuitTwice);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_TRUE(Shown(r, "D 698 item 2")) << r.Describe();
  EXPECT_EQ(r.Int("after cancel columns"), 1) << "Cancel keeps the plan and the program\n" << r.Describe();
  EXPECT_EQ(r.Int("after cancel leaving"), 0) << r.Describe();
  EXPECT_EQ(r.Int("program returned"), 0) << "the second quit, answered Don't Save, ends the run\n" << r.Describe();
  const std::string folder = r.Get("run folder");
  ASSERT_FALSE(folder.empty()) << r.Describe();
  EXPECT_FALSE(FileExists(folder)) << "the temporary folder goes at quit\n" << r.Describe();
}

TEST_F(StartQuitProgram, ThePeriodicSaveCopyIsOfferedAfterACrashAndHoldsTheChanges) {
  const e2e::RunResult first = Run(ChangeUntilSavedThenCrash);
  ASSERT_EQ(first.signal, SIGKILL) << first.Describe();
  EXPECT_EQ(first.Int("copy before the period"), 0) << first.Describe();
  ASSERT_EQ(first.Int("safety copy"), 1) << "the periodic save wrote the plan's copy\n" << first.Describe();
  ASSERT_EQ(first.Int("killed columns"), 2) << first.Describe();
  const std::string folder = first.Get("run folder");
  ASSERT_TRUE(FileExists(folder + "/@Global.T")) << "a crash leaves the copy\n" << first.Describe();

  e2e::RunOptions options;
  options.home = first.home;
  options.answerStartWarning = false;
  const e2e::RunResult second = Run(AcceptRecovery, options);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_TRUE(Shown(second, "C 257 item 1")) << "the recovery question, answered Yes\n" << second.Describe();
  EXPECT_EQ(second.Int("recovered columns"), 2) << "the plan window shows the changes\n" << second.Describe();
  EXPECT_EQ(second.Int("recovered changed"), 1) << "a recovered plan was never saved\n" << second.Describe();
  EXPECT_FALSE(FileExists(folder)) << "the recovered run's folder goes at the normal quit\n" << second.Describe();
  std::vector<std::string> names;
  FolderNames(first.home + "/cache", "", &names);
  for (const std::string& name : names) {
    EXPECT_EQ(name.find("@Global.T"), std::string::npos) << "a normal quit deletes the copy: " << name;
    EXPECT_EQ(name.find("@Sg"), std::string::npos) << name;
  }
}

// The recovered plan never had a file: Save As offers "Untitled" in the home folder (not the
// temporary folder its safety copy came from), and OK writes it there.
void SaveTheRecoveredPlan() {
  constexpr int16_t kSaveDlg = 175, kFolderLine = 2001, kNameField = 2003;
  tb::AnswerModal(kSaveDlg, {tb::PauseModal(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::WhenModalInFront(kSaveDlg, [] {
    Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      w32::HWND dialog = w32::GetWindowHWND(front);
      char text[512] = "";
      w32::GetWindowTextA(w32::GetDlgItem(dialog, kFolderLine), text, sizeof text);
      Finding("save folder line", text);
      w32::GetWindowTextA(w32::GetDlgItem(dialog, kNameField), text, sizeof text);
      Finding("save name", text);
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) return e2e::QuitByMenu();
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      e2e::AfterDialogs([] {
        Finding("saved untitled", FileExists(e2e::HomeFile("Untitled.mvp")) ? 1 : 0);
        tb::WindowPtr plan = FindWin(20);
        Finding("changed after save", plan != nullptr && IsDocChanged(plan) ? 1 : 0);
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(StartQuitProgram, ARecoveredUntitledPlanIsSavedAsUntitledInTheHomeFolder) {
  const e2e::RunResult first = Run(ChangeUntilSavedThenCrash);
  ASSERT_EQ(first.signal, SIGKILL) << first.Describe();
  ASSERT_EQ(first.Int("safety copy"), 1) << first.Describe();

  e2e::RunOptions options;
  options.home = first.home;
  options.answerStartWarning = false;
  gAfterRecovery = SaveTheRecoveredPlan;
  const e2e::RunResult second = Run(AcceptRecovery, options);
  gAfterRecovery = nullptr;
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Int("recovered columns"), 2) << second.Describe();
  EXPECT_EQ(second.Get("save name"), "Untitled") << second.Describe();
  const std::string line = second.Get("save folder line");
  EXPECT_EQ(line.find('\\'), std::string::npos) << second.Describe();
  EXPECT_EQ(line.find("cache"), std::string::npos) << "not the temporary folder\n" << second.Describe();
  EXPECT_EQ(second.Int("saved untitled"), 1) << second.Describe();
  EXPECT_TRUE(FileExists(first.home + "/Untitled.mvp")) << second.Describe();
  EXPECT_EQ(second.Int("changed after save"), 0) << second.Describe();
}

TEST_F(StartQuitProgram, ATerminationSignalWithAChangedPlanEndsTheRunAndTheNextStartOffersTheChanges) {
  const e2e::RunResult first = Run(ChangeThenTerminate);
  ASSERT_EQ(first.Int("columns before"), 1) << first.Describe();
  EXPECT_FALSE(first.Has("still running")) << "the signal ends the run\n" << first.Describe();
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  const std::string folder = first.Get("run folder");
  ASSERT_FALSE(folder.empty()) << first.Describe();
  ASSERT_TRUE(FileExists(folder + "/@Global.T")) << "the changes are kept in the safety copy\n" << first.Describe();

  e2e::RunOptions options;
  options.home = first.home;
  options.answerStartWarning = false;
  const e2e::RunResult second = Run(AcceptRecovery, options);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_TRUE(Shown(second, "C 257 item 1")) << "the recovery question, answered Yes\n" << second.Describe();
  EXPECT_EQ(second.Int("recovered columns"), 1) << second.Describe();
  EXPECT_FALSE(FileExists(folder)) << "the recovered run's folder goes at the normal quit\n" << second.Describe();
}

}  // namespace

}  // namespace start_quit_program_test
