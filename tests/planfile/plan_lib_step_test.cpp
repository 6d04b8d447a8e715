// The library step of a plan open: the archive choice and the reconciling of the plan's library
// folders with the loaded library.
#include "planfile/plan_lib_step.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cursors.h"
#include "base/standin_calls.h"
#include "database/record_layouts.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/emulation/paths.h"
#include "library/lib_part_list.h"
#include "library/lib_folder_fixture.h"
#include "database/plan_read_state.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "database/shell_services.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "shell/main_loop.h"

namespace plan_lib_step_test {

namespace {

class LibStep : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    ResetPlanReadState();
    StartAlertRig();
    PartFile("A", "Chair.gsm", "GSYM", 1000);
    PartFile("B", "Table.gsm", "GSYM", 1000);
    PartFile("Plan/Lib", "Stool.gsm", "GSYM", 1000);
  }
  void TearDown() override {
    StopAlertRig();
    ResetPlanReadState();
    LibFolderFixtureOn<>::TearDown();
  }
  bool Reconcile(tb::Handle list, const uint8_t* block, bool viaDocEvent) {
    ClearShownAlerts();
    return ReconcileLibFolders(nullptr, list, block, viaDocEvent, false, vol_, Folder("Plan"));
  }
  static bool Has(const char* title) { return FindLibPartByName(title, 0, false) > 0; }
  // The folder dialogs that came up (170 the folder list, 171 a library folder), joined by blanks.
  static std::string AskedPanels() {
    std::string out;
    for (const tb::ModalRecord& m : ShownAlerts()) out += (out.empty() ? "" : " ") + std::to_string(m.id);
    return out;
  }
  // The Windows path of a folder below the root.
  std::string WinPath(const std::string& rel) const { return emu::HostPathToWin(root_ + "/" + rel); }
};

TEST_F(LibStep, ThePlansOwnFoldersAreLoadedWhenTheyAllExist) {
  tb::Handle plan = ListOf({"A", "B"});
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_TRUE(Has("Chair") && Has("Table"));
  EXPECT_EQ(AskedPanels(), "");
  // The same library again: nothing is loaded (a file added since stays unseen) ...
  PartFile("A", "Desk.gsm", "GSYM", 1000);
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_FALSE(Has("Desk"));
  // ... unless the plan comes by a document event or in a recovery open.
  EXPECT_TRUE(Reconcile(plan, nullptr, true));
  EXPECT_TRUE(Has("Desk"));
  PartFile("B", "Bed.gsm", "GSYM", 1000);
  SetPlanRecoveryOpen(true);
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_TRUE(Has("Bed"));
  tb::DisposeHandle(plan);
}

TEST_F(LibStep, AnotherLibraryBlockLoadsTheFoldersAgainAndAnUnusableOneAsks) {
  tb::Handle plan = ListOf({"A"});
  ASSERT_TRUE(Reconcile(plan, nullptr, false));
  PartFile("A", "Desk.gsm", "GSYM", 1000);
  // A block in use that names a folder on disk: another library, so the folders load again.
  uint8_t block[kLibInfoBlockSize] = {};
  block[kLibInfoInUse] = 1;
  std::strcpy(reinterpret_cast<char*>(block + kLibInfoText), root_.c_str());
  EXPECT_TRUE(Reconcile(plan, block, false));
  EXPECT_TRUE(Has("Desk"));
  EXPECT_EQ(std::memcmp(LoadedLibInfo(), block, sizeof block), 0);
  // A block that names a library not on disk (or an unterminated text) is unusable: the user chooses.
  std::strcpy(reinterpret_cast<char*>(block + kLibInfoText), (root_ + "/gone").c_str());
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  EXPECT_TRUE(Reconcile(plan, block, false));
  EXPECT_EQ(AskedPanels(), "170");
  std::memset(block + kLibInfoText, 'x', kLibInfoBlockSize - kLibInfoText);
  EXPECT_FALSE(CheckLibInfoBlock(block));
  tb::DisposeHandle(plan);
}

TEST_F(LibStep, AOneFolderPlanFindsItsFolderBesideThePlanFile) {
  // The plan's one folder is gone, but a folder of its name lies in the plan file's folder.
  tb::Handle plan = ListOf({"Old/Lib"});
  ASSERT_TRUE(emu::RemoveHostTree(root_ + "/Old"));
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_EQ(AskedPanels(), "");
  EXPECT_TRUE(Has("Stool"));
  ASSERT_EQ(CountDirList(ActiveLibList()), 1);
  int32_t dir = 0;
  GetDirListItem(ActiveLibList(), 0, nullptr, &dir, nullptr, nullptr, nullptr);
  EXPECT_EQ(dir, Folder("Plan/Lib"));
  tb::DisposeHandle(plan);
}

