// The Special menu: the search of the library's scripts for the word selected in a text window
// (what it reports, what it passes over, a run with nothing selected), the check of the library's
// scripts (each part reported Ok or Error, the parts kept out of batch runs passed over), the report
// lines' texts and the undo history reached by its item.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/standin_calls.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/folder_dialogs.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_tool_defaults.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/script_sources.h"
#include "library/sym2d_data.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/test_library.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/commands/special_menu.h"
#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "views3d/view3d_state.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/windows_fixture.h"

namespace special_menu_test {

namespace {

std::vector<std::string> gLines;
bool CaptureLine(const char* line) {
  gLines.emplace_back(line);
  return true;
}

class SpecialMenu : public LibFolderFixtureOn<WindowsFixture> {
 protected:
  bool Headless() const override { return true; }
  void SetUp() override {
    LibFolderFixtureOn<WindowsFixture>::SetUp();
    ResetTextWins();
    gLines.clear();
    SetReportWinProc(CaptureLine);
    dir_ = this->Folder("lib");
  }
  void TearDown() override {
    SetReportWinProc(nullptr);
    CloseScriptSource();
    ResetTextWins();
    LibFolderFixtureOn<WindowsFixture>::TearDown();
  }
  // A loaded part of the kind whose file is a script text.
  int32_t Part(const std::string& title, int16_t kind, const std::string& script, uint16_t flags = 0) {
    const std::string name = title + ".txt";
    const std::string pn = std::string(1, static_cast<char>(name.size())) + name;
    const auto* p = reinterpret_cast<const unsigned char*>(pn.c_str());
    EXPECT_EQ(tb::HCreate(this->vol_, dir_, p, tb::FourCC("CVMX"), tb::FourCC("TEXT")), tb::noErr);
    std::ofstream(this->root_ + "/lib/" + name, std::ios::binary | std::ios::trunc) << script;
    const int32_t index = EnterLibPartFile(title.c_str(), name.c_str(), this->vol_, dir_, kind, 1);
    EXPECT_GT(index, 0) << title;
    if (flags != 0) {
      EXPECT_TRUE(SetLoadedLibPartFlags(index, flags));
    }
    return index;
  }
  // A text window in front holding text, its first line selected.
  void TextWindowWithFirstLineSelected(const std::string& text) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    SetPendingWinText(h);
    tb::WindowPtr w = OpenWinOfKind("t", "t", 43, nullptr);
    ASSERT_NE(w, nullptr);
    ActivateWin(w, true);
    ASSERT_TRUE(SelectTextLines(w, 1, 1));
  }
  int32_t dir_ = 0;
};

TEST_F(SpecialMenu, FindReportsThePartsWhoseScriptsHoldTheSelectedWord) {
  Part("Door A", kLibKindDoor, "RECT2 0, 0, A, B\nFRAME_W = 0.05\n");
  Part("Window B", kLibKindWindow, "! a window\nline2 0, 0, frame_w, 0\n");  // another case
  Part("Object C", kLibKindObject, "BLOCK A, B, 1\n");                       // no such word
  Part("Macro D", kLibKindMacro, "FRAME_W\n", 0x08);                          // kept out of batch runs
  Part("Kind Five", 5, "FRAME_W\n");                                           // a kind without scripts
  Part("Column E", 9, "x = 1\ny = FRAME_W\n");
  TextWindowWithFirstLineSelected("  FRAME_W \rsecond line\r");

  DoSpecialMenu(28);

  const std::vector<std::string> want = {
      LibBatchLine(kSpecialFindHeader, "FRAME_W", nullptr), "Door A", "Window B", "Column E",
      LibBatchLine(kSpecialFindBetween, nullptr, nullptr), LibBatchLine(kSpecialFindFooter, "FRAME_W", nullptr)};
  EXPECT_EQ(gLines, want);
  EXPECT_NE(want[0].find("\"FRAME_W\""), std::string::npos) << want[0];
}

TEST_F(SpecialMenu, FindWithNothingSelectedOrNoTextWindowWritesNothing) {
  Part("Door A", kLibKindDoor, "FRAME_W\n");
  FindInLibPartsCmd();  // the floor plan is in front
  EXPECT_TRUE(gLines.empty());
  TextWindowWithFirstLineSelected(" \rFRAME_W\r");  // a first line of blanks only
  FindInLibPartsCmd();
  EXPECT_TRUE(gLines.empty());
}

// With a bare caret the word around it is searched (and becomes the selection); a caret between
// blanks or signs has no word and writes nothing.
TEST_F(SpecialMenu, FindTakesTheWordAroundABareCaret) {
  Part("Door A", kLibKindDoor, "FRAME_W = 0.05\n");
  Part("Object C", kLibKindObject, "BLOCK A, B, 1\n");
  const std::string text = "x = FRAME_W  + 1\r";
  const struct {
    int32_t caret;
    bool found;
  } cases[] = {{6, true}, {4, true}, {11, true}, {12, false}, {2, false}, {3, false}};
  TextWindowWithFirstLineSelected(text);
  TextDocHandle doc = GetTextDoc(FindWin(43));
  ASSERT_NE(doc, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caret);
    gLines.clear();
    SetTextDocSel(c.caret, c.caret, doc, false, true, false);
    FindInLibPartsCmd();
    if (!c.found) {
      EXPECT_TRUE(gLines.empty());
      EXPECT_EQ((*doc)->selStart, c.caret);
      EXPECT_EQ((*doc)->selEnd, c.caret);
      continue;
    }
    ASSERT_EQ(gLines.size(), 4u);
    EXPECT_EQ(gLines[0], LibBatchLine(kSpecialFindHeader, "FRAME_W", nullptr));
    EXPECT_EQ(gLines[1], "Door A");
    EXPECT_EQ((*doc)->selStart, 4);
    EXPECT_EQ((*doc)->selEnd, 11);
  }
}

