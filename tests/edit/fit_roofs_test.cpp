// Element fitting items 2 and 3 (the command of the Element fitting menu): which walls and columns
// are trimmed to which roofs, the note when the selection holds nothing to fit, and the one undo step
// around it. Every wall and column here stands 3 m high on story 0 under a flat roof at 1 m that
// covers the plan, so a fitted element is replaced by a trimmed copy and its old record goes.
#include <gtest/gtest.h>

#include <string>

#include "attributes/attr_store.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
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
  // A wall (0 0)-(4 0) or a 0.4 m column at the origin, 3 m high, on the story.
  static int32_t Elem(ElemTypeCode type, int16_t story) {
    if (type == kWallType) {
      const int32_t w = AddWall();
      Wall* wall = R<Wall>(kWallType, w);
      wall->head.story = story;
      R<Node>(kNodeType, wall->endNode)->pos = {4, 0};
      wall->thick = 0.3;
      wall->height = 3.0;
      wall->dirX = 1.0;
      return w;
    }
    const int32_t ind = AddOn(type, story);
    if (type == kColuType) {
      Colu* c = R<Colu>(kColuType, ind);
      c->coreSizeX = c->coreSizeY = 0.4;
      c->height = 3.0;
      c->rotCos = 1.0;
    }
    return ind;
  }
  // A flat roof 1 m above story 0 over the square (-20 -20)-(20 20).
  static int32_t Roof() {
    Coord pts[6] = {{0, 0}, {-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}};
    int32_t ends[2] = {0, 5};
    const int32_t block = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts, ends, nullptr, 5, 1, 0));
    const int32_t r = AddOn(kNewRoofType, 0);
    NewRoof* roof = R<NewRoof>(kNewRoofType, r);
    roof->poly.poly = block;
    roof->poly.pointCount = 5;
    roof->poly.contourCount = 1;
    roof->pivotBeg = {-20, -20};
    roof->pivotEnd = {20, -20};
    roof->side = 1;
    roof->pivotHeight = 1.0;
    roof->thick = 0.2;
    return r;
  }
  // The fitted elements in table order ("w1 c1 ..."): those whose old record is gone.
  static std::string Fitted(const std::vector<std::pair<char, int32_t>>& elems) {
    std::string s;
    for (const auto& [kind, ind] : elems) {
      const ElemTypeCode type = kind == 'w' ? kWallType : kind == 'v' ? kWall2Type : kColuType;
      if (GetElemRec(type, ind)->state <= 0) s += kind + std::to_string(ind) + " ";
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

TEST_F(FitRoofs, OnlyARoofSelectedFitsEveryWallAndColumnOfTheStory) {
  const int32_t w1 = Elem(kWallType, 0);
  const int32_t w2 = Elem(kWallType, 1);  // another story: left alone
  const int32_t w3 = Elem(kWallType, 0);
  const int32_t v1 = AddOn(kWall2Type, 0);
  const int32_t c1 = Elem(kColuType, 0);
  const int32_t roof = Roof();
  ASSERT_EQ(AppendSelElem(kNewRoofType, roof, 1), 0);
  FitToRoofsCmd(true);
  // Walls of the second type are not trimmed until they can be copied: v1 stays.
  EXPECT_EQ(Fitted({{'w', w1}, {'w', w2}, {'w', w3}, {'v', v1}, {'c', c1}}),
            "w" + std::to_string(w1) + " w" + std::to_string(w3) + " c" + std::to_string(c1) + " ");
  EXPECT_FALSE(AnySelFlag(CurSelFlags().flags[kSfNewRoof], GetElemCount(kNewRoofType, nullptr, false)))
      << "the roof flags are clear afterwards";
  EXPECT_EQ(StepsNamed(1036), 1);
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(FitRoofs, SelectedWallsOnUsableLayersOnly) {
  int16_t locked = 0, hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Locked", 0x02, nullptr, 0, &locked), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", 0x01, nullptr, 0, &hidden), 0);
  const int32_t w1 = Elem(kWallType, 0);
  const int32_t w2 = Elem(kWallType, 0);
  const int32_t w3 = Elem(kWallType, 0);
  const int32_t c1 = Elem(kColuType, 0);
  Roof();
  GetElemRec(kWallType, w2)->layer = locked;
  GetElemRec(kWallType, w3)->layer = hidden;
  for (int32_t w : {w1, w2, w3}) ASSERT_EQ(AppendSelElem(kWallType, w, 1), 0);
  FitToRoofsCmd(false);
  EXPECT_EQ(Fitted({{'w', w1}, {'w', w2}, {'w', w3}, {'c', c1}}), "w" + std::to_string(w1) + " ")
      << "the column was not selected; w2, w3 are on unusable layers";
}

TEST_F(FitRoofs, NothingToFitIsANoteAndChangesNothing) {
  const int32_t w1 = Elem(kWallType, 0);
  Roof();
  const int32_t line = AddOn(kLineType, 0);
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  FitToRoofsCmd(true);
  EXPECT_EQ(Fitted({{'w', w1}}), "");
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'N');
  EXPECT_EQ(StepsNamed(1036), 0) << "the step stays empty, and an empty step is not kept";
}

}  // namespace

}  // namespace fit_roofs_test
