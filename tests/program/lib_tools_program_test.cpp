// The door, lamp and camera tools through the real program: their buttons clicked and their points
// clicked in the plan window (the door in a wall drawn first), with the test library loaded; what
// they made is read from the database, and Edit > Undo takes it back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "support/test_library.h"
#include "tools/loop_tools.h"

namespace lib_tools_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kLampTool = 8;
constexpr int16_t kCameraTool = 26;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130;

void NoteCounts(const std::string& key) {
  Finding(key + " doors", CountLiveElems(kDoorType));
  Finding(key + " lamps", CountLiveElems(kLightType));
  Finding(key + " cameras", CountLiveElems(kCameraType));
  Finding(key + " walls", CountLiveElems(kWallType));
}

// The counts noted, one Undo, the counts noted again.
void NoteUndoQuit() {
  NoteCounts("placed");
  e2e::ScriptMenuChoice(kEditMenu, 1);
  Then([] {
    NoteCounts("undone");
    e2e::QuitByMenu();
  });
}

// The tool's button, a click at p, and the second click that some tools ask for (an opening's side, a
// camera's target) at q while the input still runs.
void ToolAt(int16_t tool, Coord p, Coord q) {
  static int16_t gTool = 0;
  static Coord gP{}, gQ{};
  gTool = tool;
  gP = p;
  gQ = q;
  if (!ClickTool(gTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    if (!ClickPlan(gP)) return e2e::QuitByMenu();
    Then([] {
      if (LoopState().nesting > 1 && !ClickPlan(gQ)) return e2e::QuitByMenu();
      Then(NoteUndoQuit);
    });
  });
}

// A single wall from (0, 0) to (5, 0), then the door tool at its middle, opening downwards.
void DoorInWall() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{5, 0})) return e2e::QuitByMenu();
      Then([] { ToolAt(kDoorTool, {2.5, 0}, {2.5, -1}); });
    });
  });
}

class LibToolsProgram : public e2e::ProgramTest {
 protected:
  e2e::RunOptions WithLibrary() {
    e2e::RunOptions options;
    options.libraryFolders = {TestLibraryPath()};
    return options;
  }
};

TEST_F(LibToolsProgram, TheDoorToolPlacesADoorInTheClickedWall) {
  const e2e::RunResult r = Run(DoorInWall, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kDoorTool) << r.Describe();
  EXPECT_EQ(r.Int("placed walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("placed doors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone doors"), 0) << r.Describe();
  EXPECT_EQ(r.Int("undone walls"), 1) << r.Describe();
}

TEST_F(LibToolsProgram, TheLampToolPlacesALampAtTheClick) {
  const e2e::RunResult r = Run([] { ToolAt(kLampTool, {2, 2}, {3, 2}); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kLampTool) << r.Describe();
  EXPECT_EQ(r.Int("placed lamps"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone lamps"), 0) << r.Describe();
}

TEST_F(LibToolsProgram, TheCameraToolPlacesACameraLookingAtTheSecondClick) {
  const e2e::RunResult r = Run([] { ToolAt(kCameraTool, {1, 1}, {4, 3}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kCameraTool) << r.Describe();
  EXPECT_EQ(r.Int("placed cameras"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone cameras"), 0) << r.Describe();
}

}  // namespace

}  // namespace lib_tools_program_test
