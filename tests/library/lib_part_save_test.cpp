// Saving a part from the editor window: the test door, rewritten with a section of a tag the editor
// does not know and an older 2D script of sub-index 2, opened in an editor and saved again. A table
// of cases: the foreign sections survive byte for byte; a part that never had a value-list script
// writes none; an old 2D script whose head disagrees with its directory entry stops the save with stop
// alert 708 item 10 and leaves the old file byte for byte (no temporary file left beside it); a loaded
// part of that file name in another folder asks with note alert 766, whose answer 1 writes nothing.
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
#include "database/par_records.h"
#include "library/editor/ed_save.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"
#include "support/alert_rig.h"
#include "support/test_library.h"
#include "tools/room_tool.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_list.h"
#include "windows/windows_fixture.h"

namespace lib_part_save_test {

namespace {

constexpr uint32_t kForeignTag = tb::FourCC("ZZZZ");
const std::string kForeignData = "foreign section bytes, kept as they are";
const std::string kOld2DScript = "LINE2 0, 0, 1, 1\r\n";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Sect {
  uint32_t tag;
  uint8_t sub;
  std::string data;  // after the head
};

// The sections of a part file as its directory lists them (the data after each head).
std::vector<Sect> ReadSects(const std::string& path) {
  const std::string bytes = FileBytes(path);
  std::vector<Sect> out;
  if (bytes.size() < sizeof(LibPartFileHeader)) return out;
  LibPartFileHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  for (int32_t i = 0; i < h.dirSize / kLibDirEntrySize; ++i) {
    LibSectDirEntry e{};
    const size_t at = static_cast<size_t>(h.dirOffset) + static_cast<size_t>(i) * kLibDirEntrySize;
    if (at + sizeof e > bytes.size()) break;
    std::memcpy(&e, bytes.data() + at, sizeof e);
    if (e.tag == 0 || e.length < kLibSectHeadSize) continue;
    if (static_cast<size_t>(e.offset) + static_cast<size_t>(e.length) > bytes.size()) continue;
    out.push_back({e.tag, e.subIndex, bytes.substr(static_cast<size_t>(e.offset) + kLibSectHeadSize,
                                                   static_cast<size_t>(e.length - kLibSectHeadSize))});
  }
  return out;
}

const Sect* FindSect(const std::vector<Sect>& sects, uint32_t tag, uint8_t sub) {
  for (const Sect& s : sects) {
    if (s.tag == tag && s.sub == sub) return &s;
  }
  return nullptr;
}

// Writes the sections as a part file of the door kind at spec.
bool WriteSects(const tb::FSSpec& spec, const std::vector<Sect>& sects) {
  tb::HDelete(spec.vRefNum, spec.parID, spec.name);
  if (tb::HCreate(spec.vRefNum, spec.parID, spec.name, kLibEdCreator, tb::FourCC("DSYM")) != tb::noErr) return false;
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdWrPerm, &ref) != tb::noErr) return false;
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  bool ok = InitLibPartHeader(&header, &dir, "Test Door", 1, static_cast<int32_t>(sects.size())) == 0;
  std::vector<char> zeros(static_cast<size_t>(kLibHeaderSize + tb::GetHandleSize(dir)), 0);
  int32_t n = static_cast<int32_t>(zeros.size());
  ok = ok && tb::FSWrite(ref, &n, zeros.data()) == tb::noErr;
  for (const Sect& s : sects) {
    ok = ok && AddLibSectFromBytes(ref, s.tag, s.sub, s.data.data(), static_cast<int32_t>(s.data.size()), &header,
                                   dir) == 0;
  }
  ok = ok && WriteLibPartDir(ref, &header, dir) == 0;
  tb::FSClose(ref);
  if (dir != nullptr) tb::DisposeHandle(dir);
  return ok;
}

enum class Case { Keep, DamagedHead, NameClash };

