// Walls of the second type (tapered walls) edited through the real program: a tapered wall drawn with
// the wall tool, selected by a click of the arrow tool, then moved, mirrored or copied by the Edit
// menu's transforms, each one undo step that Edit > Undo takes back and Edit > Redo gives again; and
// the settings of the selection applied to selected tapered walls through the wall dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "tools/loop_tools.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace wall2_edit_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kMoveItem = 22;
constexpr int16_t kMirrorItem = 24;
constexpr int16_t kMoveCopyItem = 25;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kWallDlg = 1231;
constexpr int16_t kWallThickItem = 33;
constexpr uint8_t kTab = 9, kReturn = 13;

// The live Wall2s in table order: "(bx by)-(ex ey) [tb te] o:x0..x3 " with the outline's first four
// points (the band's corners).
std::string Wall2s() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    Wall2 w;
    std::memcpy(&w, GetElemRec(kWall2Type, i), sizeof w);
    if (w.head.state <= 0) continue;
    char t[160];
    std::snprintf(t, sizeof t, "(%.2f %.2f)-(%.2f %.2f) [%.4f %.4f] o:", w.begC.x + 0.0, w.begC.y + 0.0,
                  w.endC.x + 0.0, w.endC.y + 0.0, w.begThick, w.endThick);
    text += t;
    for (int32_t k = 1; k <= 4; ++k) {
      Coord c{};
      if (!GetPolyCoord(w.baseOutline.poly, k, &c)) break;
      std::snprintf(t, sizeof t, "%.2f,%.2f;", c.x + 0.0, c.y + 0.0);
      text += t;
    }
    text += " ";
  }
  return text;
}

// The live Wall2 records as hex, in table order, but for the time stamp of their last store.
std::string Wall2Bytes() {
  std::string hex;
  char b[4];
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    const auto* w = reinterpret_cast<const unsigned char*>(GetElemRec(kWall2Type, i));
    if (static_cast<int8_t>(w[0]) <= 0) continue;
    for (size_t k = 0; k < sizeof(Wall2); ++k) {
      const bool stamp = k >= offsetof(ElemHead, modTime) && k < offsetof(ElemHead, modTime) + 4;
      std::snprintf(b, sizeof b, "%02x", stamp ? 0 : w[k]), hex += b;
    }
    hex += "/";
  }
  return hex;
}

std::string Steps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

