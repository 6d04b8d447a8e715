// Picking elements in the 3D window through the real program: two walls drawn on the plan, the arrow
// tool chosen, Window > 3D Window opened; a click on one wall's drawn edge selects that wall, a
// Shift-click on the other's adds it, a plain click on it keeps only it, and a click on empty ground
// in the window drops the selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "base/tools_typesets.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace pick_3d_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWindowMenu = 134;

// The selected walls as "wall:i ..." in list order.
void NoteSel(const std::string& key) {
  std::string text;
  int64_t n = 0;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    ++n;
    text += std::string(KindToTypeCode(e.kind) == kWallType ? "wall" : "other") + ":" + std::to_string(e.index) + " ";
  }
  Finding(key + " count", n);
  Finding(key, text);
}

// The n-th live wall (1-based) in table order.
int32_t NthWall(int n) {
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h != nullptr && h->state > 0 && --n == 0) return i;
  }
  return 0;
}

// The middle of the top edge of a wall's first outline side, where the 3D window draws it (global).
bool WallEdgePoint(int32_t wall, tb::Point* global) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr || wall < 1) return false;
  Wall rec{};
  std::memcpy(&rec, GetElemRec(kWallType, wall), sizeof rec);
  const Coord& a = rec.polyCorners[0];
  const Coord& b = rec.polyCorners[1];
  tb::Point local{};
  if (!e2e::Model3DPixel(w, (a.x + b.x) / 2, (a.y + b.y) / 2, rec.bottom + rec.height, &local)) return false;
  // The edge is drawn there: some ink right round the point.
  const tb::Rect around{static_cast<int16_t>(local.v - 1), static_cast<int16_t>(local.h - 1), static_cast<int16_t>(local.v + 2),
                        static_cast<int16_t>(local.h + 2)};
  Finding("ink at wall " + std::to_string(wall), e2e::InkInWindow(w, around));
  // The click goes to the middle of the wall's face below that edge, inside its polygon.
  tb::Point face{};
  if (!e2e::Model3DPixel(w, (a.x + b.x) / 2, (a.y + b.y) / 2, rec.bottom + rec.height / 2, &face)) return false;
  *global = e2e::GlobalOf(w, face);
  // No palette covers the point.
  tb::WindowPtr hit = nullptr;
  Finding("window at wall " + std::to_string(wall), tb::FindWindow(*global, &hit) == tb::inContent && hit == w ? 1 : 0);
  return true;
}

// A point near the window's top left corner, away from the model, where nothing is drawn.
bool EmptyPoint(tb::Point* global) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return false;
  const tb::Point local{static_cast<int16_t>(w->portRect.top + 20), static_cast<int16_t>(w->portRect.left + 20)};
  const tb::Rect around{static_cast<int16_t>(local.v - 5), static_cast<int16_t>(local.h - 5), static_cast<int16_t>(local.v + 6),
                        static_cast<int16_t>(local.h + 6)};
  Finding("ink at empty point", e2e::InkInWindow(w, around));
  *global = e2e::GlobalOf(w, local);
  return true;
}

void Stage6EmptyClick() {
  NoteSel("plain click");
  tb::Point p{};
  if (!EmptyPoint(&p)) return e2e::QuitByMenu();
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  Then([] {
    NoteSel("empty click");
    Finding("3D window in front", CurWin() == FindWin(27) ? 1 : 0);
    e2e::QuitByMenu();
  });
}

// A plain click on the second wall, both selected: only it stays selected.
void Stage5PlainClick() {
  NoteSel("shift click");
  tb::Point p{};
  if (!WallEdgePoint(NthWall(2), &p)) return e2e::QuitByMenu();
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  Then(Stage6EmptyClick);
}

void Stage4ShiftClick() {
  NoteSel("click");
  tb::Point p{};
  if (!WallEdgePoint(NthWall(2), &p)) return e2e::QuitByMenu();
  tb::ScriptModifiedClick(p, tb::shiftKey);
  e2e::Pause(tb::GetDblTime() + 1);
  Then(Stage5PlainClick);
}

void Stage3Click() {
  Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
  NoteSel("opened");
  Finding("first wall", NthWall(1));
  Finding("second wall", NthWall(2));
  tb::Point p{};
  if (!WallEdgePoint(NthWall(1), &p)) return e2e::QuitByMenu();
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  Then(Stage4ShiftClick);
}

void Stage2Open3D() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  // The 3D window brought forward from the Window menu (its model built), drawn by the next passes.
  Then([] {
    if (!e2e::Open3DWindowInFront([] { Then(Stage3Click); })) e2e::QuitByMenu();
  });
}

// Two walls of the same length, one along y = 0 and one along y = 5.
void DrawTwoWalls() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!ClickPlan({0, 5}) || !ClickPlan({6, 5})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(Stage2Open3D);
      });
    });
  });
}

class Pick3DProgram : public e2e::ProgramTest {};

TEST_F(Pick3DProgram, ClickShiftClickAndEmptyClickInThe3DWindow) {
  const e2e::RunResult r = Run(DrawTwoWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  const std::string first = std::to_string(r.Int("first wall"));
  const std::string second = std::to_string(r.Int("second wall"));
  // The points clicked are on the drawn edges and inside the 3D window's content.
  EXPECT_GT(r.Int("ink at wall " + first), 0) << r.Describe();
  EXPECT_GT(r.Int("ink at wall " + second), 0) << r.Describe();
  EXPECT_EQ(r.Int("window at wall " + first), 1) << r.Describe();
  EXPECT_EQ(r.Int("window at wall " + second), 1) << r.Describe();
  EXPECT_EQ(r.Int("ink at empty point"), 0) << r.Describe();

  EXPECT_EQ(r.Int("opened count"), 0) << r.Describe();
  EXPECT_EQ(r.Get("click"), "wall:" + first + " ") << r.Describe();
  EXPECT_EQ(r.Get("shift click"), "wall:" + first + " wall:" + second + " ") << r.Describe();
  EXPECT_EQ(r.Get("plain click"), "wall:" + second + " ") << r.Describe();
  EXPECT_EQ(r.Int("empty click count"), 0) << r.Describe();
  EXPECT_EQ(r.Int("3D window in front"), 1) << r.Describe();
}

}  // namespace

}  // namespace pick_3d_program_test
