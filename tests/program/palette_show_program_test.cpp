// The tool palettes as a user sees them through the real program: at a first start answered with
// Return alone (no click, no mouse move), the toolbox shows every tool's picture and the coordinate
// box its labels; File > Close of the only plan hides the palettes, and File > New brings them back
// drawn whole, with Options > Palettes saying "Hide ..." for each, as does a plan chosen in File >
// Recent Files after File > Close. The palettes, the QuickViews
// palette among them, float over the plan and move with their title bar.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/menu_state.h"
#include "shell/run_state.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/window_list.h"

namespace palette_show_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kStartWarningDlg = 614;
constexpr int16_t kStartDocDlg = 910;
constexpr uint8_t kReturn = 13;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kNewItem = 1, kCloseItem = 4;
constexpr int16_t kLastTool = 26;

bool Visible(tb::WindowPtr w) { return w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible != 0; }

// What the screen shows of the palettes now: per tool the pixels of its button that are not the
// button's background, the least of them, the coordinate box's and the control box's, and whether
// each palette is visible; the texts of the Palettes menu.
void NotePalettes(const std::string& key) {
  tb::WindowPtr box = PaletteWin(kToolboxPalette);
  int64_t least = -1;
  int32_t tools = 0;
  for (int16_t tool = 1; tool <= kLastTool; ++tool) {
    const ToolEntry e = GetToolEntry(tool);
    if (box == nullptr || tb::EmptyRect(&e.rect)) continue;
    const int64_t ink = e2e::PixelsUnlikeBackground(box, e.rect);
    if (least < 0 || ink < least) least = ink;
    if (ink <= 0) Finding(key + " blank tool", tool);
    ++tools;
  }
  Finding(key + " tools", tools);
  Finding(key + " least tool ink", least);
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    tb::WindowPtr w = PaletteWin(sub);
    Finding(key + " visible " + std::to_string(sub), Visible(w) ? 1 : 0);
    if (w != nullptr) Finding(key + " ink " + std::to_string(sub), e2e::PixelsUnlikeBackground(w, w->portRect));
  }
  tb::MenuHandle menu = FindMenuById(kPaletteMenu);
  for (int16_t item = 3; item <= 6; ++item) {
    char text[256] = {};
    if (menu != nullptr) tb::getmenuitemtext(menu, item, text);
    Finding(key + " item " + std::to_string(item), text);
  }
}

// Waits until the start is over (no modal dialog, the main loop runs) and the windows are drawn.
void WhenStarted(std::function<void()> fn, int tries = 0) {
  Then([fn, tries] {
    const bool modal = GetWinKind(tb::FrontWindow()) == kWinKindDialog;
    if ((modal || StartupRunning()) && tries < 400) {
      e2e::Pause(1);
      return WhenStarted(fn, tries + 1);
    }
    e2e::AfterUpdates(fn);
  });
}

void ReturnOnTheStartDialogs() {
  e2e::WhenModalInFront(kStartWarningDlg, [] {
    e2e::PressKey(kReturn);
    e2e::WhenModalInFront(kStartDocDlg, [] {
      e2e::PressKey(kReturn);
      WhenStarted([] {
        NotePalettes("start");
        e2e::DumpScreen();
        e2e::QuitByMenu();
      });
    });
  });
}

void CloseThenNew() {
  Then([] {
    NotePalettes("before");
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) {
      Finding("no close item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterUpdates([] {
      Finding("plan after close", FindWin(kWinKindPlan) != nullptr ? 1 : 0);
      for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
        Finding("closed visible " + std::to_string(sub), Visible(PaletteWin(sub)) ? 1 : 0);
      }
      if (!e2e::ScriptMenuChoice(kFileMenu, kNewItem)) {
        Finding("no new item", "");
        return e2e::QuitByMenu();
      }
      e2e::AfterUpdates([] {
        NotePalettes("new");
        e2e::QuitByMenu();
      });
    });
  });
}

constexpr int16_t kRecentMenu = 4099;

