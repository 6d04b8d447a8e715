// A click of the arrow inside a wall's filled body selects the wall, through the real program (only a
// click on its edges or points did): the wall is selected, its marks show, and Edit > Drag then moves
// it. A click on empty ground beside it selects nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "walls/wall_conv_corners.h"

namespace wall_body_pick_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;

Coord gBodyMiddle{};

void NoteSelection(const std::string& key) {
  Finding(key + " count", static_cast<int64_t>(CurSelList().count));
  SelItem item{};
  if (CurSelList().count > 0 && GetSelItem(GetLastSelInd(), &item)) {
    Finding(key + " type", KindToTypeCode(item.kind));
    Finding(key + " index", item.index);
  }
}

// A wall, the arrow, a click beside the wall, then one in the middle of its body, then Ctrl+D by
// (0, -2).
void ClickInsideTheBody() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        const int32_t wall = e2e::FirstLiveElem(kWallType);
        Coord c[5];
        if (wall == 0 || !CalcWallCorners4(wall, c)) {
          Finding("no wall", "");
          return e2e::QuitByMenu();
        }
        gBodyMiddle = Coord{(c[1].x + c[2].x + c[3].x + c[4].x) / 4, (c[1].y + c[2].y + c[3].y + c[4].y) / 4};
        FindingReal("thickness", std::hypot(c[1].x - c[4].x, c[1].y - c[4].y));
        const tb::Point p1 = CoordToPt(c[1]), p4 = CoordToPt(c[4]);
        Finding("pixel thickness", std::abs(p1.v - p4.v) + std::abs(p1.h - p4.h));
        if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 2})) return e2e::QuitByMenu();
          Then([] {
            NoteSelection("beside");
            if (!ClickPlan(gBodyMiddle)) return e2e::QuitByMenu();
            Then([] {
              NoteSelection("body");
              e2e::CommandKey('d');
              Then([] {
                if (!ClickPlan({1, 3}) || !ClickPlan({1, 1})) return e2e::QuitByMenu();
                Then([] {
                  const int32_t wall = e2e::FirstLiveElem(kWallType);
                  Wall w;
                  std::memcpy(&w, GetElemRec(kWallType, wall), sizeof w);
                  Node b;
                  std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
                  FindingReal("moved begin y", b.pos.y);
                  e2e::QuitByMenu();
                });
              });
            });
          });
        });
      });
    });
  });
}

// A wall from (0, 0) to (5, 0), then next.
void OneWall(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] { gNext(); });
    });
  });
}

// The wall, the arrow, a drag from empty ground above left of it to below right of it whose press
// and release reach the program at once: the wall is selected and no rectangle is left on the
// screen.
void QuickDragAroundTheWall() {
  OneWall([] {
    if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      tb::Point from{}, to{};
      if (!e2e::PlanPoint({-1, 1.5}, &from) || !e2e::PlanPoint({6, -1.5}, &to)) return e2e::QuitByMenu();
      tb::ScriptQuickDrag(from, to);
      e2e::Pause(tb::GetDblTime() + 2);
      Then([] {
        NoteSelection("dragged");
        e2e::ComparePlanWithRedraw([](int64_t differing) {
          Finding("dragged differing", differing);
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class WallBodyPickProgram : public e2e::ProgramTest {};

TEST_F(WallBodyPickProgram, AQuickDragOfTheArrowSelectsWhatItEncloses) {
  const e2e::RunResult r = Run(QuickDragAroundTheWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_GE(r.Int("dragged count"), 1) << r.Describe();
  EXPECT_EQ(r.Int("dragged type"), kWallType) << r.Describe();
  EXPECT_EQ(r.Int("dragged differing", -1), 0) << r.Describe();
}

TEST_F(WallBodyPickProgram, AClickInsideAWallsBodySelectsIt) {
  const e2e::RunResult r = Run(ClickInsideTheBody);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no wall")) << r.Describe();
  ASSERT_GT(r.Real("thickness"), 0.05) << "a wall with a body\n" << r.Describe();
  EXPECT_EQ(r.Int("beside count"), 0) << r.Describe();
  EXPECT_EQ(r.Int("body count"), 1) << r.Describe();
  EXPECT_EQ(r.Int("body type"), kWallType) << r.Describe();
  EXPECT_NEAR(r.Real("moved begin y"), -2.0, 1e-9) << "the wall picked by its body is dragged\n" << r.Describe();
}

}  // namespace

}  // namespace wall_body_pick_program_test
