// The report of missing items after File > Open through the real program: a first start chooses a
// bitmap as the 3D background picture (3D > Rendering Settings > Size and Background, Picture) and
// saves the plan. When the bitmap is gone before the second start opens the plan, the missing-items
// alert comes and the report window lists the picture's file name under the background picture's
// heading, with the plan's file name; when the bitmap is still there, neither comes, also when it
// lies in a folder that the second start has not met before opening the plan. File > Merge of
// a plan whose door part the library no longer has reports the door once the merged elements are
// placed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/string_lists.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace missing_items_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kRenderingItem = 13, kRenderMenu = 141, kSizePage = 2;
constexpr int16_t kRenderDlg = 751, kPictureButton = 54;
constexpr int16_t kOpenDlg = 172, kFileListItem = 1120, kFolderListItem = 1121;
constexpr int16_t kFileNameField = 1152, kUpButton = 1141;
constexpr int16_t kMissingAlert = 837;
constexpr int16_t kMissingReportWin = 41;
constexpr int16_t kReportList = 421, kBackgroundHeading = 20;
constexpr const char* kBitmapName = "missbg.bmp";
constexpr const char* kPlanName = "missbg";
constexpr const char* kPlanFile = "missbg.mvp";

// ---- First start: the bitmap becomes the background picture, the plan is saved ----

// The Picture button of the rendering settings' size page, the bitmap chosen in the Open dialog by
// the given steps, OK, and the plan saved.
void ChoosePictureBy(const std::vector<tb::ModalStep>& openSteps) {
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(kPictureButton)});
  tb::AnswerModal(kOpenDlg, openSteps);
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) Finding("no size item", "");
  e2e::AfterModal(kOpenDlg, 0, [] {
    if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
    e2e::AfterModal(kRenderDlg, 0, [] {
      e2e::SavePlanAs(kPlanName, [] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

void ChoosePictureAndSave() { ChoosePictureBy({tb::ClickListRow(kFileListItem, kBitmapName), tb::ClickItem(1)}); }

// The same with the bitmap in a folder of its own, opened in the Open dialog after a look into
// another folder that is gone by the next start: folders get their ids as they are met, so the next
// start knows the picture's folder by another id.
constexpr const char* kPictureFolder = "missbgpics";
constexpr const char* kOtherFolder = "missbgother";

void ChoosePictureInFolderAndSave() {
  // The folder's file rows are not there before it opens: the name is typed.
  ChoosePictureBy({tb::DoubleClickListRow(kFolderListItem, kOtherFolder), tb::ClickItem(kUpButton),
                   tb::DoubleClickListRow(kFolderListItem, kPictureFolder), tb::TypeIntoItem(kFileNameField, kBitmapName),
                   tb::ClickItem(1)});
}

// ---- Second start: File > Open ----

void NoteOpened() {
  Finding("report", e2e::MissingReportText());
  Finding("report open", FindWin(kMissingReportWin) != nullptr ? 1 : 0);
  char heading[256] = {};
  if (GetIndStr(heading, kReportList, kBackgroundHeading)) Finding("background heading", heading);
  e2e::NoteModals();
  e2e::QuitByMenu();
}

void OpenPlan() {
  // The missing-items alert, should it come, is confirmed.
  tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
  e2e::OpenPlanFile(kPlanFile, [] {
    e2e::Pause(2);
    Then([] { Then(NoteOpened); });
  });
}

// ---- Merging a plan whose door part is gone ----

constexpr int16_t kDoorTool = 6;
constexpr int16_t kFileMenu = 129, kMergeItem = 3;
constexpr const char* kDoorPlanName = "missdoor";
constexpr const char* kDoorPlanFile = "missdoor.mvp";
std::string gLibrary;  // the copy of the test library the runs use

void PlaceDoorAndSave() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    Finding("doors placed", e2e::CountLiveElems(kDoorType));
    e2e::SavePlanAs(kDoorPlanName, [] {
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

void NoteMerged() {
  Finding("merged doors", e2e::CountLiveElems(kDoorType));
  Finding("merge report", e2e::MissingReportText());
  e2e::NoteModals();
  e2e::QuitByMenu();
}

// File > Merge with the plan's row chosen and OK, the merged elements placed by a reference point and
// its new place.
void MergeDoorPlan() {
  Finding("report before merge", e2e::MissingReportText());
  tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kDoorPlanFile), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kMergeItem)) Finding("no merge item", "");
  e2e::AfterModal(kOpenDlg, 0, [] {
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickPlan(Coord{0, 4})) return e2e::QuitByMenu();
        e2e::Pause(10);
        Then([] { Then(NoteMerged); });
      });
    });
  });
}

