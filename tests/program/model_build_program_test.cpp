// The 3D window's model build through the real program: a wall drawn on the plan, the 3D window
// opened from the Window menu, and View > Rebuild with the 3D window in front runs the conversion of
// the plan: the wall reaches the element pass, which leaves walls out while they have no converter,
// and the 3D window stays open in front.
#include <gtest/gtest.h>

#include <string>

#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "program/program_rig.h"
#include "windows/loop_windows.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_updates.h"

namespace model_build_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;

int16_t ListedItemOfKind(int16_t kind) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kind && e->menuId == kWindowMenu) return e->item;
  }
  return 0;
}

void RebuildIn3DWindow() {
  const int16_t item = ListedItemOfKind(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D in front", CurWin() == FindWin(27) && FindWin(27) != nullptr ? 1 : 0);
    Finding("walls noted before", CountStandInCalls("ConvWalls"));
    if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
    Then([] {
      Finding("walls noted", CountStandInCalls("ConvWalls"));
      Finding("master scripts", CountStandInCalls("RunMasterScripts"));
      Finding("3D open after", FindWin(27) != nullptr ? 1 : 0);
      e2e::QuitByMenu();
    });
  });
}

void DrawWallThenRebuild() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        RebuildIn3DWindow();
      });
    });
  });
}

class ModelBuildProgram : public e2e::ProgramTest {};

TEST_F(ModelBuildProgram, RebuildOfThe3DWindowRunsTheElementPassOverTheWall) {
  const e2e::RunResult r = Run(DrawWallThenRebuild);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_FALSE(r.Has("no rebuild item")) << r.Describe();
  EXPECT_EQ(r.Int("3D in front"), 1) << r.Describe();
  // The rebuild converted the plan once more: its pass met the one wall.
  EXPECT_EQ(r.Int("walls noted"), r.Int("walls noted before") + 1) << r.Describe();
  EXPECT_GE(r.Int("master scripts"), 1) << r.Describe();
  EXPECT_EQ(r.Int("3D open after"), 1) << r.Describe();
}

}  // namespace

}  // namespace model_build_program_test