class LibPartSave : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    char templ[] = "/tmp/mxedsaveXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitLibWorkDir(), 0);
    // The part file side the program installs at its start: the checks after a save run the scripts
    // of the saved file through it.
    InstallLibPartFiles();
    ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
    InstallLibEditor();
    tb::ClearModalLog();
  }
  void TearDown() override {
    for (tb::WindowPtr w = FindWin(kEditorWinKind); w != nullptr; w = FindWin(kEditorWinKind)) {
      if (!CloseOneWin(w, false)) break;
    }
    emu::RemoveHostTree(root_);
    // A library a case loaded (or a saved part entered) is not left for the next.
    ResetLoadedLib();
    WindowsFixture::TearDown();
  }
  std::string DoorPath() const { return root_ + "/Test Door.mpd"; }
  tb::FSSpec DoorSpec() const {
    tb::FSSpec spec{};
    spec.vRefNum = vol_;
    spec.parID = dir_;
    const std::string name = "Test Door.mpd";
    spec.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(spec.name + 1, name.data(), name.size());
    return spec;
  }
  // The test door with the foreign section and the old 2D script added.
  void AddForeignSects(bool damageHead) {
    std::vector<Sect> sects = ReadSects(DoorPath());
    ASSERT_FALSE(sects.empty());
    sects.push_back({kForeignTag, 0, kForeignData});
    sects.push_back({kSect2DSC, 2, kOld2DScript});
    ASSERT_TRUE(WriteSects(DoorSpec(), sects));
    if (!damageHead) return;
    // The old 2D script's head names another tag than its directory entry.
    std::string bytes = FileBytes(DoorPath());
    const size_t at = bytes.find(kOld2DScript);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at - kLibSectHeadSize, 4, "XXXX");
    std::ofstream(DoorPath(), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The files beside the part, sorted. A file's side file ("._" and its name, which keeps a creation
  // date the file system cannot: a save that keeps the part's creation date writes one when the
  // clock has moved on a second) belongs to its file and is not counted; one without its file is.
  std::vector<std::string> FilesBesideDoor() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("._", 0) == 0 && std::filesystem::exists(std::filesystem::path(root_) / name.substr(2))) continue;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

TEST_F(LibPartSave, SavingKeepsForeignSectionsAndFailsSafely) {
  struct Row {
    const char* what;
    Case c;
    bool saved;
    int16_t alert;  // the alert shown, 0 for none
  };
  const Row rows[] = {
      {"foreign sections kept", Case::Keep, true, 0},
      {"a damaged old section stops the save", Case::DamagedHead, false, 708},
      {"answer 1 to the name clash writes nothing", Case::NameClash, false, 766},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    AddForeignSects(row.c == Case::DamagedHead);
    if (row.c == Case::NameClash) {
      // The committed test library is loaded: its door has the same file name in another folder.
      ASSERT_GT(LoadCommittedTestLibrary(), 0);
      tb::AnswerModal(766, {tb::ClickItem(1)});
    }
    const std::string before = FileBytes(DoorPath());
    const std::vector<Sect> sectsBefore = ReadSects(DoorPath());
    const std::vector<std::string> filesBefore = FilesBesideDoor();
    SetDirRefLoc(23, vol_, dir_);
    OpenLibPartCmd("Test Door.mpd", 23, true);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    ASSERT_NE(editor, nullptr);
    tb::ClearModalLog();
    const tb::FSSpec spec = DoorSpec();
    EXPECT_EQ(SaveEdPart(editor, spec.name), row.saved);
    EXPECT_FALSE(SaveAsBinary3D());
    // 766 by its id; the stop alert of list 708 by its text.
    int16_t shown = 0;
    const std::string saveFailed = ListItemText(708, 10);
    ASSERT_FALSE(saveFailed.empty());
    for (const tb::ModalRecord& m : tb::GetModalLog()) {
      if (m.id == 766) shown = 766;
      if (m.params[0].find(saveFailed) != std::string::npos) shown = 708;
    }
    EXPECT_EQ(shown, row.alert);
    EXPECT_EQ(FilesBesideDoor(), filesBefore) << "no temporary file is left beside the part";
    const std::vector<Sect> after = ReadSects(DoorPath());
    if (!row.saved) {
      EXPECT_EQ(FileBytes(DoorPath()), before) << "the old file is left byte for byte";
      continue;
    }
    EXPECT_NE(FileBytes(DoorPath()), before);
    const Sect* foreign = FindSect(after, kForeignTag, 0);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(foreign->data, kForeignData);
    const Sect* old2D = FindSect(after, kSect2DSC, 2);
    ASSERT_NE(old2D, nullptr);
    EXPECT_EQ(old2D->data, kOld2DScript);
    ASSERT_NE(FindSect(after, kSect2DSC, 0), nullptr);
    EXPECT_EQ(FindSect(after, kSect2DSC, 0)->data.substr(0, 18), "LINE2 0, 0, A, 0\r\n");
    EXPECT_NE(FindSect(after, kSectPARD, 0), nullptr);
    EXPECT_NE(FindSect(after, kSect2DDR, 0), nullptr);
    // The door never had a value-list script or a comment: none is written.
    EXPECT_EQ(FindSect(after, kSectVLSC, 0), nullptr);
    EXPECT_EQ(FindSect(after, kSectCTXT, 0), nullptr);
    // The same sections (tag and sub-index) as before, no more.
    auto keys = [](const std::vector<Sect>& v) {
      std::vector<std::string> k;
      for (const Sect& x : v) k.push_back(std::to_string(x.tag) + "/" + std::to_string(x.sub));
      std::sort(k.begin(), k.end());
      return k;
    };
    EXPECT_EQ(keys(after), keys(sectsBefore));
  }
}

