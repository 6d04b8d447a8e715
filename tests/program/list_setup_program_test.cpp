// The setup dialogs of the two quantity listings through the real program, on a plan of stories 0
// and 1 (Go Up makes story 1): Calculate > Listing 1 Setup (dialog 230) and Listing 2 Setup (1304)
// answered, then the settings the listings run with are read. OK stores the check boxes as the
// listing's flags, the story range and the area limit; the group buttons switch a whole column; a
// typed story turns the story range on and a first story above the last is refused with a beep;
// Cancel stores nothing. The settings are in the preferences file after quit and come back at the
// next start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/number_texts.h"
#include "listing/list_settings.h"
#include "listing/list_setup_dlgs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/misc.h"
#include "program/program_rig.h"

namespace list_setup_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kCalcMenu = 149;
constexpr int16_t kListing1SetupItem = 1;
constexpr int16_t kListing2SetupItem = 4;
constexpr int16_t kNewStoryAlert = 838;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kStoryMenu = 138;
constexpr int16_t kGoUpItem = 2;
// A pause between two clicks, so that no two make a double click.
constexpr int16_t kPause = 40;

std::string List1Flags() {
  std::string on;
  for (int16_t n = kListFirstFlag; n <= kListLastFlag; ++n) {
    if (GetListFlag(ListSets(), n)) on += std::to_string(n) + " ";
  }
  return on;
}

std::string List2Flags() {
  std::string on;
  for (int16_t n = kRoomListFirstFlag; n <= kRoomListLastFlag; ++n) {
    if (GetRoomListFlag(RoomListSets(), n)) on += std::to_string(n) + " ";
  }
  return on;
}

void NoteSettings(const std::string& key) {
  Finding(key + " length unit", GetWorkingUnits().lengthUnit);
  Finding(key + " flags 1", List1Flags());
  Finding(key + " range 1", std::to_string(ListSets().firstStory) + ".." + std::to_string(ListSets().lastStory));
  FindingReal(key + " area 1", ListSets().areaLimit);
  Finding(key + " flags 2", List2Flags());
  Finding(key + " range 2", std::to_string(RoomListSets().firstStory) + ".." + std::to_string(RoomListSets().lastStory));
}

int16_t gDialog = 0;
std::vector<tb::ModalStep> gSteps;

void AnswerSetup() {
  NoteSettings("before");
  tb::ResetSysBeepCount();
  tb::AnswerModal(gDialog, gSteps);
  const int16_t item = gDialog == kListing1SetupDlg ? kListing1SetupItem : kListing2SetupItem;
  if (!e2e::ScriptMenuChoice(kCalcMenu, item)) {
    Finding("no setup item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(gDialog, 0, [] {
    e2e::NoteModals();
    Finding("beeps", tb::GetSysBeepCount());
    NoteSettings("after");
    e2e::QuitByMenu();
  });
}

void StoryOneThenSetup() {
  // Go Up at the only story makes story 1 and goes there.
  tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kGoUpItem)) Finding("no go up item", "");
  e2e::AfterModal(kNewStoryAlert, 0, [] { Then(AnswerSetup); });
}

struct Case {
  const char* what;
  int16_t dialog;
  std::vector<tb::ModalStep> steps;
  std::string flags;  // the flags on after the run ("": as before)
  std::string range;  // the story range after the run
  double area;        // dialog 230's area limit after the run
  bool beeped;
};

class ListSetupProgram : public e2e::ProgramTest {};

