// The wall tool through the real program: its toolbox button clicked, its method picked in the Info
// box, walls clicked in the plan window; the Edit menu takes them away and brings them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/window_updates.h"

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kWallMethodRef = 1121;  // the wall tool's method strip in the Info box

// The centre of choice k of the Info box item that shows the choices of a picture (either palette
// size); false when the palette or the item is missing.
bool InfoBoxChoicePoint(int16_t ref, int16_t k, tb::Point* global) {
  tb::WindowPtr box = PaletteWin(kInfoBoxPalette);
  if (box == nullptr) return false;
  for (int16_t item = kInfoFirstMethodItem; item <= kInfoSecondMethodItem; ++item) {
    const InfoBoxItem& it = GetInfoBoxItem(item);
    if (!it.shown || (it.ref != ref && it.ref != ref + 1)) continue;
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect r{};
    tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(box), item, &type, &h, &r);
    const tb::Rect cell = InfoBoxCellRect(r, it.min, it.max, k);
    if (tb::EmptyRect(&cell)) return false;
    *global = e2e::GlobalOf(box, tb::Point{static_cast<int16_t>((cell.top + cell.bottom) / 2),
                                           static_cast<int16_t>((cell.left + cell.right) / 2)});
    return true;
  }
  return false;
}

// Clicks choice k of the wall method strip; notes "no method choice" when it is not shown.
bool PickWallMethod(int16_t k) {
  tb::Point p{};
  if (!InfoBoxChoicePoint(kWallMethodRef, k, &p)) {
    Finding("no method choice", k);
    return false;
  }
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

// Each wall method picked in turn by a click on its choice.
void PickEveryWallMethod() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    Finding("method at start", GetToolMethods().wallMethod);
    auto pick = std::make_shared<std::function<void(int16_t)>>();
    *pick = [pick](int16_t k) {
      if (k < 1 || !PickWallMethod(k)) return e2e::QuitByMenu();
      Then([pick, k] {
        Finding("method after choice " + std::to_string(k), GetToolMethods().wallMethod);
        (*pick)(static_cast<int16_t>(k - 1));
      });
    };
    // From the last choice down to the first, so that every pick is a change.
    (*pick)(8);
  });
}

class WallProgram : public e2e::ProgramTest {};

TEST_F(WallProgram, EachMethodChoiceOfTheInfoBoxSetsTheWallMethod) {
  const e2e::RunResult r = Run(PickEveryWallMethod);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kWallTool) << r.Describe();
  EXPECT_FALSE(r.Has("no method choice")) << r.Describe();
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(r.Int("method after choice " + std::to_string(k)), k - 1) << "choice " << k << "\n" << r.Describe();
  }
}

}  // namespace
