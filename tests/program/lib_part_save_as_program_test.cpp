// Save As of a library part editor through the real program: the object of a copy of the test
// library opened in the editor, File > Save As asks with the part editor's Save dialog (template
// 176) under the part's name; the name typed there gives a new part file of the object's kind beside
// the old one, with every section the old one has; the editor then is that file (its title follows)
// and File > Save writes it again without a dialog, the old file untouched. The 3D window's element
// change log stops at the save (the part's bodies must all be made again).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "M/store/bin_model.h"
#include "addons/elem_change_log.h"
#include "library/editor/lib_edit_rec.h"
#include "library/lib_part_file.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/file_dialogs.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "windows/doc_titles.h"
#include "windows/window_list.h"

namespace lib_part_save_as_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenLibPartItem = 10, kSaveItem = 6, kSaveAsItem = 7;
constexpr int16_t kOpenDlg = 173, kFileList = 1120, kPartSaveDlg = 176, kFileNameItem = 2003, kBinaryBox = 2005;

std::string gLibrary;

struct FileMark {
  ino_t inode = 0;
  std::string bytes;
};

FileMark MarkOf(const std::string& path) {
  FileMark m;
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) m.inode = st.st_ino;
  std::ifstream in(path, std::ios::binary);
  m.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return m;
}

std::string SectionsOf(const std::string& fileName) {
  tb::FSSpec spec{};
  if (tb::HostPathToFSSpec(gLibrary + "/" + fileName, &spec) != tb::noErr) return "<no file>";
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref) != tb::noErr) return "<no open>";
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  const int16_t err = ReadLibSectDirCopy(ref, &header, &dir);
  tb::FSClose(ref);
  if (err != 0) return "<dir error " + std::to_string(err) + ">";
  std::set<std::string> names;
  const int32_t n = dir != nullptr ? tb::GetHandleSize(dir) / kLibDirEntrySize : 0;
  for (int32_t i = 0; i < n; ++i) {
    LibSectDirEntry e{};
    std::memcpy(&e, *dir + i * kLibDirEntrySize, sizeof e);
    if (e.tag == 0) continue;
    const char t[5] = {static_cast<char>(e.tag >> 24), static_cast<char>(e.tag >> 16), static_cast<char>(e.tag >> 8),
                       static_cast<char>(e.tag), 0};
    names.insert(std::string(t) + "/" + std::to_string(e.subIndex));
  }
  if (dir != nullptr) tb::DisposeHandle(dir);
  std::string out;
  for (const std::string& s : names) out += s + " ";
  return out;
}

void OpenTableAndSaveAs();

void Quit() {
  e2e::NoteModals();
  e2e::QuitByMenu();
}

void SaveAgain() {
  tb::WindowPtr editor = FindWin(kEditorWinKind);
  char name[32] = "", title[32] = "";
  if (editor != nullptr) GetWinFileName(editor, name, title);
  Finding("editor file", name);
  Finding("editor title", title);
  Finding("copy sections", SectionsOf("Test Stool.mpo"));
  Finding("log after", IsChangeLogRunning() ? 1 : 0);
  Finding("copy inode", static_cast<int64_t>(MarkOf(gLibrary + "/Test Stool.mpo").inode));
  e2e::NoteModals();
  Finding("save begins", 1);
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
  e2e::AfterDialogs(Quit);
}

