// A click of the arrow inside a wall's filled body selects the wall, through the real program (only a
// click on its edges or points did): the wall is selected, its marks show, and Edit > Drag then moves
// it. A click on empty ground beside it selects nothing. After View > Zoom In by two quick clicks (the
// second must not be lost) the same click selects the wall that is now many pixels thick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "shell/main_loop.h"
#include "walls/wall_conv_corners.h"
#include "windows/view_contexts.h"
#include "windows/window_updates.h"

namespace wall_body_pick_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kZoomInItem = 6;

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

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

// The screen's pixels in a 21 x 21 box round each end of the wall from (0, 0) to (5, 0), where a
// selected wall shows its marks.
std::vector<uint32_t> EndBoxes() {
  std::vector<uint32_t> out;
  for (const Coord c : {Coord{0, 0}, Coord{5, 0}}) {
    tb::Point p{};
    if (!e2e::PlanPoint(c, &p)) return {};
    for (int dv = -10; dv <= 10; ++dv) {
      for (int dh = -10; dh <= 10; ++dh) out.push_back(ScreenPixel(tb::Point{static_cast<int16_t>(p.v + dv), static_cast<int16_t>(p.h + dh)}));
    }
  }
  return out;
}

int64_t Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return -1;
  int64_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

std::vector<uint32_t> gEndsBefore;

// View > Zoom In by two clicks at the corners a and b, sent at once as a quick user gives them (the
// second click reaches the program while it still handles the first); next runs once the plan is
// drawn again.
void ZoomTo(Coord a, Coord b, std::function<void()> next) {
  static std::function<void()> gNext;
  static Coord gB;
  gNext = std::move(next);
  gB = b;
  FindingReal("width before zoom", ShownRect().xMax - ShownRect().xMin);
  tb::Point pa{};
  if (!e2e::PlanPoint(a, &pa) || !e2e::ScriptMenuChoice(kViewMenu, kZoomInItem)) {
    Finding("no zoom", "");
    return e2e::QuitByMenu();
  }
  Then([pa] {
    tb::Point pb{};
    if (!e2e::PlanPoint(gB, &pb)) return e2e::QuitByMenu();
    e2e::ClickAt(pa);
    // No second click on the first: that would zoom about the point.
    e2e::Pause(tb::GetDblTime() + 2);
    e2e::MoveTo(pb);
    e2e::Pause(2);
    e2e::ClickAt(pb);
    e2e::AfterUpdates([] {
      FindingReal("width after zoom", ShownRect().xMax - ShownRect().xMin);
      Finding("input running after zoom", LoopState().firstPointInput != 0 || LoopState().furtherPointInput != 0);
      gNext();
    });
  });
}

// The wall, View > Zoom In on it, the arrow: a click beside the wall, then one in the middle of its
// body; the wall's ends are looked at before and after each.
void ClickInsideTheBodyZoomedIn() {
  OneWall([] {
    ZoomTo({-1, -2}, {6, 2}, [] {
      const int32_t wall = e2e::FirstLiveElem(kWallType);
      Coord c[5];
      if (wall == 0 || !CalcWallCorners4(wall, c)) {
        Finding("no wall", "");
        return e2e::QuitByMenu();
      }
      gBodyMiddle = Coord{(c[1].x + c[2].x + c[3].x + c[4].x) / 4, (c[1].y + c[2].y + c[3].y + c[4].y) / 4};
      const tb::Point p1 = CoordToPt(c[1]), p4 = CoordToPt(c[4]);
      Finding("zoomed pixel thickness", std::abs(p1.v - p4.v) + std::abs(p1.h - p4.h));
      if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
      e2e::AfterUpdates([] {
        gEndsBefore = EndBoxes();
        if (!ClickPlan({2.5, 1.5})) return e2e::QuitByMenu();
        e2e::AfterUpdates([] {
          NoteSelection("zoomed beside");
          Finding("zoomed beside marks", Changed(gEndsBefore, EndBoxes()));
          if (!ClickPlan(gBodyMiddle)) return e2e::QuitByMenu();
          e2e::AfterUpdates([] {
            NoteSelection("zoomed body");
            Finding("zoomed body marks", Changed(gEndsBefore, EndBoxes()));
            e2e::QuitByMenu();
          });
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

// View > Zoom In by two quick clicks zooms to their rectangle (the second click is not lost while the
// first is handled), and the input ends; the wall is then many pixels thick, a click in the middle of
// its body selects it, and its marks show at its ends.
TEST_F(WallBodyPickProgram, AClickInsideAWallsBodySelectsItZoomedIn) {
  const e2e::RunResult r = Run(ClickInsideTheBodyZoomedIn);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no wall")) << r.Describe();
  ASSERT_FALSE(r.Has("no zoom")) << r.Describe();
  EXPECT_EQ(r.Int("input running after zoom"), 0) << "the second corner ends the zoom's input\n" << r.Describe();
  EXPECT_LT(r.Real("width after zoom"), r.Real("width before zoom") / 2) << r.Describe();
  EXPECT_NEAR(r.Real("width after zoom"), 7.0, 0.5) << "the rectangle from (-1, -2) to (6, 2)\n" << r.Describe();
  ASSERT_GE(r.Int("zoomed pixel thickness"), 30) << "the zoom makes the wall thick on the screen\n" << r.Describe();
  EXPECT_EQ(r.Int("zoomed beside count"), 0) << r.Describe();
  EXPECT_EQ(r.Int("zoomed beside marks"), 0) << r.Describe();
  EXPECT_EQ(r.Int("zoomed body count"), 1) << r.Describe();
  EXPECT_EQ(r.Int("zoomed body type"), kWallType) << r.Describe();
  EXPECT_GT(r.Int("zoomed body marks"), 0) << "the selected wall shows its marks\n" << r.Describe();
}

}  // namespace

}  // namespace wall_body_pick_program_test
