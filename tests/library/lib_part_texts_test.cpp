// Part texts of the library part editor on the test library: the checked formatter of localised
// formats, the parameter description blocks of a batch list file written and read back (a part
// without own parameters, a shorter and a longer block, a missing block named in the report, the
// export-import round trip read by iconv as cp1252 with CR LF line ends), the list text's line ends,
// a part strung together as one QZL text, and the "TmpSym-" files of editors opened as another kind.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "dialogs/error_alerts.h"
#include "library/editor/ed_save.h"
#include "library/editor/ed_texts.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/lib_part_file.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "support/test_library.h"
#include "windows/window_close.h"
#include "windows/window_list.h"
#include "windows/windows_fixture.h"

namespace lib_part_texts_test {

namespace {

std::vector<std::string> gReport;
bool CatchReport(const char* line) {
  gReport.emplace_back(line);
  return true;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LibPartTextsFormat, OnlyFormatsWhoseConversionsMatchTheArgumentsAreUsed) {
  struct Row {
    const char* format;
    int count;
    const char* expected;
  };
  const char* args[] = {"Door", "Test Door.mpd"};
  const Row rows[] = {
      {"! %s (%s)", 2, "! Door (Test Door.mpd)"},
      {"100%% %s", 1, "100% Door"},
      {"! %s", 2, "Door Test Door.mpd"},       // fewer conversions than names
      {"! %s %s %s", 2, "Door Test Door.mpd"},  // more conversions than names
      {"! %d %s", 2, "Door Test Door.mpd"},     // a conversion of another kind
      {"! %n%s", 1, "Door"},
      {"%", 1, "Door"},
  };
  for (const Row& r : rows) {
    char out[64];
    FormatNames(out, sizeof out, r.format, args, r.count);
    EXPECT_STREQ(out, r.expected) << r.format;
  }
  char small[8];
  FormatNames(small, sizeof small, "%s", args + 1, 1);
  EXPECT_STREQ(small, "Test Do");
}

TEST(LibPartTextsFormat, ListTextEndsALineAtEveryLineEnd) {
  const std::string bytes = "a\r\nb\rc\nd";
  tb::Handle h = MakeListText(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))), std::string("a\0b\0c\0d\0", 8));
  tb::DisposeHandle(h);
  EXPECT_EQ(MakeListText(bytes.data(), kEdListFileMax + 1), nullptr);
}

