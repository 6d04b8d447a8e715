// A door whose 2D script never ends, placed through the real program as a new user places one: a
// wall drawn, the door tool clicked on it. The script is stopped by the engine's instruction budget
// (never by a clock), the program stays responsive, the door is drawn with the symbol stored in its
// part file, nothing is kept in the evaluated-data cache for it, and a second redraw of the plan
// neither stores anything nor names the part a second time. The stopped script is named in the report
// window, which opens for it when no 3D window brought it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "windows/window_list.h"
#include "database/record_layouts.h"
#include "library/eval_cache.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace runaway_door_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using placed_door_steps::ClickAtPlan;
using placed_door_steps::ReportWindowText;
using placed_door_steps::RunSteps;
using placed_door_steps::SideAt;
using placed_door_steps::Step;
using placed_door_steps::TestLibraryWithDoorScript;
using placed_door_steps::WindowMenuItemOf;

constexpr int16_t kWallTool = 3;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kRebuildItem = 2;
constexpr int16_t kWindowMenu = 134;
constexpr WinKind kPlanWin = 20, k3DWin = 27, kReportWin = 42;
constexpr char kStoppedLine[] = "2D script of Test Door stopped: it ran too long";

// The door part's stored symbol is its sill line and a jamb line of the part's B (2.1 m) drawn across
// the wall to the side the door opens to; its 2D script draws a swing arc of radius A (0.9 m) there.
// Ink beyond the arc's reach is the stored symbol's.
int64_t FarInk() { return e2e::InkIn(Coord{0.5, -2.3}, Coord{2.5, -1.3}); }
int64_t NearInk() { return e2e::InkIn(Coord{0.6, -1.0}, Coord{2.4, -0.4}); }

int32_t SlotOfDoor() {
  const int32_t ind = e2e::FirstLiveElem(kDoorType);
  if (ind <= 0) return -1;
  Wind w;
  std::memcpy(&w, GetElemRec(kDoorType, ind), sizeof w);
  return w.binSlot;
}

void Note(const std::string& key) {
  Finding(key + " doors", e2e::CountLiveElems(kDoorType));
  Finding(key + " far ink", FarInk());
  Finding(key + " near ink", NearInk());
  Finding(key + " records", CountBinEntries());
  Finding(key + " door slot", SlotOfDoor());
}

Step BringForward(WinKind kind) {
  return [kind] {
    const int16_t item = WindowMenuItemOf(kind);
    if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) Finding("no window item " + std::to_string(kind), 1);
  };
}

int32_t CountStoppedLines() {
  const std::string text = ReportWindowText();
  int32_t n = 0;
  for (size_t at = text.find(kStoppedLine); at != std::string::npos; at = text.find(kStoppedLine, at + 1)) ++n;
  return n;
}

void NoteReport(const std::string& key) {
  Finding(key + " report open", FindWin(kReportWin) != nullptr ? 1 : 0);
  Finding(key + " stopped lines", CountStoppedLines());
}

