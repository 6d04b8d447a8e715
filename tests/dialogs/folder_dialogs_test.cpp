// The folder dialogs on the headless screen, answered as a user answers them: the library folder
// list (what Cancel answers in each mode, adding the same folder twice, removing the last entry, roots
// and long names refused, Reset), a folder chosen or named in the browser (names of 30 and 31
// characters, a new folder made, a full folder emptied after the question, a file in the way), the
// library folder of a library (use an existing folder or not, a new one made, the list instead) and
// any folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/folder_browser.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace folder_dialogs_test {

namespace {

class FolderDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("folderdlg");
    ASSERT_EQ(InitFileRefs(), 0);
    StartAlertRig();
    ClearShownAlerts();
    DisposeLibFolderList();
    root_ = home_->Root() + "/tree";
    ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
  }
  void TearDown() override {
    EXPECT_EQ(w32::CountLiveItemIDLists(), 0);
    DisposeLibFolderList();
    StopAlertRig();
    DisposeFileRefs();
    home_.reset();
  }
  // Makes the folder (a path below the root, level by level).
  std::string MakeFolder(const std::string& rel) {
    for (size_t at = rel.find('/'); at != std::string::npos; at = rel.find('/', at + 1)) {
      mkdir((root_ + "/" + rel.substr(0, at)).c_str(), 0700);
    }
    mkdir((root_ + "/" + rel).c_str(), 0700);
    return Win(rel);
  }
  std::string Win(const std::string& rel) const { return emu::HostPathToWin(root_ + "/" + rel); }
  bool Exists(const std::string& rel) const {
    struct stat st {};
    return stat((root_ + "/" + rel).c_str(), &st) == 0;
  }
  // The library folder list's entries as full paths.
  static std::vector<std::string> LibPaths() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < CountDirList(ActiveLibList()); ++i) {
      int32_t dirID = 0;
      int16_t volume = 0;
      char path[emu::kMaxPathText] = "";
      GetDirListItem(ActiveLibList(), i, nullptr, &dirID, &volume, nullptr, nullptr);
      out.push_back(emu::GetDirectory(volume, dirID, path) ? path : "?");
    }
    return out;
  }
  void UseLibrary(const std::vector<std::string>& rels) {
    tb::Handle list = NewDirList();
    for (const std::string& rel : rels) {
      int16_t volume = 0;
      int32_t dirID = 0;
      ASSERT_TRUE(emu::InsertDirectory(MakeFolder(rel).c_str(), &volume, nullptr, &dirID));
      AddDirListItem(list, kDirValid, dirID, volume, rel.substr(rel.find_last_of('/') + 1).c_str());
    }
    SetLibFolderList(&list);
  }
  static std::string Shown() {
    std::string out;
    for (const tb::ModalRecord& m : ShownAlerts()) out += (out.empty() ? "" : " ") + std::to_string(m.id);
    return out;
  }
  static tb::ModalStep Address(const std::string& path) { return tb::TypeIntoItem(w32::kBrowseAddress, path); }

  std::unique_ptr<FreshHome> home_;
  std::string root_;
};

TEST_F(FolderDialogs, CancelInTheLibraryFolderListAnswersByMode) {
  UseLibrary({"Lib"});
  const int16_t expected[] = {0, 1, 0, 0, 1, 0};
  for (int16_t mode = 1; mode <= 5; ++mode) {
    tb::AnswerModal(kLibListPanel, {tb::ClickItem(2)});
    ClearShownAlerts();
    EXPECT_EQ(ChooseLibFolders(mode, ActiveLibList(), "Plan"), expected[mode]) << mode;
    EXPECT_EQ(Shown(), "170") << mode;
    EXPECT_EQ(LibPaths(), std::vector<std::string>{Win("Lib")}) << mode;
  }
}

TEST_F(FolderDialogs, AFolderAddedTwiceStaysOneEntryAndARemovedOneGoes) {
  const std::string a = MakeFolder("A"), b = MakeFolder("B");
  tb::AnswerModal(kLibListPanel, {Address(a), tb::ClickItem(kLibAddButton), tb::ClickItem(kLibAddButton),
                                  Address(b), tb::ClickItem(kLibAddButton),
                                  tb::ClickListRow(kLibFolderList, "B"), tb::ClickItem(kLibRemoveButton),
                                  tb::ClickItem(1)});
  EXPECT_EQ(ChooseLibFolders(4, nullptr, nullptr), 2);
  EXPECT_EQ(LibPaths(), std::vector<std::string>{a});
}