TEST_F(LibStep, WithoutUsableFoldersTheUserChooses) {
  // The list starts with the plan's folders, the one that went listed dimmed; a confirmed list is
  // loaded. The answer replaces the plan's folder A by the folder B in use and keeps the gone one.
  const std::vector<tb::ModalStep> useB = {tb::ClickListRow(kLibFolderList, "A"), tb::ClickItem(kLibRemoveButton),
                                           tb::TypeIntoItem(1148, WinPath("B")), tb::ClickItem(kLibAddButton),
                                           tb::ClickItem(1)};
  struct Case {
    const char* name;
    bool viaDocEvent;
    bool confirm;
    bool result;
  };
  const Case cases[] = {
      {"cancelled", false, false, false},
      {"a new list chosen", false, true, true},
      {"by a document event, cancelled", true, false, false},
      {"by a document event", true, true, true},
  };
  for (const Case& c : cases) {
    ResetLoadedLib();
    tb::Handle current = ListOf({"B"});
    SetLibFolderList(&current);
    // Two folders, one of them gone.
    tb::Handle plan = ListOf({"A", "Gone"});
    ASSERT_TRUE(emu::RemoveHostTree(root_ + "/Gone"));
    if (c.confirm) tb::AnswerModal(kLibListPanel, useB);
    EXPECT_EQ(Reconcile(plan, nullptr, c.viaDocEvent), c.result) << c.name;
    EXPECT_EQ(AskedPanels(), "170") << c.name;
    EXPECT_EQ(Has("Table"), c.confirm) << c.name;
    EXPECT_FALSE(Has("Chair")) << c.name;
    if (c.confirm) {
      ASSERT_EQ(CountDirList(ActiveLibList()), 2) << c.name;
      int32_t dir = 0;
      GetDirListItem(ActiveLibList(), 0, nullptr, &dir, nullptr, nullptr, nullptr);
      EXPECT_EQ(dir, Folder("B")) << c.name;
      // The folder that went stays by its name, without a folder id.
      char name[kDirListNameBytes] = {};
      int16_t flags = -1;
      GetDirListItem(ActiveLibList(), 1, &flags, &dir, nullptr, name, nullptr);
      EXPECT_EQ(dir, 0) << c.name;
      EXPECT_EQ(flags, 0) << c.name;
      EXPECT_STREQ(name, "Gone") << c.name;
    }
    tb::DisposeHandle(plan);
  }
  // A plan saved without library folders opens with the library loaded, asking nothing.
  ResetLoadedLib();
  EXPECT_TRUE(Reconcile(nullptr, nullptr, false));
  EXPECT_EQ(AskedPanels(), "");
  tb::Handle none = NewDirList();
  EXPECT_TRUE(Reconcile(none, nullptr, true));
  EXPECT_EQ(AskedPanels(), "");
  tb::DisposeHandle(none);
}

