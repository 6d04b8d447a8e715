// Tool tips through the real program: the mouse resting over a toolbox button for longer than the
// rest time shows that tool's tip below the mouse; moving the mouse away takes it off the screen
// again and the pixels it covered come back. The coordinate box's buttons, the control box's caption,
// the Info box's prompt-line switch and the QuickViews palette's top bar show theirs the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "platform/backend/framebuffer.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "windows/palettes.h"
#include "windows/quick_views_palette.h"
#include "windows/window_list.h"
#include "windows/toolbox_pal.h"

namespace tool_tips_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kOptionsMenu = 131, kPalettesItem = 16, kPaletteMenu = 135, kQuickViewsItem = 7;

tb::Point gToolPoint{};
std::vector<uint32_t> gBefore;

// The screen's pixels (without alpha) in a strip below the tool's point, where a tip is drawn.
std::vector<uint32_t> StripBelowTool() {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  std::vector<uint32_t> out;
  for (int32_t v = gToolPoint.v + 21; v < gToolPoint.v + 37; ++v) {
    for (int32_t h = gToolPoint.h + 1; h < gToolPoint.h + 24; ++h) {
      uint32_t px = 0xFFFFFF00u;
      if (v >= m.bounds.top && v < m.bounds.bottom && h >= m.bounds.left && h < m.bounds.right) {
        std::memcpy(&px, reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                             (h - m.bounds.left) * 4, 4);
      }
      out.push_back(px & 0xFFFFFF00u);
    }
  }
  return out;
}

int64_t ChangedSinceBefore() {
  const std::vector<uint32_t> now = StripBelowTool();
  int64_t n = 0;
  for (size_t i = 0; i < now.size() && i < gBefore.size(); ++i) n += now[i] != gBefore[i] ? 1 : 0;
  return n;
}

void NoteShownTip(const std::string& key) {
  const int32_t id = emu::GetShownToolTip();
  Finding(key + " id", id);
  char text[256];
  emu::GetToolTipText(id, text);
  Finding(key + " text", id != 0 ? std::string(text) : std::string());
}

// The script's steps may all be taken within one wait of the event loop, before its next null event
// gives the tips their idle time: fn runs once the tip shown is (or is not) there, or after a few
// more ticks of rest regardless.
void WhenTipShownIs(bool shown, std::function<void()> fn, int left = 60) {
  Then([shown, fn, left] {
    if ((emu::GetShownToolTip() != 0) != shown && left > 0) {
      e2e::Pause(1);
      return WhenTipShownIs(shown, fn, left - 1);
    }
    fn();
  });
}