void OpenAndSaveAs() {
  Then([] {
    // The 3D window built once: its element change log runs.
    const bool opened = e2e::Open3DWindowInFront([] {
      Finding("log before", IsChangeLogRunning() ? 1 : 0);
      OpenTableAndSaveAs();
    });
    if (!opened) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

void OpenTableAndSaveAs() {
  Then([] {
    Finding("table sections", SectionsOf("Test Table.mpo"));
    tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "Object (*.mpo)"),
                               tb::TypeIntoItem(w32::kCtlNameField, emu::HostPathToWin(gLibrary)), tb::ClickItem(1),
                               tb::ClickListRow(kFileList, "Test Table.mpo"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
    e2e::AfterModal(kOpenDlg, 0, [] {
      e2e::AfterUpdates([] {
        Finding("editor open", FindWin(kEditorWinKind) != nullptr ? 1 : 0);
        e2e::NoteModals();
        Finding("save as begins", 1);
        tb::AnswerModal(kPartSaveDlg, {tb::TypeIntoItem(kFileNameItem, "Test Stool"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
        e2e::AfterDialogs(SaveAgain);
      });
    });
  });
}

// The dialogs and alerts after the key, "id item" each.
std::string ModalsAfter(const e2e::RunResult& r, const std::string& from, const std::string& to) {
  std::string out;
  bool in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == from) in = true;
    if (key == to) in = false;
    if (in && key == "modal") out += value.substr(2) + "; ";
  }
  return out;
}

class LibPartSaveAsProgram : public e2e::ProgramTest {};

TEST_F(LibPartSaveAsProgram, SaveAsWritesANewPartFileThatTheEditorThenSaves) {
  gLibrary = e2e::CopyTestLibrary("mxpartsaveas");
  ASSERT_FALSE(gLibrary.empty());
  const FileMark table = MarkOf(gLibrary + "/Test Table.mpo");
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(OpenAndSaveAs, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("editor open"), 1) << r.Describe();
  // The part editor's own Save dialog, answered once; Save then asks nothing.
  EXPECT_EQ(ModalsAfter(r, "save as begins", "save begins"), "176 item 1; ") << r.Describe();
  EXPECT_EQ(ModalsAfter(r, "save begins", ""), "") << r.Describe();
  // The new file has the object's extension and every section of the old one.
  EXPECT_EQ(r.Get("copy sections"), r.Get("table sections")) << r.Describe();
  EXPECT_EQ(r.Get("copy sections").find('<'), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("editor file"), "Test Stool.mpo") << r.Describe();
  EXPECT_EQ(r.Get("editor title"), "Test Stool") << r.Describe();
  // The saved part's bodies in the 3D model are stale: the change log stops, so that the next build
  // is a full one.
  EXPECT_EQ(r.Int("log before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("log after"), 0) << r.Describe();
  // Save wrote the new file again (a new file in its place); the old part stays as it was.
  const FileMark after = MarkOf(gLibrary + "/Test Table.mpo");
  EXPECT_EQ(after.inode, table.inode);
  EXPECT_EQ(after.bytes, table.bytes);
  const FileMark copy = MarkOf(gLibrary + "/Test Stool.mpo");
  EXPECT_NE(copy.inode, 0u);
  EXPECT_NE(static_cast<int64_t>(copy.inode), r.Int("copy inode")) << r.Describe();
  std::filesystem::remove_all(gLibrary);
}

// The bodies of the binary model in a part file's 3DBN section of sub-index 1, read back through
// the landed part and model readers; -1 when there is none or it does not read.
int64_t BinaryBodiesOf(const std::string& fileName) {
  tb::FSSpec spec{};
  if (tb::HostPathToFSSpec(gLibrary + "/" + fileName, &spec) != tb::noErr) return -1;
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref) != tb::noErr) return -1;
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  int64_t bodies = -1;
  LibSectDirEntry e{};
  if (ReadLibSectDirCopy(ref, &header, &dir) == 0 && FindLibSect(kSect3DBN, 1, dir, &e) &&
      e.length > kLibSectHeadSize && tb::SetFPos(ref, tb::fsFromStart, e.offset + kLibSectHeadSize) == tb::noErr) {
    BinModelData data;
    if (ReadBinModel(ref, e.length - kLibSectHeadSize, 0, 1, &data) == 0) bodies = static_cast<int64_t>(data.bodies.size());
  }
  if (dir != nullptr) tb::DisposeHandle(dir);
  tb::FSClose(ref);
  return bodies;
}

// The table in the editor with its 3D view open: Save As offers the binary 3D body; with its box
// ticked the new file holds the view's model in binary form.
void OpenTableViewAndSaveAs() {
  part_editor_steps::OpenPartFile(gLibrary, "Object (*.mpo)", "Test Table.mpo", [] {
    part_editor_steps::PickSubWin("3D View");
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        Finding("3d view open", FindWinOfOwner(28, part_editor_steps::Editor()) != nullptr ? 1 : 0);
        part_editor_steps::EditorToFront([] {
          e2e::NoteModals();
          Finding("save as begins", 1);
          tb::AnswerModal(kPartSaveDlg, {tb::TypeIntoItem(kFileNameItem, "Test Bench"), tb::ClickItem(kBinaryBox),
                                         tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
          e2e::AfterDialogs([] {
            Finding("bench sections", SectionsOf("Test Bench.mpo"));
            Finding("bench bodies", BinaryBodiesOf("Test Bench.mpo"));
            e2e::NoteModals();
            e2e::AfterDialogs(Quit);
          });
        });
      });
    });
  });
}

TEST_F(LibPartSaveAsProgram, SaveAsWithTheThreeDViewOpenWritesTheViewsModelAsBinaryData) {
  gLibrary = e2e::CopyTestLibrary("mxpartbinary");
  ASSERT_FALSE(gLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(OpenTableViewAndSaveAs, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("3d view open"), 1) << r.Describe();
  // The Save dialog and nothing else: no alert of a failed section write.
  EXPECT_EQ(ModalsAfter(r, "save as begins", ""), "176 item 1; ") << r.Describe();
  EXPECT_NE(r.Get("bench sections").find("3DBN/1"), std::string::npos) << r.Describe();
  EXPECT_GE(r.Int("bench bodies"), 1) << "the table's box read back from the binary data: " << r.Describe();
  std::filesystem::remove_all(gLibrary);
}

}  // namespace

}  // namespace lib_part_save_as_program_test
