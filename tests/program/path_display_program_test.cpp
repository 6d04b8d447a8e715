// Paths as the program shows them, through the real program: the library folder list's path lines
// (the folder chosen in the browser and the list entry chosen; at a fresh start the browser opens in
// the home folder), the start dialog's line naming the last plan, and the alert about a recent plan
// whose file is gone all show the path with "/" and with the case of its names kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/folder_lists.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/host_windows.h"
#include "program/program_rig.h"

namespace path_display_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kReloadItem = 12;
constexpr int16_t kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kSaveNameField = 2003;
constexpr int16_t kStartDocDlg = 910, kLastPlanPathItem = 9;
constexpr int16_t kRecentMenu = 4099;
constexpr int16_t kFileGoneAlert = 697;

std::string HomePath(const std::string& rel) { return std::string(std::getenv("HOME")) + "/" + rel; }

tb::DialogPtr FrontDialog() {
  tb::WindowPtr w = tb::FrontWindow();
  return w != nullptr && tb::IsDialog(w) ? reinterpret_cast<tb::DialogPtr>(w) : nullptr;
}

std::string ControlText(int id) {
  tb::DialogPtr d = FrontDialog();
  if (d == nullptr) return "(no dialog)";
  char text[512] = "";
  w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(d), id), text, sizeof text);
  return text;
}

// ---- The library folder list ----

// File > Reload Libraries: a folder of the home typed into the browser's address line (as a user
// types it, with "/"), added to the list and its row chosen; the path lines as shown, then Cancel.
void LibraryListPaths() {
  for (const char* rel : {"Parts", "Parts/MyParts"}) mkdir(HomePath(rel).c_str(), 0700);
  Finding("folder", HomePath("Parts/MyParts"));
  tb::SetModalWaits(true);
  tb::AnswerModal(kLibListPanel, {tb::TypeIntoItem(w32::kBrowseAddress, HomePath("Parts/MyParts")), tb::ClickItem(kLibAddButton),
                                  tb::ClickListRow(kLibFolderList, "MyParts")});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) {
    Finding("no reload item", "");
    return e2e::QuitByMenu();
  }
  static int tries = 0;
  static std::function<void()> look;
  look = [] {
    // The answers play one by one once the dialog is up: the row is chosen last.
    if ((FrontDialog() == nullptr || ControlText(kLibEntryPath).empty()) && ++tries < 400) {
      e2e::Pause(2);
      return Then(look);
    }
    Finding("tree path line", ControlText(kLibTreePath));
    Finding("entry path line", ControlText(kLibEntryPath));
    tb::SetModalWaits(false);
    if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
    e2e::AfterModal(kLibListPanel, 0, [] { e2e::QuitByMenu(); });
  };
  Then(look);
}

// A path line shows the whole path, or its tail after "..." when it is long.
void ExpectShownPath(const std::string& shown, const std::string& path, const e2e::RunResult& r) {
  EXPECT_EQ(shown.find('\\'), std::string::npos) << r.Describe();
  if (shown.compare(0, 3, "...") == 0) {
    ASSERT_LE(shown.size() - 3, path.size()) << r.Describe();
    EXPECT_EQ(path.substr(path.size() - (shown.size() - 3)), shown.substr(3)) << r.Describe();
  } else {
    EXPECT_EQ(shown, path) << r.Describe();
  }
}

class PathDisplayProgram : public e2e::ProgramTest {};

TEST_F(PathDisplayProgram, TheLibraryFolderListShowsPathsWithSlashesAndTheirCase) {
  const e2e::RunResult r = Run(LibraryListPaths);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::string folder = r.Get("folder");
  ASSERT_FALSE(folder.empty()) << r.Describe();
  const std::string entry = r.Get("entry path line");
  ASSERT_GT(entry.size(), 10u) << "the chosen entry's path is shown\n" << r.Describe();
  ExpectShownPath(entry, folder, r);
  EXPECT_NE(entry.find("/Parts/MyParts"), std::string::npos) << "shown with \"/\" and its capitals\n" << r.Describe();
  ExpectShownPath(r.Get("tree path line"), folder, r);
}