TEST_F(FolderDialogs, RemovingTheLastEntryLeavesAnEmptyList) {
  UseLibrary({"Lib"});
  tb::AnswerModal(kLibListPanel, {tb::ClickListRow(kLibFolderList, "Lib"), tb::ClickItem(kLibRemoveButton),
                                  tb::ClickItem(kLibRemoveButton), tb::ClickItem(1)});
  EXPECT_EQ(ChooseLibFolders(3, ActiveLibList(), nullptr), 2);
  EXPECT_EQ(CountDirList(ActiveLibList()), 0);
}

TEST_F(FolderDialogs, RootsAndLongNamesAreNotAdded) {
  const std::string longName(32, 'n');
  const std::string full = MakeFolder(longName);
  tb::AnswerModal(kLibListPanel, {Address("\\"), tb::ClickItem(kLibAddButton), tb::ClickItem(1)});
  EXPECT_EQ(ChooseLibFolders(4, nullptr, nullptr), 2);
  EXPECT_EQ(LibPaths(), std::vector<std::string>{});
  // The note of a long name comes up inside the list dialog; the list's answers end there.
  ClearShownAlerts();
  tb::AnswerModal(kLibListPanel, {Address(full), tb::ClickItem(kLibAddButton)});
  tb::AnswerModal(167, {tb::ClickItem(1)});
  EXPECT_EQ(ChooseLibFolders(4, nullptr, nullptr), 1);
  EXPECT_EQ(Shown(), "170 167");
}

TEST_F(FolderDialogs, ResetRefillsTheListFromTheLibraryInUseWhereTheModeAllowsIt) {
  UseLibrary({"Lib"});
  const std::string plan = MakeFolder("PlanLib");
  tb::Handle planList = NewDirList();
  AddDirListItem(planList, 0, 0, 0, plan.c_str());
  // Mode 3: the plan's folder is replaced by the library in use.
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(kLibResetButton), tb::ClickItem(1)});
  EXPECT_EQ(ChooseLibFolders(3, planList, "Plan"), 2);
  EXPECT_EQ(LibPaths(), std::vector<std::string>{Win("Lib")});
  // Mode 2: Reset is dimmed, the plan's folder stays.
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(kLibResetButton), tb::ClickItem(1)});
  EXPECT_EQ(ChooseLibFolders(2, planList, "Plan"), 2);
  EXPECT_EQ(LibPaths(), std::vector<std::string>{plan});
  tb::DisposeHandle(planList);
}

TEST_F(FolderDialogs, ABrowsedFolderNameHasAtMost30Characters) {
  MakeFolder("Out");
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {{std::string(30, 'a'), true}, {std::string(31, 'b'), false}};
  for (const Case& c : cases) {
    char path[emu::kMaxPathText] = "";
    char name[32] = "";
    std::strcpy(path, Win("Out").c_str());
    tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(kFolderNameField, c.name), tb::ClickItem(1)});
    EXPECT_EQ(BrowseFolderDlg(32209, nullptr, path, name), c.accepted) << c.name.size();
    // The folder was made either way: the length is checked after the dialog.
    EXPECT_TRUE(Exists("Out/" + c.name)) << c.name.size();
    if (c.accepted) {
      EXPECT_EQ(std::string(path), Win("Out/" + c.name));
      EXPECT_EQ(std::string(name), c.name);
    }
  }
}

