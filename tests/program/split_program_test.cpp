// Split, Adjust and Trim of the Edit menu through the real program: elements drawn with the wall,
// line, spline and room tools, selected with the arrow tool, the menu item chosen and the reference line, reference
// element or trimmed stretch clicked in the plan window. Each command makes its pieces in one undo
// step, and Edit > Undo gives the old records back byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace split_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kLineTool = 21;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1;
constexpr int16_t kSplitItem = 18;
constexpr int16_t kAdjustItem = 19;
constexpr int16_t kTrimItem = 20;
constexpr int16_t kWallMethodRef = 1121;  // 1 single wall
constexpr int16_t kLineMethodRef = 1135;  // 1 single line
constexpr int16_t kSplineTool = 23;
constexpr int16_t kFittingItem = 13;      // Edit > Element Fitting, whose menu is 147
constexpr int16_t kFittingMenu = 147;
constexpr int16_t kSplitWallItem = 4;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kRoomMethodRef = 1151;

// A record's bytes as hex, to compare a record before a command and after its undo.
std::string RecHex(ElemTypeCode type, int32_t ind) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return "missing";
  const auto* p = reinterpret_cast<const unsigned char*>(GetElemRec(type, ind));
  std::string text;
  char t[4];
  for (int32_t i = 0; i < GetElemRecSize(type); ++i) {
    std::snprintf(t, sizeof t, "%02x", p[i]);
    text += t;
  }
  return text;
}

std::string Seg(Coord a, Coord b) {
  char t[96];
  std::snprintf(t, sizeof t, "(%.2f %.2f)-(%.2f %.2f) ", a.x + 0.0, a.y + 0.0, b.x + 0.0, b.y + 0.0);
  return t;
}

// The live walls and lines as "(x y)-(x y) " in table order, and which of them are selected.
std::string Walls(bool selectedOnly) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    if (selectedOnly) {
      SelItem probe{};
      probe.kind = 2;
      probe.index = i;
      if (!FindSelEntryOf(probe, nullptr)) continue;
    }
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    text += Seg(b.pos, e.pos);
  }
  return text;
}
std::string Lines(bool selectedOnly) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    if (selectedOnly) {
      SelItem probe{};
      probe.kind = 26;
      probe.index = i;
      if (!FindSelEntryOf(probe, nullptr)) continue;
    }
    text += Seg(l.beg, l.end);
  }
  return text;
}

// The command ids of the undo steps in the log, oldest first.
std::string Steps() {
  UndoEntry e{};
  std::string names;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

// Draws single lines with the line tool, each from two clicks, then runs next.
void DrawLines(std::vector<std::pair<Coord, Coord>> lines, void (*next)()) {
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([lines, next] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
    Then([lines, next] {
      for (const auto& [a, b] : lines) {
        if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      }
      Then(next);
    });
  });
}

// Chooses the Edit menu item, then clicks the points in the plan window one by one.
void CommandWithClicks(int16_t item, std::vector<Coord> clicks, void (*next)()) {
  if (!e2e::ScriptMenuChoice(kEditMenu, item)) {
    Finding("no menu item", item);
    return e2e::QuitByMenu();
  }
  Then([clicks, next] {
    for (Coord c : clicks) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then(next);
  });
}

void UndoThen(void (*next)()) {
  if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) {
    Finding("no undo item", "");
    return e2e::QuitByMenu();
  }
  Then(next);
}

// ---- Split: a wall and a line, both selected, cut by a drawn line ----

void SplitUndone() {
  Finding("after undo walls", Walls(false));
  Finding("after undo lines", Lines(false));
  Finding("wall after undo", RecHex(kWallType, 1));
  Finding("line after undo", RecHex(kLineType, 1));
  e2e::QuitByMenu();
}

void SplitDone() {
  e2e::NoteModals();
  Finding("walls", Walls(false));
  Finding("lines", Lines(false));
  Finding("selected walls", Walls(true));
  Finding("selected lines", Lines(true));
  Finding("steps", Steps());
  UndoThen(SplitUndone);
}

