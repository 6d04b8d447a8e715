// A foreign file imported into the library part editor through the real program: File > Open
// Library Part... offers the kinds of the file add-ons that read into the editor beside the part
// kinds; an STL file chosen there under the STL add-on's kind is read by that add-on (its report and
// the operation's heading reach the add-on log window). A file the add-on cannot read is told in a
// stop alert naming the kind, no editor stays open and no temporary part file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "library/editor/lib_edit_rec.h"
#include "platform/backend/headless.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace lib_editor_import_program_test {

namespace {

using e2e::Finding;

constexpr int16_t kTextAlert = 697;
constexpr int16_t kLogWin = 40;

std::string gFolder;
std::set<std::string> gTempBefore;

void OpenBrokenStl() {
  gTempBefore = part_editor_steps::TempFiles();
  // The stop alert of the failed read.
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  part_editor_steps::OpenPartFile(gFolder, "STL (*.stl)", "broken.stl", [] {
    e2e::AfterDialogs([] {
      e2e::NoteModals();
      int editors = 0;
      for (int32_t i = 0; i < CountWinList(); ++i) {
        if (GetWinKind(GetWinListWindow(i)) == kEditorWinKind) ++editors;
      }
      Finding("editors", editors);
      std::string log = e2e::TextWinText(kLogWin);
      for (char& c : log) {
        if (c == '\r' || c == '\n') c = '|';
      }
      Finding("log window", log);
      std::string added;
      for (const std::string& f : part_editor_steps::TempFiles()) {
        if (gTempBefore.count(f) == 0) added += f + ";";
      }
      Finding("temp files added", added);
      e2e::QuitByMenu();
    });
  });
}

class LibEditorImportProgramTest : public e2e::ProgramTest {};

TEST_F(LibEditorImportProgramTest, AnStlFileChosenInTheOpenLibraryPartDialogIsReadByItsAddOn) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("stl-import");
  ASSERT_FALSE(options.home.empty());
  gFolder = std::filesystem::canonical(options.home).string();
  {
    // Far too short for the 84-byte head of a binary STL file and no text form either.
    std::ofstream out(gFolder + "/broken.stl", std::ios::binary);
    out << "not a model";
  }
  const e2e::RunResult r = Run(OpenBrokenStl, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exitStatus, 0) << r.Describe();
  const std::string log = r.Get("log window");
  EXPECT_NE(log.find("Add-on operation: broken.stl"), std::string::npos) << log << "\n" << r.Describe();
  EXPECT_NE(log.find("The STL file cannot be read"), std::string::npos) << log;
  bool alerted = false;
  for (const std::string& m : r.All("modal")) {
    if (m.find("Reading failed: STL") != std::string::npos) alerted = true;
  }
  EXPECT_TRUE(alerted) << r.Describe();
  EXPECT_EQ(r.Int("editors"), 0) << r.Describe();
  EXPECT_EQ(r.Get("temp files added"), "") << r.Describe();
}

}  // namespace

}  // namespace lib_editor_import_program_test
