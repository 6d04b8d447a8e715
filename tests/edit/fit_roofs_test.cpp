// Element fitting items 2 and 3 (the command of the Element fitting menu): which walls, Wall2 walls and columns are fitted to which roofs, the
// note when the selection holds nothing to fit, and the one undo step around it.
#include <gtest/gtest.h>

#include <string>

#include "attributes/attr_store.h"
#include "base/standin_calls.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "shell/app/commands/menu_commands.h"
#include "support/alert_rig.h"
#include "support/stories_fixture.h"

namespace fit_roofs_test {

namespace {

class FitRoofs : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    MakeStories(0, 1);
    CurStoryInfo().current = 0;
    ClearStandInCalls();
  }
  void TearDown() override {
    DisposeConstrSelFlags();
    ClearSelList();
    StoriesFixture::TearDown();
  }
  // The fitted elements as the seam saw them, in order ("w1 c1 ..."), from the recorded values.
  static std::string Fitted() {
    std::string s;
    for (const StandInCall& c : GetStandInCalls()) {
      if (c.name != "FitElemToRoofs") continue;
      if (c.value >= 200000) s += "c" + std::to_string(c.value - 200000) + " ";
      else if (c.value >= 100000) s += "v" + std::to_string(c.value - 100000) + " ";
      else s += "w" + std::to_string(c.value) + " ";
    }
    return s;
  }
  static int StepsNamed(int16_t cmdId) {
    int n = 0;
    UndoEntry e{};
    for (int32_t i = 0; GetUndoEntry(i, &e); ++i) n += e.code == kStepBegCode && e.cmdId == cmdId;
    return n;
  }
};

TEST_F(FitRoofs, OnlyARoofSelectedFitsEveryWallWall2AndColumnOfTheStory) {
  const int32_t w1 = AddOn(kWallType, 0);
  AddOn(kWallType, 1);  // another story: left alone
  const int32_t w3 = AddOn(kWallType, 0);
  const int32_t v1 = AddOn(kWall2Type, 0);
  const int32_t c1 = AddOn(kColuType, 0);
  const int32_t roof = AddOn(kNewRoofType, 0);
  ASSERT_EQ(AppendSelElem(kNewRoofType, roof, 1), 0);
  FitToRoofsCmd(true);
  EXPECT_EQ(Fitted(), "w" + std::to_string(w1) + " w" + std::to_string(w3) + " v" + std::to_string(v1) + " c" +
                          std::to_string(c1) + " ");
  EXPECT_FALSE(AnySelFlag(CurSelFlags().flags[kSfNewRoof], GetElemCount(kNewRoofType, nullptr, false)))
      << "the roof flags are clear afterwards";
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(FitRoofs, SelectedWallsOnUsableLayersOnly) {
  int16_t locked = 0, hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Locked", 0x02, nullptr, 0, &locked), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", 0x01, nullptr, 0, &hidden), 0);
  const int32_t w1 = AddOn(kWallType, 0);
  const int32_t w2 = AddOn(kWallType, 0);
  const int32_t w3 = AddOn(kWallType, 0);
  const int32_t c1 = AddOn(kColuType, 0);
  GetElemRec(kWallType, w2)->layer = locked;
  GetElemRec(kWallType, w3)->layer = hidden;
  for (int32_t w : {w1, w2, w3}) ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  FitToRoofsCmd(false);
  EXPECT_EQ(Fitted(), "w" + std::to_string(w1) + " ") << "the column was not selected; w2, w3 are on unusable layers";
  (void)c1;
}

TEST_F(FitRoofs, NothingToFitIsANoteAndChangesNothing) {
  AddOn(kWallType, 0);
  const int32_t line = AddOn(kLineType, 0);
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  FitToRoofsCmd(true);
  EXPECT_EQ(Fitted(), "");
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'N');
  EXPECT_EQ(StepsNamed(1036), 0) << "the step stays empty, and an empty step is not kept";
}

}  // namespace

}  // namespace fit_roofs_test