void WallAndDoor() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kWallTool); },
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); },
      ClickAtPlan(Coord{0, 0}),
      [] { ClickPlan(Coord{6, 0}); },
      [] { e2e::Pause(2); },
      [] { Note("wall"); },
      [] { ClickTool(kDoorTool); },
      ClickAtPlan(Coord{1.5, 0}),
      SideAt(Coord{1.5, -1}),
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      // The report line of the stopped script opens the report window (there is none without a 3D
      // window) and brings it forward, which ends the door's input: the plan brought back and the
      // door clicked once more.
      [] { NoteReport("first click"); },
      BringForward(kPlanWin),
      [] {
        if (e2e::CountLiveElems(kDoorType) == 0) ClickAtPlan(Coord{1.5, 0})();
      },
      SideAt(Coord{1.5, -1}),
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] {
        Note("placed");
        NoteReport("placed");
      },
      BringForward(kPlanWin),
      // The plan drawn once more from scratch: the door's script is tried again and stopped again.
      [] {
        if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", 1);
      },
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] {
        Note("rebuilt");
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

// The same with the plan's 3D window open first, which brings the report window along (the factory
// report mode); the plan brought back to the front before the wall is drawn and again before the
// rebuild (a report line brings the report window forward).
void WallAndDoorWithReport() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      BringForward(k3DWin),
      [] { e2e::Pause(2); },
      [] { NoteReport("3D"); },
      BringForward(kPlanWin),
      [] { ClickTool(kWallTool); },
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); },
      ClickAtPlan(Coord{0, 0}),
      [] { ClickPlan(Coord{6, 0}); },
      [] { e2e::Pause(2); },
      [] { ClickTool(kDoorTool); },
      ClickAtPlan(Coord{1.5, 0}),
      SideAt(Coord{1.5, -1}),
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      // The door tool's feedback already drew the door over the wall: the report line it wrote
      // brought the report window forward, and the click only took the plan back to the front. The
      // user clicks once more.
      [] { Finding("first click doors", e2e::CountLiveElems(kDoorType)); },
      BringForward(kPlanWin),
      [] {
        if (e2e::CountLiveElems(kDoorType) == 0) ClickAtPlan(Coord{1.5, 0})();
      },
      SideAt(Coord{1.5, -1}),
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] {
        Note("placed");
        NoteReport("placed");
      },
      BringForward(kPlanWin),
      [] {
        if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", 1);
      },
      [] { e2e::Pause(tb::GetDblTime() + 1); },
      [] {
        Note("rebuilt");
        NoteReport("rebuilt");
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

// The test library copied to a temporary folder with the door's 2D script made a loop that never
// ends. "" on failure.
std::string LibraryWithLoopingDoor() {
  return TestLibraryWithDoorScript("mxloopdoor", "n = 0\nWHILE n >= 0 DO\nn = n + 1\nENDWHILE\n");
}

class RunawayDoorProgram : public e2e::ProgramTest {};

TEST_F(RunawayDoorProgram, ADoorWhose2DScriptNeverEndsIsDrawnWithItsStoredSymbol) {
  const std::string library = LibraryWithLoopingDoor();
  ASSERT_FALSE(library.empty());
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(WallAndDoor, options);
  std::filesystem::remove_all(library);
  // Quit worked: the program did not hang in the script.
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("placed doors"), 1) << r.Describe();
  // The stopped script is named to the user even without a 3D window.
  EXPECT_EQ(r.Int("first click report open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("placed stopped lines"), 1) << r.Describe();
  // The stored symbol's jamb line reaches beyond where the script's arc would.
  EXPECT_EQ(r.Int("wall far ink"), 0) << r.Describe();
  EXPECT_GT(r.Int("placed far ink"), 0) << r.Describe();
  EXPECT_GT(r.Int("rebuilt far ink"), 0) << r.Describe();
  // Nothing cached for the stopped run, neither time; the door bound to no record.
  EXPECT_EQ(r.Int("placed records"), 0) << r.Describe();
  EXPECT_EQ(r.Int("rebuilt records"), 0) << r.Describe();
  EXPECT_LE(r.Int("placed door slot"), 0) << r.Describe();
  EXPECT_LE(r.Int("rebuilt door slot"), 0) << r.Describe();
}

TEST_F(RunawayDoorProgram, TheStoppedScriptIsNamedOnceInTheReportWindow) {
  const std::string library = LibraryWithLoopingDoor();
  ASSERT_FALSE(library.empty());
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(WallAndDoorWithReport, options);
  std::filesystem::remove_all(library);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("3D report open"), 1) << r.Describe();
  ASSERT_EQ(r.Int("placed doors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("3D stopped lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("placed stopped lines"), 1) << r.Describe();
  // The rebuild stops the script again without naming the part a second time.
  EXPECT_EQ(r.Int("rebuilt stopped lines"), 1) << r.Describe();
  EXPECT_GT(r.Int("rebuilt far ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("rebuilt records"), 0) << r.Describe();
}

}  // namespace

}  // namespace runaway_door_program_test