TEST_F(ListSetupProgram, OkStoresTheItemsAsTheListingsSettingsAndCancelNothing) {
  using tb::ClickItem;
  using tb::PauseModal;
  // A new run lists every element kind (12-19) with its properties (3); the rooms with their base
  // values (5); story 0 only.
  const std::string list1 = "3 12 13 14 15 16 17 18 19 ";
  const Case cases[] = {
      // The layer column (28-35) is off: its button turns it all on.
      {"layer column on", kListing1SetupDlg, {ClickItem(kList1LayerButton), ClickItem(1)},
       "3 12 13 14 15 16 17 18 19 28 29 30 31 32 33 34 35 ", "0..0", 0, false},
      {"layer column on and off again", kListing1SetupDlg,
       {ClickItem(kList1LayerButton), PauseModal(kPause), ClickItem(kList1LayerButton), ClickItem(1)}, list1, "0..0", 0, false},
      // With its first box off the button turns the column on, whatever the others are.
      {"layer column on after one of it", kListing1SetupDlg,
       {ClickItem(30), PauseModal(kPause), ClickItem(kList1LayerButton), ClickItem(1)},
       "3 12 13 14 15 16 17 18 19 28 29 30 31 32 33 34 35 ", "0..0", 0, false},
      // The kinds column is on: its button turns every kind off.
      {"kinds column off", kListing1SetupDlg, {ClickItem(kList1KindsButton), ClickItem(1)}, "3 ", "0..0", 0, false},
      {"unique id asks for no grouping", kListing1SetupDlg, {ClickItem(56), ClickItem(1)}, "3 8 12 13 14 15 16 17 18 19 56 ",
       "0..0", 0, false},
      {"leaving out the unique id clears it", kListing1SetupDlg, {ClickItem(56), PauseModal(kPause), ClickItem(63), ClickItem(1)},
       "3 8 12 13 14 15 16 17 18 19 63 ", "0..0", 0, false},
      // The first story 1 above the last story 0 is refused with a beep; the last story 1 is taken
      // and turns the story range on.
      {"typed stories", kListing1SetupDlg,
       {tb::TypeIntoItem(kList1FirstStory, "1"), tb::TypeIntoItem(kList1LastStory, "1"), ClickItem(1)},
       "3 11 12 13 14 15 16 17 18 19 ", "0..1", 0, true},
      {"area limit", kListing1SetupDlg, {tb::TypeIntoItem(kList1AreaLimit, "2.5"), ClickItem(1)}, list1, "0..0", 2.5, false},
      {"Cancel", kListing1SetupDlg,
       {ClickItem(kList1LayerButton), tb::TypeIntoItem(kList1LastStory, "1"), tb::TypeIntoItem(kList1AreaLimit, "2.5"), ClickItem(2)},
       list1, "0..0", 0, false},
      {"room list: a typed last story turns the range on", kListing2SetupDlg,
       {ClickItem(14), tb::TypeIntoItem(kList2LastStory, "1"), ClickItem(1)}, "5 14 24 ", "0..1", 0, false},
      {"room list: Cancel", kListing2SetupDlg, {ClickItem(14), tb::TypeIntoItem(kList2LastStory, "1"), ClickItem(2)}, "5 ",
       "0..0", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDialog = c.dialog;
    gSteps = c.steps;
    const e2e::RunResult r = Run(StoryOneThenSetup);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Has("no go up item") || r.Has("no setup item")) << r.Describe();
    ASSERT_EQ(r.Get("before flags 1"), list1) << r.Describe();
    ASSERT_EQ(r.Get("before flags 2"), "5 ") << r.Describe();
    const bool first = c.dialog == kListing1SetupDlg;
    const std::string which = first ? "1" : "2";
    EXPECT_EQ(r.Get("after flags " + which), c.flags) << r.Describe();
    EXPECT_EQ(r.Get("after range " + which), c.range) << r.Describe();
    // The area limit is typed in square feet with an imperial length unit (5 and above).
    const double typedArea = r.Int("after length unit") >= 5 ? c.area * 0.09290304 : c.area;
    EXPECT_NEAR(r.Real("after area 1"), typedArea, 1e-6) << r.Describe();
    EXPECT_EQ(r.Int("beeps") > 0, c.beeped) << r.Describe();
    // The other listing's settings stay as they were.
    const std::string other = first ? "2" : "1";
    EXPECT_EQ(r.Get("after flags " + other), r.Get("before flags " + other)) << r.Describe();
  }
}

void NoteAtStart() {
  Then([] {
    NoteSettings("start");
    e2e::QuitByMenu();
  });
}

TEST_F(ListSetupProgram, TheSettingsAreKeptInThePreferencesForTheNextStart) {
  gDialog = kListing1SetupDlg;
  gSteps = {tb::ClickItem(kList1LayerButton), tb::TypeIntoItem(kList1LastStory, "1"), tb::TypeIntoItem(kList1AreaLimit, "2.5"),
            tb::ClickItem(1)};
  const e2e::RunResult first = Run(StoryOneThenSetup);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("after flags 1"), "3 11 12 13 14 15 16 17 18 19 28 29 30 31 32 33 34 35 ") << first.Describe();
  gDialog = kListing2SetupDlg;
  gSteps = {tb::ClickItem(14), tb::ClickItem(1)};
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(StoryOneThenSetup, again);
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  const e2e::RunResult r = Run(NoteAtStart, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("start flags 1"), first.Get("after flags 1")) << r.Describe();
  EXPECT_EQ(r.Get("start range 1"), "0..1") << r.Describe();
  EXPECT_NEAR(r.Real("start area 1"), first.Real("after area 1"), 1e-6) << r.Describe();
  EXPECT_GT(r.Real("start area 1"), 0.0) << r.Describe();
  EXPECT_EQ(r.Get("start flags 2"), "5 14 ") << r.Describe();
}

}  // namespace

}  // namespace list_setup_program_test