void SplitSelected() {
  Finding("selected before", SelListCount());
  Finding("wall before", RecHex(kWallType, 1));
  Finding("line before", RecHex(kLineType, 1));
  // The cut line from two clicks on empty ground, then the side point on its right.
  CommandWithClicks(kSplitItem, {{3, -2}, {3, 5}, {5, 1}}, SplitDone);
}

void SplitDrawn() {
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    e2e::CommandKey('a');
    Then(SplitSelected);
  });
}

void SplitAWallAndALine() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      Then([] { DrawLines({{{0, 3}, {6, 3}}}, SplitDrawn); });
    });
  });
}

// ---- Adjust: a selected line extended to a line picked as the reference ----

void AdjustUndone() {
  Finding("after undo lines", Lines(false));
  Finding("line after undo", RecHex(kLineType, 1));
  e2e::QuitByMenu();
}

void AdjustDone() {
  e2e::NoteModals();
  Finding("lines", Lines(false));
  Finding("selected lines", Lines(true));
  Finding("steps", Steps());
  UndoThen(AdjustUndone);
}

void AdjustDrawn() {
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({2, 0})) return e2e::QuitByMenu();
    Then([] {
      Finding("selected before", Lines(true));
      Finding("line before", RecHex(kLineType, 1));
      // One click on the upright line picks it as the reference.
      CommandWithClicks(kAdjustItem, {{6, 1}}, AdjustDone);
    });
  });
}

// ---- Trim: the stretch of a line between two crossing lines ----

void TrimUndone() {
  Finding("after undo lines", Lines(false));
  Finding("line after undo", RecHex(kLineType, 1));
  e2e::QuitByMenu();
}

void TrimDone() {
  e2e::NoteModals();
  Finding("lines", Lines(false));
  Finding("steps", Steps());
  UndoThen(TrimUndone);
}

void TrimDrawn() {
  Finding("line before", RecHex(kLineType, 1));
  CommandWithClicks(kTrimItem, {{5, 0}}, TrimDone);
}

// ---- Split: an open spline cut by a drawn line ----

std::string Splines(bool selectedOnly) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kSplineType, nullptr, false); ++i) {
    Spline s;
    std::memcpy(&s, GetElemRec(kSplineType, i), sizeof s);
    if (s.head.state <= 0) continue;
    if (selectedOnly) {
      SelItem probe{};
      probe.kind = 9;
      probe.index = i;
      if (!FindSelEntryOf(probe, nullptr)) continue;
    }
    // Its first and last point.
    const int32_t n = s.bezier >= 1 ? GetBezierMemoNum(s.bezier) : 0;
    const Coord* pts = n >= 1 ? GetBezierMemoCoords(s.bezier) : nullptr;
    if (pts == nullptr) {
      text += "[unreadable] ";
      continue;
    }
    char t[96];
    std::snprintf(t, sizeof t, "[%.1f %.1f] ", pts[0].x + 0.0, pts[n - 1].x + 0.0);
    text += t;
  }
  return text;
}

void SplineSplitUndone() {
  Finding("after undo splines", Splines(false));
  Finding("spline after undo", RecHex(kSplineType, 1));
  e2e::QuitByMenu();
}

void SplineSplitDone() {
  e2e::NoteModals();
  Finding("splines", Splines(false));
  Finding("selected splines", Splines(true));
  Finding("steps", Steps());
  UndoThen(SplineSplitUndone);
}

void SplineDrawn() {
  Finding("splines before", Splines(false));
  Finding("spline before", RecHex(kSplineType, 1));
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    e2e::CommandKey('a');
    Then([] { CommandWithClicks(kSplitItem, {{2, -3}, {2, 5}, {6, 1}}, SplineSplitDone); });
  });
}

void SplitASpline() {
  if (!ClickTool(kSplineTool)) return e2e::QuitByMenu();
  Then([] {
    // Ended by a second click on its last point.
    for (Coord c : {Coord{0, 0}, Coord{4, 2}, Coord{8, 0}, Coord{8, 0}}) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then(SplineDrawn);
  });
}

