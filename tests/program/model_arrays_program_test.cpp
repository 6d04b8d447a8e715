// The 3D model's arrays as the machine's setting chooses them, through the real program: with the
// setting 49157 made 1 in a first run, the second run's model of four walls and a slab keeps its
// arrays paged in a scratch folder "3D_S0" of the run's temporary folder, with the scratch files and
// the model's snapshot "sight", and the folder is gone once the program has quit; a run without the
// setting keeps its arrays in memory and makes no such folder. The model statistics of the Special
// menu count the view's arrays beside the model's: every body, polygon, edge and vertex projected.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "database/element_tables.h"
#include "database/shell_services.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/menus.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace model_arrays_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr uint32_t kEngineModeValue = 49157;
constexpr int16_t kWindowMenu = 134;

// A developer's machine setting, made in a first run as a registry editor would: the program itself
// stores 0 there at its start when the value is missing.
void PageTheModel() {
  Then([] {
    Finding("stored at the start", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kEngineModeValue, 9, 0)));
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, emu::kProgramKeyPath, 0, w32::KEY_ALL_ACCESS, &key) ==
        w32::ERROR_SUCCESS) {
      const w32::DWORD one = 1;
      w32::RegSetValueExA(key, "49157", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&one), 4);
      w32::RegCloseKey(key);
    }
    Finding("value", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kEngineModeValue, 0, 0)));
    e2e::QuitByMenu();
  });
}

// What the run's temporary folder holds of the model's scratch folders.
void NoteScratchFolders() {
  std::string temp;
  if (tb::DirIDToHostPath(TempFolder().vRefNum, TempFolder().dirID, nullptr, &temp) != tb::noErr) {
    Finding("no temporary folder", "");
    return;
  }
  Finding("temporary folder", temp);
  int folders = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(temp, ec)) {
    if (e.path().filename().string().rfind("3D_S", 0) == 0) ++folders;
  }
  Finding("scratch folders", folders);
  const std::filesystem::path model = std::filesystem::path(temp) / "3D_S0";
  int files = 0;
  if (std::filesystem::is_directory(model, ec)) {
    for (const auto& e : std::filesystem::directory_iterator(model, ec)) {
      if (e.is_regular_file() && e.path().filename() != "sight") ++files;
    }
  }
  Finding("scratch files", files);
  Finding("sight", std::filesystem::is_regular_file(model / "sight", ec) ? 1 : 0);
}

void OpenThe3DWindow() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    NoteScratchFolders();
    e2e::QuitByMenu();
  });
}

void DrawWallsAndASlab() { placed_door_steps::DrawWallsAndASlab(OpenThe3DWindow); }

constexpr int16_t kSpecialMenu = 144, kStatisticsItem = 1;
constexpr uint32_t kSpecialMenuValue = 32001;

// The Special menu's model items are offered once the machine value is set (a first run).
void OfferTheSpecialMenu() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

void StatisticsOfThe3DWindow() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    if (!e2e::ScriptMenuChoice(kSpecialMenu, kStatisticsItem)) {
      Finding("no statistics item", "");
      return e2e::QuitByMenu();
    }
    Then([] {
      Finding("statistics", placed_door_steps::ReportWindowText());
      e2e::QuitByMenu();
    });
  });
}

void DrawWallsAndASlabForStatistics() { placed_door_steps::DrawWallsAndASlab(StatisticsOfThe3DWindow); }

// The first number after a report's key word ("NPGONS      30" gives 30), -1 when it is missing.
int64_t Count(const std::string& report, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex("\\b" + key + "\\s+(\\d+)"))) return -1;
  return std::stoll(m[1].str());
}

class ModelArraysProgram : public e2e::ProgramTest {};

TEST_F(ModelArraysProgram, PagedModelKeepsItsScratchFolderWhileRunning) {
  const e2e::RunResult first = Run(PageTheModel);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("stored at the start"), 0) << "a missing setting is stored as 0\n" << first.Describe();
  ASSERT_EQ(first.Int("value"), 1) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawWallsAndASlab, again);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("temporary folder")) << r.Describe();
  EXPECT_GE(r.Int("scratch folders"), 1) << "the model's folder 3D_S0\n" << r.Describe();
  EXPECT_GT(r.Int("scratch files"), 0) << "its arrays' scratch files\n" << r.Describe();
  EXPECT_EQ(r.Int("sight"), 1) << "the model's snapshot\n" << r.Describe();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(r.Get("temporary folder")) / "3D_S0"))
      << "gone after File > Quit";

  // Without the setting the arrays stay in memory.
  const e2e::RunResult inMemory = Run(DrawWallsAndASlab);
  ASSERT_TRUE(inMemory.exited && inMemory.exitStatus == 0) << inMemory.Describe();
  ASSERT_EQ(inMemory.Int("3D window open"), 1) << inMemory.Describe();
  EXPECT_EQ(inMemory.Int("scratch folders"), 0) << inMemory.Describe();
}

TEST_F(ModelArraysProgram, StatisticsCountTheViewArrays) {
  const e2e::RunResult first = Run(OfferTheSpecialMenu);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawWallsAndASlabForStatistics, again);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no statistics item")) << r.Describe();
  const std::string report = r.Get("statistics");
  // Four walls and a slab are five box bodies of six faces, twelve edges and eight vertices each. The
  // model keeps every body's vertices but shares polygons and edges between bodies of one topology
  // (the walls' boxes share one set), so its own polygon and edge counts are smaller.
  EXPECT_EQ(Count(report, "ONBODIS"), 5) << report;
  EXPECT_EQ(Count(report, "NVERTS"), 40) << report;
  EXPECT_LT(Count(report, "NPGONS"), 30) << report;
  EXPECT_GT(Count(report, "NPGONS"), 0) << report;
  // The view's arrays hold one record per body (64 bytes), and per polygon (56), edge (2) and vertex
  // (24) of every body: the 3D window projected all of the model.
  EXPECT_EQ(Count(report, "UBODIS"), 5 * 64) << report;
  EXPECT_EQ(Count(report, "UPGONS"), 30 * 56) << report;
  EXPECT_EQ(Count(report, "UEDGES"), 60 * 2) << report;
  EXPECT_EQ(Count(report, "UVERTS"), 40 * 24) << report;
}

}  // namespace

}  // namespace model_arrays_program_test