// The plan saved, File > Close, then the plan chosen in File > Recent Files.
void CloseThenRecent() {
  e2e::SavePlanAs("flat", [] {
    NotePalettes("saved");
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) {
      Finding("no close item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterUpdates([] {
      Finding("plan after close", FindWin(kWinKindPlan) != nullptr ? 1 : 0);
      const int16_t recent = static_cast<int16_t>(tb::CountMItems(tb::GetMenuHandle(kFileMenu)) - 2);
      if (!e2e::ScriptSubmenuChoice(kFileMenu, recent, kRecentMenu, 1)) {
        Finding("no recent item", "");
        return e2e::QuitByMenu();
      }
      e2e::AfterDialogs([] {
        e2e::AfterUpdates([] {
          Finding("plan after recent", FindWin(kWinKindPlan) != nullptr ? 1 : 0);
          NotePalettes("recent");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// The middle of a window's title bar (global): inside its frame above its content.
tb::Point TitleBarPoint(tb::WindowPtr w) {
  const tb::Rect frame = (**reinterpret_cast<tb::WindowPeek>(w)->strucRgn).rgnBBox;
  const tb::Rect content = (**reinterpret_cast<tb::WindowPeek>(w)->contRgn).rgnBBox;
  return tb::Point{static_cast<int16_t>((frame.top + content.top) / 2), static_cast<int16_t>((content.left + content.right) / 2)};
}

tb::Rect ContentOf(tb::WindowPtr w) { return (**reinterpret_cast<tb::WindowPeek>(w)->contRgn).rgnBBox; }

// The window whose content the screen shows at a global point: the first visible window in the
// screen order whose structure holds it.
tb::WindowPtr WindowAt(tb::Point p) {
  for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w)) {
    const auto* peek = reinterpret_cast<tb::WindowPeek>(w);
    if (peek->visible != 0 && tb::PtInRgn(p, peek->strucRgn)) return w;
  }
  return nullptr;
}

constexpr int16_t kOptionsMenu = 131, kPalettesItem = 16, kStoredViewsItem = 7;
constexpr int16_t kDragBy = 40;

// The QuickViews palette opened, then its title bar dragged over the plan, then the toolbox's: each
// palette is where the drag left it and in front of the plan, drawn there.
void DragThePalettes() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kStoredViewsItem)) {
    Finding("no stored views item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([] {
    tb::WindowPtr qv = FindWin(14);
    if (qv == nullptr) {
      Finding("no quick views", "");
      return e2e::QuitByMenu();
    }
    const tb::Rect before = ContentOf(qv);
    Finding("qv open in front", WindowAt(tb::Point{static_cast<int16_t>(before.top + 5), static_cast<int16_t>(before.left + 5)}) == qv ? 1 : 0);
    const tb::Point from = TitleBarPoint(qv);
    tb::ScriptDrag(from, tb::Point{static_cast<int16_t>(from.v + kDragBy), static_cast<int16_t>(from.h - 3 * kDragBy)}, 8);
    e2e::Pause(tb::GetDblTime() + 1);
    e2e::AfterUpdates([before] {
      tb::WindowPtr qv = FindWin(14);
      const tb::Rect after = ContentOf(qv);
      Finding("qv moved v", after.top - before.top);
      Finding("qv moved h", after.left - before.left);
      const tb::Point inside{static_cast<int16_t>(after.top + 5), static_cast<int16_t>(after.left + 5)};
      Finding("qv in front after drag", WindowAt(inside) == qv ? 1 : 0);
      Finding("qv ink", e2e::PixelsUnlikeBackground(qv, qv->portRect));
      tb::WindowPtr box = PaletteWin(kToolboxPalette);
      const tb::Rect toolsBefore = ContentOf(box);
      const tb::Point grip = TitleBarPoint(box);
      tb::ScriptDrag(grip, tb::Point{static_cast<int16_t>(grip.v + kDragBy), static_cast<int16_t>(grip.h + 2 * kDragBy)}, 8);
      e2e::Pause(tb::GetDblTime() + 1);
      e2e::AfterUpdates([toolsBefore] {
        tb::WindowPtr box = PaletteWin(kToolboxPalette);
        const tb::Rect now = ContentOf(box);
        Finding("tools moved v", now.top - toolsBefore.top);
        Finding("tools moved h", now.left - toolsBefore.left);
        Finding("tools in front", WindowAt(tb::Point{static_cast<int16_t>(now.top + 3), static_cast<int16_t>(now.left + 3)}) == box ? 1 : 0);
        NotePalettes("dragged");
        // The plan activated again (a click on its drawing) keeps the QuickViews palette in front.
        tb::WindowPtr qv = FindWin(14);
        tb::Point p{};
        if (e2e::PlanPoint(Coord{-8, -6}, &p)) e2e::ClickAt(p);
        e2e::Pause(tb::GetDblTime() + 1);
        e2e::AfterUpdates([qv] {
          const tb::Rect r = ContentOf(qv);
          Finding("qv in front after click", WindowAt(tb::Point{static_cast<int16_t>(r.top + 5), static_cast<int16_t>(r.left + 5)}) == qv ? 1 : 0);
          e2e::DumpScreen();
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class PaletteShowProgram : public e2e::ProgramTest {};

void ExpectDrawn(const e2e::RunResult& r, const std::string& key) {
  EXPECT_GE(r.Int(key + " tools"), kLastTool) << key << "\n" << r.Describe();
  EXPECT_GT(r.Int(key + " least tool ink"), 8) << key << ": every tool's button shows its picture\n" << r.Describe();
  EXPECT_FALSE(r.Has(key + " blank tool")) << key << "\n" << r.Describe();
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    EXPECT_EQ(r.Int(key + " visible " + std::to_string(sub)), 1) << key << " palette " << sub << "\n" << r.Describe();
    EXPECT_GT(r.Int(key + " ink " + std::to_string(sub)), 20) << key << " palette " << sub << " is drawn\n" << r.Describe();
  }
  const std::pair<int16_t, const char*> texts[] = {{3, "Hide Toolbox"}, {4, "Hide Coordinates"}, {5, "Hide Info Box"},
                                                   {6, "Hide Control Box"}};
  for (const auto& [item, text] : texts) EXPECT_EQ(r.Get(key + " item " + std::to_string(item)), text) << key << "\n" << r.Describe();
}

TEST_F(PaletteShowProgram, ReturnOnTheStartDialogsLeavesEveryPaletteDrawn) {
  e2e::RunOptions options;
  options.answerStartWarning = false;
  options.answerStartDocDialog = false;
  const e2e::RunResult r = Run(ReturnOnTheStartDialogs, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("modal never shown")) << r.Describe();
  ExpectDrawn(r, "start");
}

TEST_F(PaletteShowProgram, ClosingTheLastPlanHidesThePalettesAndANewPlanShowsThemDrawn) {
  const e2e::RunResult r = Run(CloseThenNew);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no close item") || r.Has("no new item")) << r.Describe();
  ExpectDrawn(r, "before");
  EXPECT_EQ(r.Int("plan after close"), 0) << r.Describe();
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    EXPECT_EQ(r.Int("closed visible " + std::to_string(sub)), 0) << "palette " << sub << "\n" << r.Describe();
  }
  ExpectDrawn(r, "new");
}

TEST_F(PaletteShowProgram, APlanOpenedFromRecentFilesAfterCloseBringsThePalettesBackDrawn) {
  const e2e::RunResult r = Run(CloseThenRecent);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no close item") || r.Has("no recent item")) << r.Describe();
  ExpectDrawn(r, "saved");
  EXPECT_EQ(r.Int("plan after close"), 0) << r.Describe();
  ASSERT_EQ(r.Int("plan after recent"), 1) << r.Describe();
  ExpectDrawn(r, "recent");
}

TEST_F(PaletteShowProgram, PalettesFloatOverThePlanAndFollowTheirTitleBar) {
  const e2e::RunResult r = Run(DragThePalettes);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no stored views item") || r.Has("no quick views")) << r.Describe();
  EXPECT_EQ(r.Int("qv open in front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("qv moved v"), kDragBy) << r.Describe();
  EXPECT_EQ(r.Int("qv moved h"), -3 * kDragBy) << r.Describe();
  EXPECT_EQ(r.Int("qv in front after drag"), 1) << r.Describe();
  EXPECT_GT(r.Int("qv ink"), 20) << r.Describe();
  EXPECT_EQ(r.Int("tools moved v"), kDragBy) << r.Describe();
  EXPECT_EQ(r.Int("tools moved h"), 2 * kDragBy) << r.Describe();
  EXPECT_EQ(r.Int("tools in front"), 1) << r.Describe();
  EXPECT_GT(r.Int("dragged least tool ink"), 8) << "the toolbox is drawn at its new place\n" << r.Describe();
  EXPECT_EQ(r.Int("qv in front after click"), 1) << r.Describe();
}

}  // namespace

}  // namespace palette_show_program_test
