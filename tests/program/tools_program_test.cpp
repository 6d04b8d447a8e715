// The text, dimension, hotspot and section tools through the real program: their buttons clicked,
// their points clicked and their texts typed in the plan window; what they made is read from the
// database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/loop_tools.h"
#include "windows/info_box.h"

namespace tools_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kRadDimTool = 13;
constexpr int16_t kLevDimTool = 14;
constexpr int16_t kElDimTool = 15;
constexpr int16_t kAngDimTool = 16;
constexpr int16_t kTextTool = 17;
constexpr int16_t kArcTool = 22;
constexpr int16_t kHotTool = 24;
constexpr int16_t kSectionTool = 25;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kElevMethodRef = 1131;  // 1 single point, 2 several points

// Whether Edit > Undo is enabled (a step was written).
int64_t UndoEnabled() {
  tb::MenuHandle edit = GetSlotMenu(MenuSlotOf(kEditMenu));
  return edit != nullptr && tb::IsMenuItemEnabled(edit, 1) ? 1 : 0;
}

// The tool's button, then the clicks in the plan, then the step that looks.
void ToolThenClicks(int16_t tool, std::vector<Coord> clicks, std::function<void()> then) {
  if (!ClickTool(tool)) return e2e::QuitByMenu();
  Then([tool, clicks, then] {
    Finding("tool", ToolCode());
    for (Coord c : clicks) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then(then);
  });
}

// ---- Texts ----

// The live texts: "text|width|point flag" each.
void NoteWords(const std::string& key) {
  std::string all;
  const int32_t n = GetElemCount(kWordType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (w.head.state <= 0) continue;
    const char* text = GetTextMemoStr(w.text);
    const int32_t len = GetTextMemoLength(w.text);
    all += std::string(text != nullptr && len > 0 ? std::string(text, static_cast<size_t>(len)) : "") + "|" +
           std::to_string(w.blockWidth) + "|" + std::to_string(w.byte124) + " ";
  }
  Finding(key, all);
}