// A value-list script the user empties in its window is not written at the next save; one left as
// it was is written again.
TEST_F(LibPartSave, AnEmptiedValueListScriptIsNotWritten) {
  const std::string kValues = "! the values of handle\r\n";
  for (const bool emptied : {true, false}) {
    SCOPED_TRACE(emptied ? "emptied" : "kept");
    TearDown();
    SetUp();
    std::vector<Sect> sects = ReadSects(DoorPath());
    ASSERT_FALSE(sects.empty());
    sects.push_back({kSectVLSC, 0, kValues});
    ASSERT_TRUE(WriteSects(DoorSpec(), sects));
    SetDirRefLoc(23, vol_, dir_);
    OpenLibPartCmd("Test Door.mpd", 23, true);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    ASSERT_NE(editor, nullptr);
    tb::WindowPtr values = FindWinOfOwner(51, editor);
    ASSERT_NE(values, nullptr);
    ASSERT_NE(GetTextHandle(values), nullptr);
    EXPECT_EQ(std::string(*GetTextHandle(values), static_cast<size_t>(tb::GetHandleSize(GetTextHandle(values)))),
              "! the values of handle\r");
    if (emptied) {
      // Select All and Clear in the script's window.
      ActivateWin(values, true);
      SelectAllText(values);
      ASSERT_TRUE(DoTextEditItem(8));
      ASSERT_EQ(tb::GetHandleSize(GetTextHandle(values)), 0);
    }
    const tb::FSSpec spec = DoorSpec();
    ASSERT_TRUE(SaveEdPart(editor, spec.name));
    const std::vector<Sect> after = ReadSects(DoorPath());
    EXPECT_NE(FindSect(after, kSectPARD, 0), nullptr);
    const Sect* written = FindSect(after, kSectVLSC, 0);
    if (emptied) {
      EXPECT_EQ(written, nullptr);
    } else {
      ASSERT_NE(written, nullptr);
      EXPECT_EQ(written->data, kValues);
    }
  }
}

// A 2D script that stops with an error asks with caution alert 763 before the save (its second
// button keeps the old file), and the check of the saved file notes it again; a batch save asks and
// notes nothing and writes the part.
TEST_F(LibPartSave, ABatchSaveGoesPastATwoDScriptErrorWithoutAQuestion) {
  const std::string kBroken = "LINE2 0, 0, A\r\n";
  struct Row {
    const char* what;
    bool batch;
    int16_t answer;  // the button answering alert 763 (0: not asked)
    bool saved;
    const char* shown;  // the alerts shown, by kind and id
  };
  const Row rows[] = {
      {"asked and kept", false, 2, false, "C 763; "},
      // The saved file's scripts are checked after the save: its 2D script fails again, with a note.
      {"asked and saved", false, 1, true, "C 763; N 763; "},
      {"a batch save asks nothing and notes nothing", true, 0, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    std::vector<Sect> sects = ReadSects(DoorPath());
    bool replaced = false;
    for (Sect& sect : sects) {
      if (sect.tag == kSect2DSC && sect.sub == 0) {
        sect.data = kBroken;
        replaced = true;
      }
    }
    ASSERT_TRUE(replaced);
    sects.push_back({kForeignTag, 0, kForeignData});
    ASSERT_TRUE(WriteSects(DoorSpec(), sects));
    const std::string before = FileBytes(DoorPath());
    SetDirRefLoc(23, vol_, dir_);
    OpenLibPartCmd("Test Door.mpd", 23, true);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    ASSERT_NE(editor, nullptr);
    // The picture kept, so that the batch save makes no preview of its own.
    EdBatch() = EdBatchSettings{row.batch, kEdBatchKeepPicture, 0, false, 0, nullptr};
    if (row.answer != 0) tb::AnswerModal(763, {tb::ClickItem(row.answer)});
    tb::ClearModalLog();
    const tb::FSSpec spec = DoorSpec();
    EXPECT_EQ(SaveEdPart(editor, spec.name), row.saved);
    EdBatch() = EdBatchSettings{};
    std::string shown;
    for (const tb::ModalRecord& m : tb::GetModalLog()) shown += std::string(1, m.kind) + " " + std::to_string(m.id) + "; ";
    EXPECT_EQ(shown, row.shown);
    if (!row.saved) {
      EXPECT_EQ(FileBytes(DoorPath()), before);
      continue;
    }
    const std::vector<Sect> after = ReadSects(DoorPath());
    const Sect* script = FindSect(after, kSect2DSC, 0);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->data, kBroken);
    ASSERT_NE(FindSect(after, kForeignTag, 0), nullptr);
    EXPECT_NE(FindSect(after, kSectPARD, 0), nullptr);
  }
}

