// The object tool with walls still selected, as a user meets it: two walls drawn with the wall tool,
// both picked with the arrow (a click and a Shift-click), the object tool chosen from the toolbox (the
// walls stay selected), then a click on an empty spot of the plan. That first click only lets the
// walls go: no object on the screen, none in the plan saved then. A second click on the same spot
// places the object: its outline is drawn there and the plan saved then holds it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/plan_file_lines.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace obj_tool_sel_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1, kWallTool = 3, kObjectTool = 7;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kSymbTableSect = 488;
// The spot clicked twice, inside the walls' corner but away from both walls; the test library's
// default object ("Test Table", 1 by 0.6) lies from there up and to the right.
constexpr Coord kSpot{1.0, 2.0};
// Where the cursor rests while the screen is read: far from the spot, off both walls.
constexpr Coord kRest{-4.0, -3.0};

// The ink on the four sides of the 1 by 0.6 outline the table would have from the spot, each side a
// thin band along it.
int64_t OutlineInk() {
  constexpr double kBand = 0.03;
  const Coord p = kSpot;
  const int64_t parts[] = {
      e2e::InkIn(Coord{p.x + 0.2, p.y - kBand}, Coord{p.x + 0.8, p.y + kBand}),
      e2e::InkIn(Coord{p.x + 0.2, p.y + 0.6 - kBand}, Coord{p.x + 0.8, p.y + 0.6 + kBand}),
      e2e::InkIn(Coord{p.x - kBand, p.y + 0.15}, Coord{p.x + kBand, p.y + 0.45}),
      e2e::InkIn(Coord{p.x + 1.0 - kBand, p.y + 0.15}, Coord{p.x + 1.0 + kBand, p.y + 0.45}),
  };
  int64_t sum = 0;
  for (int64_t n : parts) {
    if (n < 0) return -1;
    sum += n;
  }
  return sum;
}

// The cursor moved away from the spot, then, once every update is drawn, what the stage left:
// objects, selection and the ink on the outline; next runs after that.
void NoteStage(const std::string& key, std::function<void()> next) {
  tb::Point rest{};
  if (e2e::PlanPoint(kRest, &rest)) e2e::MoveTo(rest);
  e2e::Pause(2);
  e2e::AfterUpdates([key, next] {
    Finding(key + " objects", e2e::CountLiveElems(kSymbType));
    Finding(key + " selected", SelListCount());
    Finding(key + " tool", ToolCode());
    Finding(key + " ink", OutlineInk());
    const int32_t ind = e2e::FirstLiveElem(kSymbType);
    if (ind > 0) {
      Symb s;
      std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
      Finding(key + " object x", std::to_string(s.pos.x));
      Finding(key + " object y", std::to_string(s.pos.y));
    }
    next();
  });
}

// A click on the spot with the cursor brought there first, as a hand moves before it clicks.
void ClickTheSpot(std::function<void()> next) {
  tb::Point at{};
  if (e2e::PlanPoint(kSpot, &at)) e2e::MoveTo(at);
  e2e::Pause(2);
  Then([next] {
    if (!ClickPlan(kSpot)) return e2e::QuitByMenu();
    Then(next);
  });
}

void SecondClick() {
  ClickTheSpot([] {
    NoteStage("second", [] {
      e2e::SavePlanAs("after-second", [] {
        Finding("second file", e2e::HomeFile("after-second.mvp"));
        e2e::QuitByMenu();
      });
    });
  });
}

void FirstClick() {
  ClickTheSpot([] {
    NoteStage("first", [] {
      e2e::SavePlanAs("after-first", [] {
        Finding("first file", e2e::HomeFile("after-first.mvp"));
        SecondClick();
      });
    });
  });
}

// The object tool from its toolbox button, with the walls selected.
void ChooseObjectTool() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] { NoteStage("chosen", FirstClick); });
}

// Both walls picked with the arrow: a click on the first, a Shift-click on the second.
void SelectTheWalls() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan(Coord{3, 0})) return e2e::QuitByMenu();
    Then([] {
      tb::Point p{};
      if (!e2e::PlanPoint(Coord{6, 2}, &p)) return e2e::QuitByMenu();
      tb::ScriptModifiedClick(p, tb::shiftKey);
      e2e::Pause(tb::GetDblTime() + 1);
      Then(ChooseObjectTool);
    });
  });
}

void DrawWall(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// The walls along y = 0 from x = 0 to 6 and along x = 6 up to y = 4; the spot lies in their corner.
void Scenario() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] { DrawWall(Coord{6, 0}, Coord{6, 4}, SelectTheWalls); });
}

// The live object records of a saved plan and where the first one stands; -1 objects when the file
// is not sound.
struct SavedObjects {
  int objects = -1;
  Coord first{};
};
SavedObjects ReadSavedObjects(const std::string& path) {
  SavedObjects out;
  const plan_file_lines::PlanFileRecordsResult t =
      plan_file_lines::ReadPlanFileRecords(plan_file_lines::ReadWholeFile(path), kSymbTableSect, sizeof(Symb));
  if (!t.sound) return out;
  out.objects = 0;
  for (const std::string& bytes : t.records) {
    Symb s;
    std::memcpy(&s, bytes.data(), sizeof s);
    if (s.head.state <= 0) continue;
    if (out.objects++ == 0) out.first = s.pos;
  }
  return out;
}

class ObjToolSelProgram : public e2e::ProgramTest {};

TEST_F(ObjToolSelProgram, WithWallsSelectedTheFirstClickOnlyDropsTheSelectionAndTheSecondPlaces) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(Scenario, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  // Choosing the tool keeps the walls selected and places nothing.
  ASSERT_EQ(r.Int("chosen tool"), kObjectTool) << r.Describe();
  ASSERT_EQ(r.Int("chosen selected"), 2) << r.Describe();
  ASSERT_EQ(r.Int("chosen objects"), 0) << r.Describe();
  const int64_t bare = r.Int("chosen ink");
  ASSERT_GE(bare, 0) << r.Describe();

  // The first click lets the walls go and places nothing: not on the screen, not in the file.
  EXPECT_EQ(r.Int("first selected"), 0) << r.Describe();
  EXPECT_EQ(r.Int("first tool"), kObjectTool) << r.Describe();
  EXPECT_EQ(r.Int("first objects"), 0) << r.Describe();
  EXPECT_EQ(r.Int("first ink"), bare) << "nothing drawn at the spot\n" << r.Describe();
  const SavedObjects first = ReadSavedObjects(r.Get("first file"));
  EXPECT_EQ(first.objects, 0) << r.Get("first file");

  // The second click, on the same spot with nothing selected, places the object there.
  EXPECT_EQ(r.Int("second objects"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("second object x"), kSpot.x, 0.01) << r.Describe();
  EXPECT_NEAR(r.Real("second object y"), kSpot.y, 0.01) << r.Describe();
  EXPECT_GT(r.Int("second ink"), bare) << "the table's outline drawn at the spot\n" << r.Describe();
  const SavedObjects second = ReadSavedObjects(r.Get("second file"));
  EXPECT_EQ(second.objects, 1) << r.Get("second file");
  EXPECT_NEAR(second.first.x, kSpot.x, 0.01);
  EXPECT_NEAR(second.first.y, kSpot.y, 0.01);
}

}  // namespace

}  // namespace obj_tool_sel_program_test