// A click, a second click on the same point (the box's other corner): a point text; "Hi" typed and
// a click outside the field ends the typing.
void PointTextTyped() {
  ToolThenClicks(kTextTool, {{1, 1}, {1, 1}}, [] {
    Finding("typing", LoopTools().textInput);
    e2e::TypeText("Hi");
    Then([] {
      ClickPlan({6, 4});
      Then([] {
        Finding("typing after", LoopTools().textInput);
        NoteWords("texts");
        Finding("undo on", UndoEnabled());
        e2e::ScriptMenuChoice(kEditMenu, 1);
        Then([] {
          Finding("texts after undo", CountLiveElems(kWordType));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// A new text ended without typing: nothing stored, no step written.
void EmptyTextLeftAlone() {
  ToolThenClicks(kTextTool, {{1, 1}, {1, 1}, {6, 4}}, [] {
    Finding("typing after", LoopTools().textInput);
    Finding("texts", CountLiveElems(kWordType));
    Finding("undo on", UndoEnabled());
    e2e::QuitByMenu();
  });
}

// Escape gives the typing up: nothing is stored.
void TextEscaped() {
  ToolThenClicks(kTextTool, {{1, 1}, {1, 1}}, [] {
    e2e::TypeText("Gone");
    e2e::PressKey(27);
    Then([] {
      Finding("typing after", LoopTools().textInput);
      Finding("texts", CountLiveElems(kWordType));
      Finding("undo on", UndoEnabled());
      e2e::QuitByMenu();
    });
  });
}

class ToolsProgram : public e2e::ProgramTest {};

TEST_F(ToolsProgram, AClickWithoutABoxMakesAPointTextAsWideAsItsText) {
  const e2e::RunResult r = Run(PointTextTyped);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kTextTool) << r.Describe();
  EXPECT_EQ(r.Int("typing"), 3) << r.Describe();
  EXPECT_EQ(r.Int("typing after"), 0) << r.Describe();
  // A point text (flag 1) as wide as what was typed: a width of 0 drew nothing and gave the arrow
  // tool no corner to click.
  char text[8] = {};
  double width = 0;
  int flag = 0;
  ASSERT_EQ(std::sscanf(r.Get("texts").c_str(), "%7[^|]|%lf|%d", text, &width, &flag), 3) << r.Describe();
  EXPECT_STREQ(text, "Hi");
  EXPECT_GT(width, 0.5) << r.Describe();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(r.Int("undo on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("texts after undo"), 0) << r.Describe();
}

TEST_F(ToolsProgram, ANewTextLeftEmptyStoresNothingAndWritesNoStep) {
  for (e2e::Scenario s : {EmptyTextLeftAlone, TextEscaped}) {
    const e2e::RunResult r = Run(s);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    EXPECT_EQ(r.Int("typing after"), 0) << r.Describe();
    EXPECT_EQ(r.Int("texts"), 0) << r.Describe();
    EXPECT_EQ(r.Int("undo on"), 0) << r.Describe();
  }
}

// ---- Hotspots ----

void TwoHotspots() {
  ToolThenClicks(kHotTool, {{1, 1}}, [] {
    Finding("hotspots after one", CountLiveElems(kHotType));
    ClickPlan({3, 2});
    Then([] {
      Finding("hotspots after two", CountLiveElems(kHotType));
      e2e::ScriptMenuChoice(kEditMenu, 1);
      Then([] {
        Finding("hotspots after undo", CountLiveElems(kHotType));
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(ToolsProgram, EachClickOfTheHotspotToolPlacesOneHotInAStepOfItsOwn) {
  const e2e::RunResult r = Run(TwoHotspots);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kHotTool) << r.Describe();
  EXPECT_EQ(r.Int("hotspots after one"), 1) << r.Describe();
  EXPECT_EQ(r.Int("hotspots after two"), 2) << r.Describe();
  EXPECT_EQ(r.Int("hotspots after undo"), 1) << r.Describe();
}

// ---- Sections ----

// Three points (the third a step across), the last clicked again, then the depth.
void SectionOfThreePoints() {
  ToolThenClicks(kSectionTool, {{0, 0}, {5, 0}, {5, 3}, {5, 3}, {2, 2}}, [] {
    Finding("input running", LoopState().nesting > 1 ? 1 : 0);
    Finding("sections", CountLiveElems(kCutPlaneType));
    const int32_t ind = e2e::FirstLiveElem(kCutPlaneType);
    if (ind > 0) {
      CutPlane c;
      std::memcpy(&c, GetElemRec(kCutPlaneType, ind), sizeof c);
      Finding("points", c.pointCount);
      FindingReal("end x", c.pts[1].x);
      FindingReal("depth", c.depth);
    }
    e2e::QuitByMenu();
  });
}

TEST_F(ToolsProgram, ASectionOfThreePointsKeepsTwo) {
  const e2e::RunResult r = Run(SectionOfThreePoints);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kSectionTool) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  ASSERT_EQ(r.Int("sections"), 1) << r.Describe();
  EXPECT_EQ(r.Int("points"), 2) << r.Describe();
  EXPECT_NEAR(r.Real("end x"), 5.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("depth"), 2.0, 1e-6) << r.Describe();
}

// ---- Level and elevation dimensions ----

void LevelDimAtAClick() {
  ToolThenClicks(kLevDimTool, {{2, 1}}, [] {
    Finding("level dims", CountLiveElems(kLevDimType));
    const int32_t ind = e2e::FirstLiveElem(kLevDimType);
    if (ind > 0) {
      LevDim d;
      std::memcpy(&d, GetElemRec(kLevDimType, ind), sizeof d);
      FindingReal("level", d.level);
      Finding("second note", d.note2);
      Note n;
      std::memcpy(&n, GetElemRec(kNoteType, d.note1), sizeof n);
      Finding("note owner", n.owner == ind ? 1 : 0);
      Finding("note text", n.text);
    }
    e2e::QuitByMenu();
  });
}

TEST_F(ToolsProgram, ALevelDimensionShowsTheStoryLevel) {
  const e2e::RunResult r = Run(LevelDimAtAClick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("level dims"), 1) << r.Describe();
  EXPECT_EQ(r.Real("level"), 0.0) << r.Describe();
  EXPECT_EQ(r.Int("second note"), 0) << "marker kind 1 has one note\n" << r.Describe();
  EXPECT_EQ(r.Int("note owner"), 1) << r.Describe();
  EXPECT_NE(r.Get("note text"), "") << "the value text was written\n" << r.Describe();
}

// The multi-point method: three points (not in order), a double click on the last, the placement.
void ElevationsOfThreePoints() {
  if (!ClickTool(kElDimTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kElevMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      Finding("method", GetToolMethods().elevDimMethod);
      ClickPlan({1, 3});
      ClickPlan({1, 1});
      e2e::DoubleClickPlan({1, 2});  // the double click on the last point ends the collection
      ClickPlan({4, 0});
      Then([] {
        std::string all;
        const int32_t n = GetElemCount(kElDimType, nullptr, false);
        for (int32_t i = 1; i <= n; ++i) {
          ElDim d;
          std::memcpy(&d, GetElemRec(kElDimType, i), sizeof d);
          if (d.head.state <= 0) continue;
          char t[48];
          std::snprintf(t, sizeof t, "(%.2f %.2f) ", d.pt.x + 0.0, d.pt.y + 0.0);
          all += t;
        }
        Finding("elevations", all);
        e2e::ScriptMenuChoice(kEditMenu, 1);
        Then([] {
          Finding("after undo", CountLiveElems(kElDimType));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(ToolsProgram, MultiPointElevationsComeOutTopToBottomOnThePlacementVertical) {
  const e2e::RunResult r = Run(ElevationsOfThreePoints);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 2) << r.Describe();
  EXPECT_EQ(r.Get("elevations"), "(4.00 3.00) (4.00 2.00) (4.00 1.00) ") << r.Describe();
  EXPECT_EQ(r.Int("after undo"), 0) << "one step for all\n" << r.Describe();
}

// ---- Angle dimensions ----

// Two legs by two free points each, crossing at the origin, and the placement between them.
void RightAngle() {
  ToolThenClicks(kAngDimTool, {{1, 0}, {5, 0}, {0, 1}, {0, 5}, {2, 2}}, [] {
    Finding("angle dims", CountLiveElems(kAngDimType));
    const int32_t ind = e2e::FirstLiveElem(kAngDimType);
    if (ind > 0) {
      AngDim d;
      std::memcpy(&d, GetElemRec(kAngDimType, ind), sizeof d);
      FindingReal("angle", d.angle);
      FindingReal("vertex x", d.vertex.x);
      FindingReal("vertex y", d.vertex.y);
    }
    e2e::QuitByMenu();
  });
}

TEST_F(ToolsProgram, AnAngleDimensionMeasuresTheAngleBetweenItsLegs) {
  const e2e::RunResult r = Run(RightAngle);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("angle dims"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("angle"), M_PI / 2, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("vertex x"), 0.0, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("vertex y"), 0.0, 1e-9) << r.Describe();
}

// ---- Radial dimensions ----

// A circle of radius 3 by the arc tool (centre, radius point, end on the start), then the radial
// dimension clicked on it with its text point given on the arc point itself.
void RadialOnACircle() {
  ToolThenClicks(kArcTool, {{0, 0}, {3, 0}, {3, 0}}, [] {
    Finding("circles", CountLiveElems(kCircType));
    ToolThenClicks(kRadDimTool, {{0, 3}, {0, 3}}, [] {
      Finding("radial dims", CountLiveElems(kRadDimType));
      const int32_t ind = e2e::FirstLiveElem(kRadDimType);
      if (ind > 0) {
        RadDim d;
        std::memcpy(&d, GetElemRec(kRadDimType, ind), sizeof d);
        Finding("ref kind", d.ref.kind);
        FindingReal("radius", d.radius);
        FindingReal("knee", d.kneeDist);
        FindingReal("text y", d.pt2.y);
      }
      FindingReal("marker size", RadDimDefaults().markerSize);
      FindingReal("mm", CurDrawScale().factor);
      e2e::QuitByMenu();
    });
  });
}

TEST_F(ToolsProgram, ARadialDimensionOnACircleHasItsTextPushedOffTheArc) {
  const e2e::RunResult r = Run(RadialOnACircle);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("circles"), 1) << r.Describe();
  ASSERT_EQ(r.Int("radial dims"), 1) << r.Describe();
  EXPECT_EQ(r.Int("ref kind"), 30) << r.Describe();
  EXPECT_NEAR(r.Real("radius"), 3.0, 1e-6) << r.Describe();
  const double push = 2 * r.Real("marker size") * r.Real("mm");
  EXPECT_NEAR(r.Real("knee"), push, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("text y"), 3.0 + push, 1e-6) << r.Describe();
}

}  // namespace

}  // namespace tools_program_test