// ---- Wall2s: a tapered wall split at a clicked point, and one trimmed between two lines ----

std::string Wall2s() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    Wall2 w;
    std::memcpy(&w, GetElemRec(kWall2Type, i), sizeof w);
    if (w.head.state <= 0) continue;
    text += Seg(w.begC, w.endC);
  }
  return text;
}

// The wall tool with its Tapered switch on and the single method; then one wall from a to b.
void DrawTaperedWall(Coord a, Coord b, void (*next)()) {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    tb::Point p{};
    if (!e2e::PaletteItemPoint(kInfoBoxPalette, kInfoWallTypeItem, &p)) {
      Finding("no tapered switch", "");
      return e2e::QuitByMenu();
    }
    e2e::ClickAt(p);
    e2e::Pause(tb::GetDblTime() + 1);
    Then([a, b, next] {
      if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
      Then([a, b, next] {
        if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
        Then(next);
      });
    });
  });
}

void Wall2SplitUndone() {
  Finding("after undo wall2s", Wall2s());
  Finding("wall2 after undo", RecHex(kWall2Type, 1));
  e2e::QuitByMenu();
}

void Wall2SplitDone() {
  e2e::NoteModals();
  Finding("wall2s", Wall2s());
  Finding("steps", Steps());
  UndoThen(Wall2SplitUndone);
}

void Wall2Drawn() {
  Finding("wall2s before", Wall2s());
  Finding("wall2 before", RecHex(kWall2Type, 1));
  if (!e2e::ScriptSubmenuChoice(kEditMenu, kFittingItem, kFittingMenu, kSplitWallItem)) {
    Finding("no menu item", kSplitWallItem);
    return e2e::QuitByMenu();
  }
  Then([] {
    if (!ClickPlan({2, 0})) return e2e::QuitByMenu();
    Then(Wall2SplitDone);
  });
}

void Wall2TrimDone() {
  e2e::NoteModals();
  Finding("wall2s", Wall2s());
  Finding("steps", Steps());
  UndoThen(Wall2SplitUndone);
}

void Wall2AndLinesDrawn() {
  Finding("wall2s before", Wall2s());
  Finding("wall2 before", RecHex(kWall2Type, 1));
  CommandWithClicks(kTrimItem, {{5, 0}}, Wall2TrimDone);
}

// ---- Split: four walls and the room inside them, all selected, cut across the middle ----

// The live rooms as "[xMin xMax] id" each, the selected ones only when asked.
std::string Rooms(bool selectedOnly) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kRoomType, nullptr, false); ++i) {
    Room room;
    std::memcpy(&room, GetElemRec(kRoomType, i), sizeof room);
    if (room.head.state <= 0) continue;
    if (selectedOnly) {
      SelItem probe{};
      probe.kind = 47;
      probe.index = i;
      if (!FindSelEntryOf(probe, nullptr)) continue;
    }
    char t[96];
    std::snprintf(t, sizeof t, "[%.2f %.2f] %d ", room.box.xMin + 0.0, room.box.xMax + 0.0, room.head.unId);
    text += t;
  }
  return text;
}

void RoomSplitUndone() {
  Finding("after undo rooms", Rooms(false));
  Finding("after undo walls", e2e::CountLiveElems(kWallType));
  Finding("room after undo", RecHex(kRoomType, e2e::FirstLiveElem(kRoomType)));
  e2e::QuitByMenu();
}

void RoomSplitDone() {
  e2e::NoteModals();
  Finding("rooms", Rooms(false));
  Finding("selected rooms", Rooms(true));
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("steps", Steps());
  UndoThen(RoomSplitUndone);
}

void RoomDrawn() {
  Finding("rooms before", Rooms(false));
  Finding("room before", RecHex(kRoomType, e2e::FirstLiveElem(kRoomType)));
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    e2e::CommandKey('a');
    Then([] { CommandWithClicks(kSplitItem, {{2.5, -1.5}, {2.5, 5}, {4, 2}}, RoomSplitDone); });
  });
}

