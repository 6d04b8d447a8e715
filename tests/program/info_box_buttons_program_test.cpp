// The Info box's two input buttons through the real program: its done button (item 7) closes a slab's
// contour with the vertices clicked so far (two are too few: a beep and no slab), its cancel button
// (item 8) ends a roof's input without a roof; a dimmed button takes no click and the input goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "windows/info_box.h"
#include "windows/palettes.h"

namespace info_box_buttons_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kSlabTool = 9, kRoofTool = 11;
constexpr int16_t kWallMethodRef = 1121;  // choice 1: a single straight wall

using Step = std::function<void()>;

void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    RunSteps(steps, i + 1);
  });
}

// The vertices of each live slab's first contour, as "n " slab after slab.
std::string SlabVertices() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kCeilType, nullptr, false); ++i) {
    const Ceil* c = reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, i));
    if (c->head.state <= 0) continue;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadPolyMemo(c->poly.poly, &coords, &ends, &arcs) || ends.size() < 2) continue;
    // The contour repeats its first point at its end.
    text += std::to_string(ends[1] - ends[0] - 1) + " ";
  }
  return text;
}

// Whether an Info box button is enabled, then a click on it (and a pause past the double-click time).
Step ClickButton(int16_t item, const std::string& note) {
  return [item, note] {
    Finding(note + " enabled", GetInfoBoxItem(item).enabled ? 1 : 0);
    Finding(note + " input before", LoopState().nesting > 1 ? 1 : 0);
    tb::Point p{};
    if (!e2e::PaletteItemPoint(kInfoBoxPalette, item, &p)) {
      Finding("missing button", item);
      return;
    }
    e2e::ClickAt(p);
    e2e::Pause(tb::GetDblTime() + 1);
  };
}

Step Note(const std::string& note) {
  return [note] {
    Finding(note + " input after", LoopState().nesting > 1 ? 1 : 0);
    Finding(note + " slabs", SlabVertices());
    Finding(note + " walls", e2e::CountLiveElems(kWallType));
    Finding(note + " roofs", e2e::CountLiveElems(kNewRoofType));
  };
}

Step Tool(int16_t tool) {
  return [tool] {
    if (!ClickTool(tool)) Finding("missing tool", tool);
  };
}

Step Clicks(std::vector<Coord> pts) {
  return [pts] {
    for (Coord c : pts) ClickPlan(c);
  };
}

void DoneAndCancelButtons() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      Tool(kSlabTool),
      // Two vertices are no contour: done rejects it with a beep.
      Clicks({{0, 0}, {5, 0}}), [] { tb::ResetSysBeepCount(); }, ClickButton(kInfoIndicator1, "two"),
      [] { Finding("two beeps", tb::GetSysBeepCount()); }, Note("two"),
      // Three vertices: done closes the contour there, without a vertex where the cursor left the plan.
      Clicks({{0, 0}, {5, 0}, {5, 4}}), ClickButton(kInfoIndicator1, "three"), Note("three"),
      [] {
        e2e::ComparePlanWithRedraw([](int64_t differing) { Finding("left on the screen", differing); });
      },
      // A wall's second point: its cancel button is dimmed and the click changes nothing; the next
      // plan click ends the wall as usual.
      Tool(kWallTool), [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); }, Clicks({{0, 3}}),
      ClickButton(kInfoIndicator2, "wall"), Note("wall"), Clicks({{5, 3}}), Note("wall end"),
      // A roof's pivot line drawn, its side is asked for: cancel ends the roof's input.
      Tool(kRoofTool), Clicks({{6, 0}, {8, 0}}), ClickButton(kInfoIndicator2, "roof"), Note("roof"),
      [] { e2e::QuitByMenu(); }});
  RunSteps(steps);
}

class InfoBoxButtonsProgram : public e2e::ProgramTest {};

TEST_F(InfoBoxButtonsProgram, DoneClosesTheContourCancelEndsTheInputAndADimmedButtonDoesNothing) {
  const e2e::RunResult r = Run(DoneAndCancelButtons);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("missing tool")) << r.Describe();
  EXPECT_FALSE(r.Has("missing button")) << r.Describe();
  // Done with two vertices.
  EXPECT_EQ(r.Int("two enabled"), 1) << r.Describe();
  EXPECT_EQ(r.Int("two input before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("two input after"), 0) << r.Describe();
  EXPECT_EQ(r.Get("two slabs"), "") << r.Describe();
  EXPECT_GE(r.Int("two beeps"), 1) << r.Describe();
  // Done with three.
  EXPECT_EQ(r.Int("three input after"), 0) << r.Describe();
  EXPECT_EQ(r.Get("three slabs"), "3 ") << "the slab has the three vertices clicked" << r.Describe();
  EXPECT_EQ(r.Int("left on the screen"), 0) << "no feedback of the input is left" << r.Describe();
  // The dimmed cancel button of the wall's second point.
  EXPECT_EQ(r.Int("wall enabled"), 0) << r.Describe();
  EXPECT_EQ(r.Int("wall input before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("wall input after"), 1) << "the wall's input goes on" << r.Describe();
  EXPECT_EQ(r.Int("wall end walls"), 1) << r.Describe();
  // Cancel of the roof's side.
  EXPECT_EQ(r.Int("roof enabled"), 1) << r.Describe();
  EXPECT_EQ(r.Int("roof input before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("roof input after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("roof roofs"), 0) << "the cancelled input leaves no roof" << r.Describe();
  EXPECT_EQ(r.Int("roof walls"), 1) << r.Describe();
}

}  // namespace

}  // namespace info_box_buttons_program_test
