// The report of missing library parts (a placed door whose part file is gone, then File > Reload
// Libraries) through the real program: File > Save As saves it under a name typed into the Save
// dialog, as a text file with DOS line ends in its kind's folder, and the window's document takes the
// file; File > Save then writes the same file again without a dialog. Its font dialog sets the size
// chosen in the size pop-up, which the next report window of the kind takes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"

namespace report_win_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kDoorTool = 6;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveItem = 6, kSaveAsItem = 7, kReloadItem = 12;
constexpr int16_t kLibListPanel = 170;
constexpr int16_t kMissingAlert = 837;
constexpr int16_t kMissingReportWin = 41;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kSaveDlg = 174;
constexpr const char* kSavedName = "mxreport43";
constexpr int16_t kTextEditMenu = 230, kFontItem = 11, kFontDlg = 815;

std::string gLibrary;

// Inside the program: the report goes into the run's home, where the Save dialog starts.
std::string SavedPath() { return e2e::HomeFile(std::string(kSavedName) + ".txt"); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Title(tb::WindowPtr w) {
  if (w == nullptr) return "<no window>";
  tb::Str255 t{};
  tb::GetWTitle(w, t);
  return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

void SaveAgain() {
  // The file is spoilt on disk; Save writes the window's text over it without asking.
  { std::ofstream(SavedPath(), std::ios::binary | std::ios::trunc) << "spoilt"; }
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
  Then([] {
    Then([] {
      Finding("resaved", ReadAll(SavedPath()));
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

// The report's size through its font dialog (Edit > Font and Size): entry 6 of the sizes 9 to 36.
void SetSizeByDialog() {
  tb::WindowPtr report = FindWin(kMissingReportWin);
  Finding("report in front", report != nullptr && report == tb::FrontWindow() ? 1 : 0);
  Finding("size before", GetTextDoc(report) != nullptr ? (**(**GetTextDoc(report)).te).txSize : -1);
  tb::AnswerModal(kFontDlg, {tb::PickPopupEntry(8, 6), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kTextEditMenu, kFontItem)) {
    Finding("no font item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kFontDlg, 0, [] {
    tb::WindowPtr w = FindWin(kMissingReportWin);
    Finding("size after", GetTextDoc(w) != nullptr ? (**(**GetTextDoc(w)).te).txSize : -1);
    // The next report of the kind opens in the size chosen: File > Reload Libraries again.
    tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
    tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kLibListPanel, 1, [] {
      e2e::AfterModal(kMissingAlert, 1, [] {
        Then([] {
          tb::WindowPtr again = FindWin(kMissingReportWin);
          Finding("new report", again != nullptr ? 1 : 0);
          Finding("size of the next report", GetTextDoc(again) != nullptr ? (**(**GetTextDoc(again)).te).txSize : -1);
          e2e::NoteModals();
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void (*gWithReport)() = nullptr;

void SaveReportAs() {
  tb::WindowPtr report = FindWin(kMissingReportWin);
  Finding("report in front", report != nullptr && report == tb::FrontWindow() ? 1 : 0);
  Finding("title before", Title(report));
  char fileName[32] = "", docTitle[32] = "";
  GetWinFileName(report, fileName, docTitle);
  Finding("file name before", fileName);
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(2003, kSavedName), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kSaveDlg, 0, [] {
    Finding("saved", ReadAll(SavedPath()));
    Finding("title after", Title(FindWin(kMissingReportWin)));
    char fileName[32] = "", docTitle[32] = "";
    GetWinFileName(FindWin(kMissingReportWin), fileName, docTitle);
    Finding("file name after", fileName);
    Finding("temporary files", [] {
      int n = 0;
      for (const auto& e : std::filesystem::directory_iterator(e2e::HomeFile(""))) {
        n += e.path().filename().string().rfind("~mx", 0) == 0 ? 1 : 0;
      }
      return n;
    }());
    Then(SaveAgain);
  });
}

// The report's item of the Window menu (or of its submenu) brings it to the front.
void ShowReport() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind != kMissingReportWin || e->item <= 0) continue;
    const bool chosen = e->menuId == kWindowMenu ? e2e::ScriptMenuChoice(kWindowMenu, e->item)
                                                 : e2e::ScriptSubmenuChoice(kWindowMenu, e->parentItem, e->menuId, e->item);
    if (chosen) return Then(gWithReport);
  }
  Finding("no report item", "");
  e2e::QuitByMenu();
}

void PlaceDoorAndLoseItsFile() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    Finding("doors", e2e::CountLiveElems(kDoorType));
    std::rename((gLibrary + "/Test Door.mpd").c_str(), (gLibrary + "/Test Door.old").c_str());
    tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
    tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kLibListPanel, 0, [] { e2e::AfterModal(kMissingAlert, 0, [] { Then(ShowReport); }); });
  });
}

class ReportWinProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxsavetext");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(ReportWinProgram, AReportIsSavedAsATextFileAndSavedAgainWithoutADialog) {
  gWithReport = SaveReportAs;
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceDoorAndLoseItsFile, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("report in front"), 1) << r.Describe();
  const std::string saved = r.Get("saved");
  ASSERT_NE(saved, "<missing>") << r.Describe();
  EXPECT_NE(saved.find("Test Door"), std::string::npos) << "the report names the missing part\n" << saved;
  EXPECT_NE(saved.find("\r\n"), std::string::npos) << "DOS line ends\n" << saved;
  for (size_t at = saved.find('\r'); at != std::string::npos; at = saved.find('\r', at + 1)) {
    ASSERT_TRUE(at + 1 < saved.size() && saved[at + 1] == '\n') << "every CR is followed by LF\n" << saved;
  }
  EXPECT_EQ(r.Int("temporary files"), 0) << r.Describe();
  EXPECT_EQ(r.Get("file name after"), std::string(kSavedName) + ".txt") << "the document takes the file\n" << r.Describe();
  EXPECT_NE(r.Get("file name before"), r.Get("file name after")) << r.Describe();
  EXPECT_EQ(r.Get("title after"), r.Get("title before")) << "a report keeps its title\n" << r.Describe();
  EXPECT_EQ(r.Get("resaved"), saved) << "Save writes the known file again\n" << r.Describe();
  int saveDialogs = 0;
  for (const std::string& m : r.All("modal")) saveDialogs += m.rfind("D 174 ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(saveDialogs, 1) << "only Save As asks for a name\n" << r.Describe();
}

TEST_F(ReportWinProgram, TheFontDialogSetsTheSizeChosenInItsPopUp) {
  gWithReport = SetSizeByDialog;
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceDoorAndLoseItsFile, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("report in front"), 1) << r.Describe();
  EXPECT_NE(r.Int("size before"), 14) << r.Describe();
  EXPECT_EQ(r.Int("size after"), 14) << r.Describe();
  // The size is kept for the kind: the next report window opens with it.
  EXPECT_EQ(r.Int("new report"), 1) << r.Describe();
  EXPECT_EQ(r.Int("size of the next report"), 14) << r.Describe();
  const std::vector<std::string> modals = r.All("modal");
  EXPECT_NE(std::find(modals.begin(), modals.end(), "D 815 item 1"), modals.end()) << r.Describe();
  // The size is in the preferences: the next start gives the kind's windows the same size.
  e2e::RunOptions again = options;
  again.home = r.home;
  const e2e::RunResult next = Run([] {
    Then([] {
      int16_t font = 0, size = 0;
      GetTextWinFont(kMissingReportWin, &font, &size);
      Finding("report size at start", size);
      Finding("report font at start", font);
      e2e::QuitByMenu();
    });
  }, again);
  EXPECT_TRUE(next.exited && next.exitStatus == 0) << next.Describe();
  EXPECT_EQ(next.Int("report size at start"), 14) << next.Describe();
  EXPECT_GT(next.Int("report font at start"), 0) << next.Describe();
}

}  // namespace

}  // namespace report_win_program_test