void SplitARoomInsideWalls() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan(Coord{2.5, 2})) return e2e::QuitByMenu();
            Then(RoomDrawn);
          });
        });
      });
    });
  });
}

class SplitProgram : public e2e::ProgramTest {};

TEST_F(SplitProgram, SplitCutsTheSelectedWallAndLineAndUndoGivesThemBack) {
  const e2e::RunResult r = Run(SplitAWallAndALine);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no menu item")) << r.Describe();
  ASSERT_EQ(r.Int("selected before"), 2) << r.Describe();
  EXPECT_EQ(r.Get("walls"), "(0.00 0.00)-(3.00 0.00) (3.00 0.00)-(6.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("lines"), "(0.00 3.00)-(3.00 3.00) (3.00 3.00)-(6.00 3.00) ") << r.Describe();
  // Only the pieces on the side point's side stay selected.
  EXPECT_EQ(r.Get("selected walls"), "(3.00 0.00)-(6.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("selected lines"), "(3.00 3.00)-(6.00 3.00) ") << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1039 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo walls"), "(0.00 0.00)-(6.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("after undo lines"), "(0.00 3.00)-(6.00 3.00) ") << r.Describe();
  ASSERT_NE(r.Get("wall before"), "missing") << r.Describe();
  EXPECT_EQ(r.Get("wall after undo"), r.Get("wall before")) << "the wall comes back byte for byte";
  EXPECT_EQ(r.Get("line after undo"), r.Get("line before")) << "the line comes back byte for byte";
}

TEST_F(SplitProgram, AdjustExtendsTheSelectedLineToThePickedLineAndUndoGivesItBack) {
  const e2e::RunResult r = Run([] { DrawLines({{{0, 0}, {4, 0}}, {{6, -2}, {6, 2}}}, AdjustDrawn); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no menu item")) << r.Describe();
  ASSERT_EQ(r.Get("selected before"), "(0.00 0.00)-(4.00 0.00) ") << r.Describe();
  // The copy that keeps the line's id stands where the old record was freed from; its end is on the
  // reference.
  const std::string lines = r.Get("lines");
  EXPECT_NE(lines.find("(0.00 0.00)-(6.00 0.00)"), std::string::npos) << r.Describe();
  EXPECT_NE(lines.find("(6.00 -2.00)-(6.00 2.00)"), std::string::npos) << "the reference stays; " << r.Describe();
  EXPECT_EQ(r.Get("selected lines"), "(0.00 0.00)-(6.00 0.00) ") << "the selection follows the copy; " << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1040 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo lines"), "(0.00 0.00)-(4.00 0.00) (6.00 -2.00)-(6.00 2.00) ") << r.Describe();
  ASSERT_NE(r.Get("line before"), "missing") << r.Describe();
  EXPECT_EQ(r.Get("line after undo"), r.Get("line before")) << "the line comes back byte for byte";
}

TEST_F(SplitProgram, TrimRemovesTheClickedStretchBetweenTwoCrossingLines) {
  const e2e::RunResult r =
      Run([] { DrawLines({{{0, 0}, {10, 0}}, {{3, -2}, {3, 2}}, {{7, -2}, {7, 2}}}, TrimDrawn); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no menu item")) << r.Describe();
  const std::string lines = r.Get("lines");
  EXPECT_NE(lines.find("(0.00 0.00)-(3.00 0.00)"), std::string::npos) << r.Describe();
  EXPECT_NE(lines.find("(7.00 0.00)-(10.00 0.00)"), std::string::npos) << r.Describe();
  EXPECT_EQ(lines.find("(0.00 0.00)-(10.00 0.00)"), std::string::npos) << "the long line is gone; " << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1049 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo lines"), "(0.00 0.00)-(10.00 0.00) (3.00 -2.00)-(3.00 2.00) (7.00 -2.00)-(7.00 2.00) ")
      << r.Describe();
  ASSERT_NE(r.Get("line before"), "missing") << r.Describe();
  EXPECT_EQ(r.Get("line after undo"), r.Get("line before")) << "the line comes back byte for byte";
}

TEST_F(SplitProgram, SplitCutsASelectedOpenSplineWhereTheLineCrossesIt) {
  const e2e::RunResult r = Run(SplitASpline);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no menu item")) << r.Describe();
  ASSERT_EQ(r.Get("splines before"), "[0.0 8.0] ") << r.Describe();
  // Two pieces meeting at x = 2; the one on the side point's side stays selected.
  EXPECT_EQ(r.Get("splines"), "[0.0 2.0] [2.0 8.0] ") << r.Describe();
  EXPECT_EQ(r.Get("selected splines"), "[2.0 8.0] ") << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1039 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo splines"), "[0.0 8.0] ") << r.Describe();
  ASSERT_NE(r.Get("spline before"), "missing") << r.Describe();
  EXPECT_EQ(r.Get("spline after undo"), r.Get("spline before")) << "the spline comes back byte for byte";
}

TEST_F(SplitProgram, ElementFittingSplitsATaperedWallAtTheClickedPoint) {
  const e2e::RunResult r = Run([] { DrawTaperedWall({0, 0}, {6, 0}, Wall2Drawn); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no menu item")) << r.Describe();
  ASSERT_FALSE(r.Has("no tapered switch")) << r.Describe();
  ASSERT_EQ(r.Get("wall2s before"), "(0.00 0.00)-(6.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("wall2s"), "(0.00 0.00)-(2.00 0.00) (2.00 0.00)-(6.00 0.00) ") << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1037 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo wall2s"), "(0.00 0.00)-(6.00 0.00) ") << r.Describe();
  ASSERT_NE(r.Get("wall2 before"), "missing") << r.Describe();
  EXPECT_EQ(r.Get("wall2 after undo"), r.Get("wall2 before")) << "the wall comes back byte for byte";
}

TEST_F(SplitProgram, TrimTakesTheClickedStretchOfATaperedWall) {
  const e2e::RunResult r = Run([] {
    DrawTaperedWall({0, 0}, {10, 0}, [] { DrawLines({{{3, -2}, {3, 2}}, {{7, -2}, {7, 2}}}, Wall2AndLinesDrawn); });
  });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no menu item")) << r.Describe();
  ASSERT_EQ(r.Get("wall2s before"), "(0.00 0.00)-(10.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("wall2s"), "(0.00 0.00)-(3.00 0.00) (7.00 0.00)-(10.00 0.00) ") << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1049 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo wall2s"), "(0.00 0.00)-(10.00 0.00) ") << r.Describe();
  ASSERT_NE(r.Get("wall2 before"), "missing") << r.Describe();
  EXPECT_EQ(r.Get("wall2 after undo"), r.Get("wall2 before")) << "the wall comes back byte for byte";
}

TEST_F(SplitProgram, SplitCutsTheRoomWithItsWallsAndItsPiecesKeepItsId) {
  const e2e::RunResult r = Run(SplitARoomInsideWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no menu item")) << r.Describe();
  const std::string before = r.Get("rooms before");
  ASSERT_EQ(before.substr(0, 12), "[0.00 5.00] ") << r.Describe();
  const std::string id = before.substr(12);
  // The walls along the bottom and the top are cut, the room into its two halves that keep its id.
  EXPECT_EQ(r.Int("walls"), 6) << r.Describe();
  // The piece on the side point's side is made first.
  EXPECT_EQ(r.Get("rooms"), "[2.50 5.00] " + id + "[0.00 2.50] " + id) << r.Describe();
  EXPECT_EQ(r.Get("selected rooms"), "[2.50 5.00] " + id) << "the half on the side point's side; " << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1039 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo rooms"), before) << r.Describe();
  EXPECT_EQ(r.Int("after undo walls"), 4) << r.Describe();
  ASSERT_NE(r.Get("room before"), "missing") << r.Describe();
  EXPECT_EQ(r.Get("room after undo"), r.Get("room before")) << "the room comes back byte for byte";
}

}  // namespace

}  // namespace split_program_test