// A saved room stamp part becomes the room tool's stamp: the tool takes the entered part and a
// parameter list read from it, without A and B, with the default room's name written in.
TEST_F(LibPartSave, ASavedRoomStampBecomesTheRoomToolsStamp) {
  const ToolDefaultsRec saved = ToolDefaults();
  ResetRoomTool();
  std::snprintf(ToolDefaults().defaultRoom.name, sizeof ToolDefaults().defaultRoom.name, "%s", "Lobby");
  ASSERT_EQ(WriteTestRoomStampLibrary(vol_, dir_), 0);
  tb::FSSpec spec{};
  spec.vRefNum = vol_;
  spec.parID = dir_;
  const std::string name = TestRoomStampParts()[0].fileName;
  spec.name[0] = static_cast<unsigned char>(name.size());
  std::memcpy(spec.name + 1, name.data(), name.size());
  RegisterSavedPart(spec, 26, kLibKindRoomStamp);
  const int32_t part = RoomToolSettings().stampPart;
  LoadedLibPartInfo info{};
  ASSERT_TRUE(GetLoadedLibPart(part, &info));
  EXPECT_STREQ(info.title, "Test Stamp");
  EXPECT_EQ(info.kind, kLibKindRoomStamp);
  tb::Handle list = RoomParList();
  ASSERT_NE(list, nullptr);
  char text[256] = {};
  double value = 0;
  int16_t type = 0;
  ASSERT_TRUE(GetParValueEx(&list, "ROOM_NAME", text, &value, &type, nullptr));
  EXPECT_STREQ(text, "Lobby");
  ASSERT_TRUE(GetParValueEx(&list, "STAMP_SIZE", text, &value, &type, nullptr));
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_FALSE(GetParValueEx(&list, "A", text, &value, &type, nullptr)) << "the tool's list has no A";
  ResetRoomTool();
  ToolDefaults() = saved;
}

// A preview's 3D run stands doors and windows up as their wall does: their y (the opening's height)
// points up; objects and lamps start from no transformation.
TEST(LibPartPreview, DoorsAndWindowsAreTurnedUprightForTheirPreview) {
  struct Case {
    int16_t partKind;
    double up[3];  // where the part's (0, 1, 0) goes
  };
  const Case cases[] = {{1, {0, 0, 1}}, {2, {0, 0, 1}}, {3, {0, 1, 0}}, {4, {0, 1, 0}}};
  for (const Case& c : cases) {
    Transf t{};
    t.m11 = 7;  // what was there before goes
    PreviewStartTransf(c.partKind, &t);
    const double got[3] = {t.m12, t.m22, t.m32};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.up[i], 1e-12) << "kind " << c.partKind << " axis " << i;
    EXPECT_NEAR(t.m11, 1.0, 1e-12) << c.partKind;
    EXPECT_EQ(t.tx, 0.0);
    EXPECT_EQ(t.ty, 0.0);
    EXPECT_EQ(t.tz, 0.0);
  }
}

}  // namespace

}  // namespace lib_part_save_test