TEST_F(LibStep, TheArchiveChoiceDecidesExtractionAndLoading) {
  // The library folder's name is typed into the panel ("Lib" with the extension ".LIB").
  Folder("Lib.LIB");
  PartFile("Lib.LIB", "Chair.gsm", "GSYM", 1000);
  const auto typed = [](int16_t) { return std::vector<tb::ModalStep>{tb::TypeIntoItem(kFolderNameField, "Lib"), tb::ClickItem(1)}; };
  struct Case {
    const char* name;
    std::vector<tb::ModalStep> folder;  // the answers of the library folder panel
    int16_t question;                   // the answer of the question whether to use the folder (0: none)
    bool list;                          // the folder list is confirmed
    bool result, extract, loads;
    const char* panels;
  };
  const Case cases[] = {
      {"cancelled", {}, 0, false, false, false, false, "171"},
      {"the folder list instead", {tb::ClickItem(kFolderActionButton)}, 0, true, true, false, true, "171 170"},
      {"the existing folder is used", typed(0), 6, false, true, false, true, "171 161"},
      {"the existing folder is not used", typed(0), 7, false, true, true, true, "171 161"},
  };
  for (const Case& c : cases) {
    ResetLoadedLib();
    uint8_t block[kLibInfoBlockSize] = {};
    block[kLibInfoInUse] = 1;
    SetLoadedLibInfo(block);
    tb::Handle current = ListOf({"A"});
    SetLibFolderList(&current);
    tb::Handle planList = ListOf({"Lib.LIB"});
    if (!c.folder.empty()) tb::AnswerModal(kLibFolderPanel, c.folder);
    if (c.question != 0) tb::AnswerModal(161, {tb::ClickItem(c.question)});
    if (c.list) tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
    ClearShownAlerts();
    bool extract = !c.extract;
    EXPECT_EQ(ChooseArchiveLibs(nullptr, planList, false, &extract), c.result) << c.name;
    EXPECT_EQ(extract, c.extract) << c.name;
    EXPECT_EQ(Has("Chair"), c.loads) << c.name;
    EXPECT_EQ(LoadedLibInfo()[kLibInfoInUse], 0) << c.name;
    EXPECT_EQ(AskedPanels(), c.panels) << c.name;
    tb::DisposeHandle(planList);
  }
  // A new name: the folder is made beside the library's first folder and becomes the library.
  ResetLoadedLib();
  tb::Handle current = ListOf({"A"});
  SetLibFolderList(&current);
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(kFolderNameField, "Fresh"), tb::ClickItem(1)});
  bool extract = false;
  EXPECT_TRUE(ChooseArchiveLibs(nullptr, nullptr, true, &extract));
  EXPECT_TRUE(extract);
  struct stat st {};
  EXPECT_EQ(stat((root_ + "/Fresh.LIB").c_str(), &st), 0);
  ASSERT_EQ(CountDirList(ActiveLibList()), 1);
  char name[kDirListNameBytes] = "";
  GetDirListItem(ActiveLibList(), 0, nullptr, nullptr, nullptr, name, nullptr);
  EXPECT_STREQ(name, "Fresh.LIB");
}

// The binding of a plan just read: the user break, the abort flag and the once-only rule.
class PlanPartBinding : public LibFolderFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<UndoFixture>::SetUp();
    tb::SetVirtualTicks(true, 1000);
    ClearUserBreak();
    SetErrorFlag(false);
    // The file's list: 1 Chair, 2 Table; the loaded library: 1 Table, 2 Chair.
    Library({"Chair", "Table"});
    tb::Handle names = nullptr, index = nullptr;
    ASSERT_TRUE(BuildLibPartList(&names, &index));
    SetPlanLibPartList(names, index);
    SetPlanPartsBound(false);
    Library({"Table", "Chair"});
    chair_ = AddElem(kSymbType);
    R<Symb>(kSymbType, chair_)->libInd = 1;
  }
  void TearDown() override {
    ResetSettingSects();
    ClearUserBreak();
    SetErrorFlag(false);
    tb::ResetEventQueue();
    tb::SetVirtualTicks(false);
    LibFolderFixtureOn<UndoFixture>::TearDown();
  }
  static void Library(std::initializer_list<const char*> titles) {
    ResetLoadedLib();
    for (const char* t : titles) EnterLibPartFile(t, t, 1, 2, kLibKindObject, 1);
  }
  int32_t Chair() { return R<Symb>(kSymbType, chair_)->libInd; }
  int32_t chair_ = 0;
};

TEST_F(PlanPartBinding, ABreakIsNotedAndASetAbortFlagStopsTheBinding) {
  uint8_t abort = 1;
  BindPlanLibParts(0, &abort);
  EXPECT_EQ(Chair(), 1);
  EXPECT_FALSE(PlanPartsBound());
  // A break asked for while binding: noted in the flag and ErrorFlag; the elements are bound.
  SetBreakInterval(1);
  StartBreakTimer();
  tb::PostEventRecord(tb::EventRecord{tb::keyDown, '.', tb::TickCount(), {0, 0}, tb::cmdKey});
  tb::AdvanceTicks(5);
  abort = 0;
  BindPlanLibParts(0, &abort);
  EXPECT_EQ(abort, 1);
  EXPECT_TRUE(ErrorFlag());
  // (The entry has no readable file: binding tries to load it and finds it missing.)
  EXPECT_EQ(Chair(), FindLibPartByName("Chair", kLibKindObject, true));
  EXPECT_TRUE(PlanPartsBound());
  // Bound once, the elements are not moved through the list again.
  const int32_t bound = Chair();
  abort = 0;
  BindPlanLibParts(0, &abort);
  BindPlanLibParts(1, nullptr);
  EXPECT_EQ(Chair(), bound);
}

}  // namespace

}  // namespace plan_lib_step_test
