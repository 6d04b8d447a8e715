// Plans for the previous version through the real program: a column placed by a click, File > Save
// As with the previous version's kind chosen in the Save dialog's type list and a name typed; the
// file has the previous version's header. A second start opens it through File > Open (the plans'
// group chosen, its name typed) and finds the column where it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

namespace prev_version_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kColumnTool = 4;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenItem = 2, kSaveAsItem = 7;
constexpr int16_t kPrevKind = 66;
constexpr Coord kColumnAt{2.5, -1.5};
constexpr const char* kFileName = "oldhouse.mv5";

void NoteColumns(const std::string& key) {
  Finding(key + " columns", e2e::CountLiveElems(kColuType));
  const int32_t ind = e2e::FirstLiveElem(kColuType);
  if (ind == 0) return;
  Colu c;
  std::memcpy(&c, GetElemRec(kColuType, ind), sizeof c);
  e2e::FindingReal(key + " column x", c.centre.x);
  e2e::FindingReal(key + " column y", c.centre.y);
}

// The type list's row of the kinds under a name.
std::string TypeRow(const int16_t* kinds, int16_t n, const char* name) {
  char filter[512] = "";
  if (!AddFilterEntry(kinds, n, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

// The saved file in the kind's folder: its size and the header's revision, version and writer.
void NoteSavedFile(const std::string& key) {
  const char* folder = GetKindFolderPath(kPrevKind);
  if (folder == nullptr) return Finding(key + " no folder", "");
  std::string host;
  if (!emu::WinPathToHost((std::string(folder) + kFileName).c_str(), &host)) return;
  std::ifstream in(host, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Finding(key + " file size", static_cast<int64_t>(bytes.size()));
  if (bytes.size() < 256) return;
  int16_t rev = 0;
  int32_t version = 0, writer = 0;
  std::memcpy(&rev, bytes.data() + 2, 2);
  std::memcpy(&version, bytes.data() + 4, 4);
  std::memcpy(&writer, bytes.data() + 200, 4);
  Finding(key + " header revision", rev);
  Finding(key + " version", version);
  Finding(key + " writer", writer);
  // The column in its previous-layout section (455), no current-layout one (484).
  bool prevColumns = false, currentColumns = false;
  for (size_t pos = 256; pos + 6 <= bytes.size();) {
    int16_t id = 0;
    int32_t len = 0;
    std::memcpy(&id, bytes.data() + pos, 2);
    std::memcpy(&len, bytes.data() + pos + 2, 4);
    if (len < 0) break;
    prevColumns = prevColumns || id == 455;
    currentColumns = currentColumns || id == 484;
    pos += 6 + static_cast<size_t>(len);
  }
  Finding(key + " previous columns", prevColumns ? 1 : 0);
  Finding(key + " current columns", currentColumns ? 1 : 0);
}

void PlaceAndSaveForPrevious() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
    Then([] {
      NoteColumns("placed");
      char name[33] = "";
      GetFileKindInfo(kPrevKind, name, nullptr, nullptr, nullptr, nullptr);
      const std::string row = TypeRow(&kPrevKind, 1, name);
      Finding("previous row", row);
      tb::AnswerModal(175, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, "oldhouse"),
                            tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
      e2e::AfterModal(175, 0, [] {
        NoteSavedFile("saved");
        e2e::QuitByMenu();
      });
    });
  });
}

// The row of the Open dialog's first group (the plans).
std::string PlanGroupRow() {
  char filter[512] = "";
  if (AddPlanGroupFilters(filter, sizeof filter) < 1) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

void OpenSaved() {
  const std::string row = PlanGroupRow();
  Finding("plans row", row);
  tb::AnswerModal(172, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(w32::kCtlNameField, kFileName),
                        tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterDialogs([] {
    NoteColumns("opened");
    e2e::QuitByMenu();
  });
}

}  // namespace

// The plan goes into the run's home, where the file dialogs start.
class PrevVersionProgram : public e2e::ProgramTest {};

TEST_F(PrevVersionProgram, APlanSavedForThePreviousVersionOpensAgainWithItsColumn) {
  const e2e::RunResult first = Run(PlaceAndSaveForPrevious);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("placed columns"), 1) << first.Describe();
  ASSERT_GT(first.Int("saved file size"), 256) << first.Describe();
  EXPECT_EQ(first.Int("saved header revision"), 17) << first.Describe();
  EXPECT_EQ(first.Int("saved version"), 5000) << first.Describe();
  EXPECT_EQ(first.Int("saved writer"), 0) << first.Describe();
  EXPECT_EQ(first.Int("saved previous columns"), 1) << first.Describe();
  EXPECT_EQ(first.Int("saved current columns"), 0) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenSaved, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Int("opened columns"), 1) << second.Describe();
  EXPECT_NEAR(second.Real("opened column x"), first.Real("placed column x"), 1e-9) << second.Describe();
  EXPECT_NEAR(second.Real("opened column y"), first.Real("placed column y"), 1e-9) << second.Describe();
}

}  // namespace prev_version_program_test