TEST_F(SpecialMenu, TheSearchedWordIsTheSelectionsFirstLineTrimmedTo31Characters) {
  const struct {
    const char* selection;
    std::string word;
  } cases[] = {
      {"abc", "abc"},
      {"  abc\t", "abc"},
      {"abc def", "abc def"},
      {"first\rsecond", "first"},
      {"\nsecond", ""},
      {"   ", ""},
      {"", ""},
      {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchWordOf(c.selection), c.word) << c.selection;
  EXPECT_EQ(SearchWordOf(nullptr), "");
}

TEST_F(SpecialMenu, ReportLinesTakeTheNumberAndTheNameAndNoFormatFromTheText) {
  EXPECT_EQ(LibBatchLine(2, "  1", "Door A"), "  1. Saved:  Door A");
  // A name holding format characters is text, not a format.
  EXPECT_EQ(LibBatchLine(4, " 12", "%s%n%d"), " 12. Error:  %s%n%d");
  EXPECT_EQ(LibBatchLine(kSpecialBreakLine, nullptr, nullptr), "User Break");
}

TEST_F(SpecialMenu, TheUndoHistoryIsItem32AndItem34AsksForAFolder) {
  tb::AnswerModal(520, {tb::ClickItem(2)});
  DoSpecialMenu(32);
  EXPECT_EQ(CountShown(520), 1);
  const int beeps = tb::GetSysBeepCount();
  // The properties parts' folder: Cancel writes nothing and says nothing.
  tb::AnswerModal(kFolderNamePanel, {tb::ClickItem(2)});
  DoSpecialMenu(34);
  EXPECT_EQ(CountShown(kFolderNamePanel), 1);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
  // A separator does nothing.
  DoSpecialMenu(29);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
}

// Item 13 shows or hides the hidden stretches of edges in hidden-line views: display flag 0x2000
// flips, the 3D picture is due again.
TEST_F(SpecialMenu, Item13FlipsTheHiddenEdgesFlag) {
  ASSERT_EQ(Init3DEnv(), 0);
  SetEnvDispFlags(0x0400);
  View3DWin().view3DPending = 0;
  DoSpecialMenu(13);
  EXPECT_EQ(GetEnvDispFlags(), 0x2400);
  EXPECT_EQ(View3DWin().view3DPending, 1);
  DoSpecialMenu(13);
  EXPECT_EQ(GetEnvDispFlags(), 0x0400);
}

// The check runs over real part files: the test library's four parts and parts written here.
class CheckLibParts : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    InitLibDefaultRecs();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    InstallOut2DReceivers();
    ASSERT_EQ(InitLibPartDefaults(), 0);
    dir_ = Folder("lib");
    gLines.clear();
    SetReportWinProc(CaptureLine);
  }
  void TearDown() override {
    SetReportWinProc(nullptr);
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }
  // An object part whose 2D script is the text given.
  void WriteObject(const std::string& fileName, const char* title, const std::string& script) {
    tb::Handle sym = NewHdl(0);
    ASSERT_EQ(NewSym2DData(sym, true), 0);
    tb::Handle pard = NewParList(kLibKindObject, 1.0, 0.5);
    tb::Handle text = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*text, script.data(), script.size());
    const std::string pn = std::string(1, static_cast<char>(fileName.size())) + fileName;
    EXPECT_EQ(WriteLibPartFile(22, sym, text, pard, title, vol_, dir_, reinterpret_cast<const unsigned char*>(pn.c_str())), 0);
    DisposeHdl(sym);
    DisposeHdl(pard);
    DisposeHdl(text);
  }
  int32_t LoadFolder() {
    tb::Handle list = ListOf({"lib"});
    const int32_t n = LoadLibraries(list);
    DisposeHdl(list);
    return n;
  }
  int32_t dir_ = 0;
};

