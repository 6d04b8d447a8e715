// Rounding a corner of a slab through the real program: the slab drawn with its tool, the tool
// pressed on a corner of the selected slab, the second entry of the palette at the mouse chosen, the
// radius typed into the length dialog. OK rounds the corner with one arc, Cancel leaves the slab.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"

namespace poly_round_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kSlabTool = 9;
constexpr int16_t kLengthDlg = 240;

// The live slab's polygon counts as findings under prefix.
void NoteSlab(const std::string& prefix) {
  Finding(prefix + " slabs", e2e::CountLiveElems(kCeilType));
  const int32_t ind = e2e::FirstLiveElem(kCeilType);
  if (ind <= 0) return;
  Ceil c;
  std::memcpy(&c, GetElemRec(kCeilType, ind), sizeof c);
  Finding(prefix + " points", c.poly.pointCount);
  Finding(prefix + " arcs", c.poly.arcCount);
}

// A press on the corner (5, 0) of the slab, held while the palette at the mouse comes up, and
// released on its second entry (round the corner): each move a step of its own, so that the program
// sees the button still down at the corner before the mouse goes on. The palette opens with its
// first entry 10 pixels above and left of the press. then runs once the program took the release.
void PressCornerAndRound(void (*then)()) {
  tb::Point corner{};
  if (!e2e::PlanPoint({5, 0}, &corner)) return e2e::QuitByMenu();
  e2e::MoveTo(corner);
  Then([corner, then] {
    tb::ScriptMouseDown();
    Then([corner, then] {
      const tb::Point second{static_cast<int16_t>(corner.v - 10 + tb::kMenuItemHeight + tb::kMenuItemHeight / 2),
                             static_cast<int16_t>(corner.h + 20)};
      e2e::MoveTo(second);
      Then([then] {
        tb::ScriptMouseUp();
        then();
      });
    });
  });
}

// The slab drawn with its tool, selected by a click of the arrow tool on its lower edge, and the
// slab tool taken again; then is called to go on.
void DrawSlabThen(void (*then)()) {
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([then] {
    for (Coord p : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}}) ClickPlan(p);
    Then([then] {
      NoteSlab("drawn");
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([then] {
        if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
        Then([then] {
          Finding("selected", SelListCount());
          if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
          Then(then);
        });
      });
    });
  });
}

void RoundWithOK() {
  DrawSlabThen([] {
    tb::AnswerModal(kLengthDlg, {tb::TypeIntoItem(4, "1"), tb::ClickItem(1)});
    PressCornerAndRound([] {
      e2e::AfterModal(kLengthDlg, 0, [] {
        NoteSlab("rounded");
        e2e::QuitByMenu();
      });
    });
  });
}

void RoundWithCancel() {
  DrawSlabThen([] {
    tb::AnswerModal(kLengthDlg, {tb::TypeIntoItem(4, "1"), tb::ClickItem(2)});
    PressCornerAndRound([] {
      e2e::AfterModal(kLengthDlg, 0, [] {
        NoteSlab("cancelled");
        e2e::QuitByMenu();
      });
    });
  });
}

class PolyRoundProgram : public e2e::ProgramTest {};

TEST_F(PolyRoundProgram, TheLengthDialogsRadiusRoundsTheCorner) {
  const e2e::RunResult r = Run(RoundWithOK);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("drawn slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("drawn arcs"), 0) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("rounded slabs")) << r.Describe();
  EXPECT_EQ(r.Int("rounded slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("rounded arcs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("rounded points"), r.Int("drawn points") + 1) << "the corner becomes two points\n" << r.Describe();
}

TEST_F(PolyRoundProgram, CancelInTheLengthDialogLeavesTheSlab) {
  const e2e::RunResult r = Run(RoundWithCancel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("drawn slabs"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("cancelled slabs")) << r.Describe();
  EXPECT_EQ(r.Int("cancelled slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cancelled arcs"), 0) << r.Describe();
  EXPECT_EQ(r.Int("cancelled points"), r.Int("drawn points")) << r.Describe();
}

}  // namespace

}  // namespace poly_round_program_test
