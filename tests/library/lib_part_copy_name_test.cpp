// The name of the copy of a library part that placed elements use (dialog 1103): a name is taken only
// when it can name a new file of the folder that no part has, cut to 31 characters before it is
// checked; a name that cannot be used brings stop alert 827 and the dialog stays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/lib_folder_fixture.h"
#include "library/lib_part_edit.h"
#include "library/loaded_lib.h"
#include "support/alert_rig.h"

namespace lib_part_copy_name_test {

namespace {

constexpr int16_t kCopyNameDlg = 1103;
constexpr int16_t kNameItem = 5;
constexpr int16_t kNameTakenAlert = 827;

class PartCopyName : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
    PartFile("L", "Oak Door.mpd", "DSYM", 1600000000);
    dir_ = Folder("L");
    LoadedLibPartInfo pine{};
    std::strcpy(pine.title, "Pine");
    std::strcpy(pine.fileName, "Pine.mpd");
    pine.kind = pine.searchKind = 1;
    ASSERT_GT(AppendLoadedLibPart(pine), 0);
  }
  void TearDown() override {
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }
  int32_t dir_ = 0;
};

TEST_F(PartCopyName, OnlyANameANewFileOfTheFolderCanHaveIsFree) {
  const struct {
    const char* name;
    bool free;
  } cases[] = {
      {"Oak Door 2.mpd", true},
      {"Oak Door.mpd", false},  // the part's own
      {"OAK DOOR.MPD", false},  // the folder's file in another case
      {"Pine.mpd", false},      // a loaded part's file, in another folder
      {"", false},
      {".", false},
      {"..", false},
      {"../Oak.mpd", false},
      {"a/b", false},
      {"0123456789012345678901234567890", true},    // 31 characters
      {"01234567890123456789012345678901", false},  // 32
  };
  for (const auto& c : cases) EXPECT_EQ(IsPartCopyNameFree(vol_, dir_, "Oak Door.mpd", c.name), c.free) << c.name;
}

TEST_F(PartCopyName, ALongNameIsCutBeforeItIsCheckedAndShownCut) {
  const std::string typed = "A copy of the oak door for the hall.mpd";  // 39 characters
  tb::AnswerModal(kCopyNameDlg, {tb::TypeIntoItem(kNameItem, typed), tb::ClickItem(1)});
  char name[32] = "unchanged";
  ASSERT_TRUE(AskPartCopyName(vol_, dir_, "Oak Door.mpd", name));
  EXPECT_EQ(std::string(name), typed.substr(0, 31));
}

// The refused name's OK leaves the dialog up: only its next answer (none left: Cancel) ends it.
TEST_F(PartCopyName, ATakenNameIsRefusedAndTheDialogStays) {
  for (const char* taken : {"Pine.mpd", "Oak Door.mpd", "a/b"}) {
    tb::AnswerModal(kCopyNameDlg, {tb::TypeIntoItem(kNameItem, taken), tb::ClickItem(1)});
    tb::AnswerModal(kNameTakenAlert, {tb::ClickItem(1)});
    ClearShownAlerts();
    char name[32] = "unchanged";
    EXPECT_FALSE(AskPartCopyName(vol_, dir_, "Oak Door.mpd", name)) << taken;
    EXPECT_STREQ(name, "unchanged");
    std::string shown;
    for (const tb::ModalRecord& m : ShownAlerts()) {
      shown += std::to_string(m.id) + (m.id == kNameTakenAlert ? ":" + m.params[0] : "") + ";";
    }
    EXPECT_EQ(shown, "1103;827:" + std::string(taken) + ";") << taken;
  }
}

TEST_F(PartCopyName, CancelGivesNoName) {
  tb::AnswerModal(kCopyNameDlg, {tb::TypeIntoItem(kNameItem, "Elm.mpd"), tb::ClickItem(2)});
  char name[32] = "unchanged";
  EXPECT_FALSE(AskPartCopyName(vol_, dir_, "Oak Door.mpd", name));
  EXPECT_STREQ(name, "unchanged");
}

}  // namespace

}  // namespace lib_part_copy_name_test