TEST_F(CheckLibParts, EveryPartIsReportedOkOrErrorButThoseKeptOutOfBatchRuns) {
  ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  WriteObject("Broken.mpo", "Broken", "LINE2 0, 0,\n");
  WriteObject("Kept Out.mpo", "Kept Out", "LINE2 0, 0,\n");
  WriteObject("Blank.mpo", "Blank", "! draws nothing\n");
  ASSERT_EQ(LoadFolder(), 7);
  const int32_t keptOut = FindLibPartByName("Kept Out", 0, false);
  ASSERT_GT(keptOut, 0);
  LoadedLibPartInfo info{};
  ASSERT_TRUE(GetLoadedLibPart(keptOut, &info));
  ASSERT_TRUE(SetLoadedLibPartFlags(keptOut, static_cast<uint16_t>(info.flags | 0x08)));

  DoSpecialMenu(27);

  // The expected lines in the library's order, numbered as reported.
  std::vector<std::string> want = {LibBatchLine(kSpecialCheckHeader, nullptr, nullptr)};
  int number = 0;
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
    ASSERT_TRUE(GetLoadedLibPart(i, &info));
    if (i == keptOut) continue;
    char n[8];
    std::snprintf(n, sizeof n, "%3d", ++number);
    const bool broken = std::string(info.title) == "Broken";
    want.push_back(LibBatchLine(broken ? kSpecialCheckError : kSpecialCheckOk, n, info.title));
  }
  EXPECT_EQ(number, 6);
  EXPECT_EQ(gLines, want);
  EXPECT_EQ(LibBatchLine(kSpecialCheckError, "  7", "Broken"), "  7. Error:  Broken");
}

TEST_F(CheckLibParts, AnEmptyLibraryGivesTheHeaderOnly) {
  DoSpecialMenu(27);
  EXPECT_EQ(gLines, (std::vector<std::string>{LibBatchLine(kSpecialCheckHeader, nullptr, nullptr)}));
}

}  // namespace

}  // namespace special_menu_test
