// The area calculation's setup through the real program: four walls clicked as a ring of 4 m by
// 3 m and a room made by a click inside, nothing selected, then Go Up to a new story 1. Calculate > Area Calculation Setup
// (dialog 1307) is answered, then Calculate > Area Calculation runs: with the rooms of the stories
// chosen the room is calculated although nothing is selected; with the choice cancelled the
// calculation still takes the (empty) selection and lists no room; with only another room category
// chosen in the category list the room is left out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "library/room_cat_dlg.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/misc.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace calc_setup_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kCalcMenu = 149;
constexpr int16_t kSetupItem = 7;
constexpr int16_t kAreaCalcItem = 8;
constexpr int16_t kSetupDlg = 1307;
constexpr int16_t kNewStoryAlert = 838;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kStoryMenu = 138;
constexpr int16_t kGoUpItem = 2;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kRoomMethodRef = 1151;

// How the test answers dialog 1307; with a category row (0 the room's category's, 1 another's) a
// click on that row of the category list comes before OK.
std::vector<tb::ModalStep> gSetupAnswer;
int gCategoryRow = -1;
constexpr int16_t kCategoryList = 9;
constexpr int16_t kCategoryRowHeight = 17;

// The list's rows are the categories in the order of SortedRoomCats; the row of the first room's
// category, -1 when there is none.
int RoomCategoryRow() {
  if (GetElemCount(kRoomType, nullptr, false) < 1) return -1;
  const int16_t category = elemfields::Read<int16_t>(GetRoomRec(1), elemfields::kRoomCategory);
  tb::Handle sorted = SortedRoomCats(RoomCatsByCode());
  const int32_t n = sorted != nullptr ? GetHdlSize(sorted) / 2 : 0;
  int row = -1;
  for (int32_t i = 0; i < n && row < 0; ++i) {
    int16_t c = 0;
    std::memcpy(&c, *sorted + i * 2, sizeof c);
    if (c == category) row = static_cast<int>(i);
  }
  KillHdl(&sorted);
  return row;
}

std::string Texts() {
  std::string all;
  for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (w.head.state <= 0) continue;
    const char* t = GetTextMemoStr(w.text);
    const int32_t len = GetTextMemoLength(w.text);
    if (t != nullptr && len > 0) all += std::string(t, static_cast<size_t>(len));
    all += "\n";
  }
  return all;
}

void SetupThenCalc() {
  Finding("rooms", e2e::CountLiveElems(kRoomType));
  Finding("selected", SelListCount());
  Finding("story", PlanStoryInfo().current);
  tb::ResetSysBeepCount();
  std::vector<tb::ModalStep> answer = gSetupAnswer;
  if (gCategoryRow >= 0) {
    const int own = RoomCategoryRow();
    Finding("category row", own);
    const int row = gCategoryRow == 0 ? own : (own == 0 ? 1 : 0);
    answer.insert(answer.end() - 1, tb::ClickItemAt(kCategoryList, 40, static_cast<int16_t>(row * kCategoryRowHeight + 8)));
  }
  tb::AnswerModal(kSetupDlg, answer);
  if (!e2e::ScriptMenuChoice(kCalcMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kSetupDlg, 0, [] {
    e2e::NoteModals();
    Finding("beeps", tb::GetSysBeepCount());
    if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
    Then([] {
      Then([] {
        Finding("result window", FindWin(23) != nullptr ? 1 : 0);
        Finding("texts", Texts());
        e2e::QuitByMenu();
      });
    });
  });
}

void RoomThenSetup() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2, 1.5});
            // Go Up at the only story makes story 1 and goes there; the room stays on story 0.
            tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
            if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kGoUpItem)) Finding("no go up item", "");
            e2e::AfterModal(kNewStoryAlert, 0, [] { Then(SetupThenCalc); });
          });
        });
      });
    });
  });
}

struct Case {
  const char* name;
  std::vector<tb::ModalStep> answer;
  int categoryRow;
  int16_t endItem;
  bool calculated;  // the room's area is in the result
  bool beeped;
};

class CalcSetupProgram : public e2e::ProgramTest {};

TEST_F(CalcSetupProgram, TheChosenWayOfTakingRoomsDecidesWhatIsCalculated) {
  const Case cases[] = {
      {"rooms of the stories, OK", {tb::ClickItem(6), tb::ClickItem(1)}, -1, 1, true, false},
      {"rooms of the stories, Cancel", {tb::ClickItem(6), tb::ClickItem(2)}, -1, 2, false, false},
      // A click on a row of the category list leaves only that category chosen.
      {"only the room's category", {tb::ClickItem(6), tb::ClickItem(1)}, 0, 1, true, false},
      {"only another category", {tb::ClickItem(6), tb::ClickItem(1)}, 1, 1, false, false},
      // A first story above the last one (0) is refused with a beep and the field keeps 0; typing the
      // last story 1 then chooses the rooms of the stories 0 to 1. Had the 1 been kept, the range
      // would be 1 to 1 and the room on story 0 left out.
      {"a typed range", {tb::TypeIntoItem(7, "1"), tb::TypeIntoItem(8, "1"), tb::ClickItem(1)}, -1, 1, true, true},
      {"the rooms of the selection", {tb::ClickItem(4), tb::ClickItem(3), tb::ClickItem(1)}, -1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSetupAnswer = c.answer;
    gCategoryRow = c.categoryRow;
    const e2e::RunResult r = Run(RoomThenSetup);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
    ASSERT_EQ(r.Int("selected"), 0) << r.Describe();
    ASSERT_EQ(r.Int("story"), 1) << r.Describe();
    EXPECT_FALSE(r.Has("no setup item")) << r.Describe();
    if (c.categoryRow >= 0) {
      ASSERT_GE(r.Int("category row"), 0) << r.Describe();
      ASSERT_LT(r.Int("category row"), 8) << "the row is not in sight in the list\n" << r.Describe();
    }
    EXPECT_EQ(r.Int("result window"), 1) << r.Describe();
    const std::string texts = r.Get("texts");
    EXPECT_EQ(texts.find("A : 4.00 * 3.00      =   12.00") != std::string::npos, c.calculated) << texts << r.Describe();
    EXPECT_EQ(r.Int("beeps") > 0, c.beeped) << r.Describe();
  }
}

}  // namespace

}  // namespace calc_setup_program_test