// File > Reload Libraries at a fresh start (no library folders yet): the browser's tree starts in
// the home folder, where the file dialogs start too; its path line as shown, then Cancel.
void LibraryListStart() {
  Finding("home", std::string(std::getenv("HOME")));
  tb::SetModalWaits(true);
  tb::AnswerModal(kLibListPanel, {tb::PauseModal(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) {
    Finding("no reload item", "");
    return e2e::QuitByMenu();
  }
  static int tries = 0;
  static std::function<void()> look;
  look = [] {
    if ((FrontDialog() == nullptr || ControlText(kLibTreePath).empty()) && ++tries < 400) {
      e2e::Pause(2);
      return Then(look);
    }
    Finding("folders", CountDirList(ActiveLibList()));
    Finding("start tree path line", ControlText(kLibTreePath));
    tb::SetModalWaits(false);
    if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
    e2e::AfterModal(kLibListPanel, 0, [] { e2e::QuitByMenu(); });
  };
  Then(look);
}

TEST_F(PathDisplayProgram, TheLibraryFolderListOfAFreshStartOpensInTheHomeFolder) {
  const e2e::RunResult r = Run(LibraryListStart);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("folders"), 0) << r.Describe();
  const std::string shown = r.Get("start tree path line");
  ASSERT_FALSE(shown.empty()) << r.Describe();
  ExpectShownPath(shown, r.Get("home"), r);
}

// ---- The last plan: the start dialog and Recent Files ----

// The start's plan saved as "Flat" in the home (where the Save dialog starts), then Quit.
void SaveFlat() {
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kSaveNameField, "Flat"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterDialogs([] {
    struct stat st {};
    Finding("saved", stat(HomePath("Flat.mvp").c_str(), &st) == 0 ? 1 : 0);
    e2e::QuitByMenu();
  });
}

std::string DialogItemText(int16_t item) {
  tb::DialogPtr d = FrontDialog();
  if (d == nullptr) return "(no dialog)";
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, item, &type, &h, &r);
  tb::Str255 text{};
  if (h != nullptr) tb::GetDialogItemText(h, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The next start: the start dialog's line naming the last plan, then OK (a new plan). The plan's
// file is deleted, and choosing it in Recent Files brings the alert that it is gone.
void StartAgain() {
  e2e::WhenModalInFront(kStartDocDlg, [] {
    Finding("start dialog path", DialogItemText(kLastPlanPathItem));
    if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
    e2e::AfterDialogs([] {
      Finding("deleted", std::remove(HomePath("Flat.mvp").c_str()) == 0 ? 1 : 0);
      tb::AnswerModal(kFileGoneAlert, {tb::ClickItem(1)});
      const int16_t recent = static_cast<int16_t>(tb::CountMItems(tb::GetMenuHandle(kFileMenu)) - 2);
      if (!e2e::ScriptSubmenuChoice(kFileMenu, recent, kRecentMenu, 1)) Finding("no recent item", "");
      e2e::AfterModal(kFileGoneAlert, 0, [] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(PathDisplayProgram, TheLastPlanIsNamedWithSlashesInTheStartDialogAndTheAlertThatItIsGone) {
  const e2e::RunResult first = Run(SaveFlat);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("saved"), 1) << first.Describe();
  const std::string plan = first.home + "/Flat.mvp";

  e2e::RunOptions again;
  again.home = first.home;
  again.answerStartDocDialog = false;
  const e2e::RunResult second = Run(StartAgain, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Get("start dialog path"), plan) << second.Describe();
  ASSERT_EQ(second.Int("deleted"), 1) << second.Describe();
  std::string alert;
  for (const std::string& m : second.All("modal")) {
    if (m.compare(0, 5, "S 697") == 0 || m.compare(0, 5, "C 697") == 0 || m.compare(0, 5, "N 697") == 0) alert = m;
  }
  ASSERT_FALSE(alert.empty()) << "the gone plan is reported\n" << second.Describe();
  EXPECT_NE(alert.find(plan), std::string::npos) << "the alert names the plan's path\n" << second.Describe();
  EXPECT_EQ(alert.find('\\'), std::string::npos) << second.Describe();
}

}  // namespace

}  // namespace path_display_program_test
