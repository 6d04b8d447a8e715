// The wall tool's finer points through the real program: a chain ended by a click on its last point,
// a rectangle whose corners fall on one pixel, a curved wall drawn round to its begin, and walls
// traced along a fill's contour with the tracing key held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/backend/pc_keys.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace wall_input_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kFillTool = 20;
constexpr int16_t kWallMethodRef = 1121;  // the wall tool's method strip in the Info box
constexpr int16_t kArrangementMenu = 154;
constexpr int16_t kGroupOptionItem = 4;  // the automatic grouping of what one input makes

// Chooses the wall tool and its method (choice k of the Info box: method k - 1), then runs next.
void WallToolWithMethod(int16_t k, void (*next)()) {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([k, next] {
    Finding("tool", ToolCode());
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, k)) return e2e::QuitByMenu();
    Then([next] {
      Finding("method", GetToolMethods().wallMethod);
      next();
    });
  });
}

// The live walls: their ends, sweep and top group.
struct LiveWall {
  Coord beg, end;
  double arcAngle;
  int32_t topGroup;
};
std::vector<LiveWall> LiveWalls() {
  std::vector<LiveWall> walls;
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    Wall rec;
    std::memcpy(&rec, GetElemRec(kWallType, i), sizeof rec);
    if (rec.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, rec.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, rec.endNode), sizeof e);
    walls.push_back(LiveWall{b.pos, e.pos, rec.arcAngle, GetElemTopGroup(kWallType, i)});
  }
  return walls;
}

std::string Pt(Coord c) {
  char t[48];
  std::snprintf(t, sizeof t, "(%.2f %.2f)", c.x + 0.0, c.y + 0.0);
  return t;
}

// The walls as "(x y)-(x y)" in the order made, how many there are, and the shortest one's length.
void NoteWalls(const std::string& key) {
  const std::vector<LiveWall> walls = LiveWalls();
  Finding(key + " count", static_cast<int64_t>(walls.size()));
  std::string text;
  double shortest = 1e300;
  for (const LiveWall& w : walls) {
    text += Pt(w.beg) + "-" + Pt(w.end) + " ";
    shortest = std::min(shortest, std::hypot(w.end.x - w.beg.x, w.end.y - w.beg.y));
  }
  Finding(key, text);
  if (!walls.empty()) FindingReal(key + " shortest", shortest);
}

// Whether the tool's input still runs (a nested event loop waits for its next point).
void NoteInputRunning() { Finding("input running", LoopState().nesting > 1 ? 1 : 0); }

// Chain: two walls, then a click on the last point again, then a click elsewhere (which must start
// a new input, not a third wall of the chain).
void ChainEndedOnItsLastPoint() {
  WallToolWithMethod(2, [] {
    for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{5, 4}}) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      NoteInputRunning();
      NoteWalls("walls");
      e2e::QuitByMenu();
    });
  });
}

// Rectangle: the opposite corner clicked on the first corner's pixel.
void RectangleOnOnePixel() {
  WallToolWithMethod(3, [] {
    if (!ClickPlan({1, 1}) || !ClickPlan({1, 1})) return e2e::QuitByMenu();
    Then([] {
      // The rectangle input may still wait for a real corner: Escape ends it.
      NoteInputRunning();
      e2e::PressKey(27);
      Then([] {
        NoteInputRunning();
        NoteWalls("walls");
        e2e::QuitByMenu();
      });
    });
  });
}

// Turns the automatic grouping on through its menu item, then runs next.
void GroupOptionOn(void (*next)()) {
  if (!e2e::ScriptMenuChoice(kArrangementMenu, kGroupOptionItem)) {
    Finding("no group option item", "");
    return e2e::QuitByMenu();
  }
  Then([next] {
    Finding("group option", GroupOption() ? 1 : 0);
    next();
  });
}

// A curved wall from its centre: the centre, the begin on the circle, and the end on the begin again.
void ClickFullCircle() {
  for (Coord c : {Coord{0, 0}, Coord{3, 0}, Coord{3, 0}}) {
    if (!ClickPlan(c)) return e2e::QuitByMenu();
  }
  Then([] {
    NoteInputRunning();
    NoteWalls("walls");
    const std::vector<LiveWall> walls = LiveWalls();
    for (size_t i = 0; i < walls.size(); ++i) {
      FindingReal("sweep " + std::to_string(i + 1), walls[i].arcAngle);
      Finding("group " + std::to_string(i + 1), walls[i].topGroup);
    }
    e2e::QuitByMenu();
  });
}

// The same with the automatic grouping on.
void CurvedWallRoundToItsBegin() {
  GroupOptionOn([] { WallToolWithMethod(5, ClickFullCircle); });
}

