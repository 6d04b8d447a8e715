// The library folders through the real program: File > Reload Libraries shows the library folder
// list in the folder browser; folders typed into the browser's address line are added (the same one
// twice stays one entry), one is removed again, and OK loads the library (the test library's parts)
// from the list. A second
// start finds the list kept in the preferences and the library loaded from it; Cancel there changes
// nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "base/folder_lists.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/win32/folder_browser.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_folders_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kReloadItem = 12;

std::string HostFolder(const char* rel) { return std::string(std::getenv("HOME")) + "/" + rel; }

// The title of the test library's object.
const char* ObjectTitle() {
  for (const TestLibPart& p : TestLibraryParts()) {
    if (p.kind == kLibKindObject) return p.title;
  }
  return "";
}

// The library folder list as findings: its count and each entry's full path.
void NoteLibFolders(const std::string& key) {
  tb::Handle list = ActiveLibList();
  const int32_t n = CountDirList(list);
  Finding(key + " folders", n);
  for (int32_t i = 0; i < n; ++i) {
    int32_t dirID = 0;
    int16_t volume = 0;
    char path[emu::kMaxPathText] = "";
    if (GetDirListItem(list, i, nullptr, &dirID, &volume, nullptr, nullptr) && emu::GetDirectory(volume, dirID, path)) {
      Finding(key + " folder", path);
    }
  }
  Finding(key + " object", FindLibPartByName(ObjectTitle(), kLibKindObject, false) > 0 ? 1 : 0);
}

// Two folders in the run's home, the first holding the test library's parts.
void MakeFolders() {
  for (const char* rel : {"Parts", "Parts/MyParts", "Parts/Other"}) mkdir(HostFolder(rel).c_str(), 0700);
  int16_t volume = 0;
  int32_t dirID = 0;
  if (tb::HostPathToDirID(HostFolder("Parts/MyParts"), &volume, &dirID) != tb::noErr) return Finding("no part folder", "");
  if (WriteTestLibrary(volume, dirID) != 0) Finding("no test library", "");
}

void ChooseFolders() {
  MakeFolders();
  const std::string mine = emu::HostPathToWin(HostFolder("Parts/MyParts"));
  const std::string other = emu::HostPathToWin(HostFolder("Parts/Other"));
  Finding("my folder", mine);
  tb::AnswerModal(kLibListPanel, {tb::TypeIntoItem(w32::kBrowseAddress, mine), tb::ClickItem(kLibAddButton),
                                  tb::ClickItem(kLibAddButton), tb::TypeIntoItem(w32::kBrowseAddress, other),
                                  tb::ClickItem(kLibAddButton), tb::ClickListRow(kLibFolderList, "Other"),
                                  tb::ClickItem(kLibRemoveButton), tb::ClickItem(1)});
  NoteLibFolders("before");
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  e2e::AfterModal(kLibListPanel, 0, [] {
    NoteLibFolders("chosen");
    e2e::QuitByMenu();
  });
}

void StartAgainAndCancel() {
  NoteLibFolders("restarted");
  // Cancel: the list stays.
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(2)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  e2e::AfterModal(kLibListPanel, 0, [] {
    NoteLibFolders("cancelled");
    e2e::QuitByMenu();
  });
}

bool Shown(const e2e::RunResult& r, const std::string& prefix) {
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace

class LibFoldersProgram : public e2e::ProgramTest {};

TEST_F(LibFoldersProgram, TheChosenLibraryFoldersAreLoadedAndKeptForTheNextStart) {
  const e2e::RunResult first = Run(ChooseFolders);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("before object"), 0) << first.Describe();
  EXPECT_TRUE(Shown(first, "D 170")) << first.Describe();
  // MyParts added twice and Other removed: one folder, its parts loaded.
  ASSERT_EQ(first.Int("chosen folders"), 1) << first.Describe();
  EXPECT_EQ(first.Get("chosen folder"), first.Get("my folder")) << first.Describe();
  EXPECT_EQ(first.Int("chosen object"), 1) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(StartAgainAndCancel, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Int("restarted folders"), 1) << second.Describe();
  EXPECT_EQ(second.Get("restarted folder"), first.Get("my folder")) << second.Describe();
  EXPECT_EQ(second.Int("restarted object"), 1) << second.Describe();
  EXPECT_TRUE(Shown(second, "D 170 item 2")) << second.Describe();
  EXPECT_EQ(second.Int("cancelled folders"), 1) << second.Describe();
  EXPECT_EQ(second.Int("cancelled object"), 1) << second.Describe();
}

}  // namespace lib_folders_program_test
