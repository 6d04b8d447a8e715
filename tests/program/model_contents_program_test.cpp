// What goes into the 3D model follows the selection and the marquee, through the real program:
// two walls drawn with the wall tool, one of them selected with the arrow tool, then Window > 3D
// Window and View > Rebuild: the Special menu's body dump lists that wall's body alone; with the
// selection given up, the 3D window brought forward again builds its model anew and holds both
// walls. A second run draws a wall, a column and a box with the marquee tool around the column
// only: the rebuilt 3D window holds the column's body alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "M/dump_filter_dlg.h"
#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "primitives/model_prims.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "tools/marquee_services.h"
#include "windows/window_list.h"

namespace model_contents_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1, kMarqueeTool = 2, kWallTool = 3, kColumnTool = 4;
constexpr int16_t kWallMethodRef = 1121;     // 1 a single wall
constexpr int16_t kMarqueeMethodRef = 1149;  // 2 a box
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kSpecialMenu = 144;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t kDumpItem = 3;
constexpr uint32_t kSpecialMenuValue = 32001;

void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

// Brings the window of the kind forward through the Window menu, then runs next.
void Bring(WinKind kind, const char* missing, std::function<void()> next) {
  const int16_t item = placed_door_steps::WindowMenuItemOf(kind);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding(missing, "");
    return e2e::QuitByMenu();
  }
  Then(std::move(next));
}

// The model's bodies as the y range of their vertices ("lo..hi;" each, to one decimal).
std::string BodySpans() {
  std::string out;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody* b = GetBody(&bp, i);
    if (b == nullptr || b->vertFirst < 1 || b->vertLast < b->vertFirst) continue;
    double lo = 1e9, hi = -1e9;
    for (int32_t v = b->vertFirst; v <= b->vertLast; ++v) {
      ModelVert* vp = nullptr;
      const ModelVert* p = GetVert(&vp, v);
      if (p == nullptr) continue;
      lo = std::min(lo, p->y);
      hi = std::max(hi, p->y);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f..%.1f;", lo, hi);
    out += text;
  }
  return out;
}

// With the 3D window in front, View > Rebuild converts the plan into its model; then next.
void Rebuild(std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
  Then(std::move(next));
}

// The Special menu's body dump (its filter dialog confirmed) as finding key, the report window's
// text added since the dump before; then next.
void Dump(const std::string& key, std::function<void()> next) {
  static std::function<void()> gNext;
  static std::string gKey;
  gNext = std::move(next);
  gKey = key;
  Finding(key + " walls converted", GetPrimBuildStats().walls);
  Finding(key + " columns converted", GetPrimBuildStats().columns);
  Finding(key + " spans", BodySpans());
  Finding(key + " marquee only", PassIsMarqueeOnly() ? 1 : 0);
  Finding(key + " selection only", PassIsSelectionOnly() ? 1 : 0);
  tb::AnswerModal(kDumpFilterDlg, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kDumpItem)) Finding("no dump item", "");
  e2e::AfterModal(kDumpFilterDlg, 0, [] {
    // The report window's text from the last dump's head on.
    const std::string text = placed_door_steps::ReportWindowText();
    const size_t head = text.rfind("BODIES");
    Finding(gKey, head != std::string::npos ? text.substr(head) : std::string());
    gNext();
  });
}

void DrawWalls(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan({0, 3}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
        Then([] { gNext(); });
      });
    });
  });
}

// Two walls; the one at y 3 selected; the 3D window, its model built; then the selection given up
// and the 3D window brought forward again.
void SelectOneWall() {
  DrawWalls([] {
    Finding("walls", e2e::CountLiveElems(kWallType));
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({2.5, 2.9})) return e2e::QuitByMenu();
      Then([] {
        Finding("selected", SelListCount());
        Bring(27, "no 3D window item", [] {
          Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
          Rebuild([] { Dump("selection", [] {
            Bring(20, "no plan window item", [] {
              // A click on an empty place gives the selection up.
              if (!ClickPlan({2.5, 1.5})) return e2e::QuitByMenu();
              Then([] {
                Finding("selected after", SelListCount());
                // The 3D window brought forward builds its model again: the selection it was
                // built from is gone.
                Bring(27, "no 3D window item", [] {
                  Dump("all", [] { e2e::QuitByMenu(); });
                });
              });
            });
          }); });
        });
      });
    });
  });
}

