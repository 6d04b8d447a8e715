// The part editor's window on a screen with the window machinery: the test door opened by name
// into an editor window, that window's part written as a temporary part file for a name that differs
// only in case (the part reader reads it back), and the window closed with its script windows, its
// record and its temporary files gone.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/lib_lookup.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "support/test_library.h"
#include "windows/doc_titles.h"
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