// Every run of a test starts in one home, where the file dialogs start: the plan and the pictures lie
// there.
class MissingItemsProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    home_ = e2e::NewHome("missing-items");
    ASSERT_FALSE(home_.empty());
  }
  std::string File(const std::string& name) const { return home_ + "/" + name; }
  e2e::RunOptions AtHome(e2e::RunOptions options = {}) const {
    options.home = home_;
    return options;
  }
  // The plan saved by a first start with the bitmap as its background picture.
  void SavePlanWithPicture() {
    ASSERT_TRUE(e2e::WriteBitmapFile(File(kBitmapName), 2, 2));
    const e2e::RunResult first = Run(ChoosePictureAndSave, AtHome());
    ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    std::ifstream saved(File(kPlanFile), std::ios::binary);
    ASSERT_TRUE(saved.good()) << first.Describe();
  }
  std::string home_;
};

bool AlertShown(const e2e::RunResult& r) {
  for (const std::string& m : r.All("modal")) {
    if (m.find(" " + std::to_string(kMissingAlert) + " item") == 1) return true;
  }
  return false;
}

TEST_F(MissingItemsProgram, APlanWhoseBackgroundPictureIsGoneReportsItWhenOpened) {
  SavePlanWithPicture();
  ASSERT_EQ(std::remove(File(kBitmapName).c_str()), 0);
  const e2e::RunResult r = Run(OpenPlan, AtHome());
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_TRUE(AlertShown(r)) << "the missing-items alert came\n" << r.Describe();
  ASSERT_EQ(r.Int("report open"), 1) << r.Describe();
  const std::string report = r.Get("report");
  const std::string heading = r.Get("background heading");
  ASSERT_FALSE(heading.empty()) << r.Describe();
  // The picture's name, once, on the line after its heading; the plan named by its file.
  const std::string entry = "\r" + heading + "\r     " + kBitmapName + "\r";
  EXPECT_NE(report.find(entry), std::string::npos) << report;
  EXPECT_EQ(report.find(kBitmapName), report.rfind(kBitmapName)) << report;
  EXPECT_NE(report.find(std::string("\r     ") + kPlanFile + "\r"), std::string::npos) << report;
}

TEST_F(MissingItemsProgram, APlanWithNothingMissingOpensWithoutAReport) {
  SavePlanWithPicture();
  const e2e::RunResult r = Run(OpenPlan, AtHome());
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(AlertShown(r)) << r.Describe();
  EXPECT_EQ(r.Int("report open"), 0) << r.Describe();
  EXPECT_EQ(r.Get("report"), "") << r.Describe();
}

TEST_F(MissingItemsProgram, ABackgroundPictureInAFolderOfItsOwnIsFoundByTheNextStart) {
  const std::string folder = File(kPictureFolder);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ASSERT_TRUE(std::filesystem::create_directory(File(kOtherFolder)));
  ASSERT_TRUE(e2e::WriteBitmapFile(folder + "/" + kBitmapName, 2, 2));
  const e2e::RunResult first = Run(ChoosePictureInFolderAndSave, AtHome());
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  // The plan's Save dialog starts in the last folder a dialog was ended in: the picture's.
  ASSERT_TRUE(std::filesystem::exists(folder + "/" + kPlanFile)) << first.Describe();
  std::filesystem::remove_all(File(kOtherFolder));
  const e2e::RunResult r = Run(OpenPlan, AtHome());
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(AlertShown(r)) << r.Describe();
  EXPECT_EQ(r.Int("report open"), 0) << r.Describe();
  EXPECT_EQ(r.Get("report"), "") << r.Describe();
  // Gone from its folder, the picture is reported by its name.
  ASSERT_EQ(std::remove((folder + "/" + kBitmapName).c_str()), 0);
  const e2e::RunResult gone = Run(OpenPlan, AtHome());
  ASSERT_TRUE(gone.exited && gone.exitStatus == 0) << gone.Describe();
  EXPECT_TRUE(AlertShown(gone)) << gone.Describe();
  EXPECT_NE(gone.Get("report").find(std::string("\r     ") + kBitmapName + "\r"), std::string::npos) << gone.Describe();
}

TEST_F(MissingItemsProgram, MergingAPlanWhoseDoorPartIsGoneReportsTheDoor) {
  gLibrary = e2e::CopyTestLibrary("mxmissing");
  ASSERT_FALSE(gLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult first = Run(PlaceDoorAndSave, AtHome(options));
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("doors placed"), 1) << first.Describe();
  std::filesystem::rename(gLibrary + "/Test Door.mpd", gLibrary + "/Test Door.old");
  const e2e::RunResult r = Run(MergeDoorPlan, AtHome(options));
  std::filesystem::remove_all(gLibrary);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("report before merge"), "") << r.Describe();
  ASSERT_EQ(r.Int("merged doors"), 1) << r.Describe();
  EXPECT_TRUE(AlertShown(r)) << "the missing-items alert came\n" << r.Describe();
  const std::string report = r.Get("merge report");
  EXPECT_NE(report.find("\r     Test Door\r"), std::string::npos) << report;
  EXPECT_EQ(report.find("Test Door"), report.rfind("Test Door")) << report;
}

}  // namespace

}  // namespace missing_items_program_test
