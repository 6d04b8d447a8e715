// The listing criteria window through the real program: the walls' window is opened from the
// Element Data Windows menu, a descriptor is typed and a component added from its fields, the file
// is saved with File > Save into the library folder, and a second start opens the window again
// showing the saved entry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "support/test_output.h"
#include "windows/crit_win.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace crit_window_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kElemDataItem = 17;
constexpr int16_t kElemDataMenu = 136;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveItem = 6;
constexpr int16_t kWallCritKind = 52;

bool ClickItem(int16_t item) {
  tb::WindowPtr w = FindWin(kWallCritKind);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 8)}));
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void NoteEntry(const std::string& key) {
  tb::WindowPtr w = FindWin(kWallCritKind);
  Finding(key + " open", w != nullptr ? 1 : 0);
  tb::Handle data = w != nullptr ? GetWinData(w) : nullptr;
  if (data == nullptr) return;
  const CritEditRec* rec = reinterpret_cast<const CritEditRec*>(*data);
  Finding(key + " components", rec->count);
  if (rec->count > 0) {
    const ListComponent& c = reinterpret_cast<const ListComponent*>(*rec->components)[0];
    Finding(key + " name", c.name);
    Finding(key + " quantity", c.quantity);
    Finding(key + " unit", c.unit);
    Finding(key + " code", c.propCode);
  }
  std::string desc;
  if (rec->descTE != nullptr && (*rec->descTE)->hText != nullptr) desc.assign(*(*rec->descTE)->hText, static_cast<size_t>((*rec->descTE)->teLength));
  Finding(key + " descriptor", desc);
}

void Edit() {
  Finding("window open", FindWin(kWallCritKind) != nullptr ? 1 : 0);
  if (!ClickItem(34)) return e2e::QuitByMenu();
  e2e::TypeText("Facade");
  ClickItem(10);
  e2e::TypeText("Brick");
  ClickItem(11);
  e2e::TypeText("12.5");
  ClickItem(12);
  e2e::TypeText("m3");
  ClickItem(13);  // pieces
  ClickItem(6);   // Add
  Then([] {
    NoteEntry("edited");
    e2e::ScriptMenuChoice(kFileMenu, kSaveItem);
    Then(e2e::QuitByMenu);
  });
}

void OpenAndEdit() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kElemDataItem, kElemDataMenu, 1)) return e2e::QuitByMenu();
  Then(Edit);
}

void OpenAgain() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kElemDataItem, kElemDataMenu, 1)) return e2e::QuitByMenu();
  Then([] {
    NoteEntry("again");
    e2e::QuitByMenu();
  });
}

class CritWindowProgram : public e2e::ProgramTest {};

TEST_F(CritWindowProgram, AnEditedEntryIsSavedAndShownAgainInASecondStart) {
  const std::string lib = TestOutputPath("crit_window_lib");
  emu::RemoveHostTree(lib);
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0) << lib;
  e2e::RunOptions options;
  options.libraryFolders = {lib};
  const e2e::RunResult first = Run(OpenAndEdit, options);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("window open"), 1) << first.Describe();
  EXPECT_EQ(first.Int("edited components"), 1) << first.Describe();
  EXPECT_EQ(first.Get("edited name"), "Brick") << first.Describe();
  std::ifstream in(lib + "/Wall Criteria", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(file.find("1,1\r{"), std::string::npos) << file;
  EXPECT_NE(file.find("Brick # 12.5 m3"), std::string::npos) << file;

  e2e::RunOptions again;
  again.home = first.home;
  again.libraryFolders = {lib};
  const e2e::RunResult second = Run(OpenAgain, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Int("again open"), 1) << second.Describe();
  EXPECT_EQ(second.Int("again components"), 1) << second.Describe();
  EXPECT_EQ(second.Get("again name"), "Brick") << second.Describe();
  EXPECT_EQ(second.Get("again quantity"), "12.5") << second.Describe();
  EXPECT_EQ(second.Get("again unit"), "m3") << second.Describe();
  EXPECT_EQ(second.Int("again code"), 1) << second.Describe();
  EXPECT_EQ(second.Get("again descriptor"), "Facade\r") << second.Describe();
  emu::RemoveHostTree(lib);
}

}  // namespace

}  // namespace crit_window_program_test