// Rests the mouse over gToolPoint (found by the caller's step), notes the tip then shown and the
// pixels below the point, moves the mouse onto the plan and notes them again, then quits.
void RestAndMoveAway() {
  gBefore = StripBelowTool();
  e2e::MoveTo(gToolPoint);
  e2e::Pause(emu::kRestTicks / 3);
  Then([] {
    NoteShownTip("early");
    e2e::Pause(emu::kRestTicks * 2);
    WhenTipShownIs(true, [] {
      NoteShownTip("rested");
      Finding("rested changed pixels", ChangedSinceBefore());
      tb::Point away{};
      if (!e2e::PlanPoint(Coord{0.0, 0.0}, &away)) {
        Finding("plan point off the window", "");
        return e2e::QuitByMenu();
      }
      e2e::MoveTo(away);
      WhenTipShownIs(false, [] {
        e2e::AfterUpdates([] {
          NoteShownTip("moved away");
          Finding("moved away changed pixels", ChangedSinceBefore());
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void RestOverTheWallToolAndMoveAway() {
  e2e::AfterUpdates([] {
    Finding("tips enabled", emu::AreToolTipsEnabled() ? 1 : 0);
    if (!e2e::ToolButtonPoint(kWallTool, &gToolPoint)) {
      Finding("missing tool button", "");
      return e2e::QuitByMenu();
    }
    Finding("expected tip", ToolboxTipOfIcon(GetToolEntry(kWallTool).iconId));
    RestAndMoveAway();
  });
}

// Rests over an item of a palette whose tip has a fixed text id.
void RestOverPaletteItemAndMoveAway(int16_t palette, int16_t item, int32_t tip) {
  e2e::AfterUpdates([palette, item, tip] {
    Finding("tips enabled", emu::AreToolTipsEnabled() ? 1 : 0);
    if (!e2e::PaletteItemPoint(palette, item, &gToolPoint)) {
      Finding("missing tool button", "");
      return e2e::QuitByMenu();
    }
    Finding("expected tip", tip);
    RestAndMoveAway();
  });
}

// The QuickViews palette opened from Options > Palettes; its top bar's tip names the layout.
void RestOverTheQuickViewsBarAndMoveAway() {
  e2e::AfterUpdates([] {
    Finding("tips enabled", emu::AreToolTipsEnabled() ? 1 : 0);
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kQuickViewsItem)) {
      Finding("missing tool button", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterUpdates([] {
      tb::WindowPtr w = FindWin(kQuickViewsKind);
      if (w == nullptr) {
        Finding("missing tool button", "");
        return e2e::QuitByMenu();
      }
      const tb::Rect bar = QuickViewsTopBar();
      gToolPoint = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((bar.top + bar.bottom) / 2),
                                              static_cast<int16_t>(bar.left + 20)});
      Finding("expected tip", 6360);
      RestAndMoveAway();
    });
  });
}

class ToolTipsProgram : public e2e::ProgramTest {};

void ExpectTipShownThenGone(const e2e::RunResult& r, const std::string& text) {
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("missing tool button")) << r.Describe();
  EXPECT_EQ(r.Int("tips enabled"), 1) << r.Describe();
  const int64_t tip = r.Int("expected tip");
  ASSERT_GT(tip, 0) << r.Describe();
  EXPECT_EQ(r.Int("early id"), 0) << "no tip before the mouse has rested\n" << r.Describe();
  EXPECT_EQ(r.Int("rested id"), tip) << r.Describe();
  EXPECT_EQ(r.Get("rested text"), text) << r.Describe();
  EXPECT_GT(r.Int("rested changed pixels"), 100) << "the tip is drawn below the mouse\n" << r.Describe();
  EXPECT_EQ(r.Int("moved away id"), 0) << r.Describe();
  EXPECT_EQ(r.Int("moved away changed pixels"), 0) << "what the tip covered is drawn again\n" << r.Describe();
}

TEST_F(ToolTipsProgram, RestingOverAToolShowsItsTipBelowTheMouseAndMovingAwayTakesItOff) {
  ExpectTipShownThenGone(Run(RestOverTheWallToolAndMoveAway), "Wall");
}

TEST_F(ToolTipsProgram, TheCoordinateBoxButtonsHaveTipsToo) {
  ExpectTipShownThenGone(Run([] { RestOverPaletteItemAndMoveAway(kCoordBoxPalette, 1, 6250); }), "Relative x and y");
}

TEST_F(ToolTipsProgram, TheControlBoxCaptionAndTheInfoBoxPromptSwitchHaveTheirTips) {
  ExpectTipShownThenGone(Run([] { RestOverPaletteItemAndMoveAway(kControlBoxPalette, 1, 6260); }),
                         "Selection or tool default shown");
  ExpectTipShownThenGone(Run([] { RestOverPaletteItemAndMoveAway(kInfoBoxPalette, 9, 6050); }), "Prompt line");
}

TEST_F(ToolTipsProgram, TheQuickViewsPaletteBarHasTheTipOfItsLayout) {
  ExpectTipShownThenGone(Run(RestOverTheQuickViewsBarAndMoveAway), "Stored views: list and preview");
}

}  // namespace

}  // namespace tool_tips_program_test