class LibPartTexts : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    char templ[] = "/tmp/mxedtextXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitLibWorkDir(), 0);
    ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
    InstallLibEditor();
    InstallEdTexts();
    gReport.clear();
    SetReportWinProc(CatchReport);
  }
  void TearDown() override {
    SetReportWinProc(nullptr);
    if (listText_ != nullptr) tb::DisposeHandle(listText_);
    listText_ = nullptr;
    for (tb::WindowPtr w = FindWin(kEditorWinKind); w != nullptr; w = FindWin(kEditorWinKind)) {
      if (!CloseOneWin(w, false)) break;
    }
    emu::RemoveHostTree(root_);
    WindowsFixture::TearDown();
  }
  LibEditHdl OpenDoor() {
    SetDirRefLoc(23, vol_, dir_);
    OpenLibPartCmd("Test Door.mpd", 23, true);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    return editor != nullptr ? GetEditorRec(editor) : nullptr;
  }
  // The list file opened for writing as the batch run's; its bytes after Close.
  void OpenList() {
    tb::FSSpec spec{};
    spec.vRefNum = vol_;
    spec.parID = dir_;
    const std::string name = "ParList";
    spec.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(spec.name + 1, name.data(), name.size());
    tb::HDelete(vol_, dir_, spec.name);
    ASSERT_EQ(tb::HCreate(vol_, dir_, spec.name, tb::FourCC("MVDX"), tb::FourCC("TEXT")), tb::noErr);
    ASSERT_EQ(tb::HOpenDF(vol_, dir_, spec.name, tb::fsRdWrPerm, &listRef_), tb::noErr);
  }
  std::string CloseList() {
    tb::FSClose(listRef_);
    listRef_ = 0;
    return FileBytes(root_ + "/ParList");
  }
  void ReadListText(const std::string& bytes) {
    if (listText_ != nullptr) tb::DisposeHandle(listText_);
    listText_ = MakeListText(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  std::string Descr(LibEditHdl rec, int16_t row) { return (*rec)->rows[row].descr; }
  // The batch run's list file while it is written, and the list text read back.
  int16_t listRef_ = 0;
  tb::Handle listText_ = nullptr;
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

constexpr int16_t kFrameRow = 3, kHandleRow = 4;  // the door's own rows after A, B and the separator

TEST_F(LibPartTexts, DescriptionBlocksAreWrittenAndReadBack) {
  LibEditHdl rec = OpenDoor();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(Descr(rec, kFrameRow), "Own size");
  ASSERT_EQ(Descr(rec, kHandleRow), "Own text");
  OpenList();
  ExportParDescs(rec, listRef_);
  const std::string written = CloseList();
  EXPECT_EQ(written, "######Test Door.mpd\r\nOwn size\r\nOwn text\r\n###End###\r\n");

  struct Row {
    const char* what;
    std::string list;
    const char* frame;
    const char* handle;
    bool reported;
  };
  const Row rows[] = {
      {"a shorter block leaves the later descriptions", "######Test Door.mpd\r\nFrame\r\n###End###\r\n", "Frame",
       "Own text", false},
      {"a longer block's extra lines are unused",
       "######Other.mpd\r\nX\r\n###End###\r\n######Test Door.mpd\nF\nH\nextra\n###End###\n", "F", "H", false},
      {"the next block's line ends the import", "######Test Door.mpd\r\nOnly\r\n######Next.mpd\r\nN\r\n", "Only",
       "Own text", false},
      {"a line is cut to 31 characters", "######Test Door.mpd\r\n" + std::string(300, 'x') + "\r\n",
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "Own text", false},
      {"a missing block changes nothing", "######test door.mpd\r\nF\r\n###End###\r\n", "Own size", "Own text", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::snprintf((*rec)->rows[kFrameRow].descr, 32, "Own size");
    std::snprintf((*rec)->rows[kHandleRow].descr, 32, "Own text");
    gReport.clear();
    ReadListText(row.list);
    ImportParDescs(rec, listText_);
    EXPECT_EQ(Descr(rec, kFrameRow), row.frame);
    EXPECT_EQ(Descr(rec, kHandleRow), row.handle);
    if (row.reported) {
      ASSERT_EQ(gReport.size(), 1u);
      EXPECT_EQ(gReport[0], "######Test Door.mpd  <-- Not found in parameter list.");
    } else {
      EXPECT_TRUE(gReport.empty());
    }
  }

  // Export then import is a fixed point; the file reads as cp1252 text with CR LF line ends.
  std::snprintf((*rec)->rows[kFrameRow].descr, 32, "Rahmenbreite \xE4");
  OpenList();
  ExportParDescs(rec, listRef_);
  const std::string again = CloseList();
  const std::string cmd = "iconv -f cp1252 -t utf-8 '" + root_ + "/ParList' > '" + root_ + "/ParList.utf8'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(FileBytes(root_ + "/ParList.utf8"),
            "######Test Door.mpd\r\nRahmenbreite \xC3\xA4\r\nOwn text\r\n###End###\r\n");
  std::snprintf((*rec)->rows[kFrameRow].descr, 32, "changed");
  std::snprintf((*rec)->rows[kHandleRow].descr, 32, "changed");
  ReadListText(again);
  ImportParDescs(rec, listText_);
  OpenList();
  ExportParDescs(rec, listRef_);
  EXPECT_EQ(CloseList(), again);
}

TEST_F(LibPartTexts, APartWithoutOwnParametersWritesTheBlockLinesOnly) {
  LibEditHdl rec = OpenDoor();
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(SetCurrEditor(FindWin(kEditorWinKind), false));
  DeleteParRow(kHandleRow);
  DeleteParRow(kFrameRow);
  OpenList();
  ExportParDescs(rec, listRef_);
  EXPECT_EQ(CloseList(), "######Test Door.mpd\r\n###End###\r\n");
}

TEST_F(LibPartTexts, APartBecomesOneQZLTextOfItsScripts) {
  tb::FSSpec spec{};
  spec.vRefNum = vol_;
  spec.parID = dir_;
  const std::string name = "Test Door.mpd";
  spec.name[0] = static_cast<unsigned char>(name.size());
  std::memcpy(spec.name + 1, name.data(), name.size());
  char fileName[32] = "", title[32] = "Test Door";
  tb::Handle text = nullptr;
  ASSERT_EQ(PartToQZLText(23, &spec, fileName, title, &text), 0);
  ASSERT_NE(text, nullptr);
  const std::string s(*text, static_cast<size_t>(tb::GetHandleSize(text)));
  tb::DisposeHandle(text);
  const size_t p3 = s.find("BLOCK frameW, 0.1, B");
  const size_t p2 = s.find("LINE2 0, 0, A, 0");
  ASSERT_NE(p3, std::string::npos) << s;
  ASSERT_NE(p2, std::string::npos) << s;
  EXPECT_LT(p3, p2) << "the 3D script comes first";
  EXPECT_EQ(s.find("Test Door"), s.find("! ") + 2) << "the header line names the part: " << s;
  EXPECT_EQ(s.find('\n'), std::string::npos) << "TextEdit text has CR line ends";
  // Name and title take the QZL text kind's extension after the part's name up to its first dot.
  char ext[16] = "";
  ASSERT_TRUE(GetFileKindExt(28, ext));
  const std::string e = ext[0] == '.' ? std::string(ext) : std::string(".") + ext;
  EXPECT_EQ(std::string(fileName), "Test Door" + e);
  EXPECT_EQ(std::string(title), "Test Door" + e);
}

TEST_F(LibPartTexts, EditorsOpenedAsAnotherKindWorkOnTheirOwnTemporaryFiles) {
  // The door and the window opened as objects: each editor's source is a "TmpSym-" file of its own
  // in the temporary folder, a copy of the part file; both go when the editors close.
  SetDirRefLoc(22, vol_, dir_);
  OpenLibPartCmd("Test Door.mpd", 22, true);
  OpenLibPartCmd("Test Window.mpw", 22, true);
  std::vector<tb::FSSpec> sources;
  std::vector<tb::WindowPtr> editors;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) != kEditorWinKind) continue;
    editors.push_back(w);
    sources.push_back((*GetEditorRec(w))->partFile);
  }
  ASSERT_EQ(sources.size(), 2u);
  std::vector<std::string> paths;
  for (const tb::FSSpec& s : sources) {
    EXPECT_TRUE(IsTempFolderPlace(s.vRefNum, s.parID));
    const std::string n(reinterpret_cast<const char*>(s.name + 1), s.name[0]);
    EXPECT_EQ(n.rfind("TmpSym-", 0), 0u) << n;
    std::string path;
    ASSERT_EQ(tb::DirIDToHostPath(s.vRefNum, s.parID, s.name, &path), tb::noErr);
    EXPECT_TRUE(std::filesystem::exists(path));
    paths.push_back(path);
  }
  EXPECT_NE(paths[0], paths[1]);
  // Copies of the two part files, byte for byte.
  std::vector<std::string> copies = {FileBytes(paths[0]), FileBytes(paths[1])};
  std::vector<std::string> originals = {FileBytes(root_ + "/Test Door.mpd"), FileBytes(root_ + "/Test Window.mpw")};
  std::sort(copies.begin(), copies.end());
  std::sort(originals.begin(), originals.end());
  EXPECT_EQ(copies, originals);
  for (tb::WindowPtr w : editors) EXPECT_TRUE(CloseOneWin(w, false));
  for (const std::string& p : paths) EXPECT_FALSE(std::filesystem::exists(p)) << p;
}

}  // namespace

}  // namespace lib_part_texts_test