TEST_F(FolderDialogs, AFullFolderIsEmptiedOnlyAfterTheQuestionAndAFileIsNoFolder) {
  MakeFolder("Out");
  MakeFolder("Out/Full");
  std::ofstream(root_ + "/Out/Full/old.txt") << "old";
  std::ofstream(root_ + "/Out/file") << "file";
  char path[emu::kMaxPathText] = "";
  char name[32] = "Full";
  std::strcpy(path, Win("Out").c_str());
  // No keeps the dialog (then Cancel): the folder keeps what it holds.
  tb::AnswerModal(kFolderNamePanel, {tb::ClickItem(1)});
  tb::AnswerModal(197, {tb::ClickItem(7)});
  EXPECT_FALSE(BrowseFolderDlg(0, nullptr, path, name));
  EXPECT_EQ(Shown(), "187 197");
  EXPECT_TRUE(Exists("Out/Full/old.txt"));
  // A file of the name: note 160, the dialog stays (then Cancel).
  ClearShownAlerts();
  std::strcpy(name, "file");
  tb::AnswerModal(kFolderNamePanel, {tb::ClickItem(1)});
  tb::AnswerModal(160, {tb::ClickItem(6)});
  EXPECT_FALSE(BrowseFolderDlg(0, nullptr, path, name));
  EXPECT_EQ(Shown(), "187 160");
  // Yes empties it and takes it.
  std::strcpy(name, "Full");
  tb::AnswerModal(kFolderNamePanel, {tb::ClickItem(1)});
  tb::AnswerModal(197, {tb::ClickItem(6)});
  EXPECT_TRUE(BrowseFolderDlg(0, nullptr, path, name));
  EXPECT_TRUE(Exists("Out/Full"));
  EXPECT_FALSE(Exists("Out/Full/old.txt"));
  EXPECT_EQ(std::string(path), Win("Out/Full"));
}

TEST_F(FolderDialogs, TheLibraryFolderOfALibrary) {
  UseLibrary({"Libs/Current"});
  MakeFolder("Libs/Old.LIB");
  struct Case {
    const char* name;
    std::vector<tb::ModalStep> panel;
    int16_t question;  // the answer to 161 (0: not asked)
    int16_t action;
    const char* folder;  // the library folder afterwards ("": unchanged)
  };
  const Case cases[] = {
      {"cancelled", {tb::ClickItem(2)}, 0, 0, ""},
      {"use the existing folder", {tb::TypeIntoItem(kFolderNameField, "Old"), tb::ClickItem(1)}, 6, 2, "Libs/Old.LIB"},
      {"do not use it", {tb::TypeIntoItem(kFolderNameField, "Old"), tb::ClickItem(1)}, 7, 3, "Libs/Old.LIB"},
      {"a new folder", {tb::TypeIntoItem(kFolderNameField, "New"), tb::ClickItem(1)}, 0, 4, "Libs/New.LIB"},
  };
  for (const Case& c : cases) {
    UseLibrary({"Libs/Current"});
    tb::AnswerModal(kLibFolderPanel, c.panel);
    if (c.question != 0) tb::AnswerModal(161, {tb::ClickItem(c.question)});
    char name[32] = "Plan.pln";
    EXPECT_EQ(ChooseLibFolder(0, name, nullptr), c.action) << c.name;
    const std::string folder = c.folder;
    EXPECT_EQ(LibPaths(), std::vector<std::string>{folder.empty() ? Win("Libs/Current") : Win(folder)}) << c.name;
    if (!folder.empty()) { EXPECT_EQ(std::string(name), folder.substr(folder.find('/') + 1)) << c.name; }
  }
  // The action button of an archive plan's choice opens the folder list (mode 3 from the Open command).
  tb::AnswerModal(kLibFolderPanel, {tb::ClickItem(kFolderActionButton)});
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(2)});
  ClearShownAlerts();
  char name[32] = "Plan";
  EXPECT_EQ(ChooseLibFolder(2, name, nullptr), 0);
  EXPECT_EQ(Shown(), "171 170");
}

TEST_F(FolderDialogs, AnyFolderIsRegisteredOrTheChoiceCancelled) {
  const std::string any = MakeFolder("Any");
  int16_t volume = 0;
  int32_t dirID = 0;
  uint8_t cancelled = 0;
  tb::AnswerModal(kAnyFolderPanel, {Address(any), tb::ClickItem(1)});
  ChooseFolderDlg("Choose", &volume, &dirID, &cancelled);
  EXPECT_EQ(cancelled, 0);
  char path[emu::kMaxPathText] = "";
  ASSERT_TRUE(emu::GetDirectory(volume, dirID, path));
  EXPECT_EQ(std::string(path), any);
  tb::AnswerModal(kAnyFolderPanel, {tb::ClickItem(2)});
  ChooseFolderDlg("Choose", &volume, &dirID, &cancelled);
  EXPECT_EQ(cancelled, 1);
  // A missing out argument: cancelled without a dialog.
  cancelled = 0;
  ClearShownAlerts();
  ChooseFolderDlg("Choose", nullptr, &dirID, &cancelled);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(Shown(), "");
}

}  // namespace

}  // namespace folder_dialogs_test
