// Special > Cut Along Section Markers through the real program: four walls and a slab, a section
// marker drawn with the section tool across them and selected, the plan's 3D window opened from the
// Window menu and its model built (View > Rebuild), then the command: the 3D window's model is cut along the marker's line, so nothing of
// it lies beyond the line's end (the east wall is gone). Without a selected marker the command cuts
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/menus.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/menu_state.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"

namespace section_cut_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kSpecialMenu = 144, kCutAlongItem = 9;
constexpr uint32_t kSpecialMenuValue = 32001;
constexpr int16_t kArrowTool = 1, kSectionTool = 25;
constexpr int16_t kEditMenu = 130, kSelectAllItem = 9;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;

void SetTheValue() {
  Then([] {
    Finding("value", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1)));
    e2e::QuitByMenu();
  });
}

// The current model's living bodies (with vertices), the largest x of the vertices their edges join
// (what the model shows) and the model's cut state.
void NoteCuts(const std::string& key) {
  int32_t live = 0;
  double maxX = -1e9;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, i);
    if ((b.status & kBodyDeleted) != 0 || b.vertFirst < 1 || b.vertLast < b.vertFirst) continue;
    ++live;
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      ModelEdge* me = nullptr;
      const ModelEdge edge = *GetEdge(&me, e);
      for (int32_t v : {edge.v1, edge.v2}) {
        ModelVert* mv = nullptr;
        maxX = std::max(maxX, GetVert(&mv, b.vertFirst + v)->x);
      }
    }
  }
  Finding(key + " bodies", live);
  e2e::FindingReal(key + " max x", maxX);
  Finding(key + " cut state", m3d::GetModelSlot(5));
}

int16_t ThreeDWindowItem() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e != nullptr && e->kind == 27 && e->menuId == kWindowMenuId) return e->item;
  }
  return 0;
}

void CutWithTheCommand(const std::string& key, std::function<void()> then) {
  tb::MenuHandle m = FindMenuById(kSpecialMenu);
  Finding(key + " enabled", m != nullptr && tb::IsMenuItemEnabled(m, kCutAlongItem) ? 1 : 0);
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kCutAlongItem)) Finding(key + " no item", "");
  e2e::Pause(2);
  Then([key, then] {
    NoteCuts(key);
    then();
  });
}

void DrawSelectAndCut() {
  placed_door_steps::DrawWallsAndASlab([] {
    NoteCuts("start");
    // Without a marker selected the command cuts nothing.
    CutWithTheCommand("unselected", [] {
      if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
      Then([] {
        // Across the building from outside its west wall to x 4, short of the east wall at x 6.
        for (Coord c : {Coord{-1, 2}, Coord{4, 2}, Coord{4, 5}, Coord{4, 5}, Coord{1, 4}}) {
          if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
        }
        Then([] {
          Finding("sections", e2e::CountLiveElems(kCutPlaneType));
          if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([] {
            e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem);
            e2e::Pause(2);
            Then([] {
              Finding("selected", SelListCount());
              const int16_t item = ThreeDWindowItem();
              if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenuId, item)) Finding("no 3D window item", "");
              Then([] {
                Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
                // View > Rebuild converts the plan into the 3D window's model.
                if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
                Then([] {
                  NoteCuts("built");
                  CutWithTheCommand("selected", [] { e2e::QuitByMenu(); });
                });
              });
            });
          });
        });
      });
    });
  });
}

class SectionCutProgram : public e2e::ProgramTest {};

TEST_F(SectionCutProgram, ASelectedMarkerCutsTheThreeDModelAlongItsLine) {
  const e2e::RunResult first = Run(SetTheValue);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawSelectAndCut, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("unselected enabled"), 1) << r.Describe();
  EXPECT_EQ(r.Int("unselected cut state"), r.Int("start cut state")) << r.Describe();
  ASSERT_EQ(r.Int("sections"), 1) << r.Describe();
  EXPECT_GE(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_GE(r.Int("built bodies"), 5) << "four walls and a slab\n" << r.Describe();
  EXPECT_GE(r.Real("built max x"), 6.0) << r.Describe();
  EXPECT_EQ(r.Int("selected cut state"), 8) << "the model was cut\n" << r.Describe();
  EXPECT_LE(r.Real("selected max x"), 4.0 + 1e-6) << "nothing beyond the line's end\n" << r.Describe();
  EXPECT_LT(r.Int("selected bodies"), r.Int("built bodies")) << "the east wall is gone\n" << r.Describe();
}

}  // namespace

}  // namespace section_cut_program_test
