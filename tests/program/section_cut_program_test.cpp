// Special > Cut Along Section Markers through the real program: a section marker drawn with the
// section tool and selected, the plan's 3D window opened from the Window menu, then the command: the
// marker's cut line goes to the 3D model's section cutter and the 3D window's model is cut once.
// Without a selected marker the command cuts nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/menus.h"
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

void SetTheValue() {
  Then([] {
    Finding("value", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1)));
    e2e::QuitByMenu();
  });
}

void NoteCuts(const std::string& key) {
  Finding(key + " section cuts", CountStandInCalls("SectionCutToPlanes"));
  Finding(key + " model cuts", CountStandInCalls("CutModelWithPlanes"));
  int32_t entries = -1;
  for (const StandInCall& c : GetStandInCalls()) {
    if (c.name == "SectionCutToPlanes") entries = c.value;
  }
  Finding(key + " entries", entries);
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
  Then([] {
    NoteCuts("start");
    // Without a marker selected the command cuts nothing.
    CutWithTheCommand("unselected", [] {
      if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
      Then([] {
        for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 3}, Coord{5, 3}, Coord{2, 2}}) {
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
              e2e::Pause(2);
              Then([] {
                Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
                CutWithTheCommand("selected", [] { e2e::QuitByMenu(); });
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
  EXPECT_EQ(r.Int("unselected section cuts"), r.Int("start section cuts")) << r.Describe();
  EXPECT_EQ(r.Int("unselected model cuts"), r.Int("start model cuts")) << r.Describe();
  ASSERT_EQ(r.Int("sections"), 1) << r.Describe();
  EXPECT_GE(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Int("3D window open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("selected section cuts"), r.Int("start section cuts") + 1) << r.Describe();
  EXPECT_EQ(r.Int("selected entries"), 1) << "a marker of two points: its base line alone\n" << r.Describe();
  EXPECT_EQ(r.Int("selected model cuts"), r.Int("start model cuts") + 1) << r.Describe();
}

}  // namespace

}  // namespace section_cut_program_test
