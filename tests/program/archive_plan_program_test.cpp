// Archive plans through the real program: a column placed by a click, File > Save As with the archive
// kind chosen in the Save dialog's type list and a name typed; the archive file is there, of the
// archive kind, and the plan window keeps its own name. A second start opens it through File > Open
// (the archive's group chosen in the type list and its name typed; a row of the file list is only
// there once the group is chosen), answers the library question of an archive by choosing
// the library folder list instead and confirming it, and finds the column.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace archive_plan_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kColumnTool = 4;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenItem = 2, kSaveAsItem = 7;
constexpr int16_t kArchiveKind = 11;
constexpr Coord kColumnAt{-1.5, 2.5};

void NoteColumns(const std::string& key) {
  Finding(key + " columns", e2e::CountLiveElems(kColuType));
  const int32_t ind = e2e::FirstLiveElem(kColuType);
  if (ind == 0) return;
  Colu c;
  std::memcpy(&c, GetElemRec(kColuType, ind), sizeof c);
  e2e::FindingReal(key + " column x", c.centre.x);
  e2e::FindingReal(key + " column y", c.centre.y);
}

void NoteTitle(const std::string& key) {
  tb::WindowPtr plan = FindWin(20);
  if (plan == nullptr) return Finding(key + " plan window", 0);
  tb::Str255 title;
  tb::GetWTitle(plan, title);
  // The document's name, before the story the title names after " : ".
  const std::string shown(reinterpret_cast<const char*>(title + 1), title[0]);
  Finding(key + " title", shown.substr(0, shown.find(" : ")));
}

// The type list's row of filter entry n (from 0) of the kinds.
std::string TypeRow(const int16_t* kinds, int16_t n, const char* name) {
  char filter[512] = "";
  if (!AddFilterEntry(kinds, n, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

// The row of the Open dialog's second group (the kinds of shared projects and archives).
std::string SecondGroupRow() {
  char filter[512] = "";
  if (AddPlanGroupFilters(filter, sizeof filter) < 2) return "";
  const std::string f = filter;
  size_t at = 0;
  for (int i = 0; i < 2 && at != std::string::npos; ++i) at = f.find('|', at + 1);
  if (at == std::string::npos) return "";
  return f.substr(at + 1, f.find('|', at + 1) - at - 1);
}

// The archive file in the archive kind's folder: its host path, size, and the kind its name and
// contents fit.
void NoteArchiveFile(const std::string& key) {
  const char* folder = GetKindFolderPath(kArchiveKind);
  if (folder == nullptr) return Finding(key + " no archive folder", "");
  std::string host;
  const std::string win = std::string(folder) + "villa.mvz";
  if (!emu::WinPathToHost(win.c_str(), &host)) return;
  struct stat st {};
  Finding(key + " file size", stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1);
  char path[260] = "";
  std::snprintf(path, sizeof path, "%s", win.c_str());
  Finding(key + " fits archive kind", FileMatchesKind(nullptr, path, kArchiveKind, true) ? 1 : 0);
  int16_t kind = 0;
  RecogniseFileKind(win.c_str(), &kind, 0, nullptr);
  Finding(key + " kind by name", kind);
}

void PlaceAndSaveArchive() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
    Then([] {
      NoteColumns("placed");
      char name[32] = "";
      GetFileKindInfo(kArchiveKind, name, nullptr, nullptr, nullptr, nullptr);
      const std::string row = TypeRow(&kArchiveKind, 1, name);
      Finding("archive row", row);
      tb::AnswerModal(175, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, "villa"), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
      e2e::AfterModal(175, 0, [] {
        NoteArchiveFile("saved");
        NoteTitle("saved");
        e2e::QuitByMenu();
      });
    });
  });
}

void OpenArchive() {
  const std::string group = SecondGroupRow();
  Finding("group row", group);
  tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, group), tb::TypeIntoItem(w32::kCtlNameField, "villa.mvz"),
                        tb::ClickItem(1)});
  // The archive's library parts: the folder list instead, confirmed as it is.
  tb::AnswerModal(kLibFolderPanel, {tb::ClickItem(kFolderActionButton)});
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterModal(kLibListPanel, 0, [] {
    NoteColumns("opened");
    NoteTitle("opened");
    e2e::QuitByMenu();
  });
}

bool Shown(const e2e::RunResult& r, const std::string& prefix) {
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace

// The archive goes into the run's home, where the Save dialog starts.
class ArchivePlanProgram : public e2e::ProgramTest {};

TEST_F(ArchivePlanProgram, APlanSavedAsAnArchiveOpensAgainWithItsColumn) {
  const e2e::RunResult first = Run(PlaceAndSaveArchive);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("placed columns"), 1) << first.Describe();
  EXPECT_TRUE(Shown(first, "D 175 item 1")) << first.Describe();
  ASSERT_GT(first.Int("saved file size"), 256) << first.Describe();
  EXPECT_EQ(first.Int("saved fits archive kind"), 1) << first.Describe();
  EXPECT_EQ(first.Int("saved kind by name"), kArchiveKind) << first.Describe();
  // An archive is a copy: the window keeps its name.
  EXPECT_NE(first.Get("saved title"), "villa") << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenArchive, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_TRUE(Shown(second, "D 171")) << "an archive asks what to do with its library parts\n" << second.Describe();
  ASSERT_EQ(second.Int("opened columns"), 1) << second.Describe();
  EXPECT_NEAR(second.Real("opened column x"), first.Real("placed column x"), 1e-9) << second.Describe();
  EXPECT_NEAR(second.Real("opened column y"), first.Real("placed column y"), 1e-9) << second.Describe();
}

// The library's settings file of walls (one of its special files) travels in the archive: the copy
// of the test library that the run loads holds one, and the saved archive carries it under its name
// with its bytes.
TEST_F(ArchivePlanProgram, TheLibrarysWallSettingsFileTravelsInTheArchive) {
  const std::string library = e2e::CopyTestLibrary("mxarchive");
  ASSERT_FALSE(library.empty());
  const std::string walls = "wall criteria of the library\r\n" + std::string(600, 'w');
  {
    std::ofstream out(library + "/Walls.wcr", std::ios::binary);
    out << walls;
  }
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(PlaceAndSaveArchive, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("saved file size"), 256) << r.Describe();
  std::ifstream in(r.home + "/villa.mvz", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(library);
  // One path component (4-byte length 10, then the name with its length byte), the data size and
  // no resource fork, then the file's bytes.
  const int32_t size = static_cast<int32_t>(walls.size());
  std::string entry("\x0a\0\0\0\x09Walls.wcr", 14);
  entry.append(reinterpret_cast<const char*>(&size), 4);
  entry.append(4, '\0');
  const size_t at = bytes.find(entry + walls);
  ASSERT_NE(at, std::string::npos) << "the archive carries the wall settings file";
  // The section starts with kind 1 (the walls' settings file), the file's dates, creator and type,
  // and one component.
  ASSERT_GE(at, 20u);
  int16_t kind = 0, depth = 0;
  std::memcpy(&kind, bytes.data() + at - 20, 2);
  std::memcpy(&depth, bytes.data() + at - 2, 2);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(bytes.substr(at - 6, 4), "LLAW") << "the type 'WALL' in the file's byte order";
}

}  // namespace archive_plan_program_test
