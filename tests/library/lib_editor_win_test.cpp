// The part editor's window on a screen with the window machinery: the test door opened by name
// into an editor window, that window's part written as a temporary part file for a name that differs
// only in case (the part reader reads it back), and the window closed with its script windows, its
// record and its temporary files gone.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/temp_names.h"
#include "library/editor/ed_debug.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/lib_files.h"
#include "library/lib_lookup.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "platform/emulation/run_folder.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "render/picture_files.h"
#include "support/test_library.h"
#include "windows/doc_titles.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_close.h"
#include "windows/windows_fixture.h"

namespace lib_editor_win_test {

namespace {

class LibEditorWin : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    char templ[] = "/tmp/mxedwinXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitLibWorkDir(), 0);
    ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
    InstallLibEditor();
  }
  void TearDown() override {
    for (tb::WindowPtr w = FindWin(kEditorWinKind); w != nullptr; w = FindWin(kEditorWinKind)) {
      if (!CloseOneWin(w, false)) break;
    }
    emu::RemoveHostTree(root_);
    WindowsFixture::TearDown();
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

TEST_F(LibEditorWin, AnEditorsPartBecomesATemporaryPartFileAndGoesWithTheWindow) {
  SetDirRefLoc(23, vol_, dir_);
  OpenLibPartCmd("Test Door.mpd", 23, true);
  tb::WindowPtr editor = FindWin(kEditorWinKind);
  ASSERT_NE(editor, nullptr);
  char name[32] = "";
  GetWinFileName(editor, name, nullptr);
  EXPECT_STREQ(name, "Test Door.mpd");
  EXPECT_NE(FindWinOfOwner(45, editor), nullptr);
  EXPECT_NE(FindWinOfOwner(46, editor), nullptr);
  // Opening it again finds the open window.
  OpenLibPartCmd("Test Door.mpd", 23, true);
  int editors = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) editors += GetWinKind(GetWinListWindow(i)) == kEditorWinKind ? 1 : 0;
  EXPECT_EQ(editors, 1);

  // A script's reference by name, in another case: the editor's part in the temporary folder.
  tb::FSSpec spec{};
  const std::string wanted = "test door.MPD";
  spec.name[0] = static_cast<unsigned char>(wanted.size());
  std::memcpy(spec.name + 1, wanted.data(), wanted.size());
  ASSERT_TRUE(TempPartFromOpenWin(&spec));
  EXPECT_TRUE(IsTempFolderPlace(spec.vRefNum, spec.parID));
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref), tb::noErr);
  tb::Handle pard = nullptr, script = nullptr, symbol = nullptr;
  EXPECT_EQ(ReadLibSectData(ref, kSectPARD, &pard, 0), 0);
  EXPECT_EQ(ReadLibSectData(ref, kSect2DSC, &script, 0), 0);
  EXPECT_EQ(ReadLibSectData(ref, kSect2DDR, &symbol, 0), 0);
  tb::FSClose(ref);
  ASSERT_NE(pard, nullptr);
  EXPECT_EQ(CheckParList(*pard, GetHdlSize(pard)), 0);
  ParListHeader h{};
  std::memcpy(&h, *pard, sizeof h);
  EXPECT_EQ(h.recordCount, 4);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(std::string(*script, 18), "LINE2 0, 0, A, 0\r\n");
  EXPECT_EQ(symbol, nullptr) << "the temporary part holds no symbol section";
  DisposeHdl(pard);
  DisposeHdl(script);
  DeleteTempLibFile(&spec);

  // Closed without a question: the editor and its script windows go.
  EXPECT_TRUE(CloseOneWin(editor, true));
  EXPECT_EQ(FindWin(kEditorWinKind), nullptr);
  EXPECT_EQ(FindWin(45), nullptr);
  EXPECT_EQ(FindWin(46), nullptr);
  EXPECT_EQ(CurEdRec(), nullptr);
}

// A GIF of 2 x 1 pixels, red then blue.
const std::string kTwoPixelGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                               ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
                               35);

bool Visible(tb::WindowPtr w) { return w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible != 0; }

// The part's GIF preview goes to the editor's picture window (the record's slot is emptied), hidden
// while its show option is off and shown with it on; a part without a preview still gets the window,
// empty and hidden; the window goes with the editor.
TEST_F(LibEditorWin, ThePreviewGoesToThePictureWindowShownOnlyWithItsOption) {
  InstallPictFileWriters();  // the GIF reader, as start-up installs it
  ASSERT_TRUE(AddTestPartSection(root_, "Test Door.mpd", kSectGIFF, kTwoPixelGif));
  SetDirRefLoc(23, vol_, dir_);
  SetDirRefLoc(22, vol_, dir_);
  struct Case {
    const char* file;
    int16_t kind;
    bool option;
  };
  const Case cases[] = {{"Test Door.mpd", 23, false}, {"Test Table.mpo", 22, false}};
  std::vector<int> widths;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetEdSubWinPref(31, c.option);
    OpenLibPartCmd(c.file, c.kind, true);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    ASSERT_NE(editor, nullptr);
    tb::WindowPtr picture = FindWinOfOwner(31, editor);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(GetEdSubWin(editor, 31), picture);
    EXPECT_EQ((*CurEdRec())->previewPict, nullptr) << "the window took the picture";
    widths.push_back(picture->portRect.right - picture->portRect.left);
    EXPECT_FALSE(Visible(picture));
    EXPECT_TRUE(CloseOneWin(editor, true));
    EXPECT_EQ(FindWin(31), nullptr);
  }
  // The window fits the 2-pixel picture; without one it has the plain 128 pixels.
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_LT(widths[0], widths[1]);
  // With the show option on, a part with a preview shows it at once.
  SetEdSubWinPref(31, true);
  OpenLibPartCmd("Test Door.mpd", 23, true);
  tb::WindowPtr editor = FindWin(kEditorWinKind);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(Visible(FindWinOfOwner(31, editor)));
  EXPECT_TRUE(CloseOneWin(editor, true));
  SetEdSubWinPref(31, false);
  SetPictFileProcs(PictFileProcs{});
}

