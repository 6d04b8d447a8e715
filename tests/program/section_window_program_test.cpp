// Section windows tried as a new user would: two walls and a slab drawn with their tools, a section
// marker drawn with the section tool across both walls. The Window menu lists the marker; choosing it
// opens the section window in front, whose database holds one virtual symbol for each wall standing
// for it (its unique id) and no generated line or fill of a wall left over, and whose pixels show the
// drawing. The plan's wall moved along the marker's line and the section window brought forward again
// rebuild it: that wall's symbol moved with it. View > Freeze Section keeps the drawing as lines and
// fills grouped by source, and a later plan change does not rebuild it when it comes forward.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace section_window_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kSlabTool = 9, kSectionTool = 25, kArrowTool = 1;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kSectionWin = 22, kPlanWin = 20;
constexpr int16_t kViewMenu = 133, kFreezeItem = 4;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kHierCmd = 0x1B;

// The Window menu's entry of the plan's section: its entry, or nil.
const WinMenuEntry* SectionEntry() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e != nullptr && e->kind == kSectionWin && e->ref != 0 && e->item > 0) return e;
  }
  return nullptr;
}

// Chooses the section's entry: in the Window menu itself or in its submenu, found by the item of the
// Window menu that carries the submenu.
bool ChooseSectionEntry() {
  const WinMenuEntry* e = SectionEntry();
  if (e == nullptr) return false;
  if (e->menuId == kWindowMenuId) return e2e::ScriptMenuChoice(kWindowMenuId, e->item);
  tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
  for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(menu, item, &cmd);
    tb::GetItemMark(menu, item, &mark);
    if (cmd == kHierCmd && mark == e->menuId) return e2e::ScriptSubmenuChoice(kWindowMenuId, item, e->menuId, e->item);
  }
  return false;
}

// The walls of the plan by unique id, their x (they run along y).
std::map<int32_t, double> gWalls;

// What the section window's database holds: its virtual symbols standing for the walls (the x of
// each one's position by wall), the generated lines and fills of the walls left, and the ink.
void NoteSection(const std::string& key) {
  tb::WindowPtr w = CurWin();
  Finding(key + " front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return;
  int32_t symbols = 0, leftLines = 0, leftFills = 0, grouped = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetVirtSyRec(i));
    if (v == nullptr || v->head.state <= 0 || v->kind != 5) continue;
    if (v->vsTypeCode == kWallType && gWalls.count(v->vsElemInd) != 0) {
      ++symbols;
      // The walls by their unique ids: 0 the one at x 1, 1 the one moved.
      const int rank = v->vsElemInd == gWalls.begin()->first ? 0 : 1;
      e2e::FindingReal(key + " symbol x " + std::to_string(rank), v->pos.x);
    }
  }
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetLineRec(i));
    if (l == nullptr || l->head.state <= 0 || gWalls.count(static_cast<int32_t>(l->word104)) == 0) continue;
    ++leftLines;
    grouped += l->head.group != 0 ? 1 : 0;
  }
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(i));
    if (h == nullptr || h->head.state <= 0 || gWalls.count(static_cast<int32_t>(h->word172)) == 0) continue;
    ++leftFills;
    grouped += h->head.group != 0 ? 1 : 0;
  }
  Finding(key + " wall symbols", symbols);
  Finding(key + " wall lines", leftLines);
  Finding(key + " wall fills", leftFills);
  Finding(key + " grouped", grouped);
  const tb::Rect r = GetWinDrawRect(w, kSectionWin);
  Finding(key + " ink", e2e::PixelsUnlikeBackground(w, r));
}

std::function<void()> gAfter;

std::string gKey;

// The section's entry chosen; a rebuild's report window may come to the front afterwards, so the
// entry is chosen again (a few times at most) until the section window is in front.
void ChooseUntilInFront(int tries) {
  if (!ChooseSectionEntry()) {
    Finding(gKey + " no section item", "");
    return e2e::QuitByMenu();
  }
  Then([tries] {
    e2e::AfterUpdates([tries] {
      if (tries > 0 && (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin)) return ChooseUntilInFront(tries - 1);
      NoteSection(gKey);
      gAfter();
    });
  });
}

void ChooseAndNote(const std::string& key, std::function<void()> next) {
  gKey = key;
  gAfter = std::move(next);
  Finding(key + " listed", SectionEntry() != nullptr ? 1 : 0);
  ChooseUntilInFront(2);
}

// The plan window brought forward from the Window menu, then next.
void BackToPlan(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->kind != kPlanWin || e->item <= 0) continue;
    e2e::ScriptMenuChoice(e->menuId, e->item);
    break;
  }
  Then([] {
    Finding("plan in front", CurWin() != nullptr && GetWinKind(CurWin()) == kPlanWin ? 1 : 0);
    gNext();
  });
}