void ClickTaperedSwitch() {
  tb::Point p{};
  if (!e2e::PaletteItemPoint(kInfoBoxPalette, kInfoWallTypeItem, &p)) {
    Finding("no tapered switch", "");
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
}

// The wall tool with its Tapered switch on, two thicknesses and the single-wall method; tapered walls drawn between
// the pairs of points; then the arrow tool selects the first (a click on it) and, with a second
// pick, Shift-clicks the second.
void DrawAndSelect(std::vector<std::pair<Coord, Coord>> walls, std::vector<Coord> picks,
                   std::function<void()> next) {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([walls, picks, next] {
    ClickTaperedSwitch();
    // The begin and end thickness typed into the control box (1 ft and 4 in: a tapered wall).
    e2e::TypeText("1");
    e2e::PressKey(kTab);
    e2e::TypeText("4\"");
    e2e::PressKey(kReturn);
    Then([walls, picks, next] {
      if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
      Then([walls, picks, next] {
        for (const auto& w : walls) {
          if (!ClickPlan(w.first) || !ClickPlan(w.second)) return e2e::QuitByMenu();
        }
        Then([picks, next] {
          if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([picks, next] {
            if (!ClickPlan(picks[0])) return e2e::QuitByMenu();
            for (size_t k = 1; k < picks.size(); ++k) {
              tb::Point p{};
              if (!e2e::PlanPoint(picks[k], &p)) return e2e::QuitByMenu();
              e2e::Pause(tb::GetDblTime() + 1);
              tb::ScriptModifiedClick(p, tb::shiftKey);
            }
            e2e::Pause(tb::GetDblTime() + 1);
            Then([next] {
              Finding("wall2s", e2e::CountLiveElems(kWall2Type));
              Finding("walls", e2e::CountLiveElems(kWallType));
              Finding("selected", GetLastSelInd());
              Finding("before", Wall2s());
              Finding("before bytes", Wall2Bytes());
              Finding("before steps", Steps());
              next();
            });
          });
        });
      });
    });
  });
}

// An Edit menu transform given its two points, then Undo and Redo.
void TransformThenUndoRedo(int16_t item, Coord a, Coord b) {
  DrawAndSelect({{Coord{0, 1}, Coord{5, 1}}}, {Coord{2.5, 1}}, [item, a, b] {
    if (!e2e::ScriptMenuChoice(kEditMenu, item)) Finding("no menu item", "");
    Then([a, b] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then([] {
        e2e::NoteModals();
        Finding("after", Wall2s());
        Finding("after steps", Steps());
        if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
        Then([] {
          Finding("undone", Wall2s());
          Finding("undone bytes", Wall2Bytes());
          if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
          Then([] {
            Finding("redone", Wall2s());
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

void MoveAWall2() { TransformThenUndoRedo(kMoveItem, Coord{0, 0}, Coord{1, 0}); }
// The axis is the x axis: y becomes -y.
void MirrorAWall2() { TransformThenUndoRedo(kMirrorItem, Coord{0, 0}, Coord{3, 0}); }
void CopyAWall2() { TransformThenUndoRedo(kMoveCopyItem, Coord{0, 0}, Coord{0, 2}); }

// The settings of two selected tapered walls: a thickness (2 ft) typed into the wall dialog, OK, then Undo
// and Redo; Cancel first changes nothing.
void ThicknessOfTwoWall2s() {
  DrawAndSelect({{Coord{0, 0}, Coord{5, 0}}, {Coord{0, 3}, Coord{5, 3}}}, {Coord{2.5, 0}, Coord{2.5, 3}}, [] {
    tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "0.6"), tb::ClickItem(2)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kWallDlg, 0, [] {
      Finding("cancel", Wall2s());
      Finding("cancel steps", Steps());
      tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "2"), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
      e2e::AfterModal(kWallDlg, 1, [] {
        e2e::NoteModals();
        Finding("after", Wall2s());
        Finding("after steps", Steps());
        if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
        Then([] {
          Finding("undone", Wall2s());
          Finding("undone bytes", Wall2Bytes());
          if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
          Then([] {
            Finding("redone", Wall2s());
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

struct Wall2Geom {
  double bx, by, ex, ey, tb, te;
};
// The walls of a Wall2s() text.
std::vector<Wall2Geom> Parse(const std::string& text) {
  std::vector<Wall2Geom> out;
  const char* p = text.c_str();
  Wall2Geom g{};
  int used = 0;
  while (std::sscanf(p, "(%lf %lf)-(%lf %lf) [%lf %lf] o:%n", &g.bx, &g.by, &g.ex, &g.ey, &g.tb, &g.te, &used) == 6) {
    out.push_back(g);
    p += used;
    const char* next = std::strchr(p, ' ');
    if (next == nullptr) break;
    p = next + 1;
  }
  return out;
}

// The four outline corners of the first wall of a Wall2s() text; empty when they cannot be read.
std::vector<Coord> Corners(const std::string& text) {
  const size_t at = text.find("o:");
  if (at == std::string::npos) return {};
  double x[4], y[4];
  if (std::sscanf(text.c_str() + at + 2, "%lf,%lf;%lf,%lf;%lf,%lf;%lf,%lf;", &x[0], &y[0], &x[1], &y[1], &x[2], &y[2],
                  &x[3], &y[3]) != 8) {
    return {};
  }
  return {Coord{x[0], y[0]}, Coord{x[1], y[1]}, Coord{x[2], y[2]}, Coord{x[3], y[3]}};
}

class Wall2EditProgram : public e2e::ProgramTest {
 protected:
  // One tapered wall drawn and selected; the transform gave `after`, undo the wall as it was (byte
  // for byte), redo `after` again; one step more named by the command.
  static void ExpectTransformUndone(const e2e::RunResult& r, const std::string& stepName) {
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("wall2s"), 1) << r.Describe();
    EXPECT_EQ(r.Int("walls"), 0) << r.Describe();
    EXPECT_GT(r.Int("selected"), 0) << r.Describe();
    EXPECT_FALSE(r.Has("no menu item")) << r.Describe();
    EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + stepName + " ") << r.Describe();
    EXPECT_EQ(r.Get("undone"), r.Get("before")) << r.Describe();
    EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
    EXPECT_EQ(r.Get("redone"), r.Get("after")) << r.Describe();
  }
};

TEST_F(Wall2EditProgram, EditMoveMovesTheSelectedWall2WithItsOutline) {
  const e2e::RunResult r = Run(MoveAWall2);
  ExpectTransformUndone(r, "1002");
  const std::vector<Wall2Geom> before = Parse(r.Get("before")), after = Parse(r.Get("after"));
  ASSERT_EQ(before.size(), 1u) << r.Describe();
  ASSERT_EQ(after.size(), 1u) << r.Describe();
  EXPECT_NEAR(after[0].bx, before[0].bx + 1, 1e-9);
  EXPECT_NEAR(after[0].ex, before[0].ex + 1, 1e-9);
  EXPECT_NEAR(after[0].by, before[0].by, 1e-9);
  EXPECT_NE(before[0].tb, before[0].te) << "a tapered wall";
  EXPECT_EQ(after[0].tb, before[0].tb);
  EXPECT_EQ(after[0].te, before[0].te);
  // The outline moved with the wall: every corner 1 m further along x.
  const std::vector<Coord> b = Corners(r.Get("before")), a = Corners(r.Get("after"));
  ASSERT_EQ(b.size(), 4u) << r.Describe();
  ASSERT_EQ(a.size(), 4u) << r.Describe();
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(a[k].x, b[k].x + 1, 0.006) << k;
    EXPECT_NEAR(a[k].y, b[k].y, 0.006) << k;
  }
}

TEST_F(Wall2EditProgram, EditMirrorRunsTheWall2FromItsOldEnd) {
  const e2e::RunResult r = Run(MirrorAWall2);
  ExpectTransformUndone(r, "1004");
  const std::vector<Wall2Geom> before = Parse(r.Get("before")), after = Parse(r.Get("after"));
  ASSERT_EQ(before.size(), 1u) << r.Describe();
  ASSERT_EQ(after.size(), 1u) << r.Describe();
  // Its ends mirrored and exchanged, and their thicknesses with them: the thick end stays at the
  // mirror image of the thick end.
  EXPECT_NEAR(after[0].bx, before[0].ex, 1e-9);
  EXPECT_NEAR(after[0].by, -before[0].ey, 1e-9);
  EXPECT_NEAR(after[0].ex, before[0].bx, 1e-9);
  EXPECT_NEAR(after[0].ey, -before[0].by, 1e-9);
  EXPECT_EQ(after[0].tb, before[0].te);
  EXPECT_EQ(after[0].te, before[0].tb);
  EXPECT_NE(before[0].tb, before[0].te) << "a tapered wall";
  // The outline is the mirror image of the old one, its points in reversed order.
  const std::vector<Coord> b = Corners(r.Get("before")), a = Corners(r.Get("after"));
  ASSERT_EQ(b.size(), 4u) << r.Describe();
  ASSERT_EQ(a.size(), 4u) << r.Describe();
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(a[k].x, b[3 - k].x, 0.006) << k;
    EXPECT_NEAR(a[k].y, -b[3 - k].y, 0.006) << k;
  }
}

TEST_F(Wall2EditProgram, EditMoveACopyLeavesTheWall2AndAddsAMovedCopy) {
  const e2e::RunResult r = Run(CopyAWall2);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("wall2s"), 1) << r.Describe();
  const std::vector<Wall2Geom> before = Parse(r.Get("before")), after = Parse(r.Get("after"));
  ASSERT_EQ(before.size(), 1u) << r.Describe();
  ASSERT_EQ(after.size(), 2u) << r.Describe();
  EXPECT_NEAR(after[0].by, before[0].by, 1e-9);
  EXPECT_NEAR(after[1].by, before[0].by + 2, 1e-9);
  EXPECT_NEAR(after[1].bx, before[0].bx, 1e-9);
  EXPECT_EQ(r.Get("undone"), r.Get("before")) << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("redone"), r.Get("after")) << r.Describe();
}

TEST_F(Wall2EditProgram, TheSettingsOfTheSelectionChangeTheSelectedWall2sInOneUndoStep) {
  const e2e::RunResult r = Run(ThicknessOfTwoWall2s);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("wall2s"), 2) << r.Describe();
  const std::string before = r.Get("before");
  // Cancel changes nothing and leaves no undo entry.
  EXPECT_EQ(r.Get("cancel"), before) << r.Describe();
  EXPECT_EQ(r.Get("cancel steps"), r.Get("before steps")) << r.Describe();
  const std::vector<Wall2Geom> was = Parse(before), now = Parse(r.Get("after"));
  ASSERT_EQ(was.size(), 2u) << r.Describe();
  ASSERT_EQ(now.size(), 2u) << r.Describe();
  for (size_t k = 0; k < 2; ++k) {
    // 2 ft typed (the factory units) as the begin thickness; the end keeps the wall's own taper.
    EXPECT_NEAR(now[k].tb, 2 * 0.3048, 1e-5) << k;
    EXPECT_NEAR(now[k].te - now[k].tb, was[k].te - was[k].tb, 1e-5) << k;
    EXPECT_NE(was[k].te, was[k].tb) << "tapered walls";
    EXPECT_EQ(now[k].bx, was[k].bx) << k;
    EXPECT_EQ(now[k].ey, was[k].ey) << k;
  }
  // The outline follows: its corners are no longer where they were.
  const std::vector<Coord> c0 = Corners(before), c1 = Corners(r.Get("after"));
  ASSERT_EQ(c0.size(), 4u) << r.Describe();
  ASSERT_EQ(c1.size(), 4u) << r.Describe();
  double moved = 0;
  for (size_t k = 0; k < 4; ++k) moved += std::fabs(c1[k].x - c0[k].x) + std::fabs(c1[k].y - c0[k].y);
  EXPECT_GT(moved, 0.1) << r.Describe();
  // One step more; with the arrow tool current it is named by the Wall2's own code (500 + 410).
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "910 ") << r.Describe();
  EXPECT_EQ(r.Get("undone"), before) << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("redone"), r.Get("after")) << r.Describe();
}

}  // namespace

}  // namespace wall2_edit_program_test