// A wall and a column; a box drawn round the column with the marquee tool; the 3D window, its model
// built.
void MarqueeRoundTheColumn() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kColumnTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({7, 1})) return e2e::QuitByMenu();
          Then([] {
            e2e::PressKey(27);
            Then([] {
              Finding("walls", e2e::CountLiveElems(kWallType));
              Finding("columns", e2e::CountLiveElems(kColuType));
              if (!ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
              Then([] {
                if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
                Then([] {
                  if (!ClickPlan({6, 0.2}) || !ClickPlan({8, 2})) return e2e::QuitByMenu();
                  Then([] {
                    Finding("marquee drawn", CurMarquee().area.empty == 0 ? 1 : 0);
                    Bring(27, "no 3D window item", [] {
                      Rebuild([] { Dump("marquee", [] { e2e::QuitByMenu(); }); });
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// The "BODY #n" entries of a dump.
int CountBodies(const std::string& dump) {
  const std::regex body(R"(BODY #\s*\d+)");
  return static_cast<int>(std::distance(std::sregex_iterator(dump.begin(), dump.end(), body), std::sregex_iterator()));
}

class ModelContentsProgram : public e2e::ProgramTest {
 protected:
  e2e::RunResult RunAgain(e2e::Scenario scenario) {
    const e2e::RunResult first = Run(FirstStart);
    EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    e2e::RunOptions again;
    again.home = first.home;
    return Run(scenario, again);
  }
};

TEST_F(ModelContentsProgram, TheSelectedWallAloneThenBothWallsOnceNothingIsSelected) {
  const e2e::RunResult r = RunAgain(SelectOneWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no dump item")) << r.Describe();
  EXPECT_EQ(r.Int("selection selection only"), 1) << r.Describe();
  EXPECT_EQ(r.Int("selection walls converted"), 1) << r.Describe();
  EXPECT_EQ(CountBodies(r.Get("selection")), 1) << r.Get("selection");
  // The wall drawn along y 3 (0.3 thick below its reference line), not the one along y 0.
  EXPECT_EQ(r.Get("selection spans"), "2.7..3.0;") << r.Describe();
  ASSERT_EQ(r.Int("selected after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("all selection only"), 0) << r.Describe();
  EXPECT_EQ(r.Int("all walls converted"), 2) << r.Describe();
  EXPECT_EQ(CountBodies(r.Get("all")), 2) << r.Get("all");
  EXPECT_EQ(r.Get("all spans"), "-0.3..0.0;2.7..3.0;") << r.Describe();
}

TEST_F(ModelContentsProgram, AMarqueeRoundTheColumnGivesTheColumnsBodyAlone) {
  const e2e::RunResult r = RunAgain(MarqueeRoundTheColumn);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("columns"), 1) << r.Describe();
  ASSERT_EQ(r.Int("marquee drawn"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no dump item")) << r.Describe();
  EXPECT_EQ(r.Int("marquee marquee only"), 1) << r.Describe();
  EXPECT_EQ(r.Int("marquee walls converted"), 0) << r.Describe();
  EXPECT_EQ(r.Int("marquee columns converted"), 1) << r.Describe();
  EXPECT_EQ(CountBodies(r.Get("marquee")), 1) << r.Get("marquee");
  // The column stands round (7, 1).
  EXPECT_EQ(r.Get("marquee spans"), "0.8..1.1;") << r.Describe();
}

}  // namespace

}  // namespace model_contents_program_test
