// The selection criteria palette through the real program: four walls and a line are drawn, the
// palette is opened from the Edit menu, its select buttons are dimmed while no criterion is on, the
// type box is checked (its pop-up shows walls) and Select selects exactly the four walls, whose
// selection marks are then drawn; Deselect with the same criterion empties the selection again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/selection.h"
#include "dialogs/dialog_items.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "windows/palettes.h"

namespace crit_palette_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kLineTool = 21;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kLineMethodRef = 1135;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kCriteriaItem = 10;
constexpr int16_t kPalette = 1301;

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

std::vector<uint32_t> BoxAround(Coord c) {
  std::vector<uint32_t> out;
  tb::Point p{};
  if (!e2e::PlanPoint(c, &p)) return out;
  for (int dv = -7; dv <= 7; ++dv) {
    for (int dh = -7; dh <= 7; ++dh) out.push_back(ScreenPixel(tb::Point{static_cast<int16_t>(p.v + dv), static_cast<int16_t>(p.h + dh)}));
  }
  return out;
}
int64_t Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int64_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}
std::shared_ptr<std::vector<uint32_t>> gBefore = std::make_shared<std::vector<uint32_t>>();

// The selected entries as counts of walls and of anything else.
void NoteSel(const std::string& key) {
  int64_t walls = 0, others = 0;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    if (KindToTypeCode(e.kind) == kWallType) ++walls;
    else ++others;
  }
  Finding(key + " walls", walls);
  Finding(key + " others", others);
}

// The centre of a palette item on the screen; false when the palette or the item is missing.
bool ItemPoint(int16_t item, tb::Point* global) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (tb::EmptyRect(&r)) return false;
  *global = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 6)});
  return true;
}
int64_t ItemDimmed(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  return c != nullptr ? ((**c).contrlHilite == 255 ? 1 : 0) : -1;
}
int64_t ItemValue(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  return c != nullptr ? tb::GetControlValue(c) : -1;
}

bool ClickItem(int16_t item) {
  tb::Point p{};
  if (!ItemPoint(item, &p)) {
    Finding("missing item", item);
    return false;
  }
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void Deselect() {
  NoteSel("selected");
  Finding("marks changed pixels", Changed(*gBefore, BoxAround(Coord{2.5, 0})));
  if (!ClickItem(2)) return e2e::QuitByMenu();
  Then([] {
    NoteSel("deselected");
    e2e::QuitByMenu();
  });
}

void PaletteOpen() {
  Finding("palette open", FindPaletteWin(kPalette) != nullptr ? 1 : 0);
  Finding("select dimmed before", ItemDimmed(3));
  Finding("deselect dimmed before", ItemDimmed(2));
  Finding("type pop-up", ItemValue(36));
  *gBefore = BoxAround(Coord{2.5, 0});
  if (!ClickItem(35)) return e2e::QuitByMenu();
  Then([] {
    Finding("type box", ItemValue(35));
    Finding("select dimmed after", ItemDimmed(3));
    if (!ClickItem(3)) return e2e::QuitByMenu();
    Then(Deselect);
  });
}

void DrawLine() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({1, 1}) || !ClickPlan({4, 2})) return e2e::QuitByMenu();
      Then([] {
        Finding("lines", e2e::CountLiveElems(kLineType));
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
          Then(PaletteOpen);
        });
      });
    });
  });
}

void DrawWalls() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
      Then(DrawLine);
    });
  });
}

class CritPaletteProgram : public e2e::ProgramTest {};

TEST_F(CritPaletteProgram, SelectWithTheWallTypeSelectsExactlyTheWalls) {
  const e2e::RunResult r = Run(DrawWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 1) << r.Describe();
  ASSERT_EQ(r.Int("palette open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("select dimmed before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("deselect dimmed before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("type pop-up"), 1) << "the pop-up shows walls\n" << r.Describe();
  EXPECT_EQ(r.Int("type box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("select dimmed after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("selected walls"), 4) << r.Describe();
  EXPECT_EQ(r.Int("selected others"), 0) << r.Describe();
  EXPECT_GT(r.Int("marks changed pixels"), 0) << "the selected walls show their marks\n" << r.Describe();
  EXPECT_EQ(r.Int("deselected walls"), 0) << r.Describe();
  EXPECT_EQ(r.Int("deselected others"), 0) << r.Describe();
}

}  // namespace

}  // namespace crit_palette_program_test
