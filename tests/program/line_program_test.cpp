// The line and spline tools through the real program: their buttons clicked, the arrows and methods
// picked in the Info box, the points clicked in the plan window; the lines and splines made are read
// from the database.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "windows/info_box.h"

namespace line_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kLineTool = 21;
constexpr int16_t kSplineTool = 23;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kLineArrowsRef = 1113;   // the line tool's arrow strip: 1 none .. 4 both
constexpr int16_t kLineMethodRef = 1135;   // 1 single, 2 chain, 3 rectangle, 4 rotated rectangle
constexpr int16_t kSplineArrowsRef = 1145;
constexpr int16_t kBothArrows = 4;

// The arrow kind (bits 1 begin, 2 end) of an Arrow record, 0 when the index names none.
int ArrowKind(int32_t arrow) {
  if (arrow < 1 || arrow > GetElemCount(kArrowType, nullptr, false)) return 0;
  Arrow a;
  std::memcpy(&a, GetElemRec(kArrowType, arrow), sizeof a);
  return a.head.state & 3;
}

// The live lines in the order made: "(x y)-(x y):arrow kind" each.
void NoteLines(const std::string& key) {
  std::string text;
  const int32_t count = GetElemCount(kLineType, nullptr, false);
  int64_t live = 0;
  for (int32_t i = 1; i <= count; ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    ++live;
    char t[96];
    std::snprintf(t, sizeof t, "(%.0f %.0f)-(%.0f %.0f):%d ", l.beg.x + 0.0, l.beg.y + 0.0, l.end.x + 0.0,
                  l.end.y + 0.0, ArrowKind(l.arrow));
    text += t;
  }
  Finding(key + " count", live);
  Finding(key, text);
}

// The line tool with both arrows and method choice k, then the clicks, then the lines noted and one
// Edit > Undo.
void LinesWith(int16_t method, std::initializer_list<Coord> clicks) {
  std::vector<Coord> pts(clicks);
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([method, pts] {
    if (!e2e::ClickInfoBoxChoice(kLineArrowsRef, kBothArrows)) return e2e::QuitByMenu();
    Then([method, pts] {
      if (!e2e::ClickInfoBoxChoice(kLineMethodRef, method)) return e2e::QuitByMenu();
      Then([pts] {
        Finding("method", GetToolMethods().lineMethod);
        Finding("arrow kind", GetToolArrowKind(kLineTool));
        for (Coord c : pts) {
          if (!ClickPlan(c)) return e2e::QuitByMenu();
        }
        Then([] {
          NoteLines("lines");
          e2e::ScriptMenuChoice(kEditMenu, 1);
          Then([] {
            Finding("after undo", CountLiveElems(kLineType));
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}


class LineProgram : public e2e::ProgramTest {};

// A chain of three lines, ended by a click on its last point: the begin arrow on the first line, the
// end arrow on the last, none on the middle one; one undo step takes all three.
TEST_F(LineProgram, AChainOfThreeCarriesTheArrowsAtItsEnds) {
  const e2e::RunResult r = Run([] { LinesWith(2, {{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 4}}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 1) << r.Describe();
  EXPECT_EQ(r.Get("lines"), "(0 0)-(5 0):1 (5 0)-(5 4):0 (5 4)-(0 4):2 ") << r.Describe();
  EXPECT_EQ(r.Int("after undo"), 0) << r.Describe();
}

TEST_F(LineProgram, AChainOfOneCarriesBothArrows) {
  const e2e::RunResult r = Run([] { LinesWith(2, {{0, 0}, {5, 0}, {5, 0}}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("lines"), "(0 0)-(5 0):3 ") << r.Describe();
}

TEST_F(LineProgram, ASingleLineCarriesTheSettingsArrows) {
  const e2e::RunResult r = Run([] { LinesWith(1, {{0, 0}, {3, 2}}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 0) << r.Describe();
  EXPECT_EQ(r.Get("lines"), "(0 0)-(3 2):3 ") << r.Describe();
}

// A rectangle from two opposite corners: four lines round it, none with an arrow, in one step.
TEST_F(LineProgram, RectangleLinesCarryNoArrows) {
  const e2e::RunResult r = Run([] { LinesWith(3, {{1, 1}, {4, 3}}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 2) << r.Describe();
  ASSERT_EQ(r.Int("lines count"), 4) << r.Describe();
  EXPECT_EQ(r.Get("lines").find(":1"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("lines").find(":2"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("lines").find(":3"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("after undo"), 0) << r.Describe();
}

// ---- Splines ----

// The live splines: "closed/open:arrow kind:point count" each.
void NoteSplines(const std::string& key) {
  std::string text;
  const int32_t count = GetElemCount(kSplineType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    Spline s;
    std::memcpy(&s, GetElemRec(kSplineType, i), sizeof s);
    if (s.head.state <= 0) continue;
    text += std::string(s.bytes104[0] != 0 ? "closed" : "open") + ":" + std::to_string(ArrowKind(s.arrow)) + ":" +
            std::to_string(GetBezierMemoNum(s.bezier)) + " ";
  }
  Finding(key, text);
}

// The spline tool with both arrows, the clicks, the splines noted.
void SplinesWith(std::initializer_list<Coord> clicks) {
  std::vector<Coord> pts(clicks);
  if (!ClickTool(kSplineTool)) return e2e::QuitByMenu();
  Then([pts] {
    if (!e2e::ClickInfoBoxChoice(kSplineArrowsRef, kBothArrows)) return e2e::QuitByMenu();
    Then([pts] {
      Finding("tool", ToolCode());
      Finding("closed option", ToolDefaults().closedSplineOpt);
      for (Coord c : pts) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        NoteSplines("splines");
        e2e::ScriptMenuChoice(kEditMenu, 1);
        Then([] {
          Finding("after undo", CountLiveElems(kSplineType));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// Closing the input on its first point makes the spline closed, whatever the settings' closed flag,
// and a closed spline gets no arrows.
TEST_F(LineProgram, ASplineClosedOnItsFirstPointIsClosedAndHasNoArrow) {
  const e2e::RunResult r = Run([] { SplinesWith({{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kSplineTool) << r.Describe();
  ASSERT_EQ(r.Int("closed option"), 0) << r.Describe();
  EXPECT_EQ(r.Get("splines"), "closed:0:4 ") << r.Describe();
  EXPECT_EQ(r.Int("after undo"), 0) << r.Describe();
}

TEST_F(LineProgram, AnOpenSplineEndedOnItsLastPointCarriesTheArrows) {
  const e2e::RunResult r = Run([] { SplinesWith({{0, 0}, {5, 0}, {5, 4}, {5, 4}}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("splines"), "open:3:3 ") << r.Describe();
  EXPECT_EQ(r.Int("after undo"), 0) << r.Describe();
}

// Two points make no spline and no undo step.
TEST_F(LineProgram, TwoPointsMakeNoSpline) {
  const e2e::RunResult r = Run([] { SplinesWith({{0, 0}, {5, 0}, {5, 0}}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("splines"), "") << r.Describe();
}

}  // namespace

}  // namespace line_program_test