void NoteWalls() {
  gWalls.clear();
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const auto* wall = reinterpret_cast<const Wall*>(GetWallRec(i));
    if (wall == nullptr || wall->head.state <= 0) continue;
    gWalls[wall->head.unId] = (wall->box3D.xMin + wall->box3D.xMax) / 2;
  }
  Finding("walls", static_cast<int64_t>(gWalls.size()));
}

// The wall at x 3 moved 0.5 along the marker's line (x) with the arrow tool and Edit > Drag
// (Ctrl+D): a click on it selects it, two clicks 0.5 apart move it, a click on empty ground takes the
// selection away.
void MoveTheSecondWall(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({3, 3})) return e2e::QuitByMenu();
    Then([] {
      e2e::CommandKey('d');
      Then([] {
        if (!e2e::ClickPlan({3, 3})) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickPlan({3.5, 3})) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ClickPlan({6, 6})) return e2e::QuitByMenu();
            Then([] {
              NoteWalls();
              gNext();
            });
          });
        });
      });
    });
  });
}

void FrozenSeen() {
  NoteSection("frozen");
  BackToPlan([] {
    MoveTheSecondWall([] {
      ChooseAndNote("frozen later", [] { e2e::QuitByMenu(); });
    });
  });
}

void Freeze() {
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      // The rebuild's report may have come forward: the section is chosen again (not rebuilt).
      if (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin) ChooseSectionEntry();
      Then([] { e2e::AfterUpdates(FrozenSeen); });
    });
  });
}

void DrawMarker() {
  if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
  Then([] {
    // Along y = 2 across both walls, then the side it looks to.
    for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      Finding("markers", e2e::CountLiveElems(kCutPlaneType));
      NoteWalls();
      ChooseAndNote("opened", [] {
        BackToPlan([] {
          MoveTheSecondWall([] { ChooseAndNote("moved", Freeze); });
        });
      });
    });
  });
}

void DrawSlab() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{0, 0}, Coord{4, 0}, Coord{4, 4}, Coord{0, 4}, Coord{0, 0}}) e2e::ClickPlan(p);
    Then([] {
      e2e::PressKey(27);
      Then(DrawMarker);
    });
  });
}

// Two walls along y at x 1 and x 3.
void DrawWalls() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1, 0}) || !e2e::ClickPlan({1, 4})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!e2e::ClickPlan({3, 0}) || !e2e::ClickPlan({3, 4})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(DrawSlab);
      });
    });
  });
}

class SectionWindowProgram : public e2e::ProgramTest {};

TEST_F(SectionWindowProgram, TheMarkersSectionOpensRebuildsAndFreezes) {
  const e2e::RunResult r = Run(DrawWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("markers"), 1) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  EXPECT_EQ(r.Int("opened listed"), 1) << "the Window menu lists the marker\n" << r.Describe();
  ASSERT_EQ(r.Int("opened front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("opened wall symbols"), 2) << "one virtual symbol standing for each wall\n" << r.Describe();
  EXPECT_EQ(r.Int("opened wall lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("opened wall fills"), 0) << r.Describe();
  EXPECT_GT(r.Int("opened ink"), 0) << r.Describe();
  // The plan changed: brought forward, the section is rebuilt and the moved wall's symbol moved 0.5
  // along the section, the other one stayed.
  ASSERT_EQ(r.Int("moved front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("moved wall symbols"), 2) << r.Describe();
  EXPECT_NEAR(r.Real("moved symbol x 0"), r.Real("opened symbol x 0"), 1e-6) << r.Describe();
  EXPECT_NEAR(std::fabs(r.Real("moved symbol x 1") - r.Real("opened symbol x 1")), 0.5, 1e-6) << r.Describe();
  // Frozen: lines and fills grouped by source instead of symbols; a later plan change does not
  // rebuild it when it comes forward.
  ASSERT_EQ(r.Int("frozen front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("frozen wall symbols"), 0) << r.Describe();
  EXPECT_GT(r.Int("frozen wall lines") + r.Int("frozen wall fills"), 0) << r.Describe();
  EXPECT_EQ(r.Int("frozen grouped"), r.Int("frozen wall lines") + r.Int("frozen wall fills")) << r.Describe();
  ASSERT_EQ(r.Int("frozen later front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("frozen later wall lines"), r.Int("frozen wall lines")) << r.Describe();
  EXPECT_EQ(r.Int("frozen later wall symbols"), 0) << "not rebuilt\n" << r.Describe();
}

}  // namespace

}  // namespace section_window_program_test
