// Walls pasted with placement so that they meet walls of the plan, through the real program: once
// the paste has ended, and again once Edit > Undo has taken it back, the plan on the screen is what
// a full redraw draws (a wall that a pasted one joins shows its new corner, no outline of its old
// end is left), and every wall's cached outline corners are the corners its outline has now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "program/program_rig.h"
#include "walls/wall_conv_corners.h"

namespace paste_redraw_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1, kCopyItem = 6, kPasteItem = 7, kSelectAllItem = 9;

// What is copied and where it is put: every wall, or the second wall alone (picked on its body);
// the reference point and its new place.
struct Placement {
  const char* name;
  bool everything;
  Coord from, to;
};
Placement gPlacement{};

void Settled(std::function<void()> fn) {
  e2e::Pause(30);
  Then([fn] {
    e2e::Pause(30);
    Then(fn);
  });
}

void Menu(int16_t item, const char* what) {
  if (!e2e::ScriptMenuChoice(kEditMenu, item)) Finding(std::string("no ") + what + " item", "");
}

// The largest distance between a live wall's cached outline corners and its outline computed now.
double StaleCorners() {
  double worst = 0;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    Coord now[5];
    if (w.head.state <= 0 || !CalcWallCorners4(i, now)) continue;
    for (int k = 0; k < 4; ++k) {
      worst = std::max(worst, std::hypot(now[k + 1].x - w.polyCorners[k].x, now[k + 1].y - w.polyCorners[k].y));
    }
  }
  return worst;
}

// The plan as drawn, then against a full redraw, under key.
void NoteDrawn(const std::string& key, std::function<void()> next) {
  e2e::AfterUpdates([key, next] {
    Finding(key + " walls", e2e::CountLiveElems(kWallType));
    e2e::FindingReal(key + " stale corners", StaleCorners());
    e2e::ComparePlanWithRedraw([key, next](int64_t differing) {
      Finding(key + " differing", differing);
      next();
    });
  });
}

// Edit > Paste, the reference point clicked, the mouse led to the new place (the pasted elements
// follow it) and clicked there; then Edit > Undo.
void PasteUndo() {
  Menu(kPasteItem, "paste");
  Then([] {
    const Coord from = gPlacement.from, to = gPlacement.to;
    if (!ClickPlan(from)) return e2e::QuitByMenu();
    for (int k = 1; k <= 4; ++k) {
      tb::Point p{};
      const Coord on{from.x + (to.x - from.x) * k / 5 + 0.3, from.y + (to.y - from.y) * k / 5 + 0.2};
      if (e2e::PlanPoint(on, &p)) e2e::MoveTo(p);
      e2e::Pause(3);
    }
    Then([] {
      if (!ClickPlan(gPlacement.to)) return e2e::QuitByMenu();
      Settled([] {
        NoteDrawn("pasted", [] {
          Menu(kUndoItem, "undo");
          Settled([] { NoteDrawn("undone", e2e::QuitByMenu); });
        });
      });
    });
  });
}

// Two walls apart, (-4, 0)-(2, 0) and (5, 0)-(5, 4); the placement's walls copied and pasted.
void DrawCopyPaste() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({-4, 0}) || !ClickPlan({2, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan({5, 0}) || !ClickPlan({5, 4})) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([] {
            if (gPlacement.everything) {
              Menu(kSelectAllItem, "select all");
            } else if (!ClickPlan({5, 2})) {
              return e2e::QuitByMenu();
            }
            Settled([] {
              Menu(kCopyItem, "copy");
              Settled(PasteUndo);
            });
          });
        });
      });
    });
  });
}

class PasteRedrawProgram : public e2e::ProgramTest {};

TEST_F(PasteRedrawProgram, PastedWallsThatMeetThePlansWallsLeaveThePlanAsARedrawDrawsIt) {
  const Placement cases[] = {
      {"onto the first wall's end (a corner)", false, {5, 0}, {2, 0}},
      {"onto the first wall's body (a T)", false, {5, 0}, {-1, 0}},
      {"by its end onto the first wall's end", false, {5, 4}, {2, 0}},
      {"both walls, across the originals", true, {1, 1}, {1, 3}},
      {"both walls, along the originals", true, {1, 1}, {2, 1}},
  };
  for (const Placement& c : cases) {
    gPlacement = c;
    const e2e::RunResult r = Run(DrawCopyPaste);
    ASSERT_TRUE(r.exited && r.exitStatus == 0) << c.name << "\n" << r.Describe();
    EXPECT_EQ(r.Int("pasted walls"), c.everything ? 4 : 3) << c.name << "\n" << r.Describe();
    EXPECT_EQ(r.Int("undone walls"), 2) << c.name << "\n" << r.Describe();
    EXPECT_EQ(r.Int("pasted differing"), 0) << c.name << ": the paste left ink a redraw does not draw\n"
                                            << r.Describe();
    EXPECT_EQ(r.Int("undone differing"), 0) << c.name << ": the undo left ink a redraw does not draw\n"
                                            << r.Describe();
    EXPECT_LT(r.Real("pasted stale corners"), 1e-9) << c.name << "\n" << r.Describe();
    EXPECT_LT(r.Real("undone stale corners"), 1e-9) << c.name << "\n" << r.Describe();
  }
}

}  // namespace

}  // namespace paste_redraw_program_test
