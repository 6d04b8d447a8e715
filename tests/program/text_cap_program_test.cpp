// A text's size is the height of its capitals, through the real program: the text tool set to
// DejaVu Sans at 20 mm (Options > Settings), an "I" placed with a click and the keypad's Enter. On
// the screen the capital's ink is as many rows high as 20 paper millimetres at the plan's scale
// give at the plan's zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace text_cap_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131, kSettingsItem = 22;
constexpr int16_t kWordDlg = 1960, kWordFontItem = 59, kSizeItem = 46;
constexpr uint8_t kKeypadEnter = 3;

// Whether the screen row v (global) has ink between columns h0 and h1 of the plan window.
bool RowHasInk(tb::WindowPtr plan, int16_t v, int16_t h0, int16_t h1) {
  const tb::Point origin = e2e::GlobalOf(plan, tb::Point{0, 0});
  const tb::Rect row{static_cast<int16_t>(v - origin.v), static_cast<int16_t>(h0 - origin.h),
                     static_cast<int16_t>(v - origin.v + 1), static_cast<int16_t>(h1 - origin.h + 1)};
  return e2e::InkInWindow(plan, row) > 0;
}

// The placed text's record, its capital height in pixels at the plan's zoom, and the rows of ink
// in a band around the anchor (columns from just left of it to well past the letter).
void MeasureTheCapital() {
  Finding("texts", e2e::CountLiveElems(kWordType));
  const int32_t ind = e2e::FirstLiveElem(kWordType);
  if (ind == 0) return e2e::QuitByMenu();
  Word w;
  std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
  FindingReal("size", w.textSize);
  Finding("font is DejaVu Sans", w.font > 0 ? 1 : 0);
  // Paper millimetres to model lengths by the plan's scale.
  const double cap = w.textSize * CurDrawScale().denom / 1000.0;
  FindingReal("model cap", cap);
  tb::Point base{}, top{}, left{}, right{}, below{}, above{};
  const Coord a = w.anchor;
  if (!e2e::PlanPoint(a, &base) || !e2e::PlanPoint({a.x, a.y + cap}, &top) ||
      !e2e::PlanPoint({a.x - cap * 0.2, a.y}, &left) || !e2e::PlanPoint({a.x + cap, a.y}, &right) ||
      !e2e::PlanPoint({a.x, a.y - 2.0 * cap}, &below) || !e2e::PlanPoint({a.x, a.y + 2.0 * cap}, &above)) {
    return e2e::QuitByMenu();
  }
  FindingReal("cap pixels", base.v - top.v);
  tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
  int16_t first = -1, last = -1;
  for (int16_t v = above.v; v <= below.v; ++v) {
    if (!RowHasInk(plan, v, left.h, right.h)) continue;
    if (first < 0) first = v;
    last = v;
  }
  Finding("ink rows", first < 0 ? 0 : last - first + 1);
  e2e::QuitByMenu();
}

void PlaceATallI() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    tb::AnswerModal(kWordDlg, {tb::PickPopupEntryNamed(kWordFontItem, "DejaVu Sans"),
                               tb::TypeIntoItem(kSizeItem, "20"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kWordDlg, 0, [] {
      if (!e2e::ClickPlan({2, 2})) return e2e::QuitByMenu();
      Then([] {
        e2e::TypeText("I");
        Then([] {
          e2e::PressKey(kKeypadEnter);
          e2e::AfterUpdates(MeasureTheCapital);
        });
      });
    });
  });
}

class TextCapProgram : public e2e::ProgramTest {};

TEST_F(TextCapProgram, ACapitalIsDrawnAsHighAsTheTextsSize) {
  const e2e::RunResult r = Run(PlaceATallI);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << r.Describe();
  EXPECT_EQ(r.Real("size"), 20.0) << r.Describe();
  EXPECT_EQ(r.Int("font is DejaVu Sans"), 1) << r.Describe();
  const double cap = r.Real("cap pixels");
  ASSERT_GT(cap, 20.0) << "the capital must be large enough to measure\n" << r.Describe();
  // The text size is rounded to whole points: at most half a point's share of the height off, and
  // a pixel for the rasterising.
  EXPECT_NEAR(static_cast<double>(r.Int("ink rows")), cap, 1.5 + cap / 70.0) << r.Describe();
}

}  // namespace

}  // namespace text_cap_program_test