// A 4 x 3 fill drawn with the fill tool (its polygon clicked round to its first corner; the area
// text placed inside when the window asks for it), then the wall tool chosen and, with the tracing
// key held, a click on the fill's edge.
void PlaceFillCorners();
void TraceTheFill();

void WallsAlongAFill() {
  if (!ClickTool(kFillTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("fill tool", ToolCode());
    Finding("fill method", GetToolMethods().fillMethod);
    PlaceFillCorners();
  });
}

void PlaceFillCorners() {
  for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}}) {
    if (!ClickPlan(c)) return e2e::QuitByMenu();
  }
  Then([] {
    Finding("fill input running", LoopState().nesting > 1 ? 1 : 0);
    // The area text's place, when it is asked for.
    if (LoopState().nesting > 1 && !ClickPlan({1, 1})) return e2e::QuitByMenu();
    Then([] {
      NoteInputRunning();
      Finding("fills", CountLiveElems(kHatchType));
      if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
      Then(TraceTheFill);
    });
  });
}

void TraceTheFill() {
  Finding("tool", ToolCode());
  // The pointer rests on the fill's lower edge, so that the cursor names the fill, then the key goes
  // down and is held until the click has been taken.
  tb::Point edge{};
  if (!e2e::PlanPoint({2, 0}, &edge)) return e2e::QuitByMenu();
  e2e::MoveTo(edge);
  e2e::Pause(10);
  tb::ScriptPCKeyDown(tb::PCKey::menu);
  if (!ClickPlan({2, 0})) return e2e::QuitByMenu();
  Then([] {
    tb::ScriptPCKeyUp(tb::PCKey::menu);
    NoteInputRunning();
    NoteWalls("walls");
    e2e::QuitByMenu();
  });
}

class WallInputProgram : public e2e::ProgramTest {};

TEST_F(WallInputProgram, AClickOnTheLastPointAgainEndsTheChainWithoutAZeroLengthWall) {
  const e2e::RunResult r = Run(ChainEndedOnItsLastPoint);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 1) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << "the second click on the last point ends the chain\n" << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 2) << r.Describe();
  EXPECT_EQ(r.Get("walls"), "(0.00 0.00)-(5.00 0.00) (5.00 0.00)-(5.00 4.00) ") << r.Describe();
  EXPECT_GT(r.Real("walls shortest"), 1.0) << r.Describe();
}

TEST_F(WallInputProgram, ARectangleWithBothCornersOnOnePixelMakesNothing) {
  const e2e::RunResult r = Run(RectangleOnOnePixel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 2) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  EXPECT_EQ(r.Int("walls count"), 0) << r.Describe();
}

TEST_F(WallInputProgram, ACurvedWallEndingAtItsBeginIsTwoGroupedHalfCircles) {
  const e2e::RunResult r = Run(CurvedWallRoundToItsBegin);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("group option"), 1) << r.Describe();
  ASSERT_EQ(r.Int("method"), 4) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 2) << r.Describe();
  // From the begin to the opposite point and back, each half a turn the same way round.
  EXPECT_EQ(r.Get("walls"), "(3.00 0.00)-(-3.00 0.00) (-3.00 0.00)-(3.00 0.00) ") << r.Describe();
  EXPECT_NEAR(std::fabs(r.Real("sweep 1")), M_PI, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("sweep 2"), r.Real("sweep 1"), 1e-6) << r.Describe();
  EXPECT_NE(r.Int("group 1"), 0) << "the halves are grouped\n" << r.Describe();
  EXPECT_EQ(r.Int("group 2"), r.Int("group 1")) << r.Describe();
}

TEST_F(WallInputProgram, WithTheTracingKeyHeldAClickOnAFillMakesWallsAlongItsContour) {
  const e2e::RunResult r = Run(WallsAlongAFill);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("fills"), 1) << "the fill tool made the fill\n" << r.Describe();
  ASSERT_EQ(r.Int("tool"), kWallTool) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 4) << "one wall along each edge of the fill\n" << r.Describe();
  // Each edge of the 4 x 3 outline once, whichever corner the run starts at.
  const std::string walls = r.Get("walls");
  for (const char* corner : {"(0.00 0.00)", "(4.00 0.00)", "(4.00 3.00)", "(0.00 3.00)"}) {
    EXPECT_NE(walls.find(corner), std::string::npos) << corner << "\n" << r.Describe();
  }
  EXPECT_NEAR(r.Real("walls shortest"), 3.0, 1e-6) << r.Describe();
}

}  // namespace

}  // namespace wall_input_program_test