// A part file of type "ESYM" (an add-on's kind) whose header names the kind it is opened as asks
// alert 1104 and keeps the type; a plain part file of that kind asks nothing; a lamp file opened
// as an object opens with the lamp as its origin.
TEST_F(LibEditorWin, AnAddOnKindsPartFileOfTheChosenKindAsksAndKeepsItsType) {
  std::filesystem::copy_file(root_ + "/Test Door.mpd", root_ + "/Other Door.esm");
  SetDirRefLoc(23, vol_, dir_);
  SetDirRefLoc(22, vol_, dir_);
  struct Case {
    const char* file;
    int16_t kind;
    int answers;  // alerts 1104 answered
    uint32_t type;
    int16_t origin;
  };
  const Case cases[] = {
      {"Other Door.esm", 23, 1, tb::FourCC("ESYM"), 23},
      {"Test Door.mpd", 23, 0, tb::FourCC("DSYM"), 23},
      {"Test Lamp.mpl", 22, 0, tb::FourCC("GSYM"), 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    tb::AnswerModal(1104, {tb::ClickItem(1)});
    tb::ClearModalLog();
    OpenLibPartCmd(c.file, c.kind, true);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    ASSERT_NE(editor, nullptr);
    LibEditRec* r = *CurEdRec();
    int asked = 0;
    for (const tb::ModalRecord& m : tb::GetModalLog()) asked += m.id == 1104 ? 1 : 0;
    EXPECT_EQ(asked, c.answers);
    EXPECT_EQ(r->fileType, c.type);
    EXPECT_EQ(r->originKind, c.origin);
    EXPECT_EQ(r->partFileKind, c.kind);
    EXPECT_EQ(r->folderKind, c.kind);
    // A part opened as another kind is marked changed: closed without the save question.
    EXPECT_TRUE(CloseOneWin(editor, false));
  }
}

// Whether the 3D view needs a new run: the 3D script window's rebuild mark or the record's own
// flag; an editor without a 3D script window has the flag alone.
TEST_F(LibEditorWin, TheThreeDViewIsStaleByItsScriptWindowOrWithoutOneByTheRecordsFlag) {
  SetDirRefLoc(23, vol_, dir_);
  OpenLibPartCmd("Test Door.mpd", 23, true);
  tb::WindowPtr editor = FindWin(kEditorWinKind);
  ASSERT_NE(editor, nullptr);
  tb::WindowPtr script = FindWinOfOwner(46, editor);
  ASSERT_NE(script, nullptr);
  LibEditRec* r = *CurEdRec();
  r->view3DStale = 0;
  SetWinRebuild(script, 0);
  EXPECT_FALSE(Is3DViewStale(editor));
  SetWinRebuild(script, 1);
  EXPECT_TRUE(Is3DViewStale(editor));
  EXPECT_TRUE(Is3DViewStale(script));
  EXPECT_TRUE(CloseOneWin(editor, true));
  // A wall's property script has no 3D script window: the record's flag answers.
  ASSERT_TRUE(NewEditorRec(-1, 70, 0, 0, 0, 0));
  BuildEditorWin(nullptr);
  editor = FindWin(kEditorWinKind);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(GetEdSubWin(editor, 46), nullptr);
  r = *CurEdRec();
  EXPECT_TRUE(Is3DViewStale(editor)) << "a new record's view is stale";
  r->view3DStale = 0;
  EXPECT_FALSE(Is3DViewStale(editor));
  EXPECT_FALSE(Is3DViewStale(nullptr));
  EXPECT_TRUE(CloseOneWin(editor, true));
}

// A library script text found by its title opens in a script text window, which the name finds
// again; a name that is neither a part nor a library file opens nothing.
TEST_F(LibEditorWin, ALibraryTextOpensByItsTitleInATextWindow) {
  {
    std::ofstream out(root_ + "/Notes.qzl", std::ios::binary);
    out << "LINE2 0, 0, 1, 1\r\n";
  }
  ClearLibFiles();
  ASSERT_TRUE(RegisterLibFile("Notes.qzl", vol_, dir_, 0));
  tb::WindowPtr w = OpenLibPartByName("notes", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWinKind(w), 44);
  char name[32] = "";
  GetWinFileName(w, name, nullptr);
  EXPECT_STREQ(name, "Notes.qzl");
  EXPECT_EQ(OpenLibPartByName("Notes.qzl", nullptr), w) << "the open window is found again";
  EXPECT_EQ(OpenLibPartByName("Nothing", nullptr), nullptr);
  int texts = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) texts += GetWinKind(GetWinListWindow(i)) == 44 ? 1 : 0;
  EXPECT_EQ(texts, 1);
  EXPECT_TRUE(CloseOneWin(w, true));
  ClearLibFiles();
}

// A name that no window has gives no temporary part.
TEST_F(LibEditorWin, NoWindowOfTheNameGivesNoTemporaryPart) {
  tb::FSSpec spec{};
  const std::string wanted = "Other.mpd";
  spec.name[0] = static_cast<unsigned char>(wanted.size());
  std::memcpy(spec.name + 1, wanted.data(), wanted.size());
  EXPECT_FALSE(TempPartFromOpenWin(&spec));
}

}  // namespace

}  // namespace lib_editor_win_test
