// Editing a library part that placed elements use: the user edits the part itself, or a copy under a
// new file name that only the selected elements take. The copy is a part of its own (its own title,
// its own entry in the library); the original file and its other users stay as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_edit.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/core_database_fixture.h"
#include "support/test_library.h"

namespace lib_part_copy_test {

namespace {

constexpr int16_t kEditOrCopyAlert = 1102;
constexpr int16_t kCopyNameDlg = 1103;
constexpr int16_t kCopyFailedAlert = 1105;
constexpr int16_t kNameItem = 5;
constexpr int16_t kObjectItemKind = 10;

std::string PName(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.c_str()); }

class PartCopy : public LibFolderFixtureOn<CoreDatabaseFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<CoreDatabaseFixture>::SetUp();
    InitLibDefaultRecs();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    ASSERT_EQ(InitLibPartDefaults(), 0);
    ClearSelList();
    dir_ = Folder("lib");
    ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
    tb::Handle list = ListOf({"lib"});
    ASSERT_EQ(LoadLibraries(list), 4);
    DisposeHdl(list);
    table_ = FindLibPartByName("Test Table", 3, false);
    ASSERT_GT(table_, 0);
    original_ = Host("Test Table.mpo");
    // Three tables, the first two selected.
    for (int32_t& t : tables_) t = Place(table_);
    AppendSelEntry(kObjectItemKind, tables_[0], 1);
    AppendSelEntry(kObjectItemKind, tables_[1], 1);
  }
  void TearDown() override {
    ClearSelList();
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<CoreDatabaseFixture>::TearDown();
  }

  std::string Host(const std::string& name) const {
    std::ifstream in(root_ + "/lib/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::ifstream(root_ + "/lib/" + name).good(); }

  static int32_t Place(int32_t part) {
    const int32_t ind = AddRecord(kSymbType, 1);
    Symb rec;
    std::memcpy(&rec, GetElemRec(kSymbType, ind), sizeof rec);
    rec.libInd = part;
    std::memcpy(GetElemRec(kSymbType, ind), &rec, sizeof rec);
    return ind;
  }
  static int32_t PartOf(int32_t ind) {
    Symb rec;
    std::memcpy(&rec, GetElemRec(kSymbType, ind), sizeof rec);
    return rec.libInd;
  }
  std::string Title(const std::string& file) const {
    const std::string pn = PName(file);
    char title[32] = {};
    return ReadLibPartTitle(vol_, dir_, P(pn), title) == 0 ? title : "?";
  }

  int32_t dir_ = 0, table_ = 0;
  int32_t tables_[3] = {};
  std::string original_;
};

TEST_F(PartCopy, ACopyIsAPartOfItsOwnThatOnlyTheSelectedUsersTake) {
  tb::AnswerModal(kEditOrCopyAlert, {tb::ClickItem(2)});
  tb::AnswerModal(kCopyNameDlg, {tb::TypeIntoItem(kNameItem, "Hall Table.mpo"), tb::ClickItem(1)});
  int32_t chosen = table_;
  ASSERT_TRUE(CopyLibPartForEdit(&chosen));
  ASSERT_NE(chosen, table_);
  // The copy: its file, its own title in its header, its own entry in the library.
  ASSERT_TRUE(Exists("Hall Table.mpo"));
  EXPECT_EQ(Title("Hall Table.mpo"), "Hall Table");
  LoadedLibPartInfo copy{}, original{};
  ASSERT_TRUE(GetLoadedLibPart(chosen, &copy));
  EXPECT_STREQ(copy.title, "Hall Table");
  EXPECT_STREQ(copy.fileName, "Hall Table.mpo");
  EXPECT_EQ(copy.kind, 3);
  // The original: its file byte for byte, its entry still its own.
  EXPECT_EQ(Host("Test Table.mpo"), original_);
  ASSERT_TRUE(GetLoadedLibPart(table_, &original));
  EXPECT_STREQ(original.title, "Test Table");
  EXPECT_STREQ(original.fileName, "Test Table.mpo");
  EXPECT_EQ(FindLibPartByName("Test Table", 3, false), table_);
  // Only the selected tables follow the copy.
  EXPECT_EQ(PartOf(tables_[0]), chosen);
  EXPECT_EQ(PartOf(tables_[1]), chosen);
  EXPECT_EQ(PartOf(tables_[2]), table_);
}

// Edit takes the part itself and Cancel stops: neither asks a name or makes a file; a part nobody
// uses is edited as it is without a question.
TEST_F(PartCopy, EditingThePartItselfOrCancellingMakesNoCopy) {
  const struct {
    int16_t button;
    bool result;
  } cases[] = {{1, true}, {3, false}};
  for (const auto& c : cases) {
    ClearShownAlerts();
    tb::AnswerModal(kEditOrCopyAlert, {tb::ClickItem(c.button)});
    int32_t chosen = table_;
    EXPECT_EQ(CopyLibPartForEdit(&chosen), c.result) << c.button;
    EXPECT_EQ(chosen, table_);
    ASSERT_EQ(ShownAlerts().size(), 1u) << c.button;
    EXPECT_EQ(ShownAlerts()[0].id, kEditOrCopyAlert);
    for (const int32_t t : tables_) EXPECT_EQ(PartOf(t), table_);
  }
  ClearShownAlerts();
  int32_t lamp = FindLibPartByName("Test Lamp", 4, false);
  const int32_t before = lamp;
  EXPECT_TRUE(CopyLibPartForEdit(&lamp));
  EXPECT_EQ(lamp, before);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_EQ(CountLoadedLibParts(), 4);
}

// A copy whose title cannot be written (the original's header was damaged on disk since it was
// loaded) is deleted, alert 1105 names it, and no element changes its part.
TEST_F(PartCopy, ACopyThatCannotBeTitledIsDeletedAndNothingSwitches) {
  std::string damaged = original_;
  damaged[48] ^= 0x20;  // the header's tag
  std::ofstream(root_ + "/lib/Test Table.mpo", std::ios::binary | std::ios::trunc) << damaged;
  tb::AnswerModal(kEditOrCopyAlert, {tb::ClickItem(2)});
  tb::AnswerModal(kCopyNameDlg, {tb::TypeIntoItem(kNameItem, "Hall Table.mpo"), tb::ClickItem(1)});
  tb::AnswerModal(kCopyFailedAlert, {tb::ClickItem(1)});
  ClearShownAlerts();
  int32_t chosen = table_;
  EXPECT_FALSE(CopyLibPartForEdit(&chosen));
  EXPECT_EQ(chosen, table_);
  EXPECT_FALSE(Exists("Hall Table.mpo"));
  EXPECT_EQ(CountLoadedLibParts(), 4);
  for (const int32_t t : tables_) EXPECT_EQ(PartOf(t), table_);
  std::string failed;
  for (const tb::ModalRecord& m : ShownAlerts()) {
    if (m.id == kCopyFailedAlert) failed = m.params[0];
  }
  EXPECT_EQ(failed, "Hall Table.mpo");
}

// Without a partner program to hand the part to, the edit ends in the note that names the kind; a
// copy made before stays made and is the part the dialog takes.
TEST_F(PartCopy, AnEditThatNoPartnerTakesSaysSoAndKeepsTheCopy) {
  int32_t lamp = FindLibPartByName("Test Lamp", 4, false);
  const int32_t unused = lamp;
  ClearShownAlerts();
  EXPECT_FALSE(EditLibPartWithPartner(false, 4, vol_, dir_, &lamp));
  EXPECT_EQ(lamp, unused);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].params[0], "The Lamp could not be handed to its editing program.");

  tb::AnswerModal(kEditOrCopyAlert, {tb::ClickItem(2)});
  tb::AnswerModal(kCopyNameDlg, {tb::TypeIntoItem(kNameItem, "Hall Table.mpo"), tb::ClickItem(1)});
  int32_t chosen = table_;
  EXPECT_TRUE(EditLibPartWithPartner(false, 3, vol_, dir_, &chosen));
  EXPECT_NE(chosen, table_);
  EXPECT_EQ(PartOf(tables_[0]), chosen);
  EXPECT_TRUE(Exists("Hall Table.mpo"));
}

// A name whose title a loaded part already has would make the library take the copy for that part:
// it is refused like a taken file name.
TEST_F(PartCopy, ANameWithALoadedPartsTitleIsTaken) {
  EXPECT_FALSE(IsPartCopyNameFree(vol_, dir_, "Test Table.mpo", "Test Lamp.mpo2"));
  EXPECT_FALSE(IsPartCopyNameFree(vol_, dir_, "Test Table.mpo", "test door.x"));
  EXPECT_TRUE(IsPartCopyNameFree(vol_, dir_, "Test Table.mpo", "Test Doors.mpo"));
  char title[32] = {};
  const struct {
    const char* name;
    const char* title;
  } cases[] = {{"Hall Table.mpo", "Hall Table"}, {"a.b.c", "a.b"}, {".mpo", ".mpo"}, {"Plain", "Plain"}};
  for (const auto& c : cases) {
    PartCopyTitle(c.name, title);
    EXPECT_STREQ(title, c.title) << c.name;
  }
}

}  // namespace

}  // namespace lib_part_copy_test
